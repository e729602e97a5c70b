// The byte stream a connection talks through, and the events it reports back. A transport owns its
// protocol below the terminal: where it goes (term/endpoint.h), finding the host, its receive buffer
// and what a window-size change means to it. The platform has one transport per kind: a TCP socket for
// telnet, libssh for SSH, Qt WebSockets for WebSocket (platform/network.h).
//
// Contract for an implementation:
// - Events arrive on the GUI thread, never from inside a call of the owner (connect, send, resize,
//   close), so the owner may call anything, or destroy the transport, from an event.
// - `connect` says whether it looks the host up first. If so, onResolved follows once the name is found
//   and the transport connects on; a name that is not found ends in onConnected(kErrorLookupFailed).
// - After `connect`, exactly one onConnected follows, with 0 or the reason it failed, unless the owner
//   closes first. Until it reports 0 there are no other events (onResolved aside) and `send` takes
//   nothing.
// - onReceived carries one read: 1 to kReceiveBufferSize bytes of the stream's data in the transport's
//   own buffer, valid only during the call. Data still waiting raises the next read event; nothing is
//   delivered empty.
// - onClosed comes once, after all data received before the end: 0 when the peer ended the stream,
//   otherwise the error. No events follow it; the owner still calls `close`.
// - After `close` (or destruction) no event arrives any more, and no look-up still running is waited
//   for: its result is dropped.
#pragma once

#include "term/endpoint.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

// Error codes keep the Winsock numbers, which the connection code and its callers know.
inline constexpr int kErrorInvalidArgument = 10022; // also: a system error with no closer match
inline constexpr int kErrorLookupFailed = 10049;    // the host name did not resolve
inline constexpr int kErrorNetworkUnreachable = 10051;
inline constexpr int kErrorConnectionAborted = 10053;
inline constexpr int kErrorConnectionReset = 10054;
inline constexpr int kErrorOffline = 10057; // the online check failed; nothing was tried
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorConnectionRefused = 10061;
inline constexpr int kErrorHostUnreachable = 10065;
// Failures of the SSH and WebSocket kinds themselves; they only need to differ from the socket ones.
inline constexpr int kErrorSshProtocol = 20001;        // no common algorithm, garbage, a broken handshake
inline constexpr int kErrorSshAuthFailed = 20002;      // every offered method failed or was cancelled
inline constexpr int kErrorSshHostKeyChanged = 20003;  // known_hosts holds another key for this host
inline constexpr int kErrorSshHostKeyRejected = 20004; // the user did not accept an unknown key
inline constexpr int kErrorSshChannel = 20005;         // the host refused the session, PTY or shell
inline constexpr int kErrorTlsCertificate = 20010;     // the certificate did not verify and was not accepted
inline constexpr int kErrorWebSocketHandshake = 20011; // the host did not upgrade the connection

// The most a transport delivers in one onReceived (TCP: one recv per read event).
inline constexpr size_t kReceiveBufferSize = 4096;

// Implemented by the transport's owner (the connection); must outlive the transport.
struct TransportEvents {
    virtual ~TransportEvents() = default;
    virtual void onResolved() {}
    virtual void onConnected(int error) = 0;
    virtual void onReceived(const uint8_t* data, size_t size) = 0;
    virtual void onClosed(int error) = 0;
};

// How `connect` began.
enum class ConnectStart : uint8_t {
    LookingUp,  // the host is a name being looked up; onResolved or a failed onConnected comes next
    Connecting, // the host needed no look-up
};

struct Transport {
    virtual ~Transport() = default;
    // Hands bytes to the peer without blocking; returns how many were taken. What the peer cannot take
    // yet is kept in order and sent later; fewer than `size` means the transport's queue is full or the
    // stream is not (or no longer) connected.
    virtual size_t send(const uint8_t* data, size_t size) = 0;
    // Starts connecting to the endpoint (of this transport's kind). Drops any earlier stream first.
    virtual ConnectStart connect(const Endpoint& /*endpoint*/) { return ConnectStart::Connecting; }
    // The terminal's size changed, in cells. A protocol that carries the size (SSH) tells the peer; a
    // plain TCP stream has nothing to send (telnet answers the host's request for it in term/telnet.h).
    virtual void resize(int /*columns*/, int /*rows*/) {}
    // Ends the sending direction once everything queued has gone out.
    virtual void shutdownSending() {}
    // Drops the stream and anything still queued. Safe to call more than once.
    virtual void close() {}
    // After a failed log-in: the methods the host offered ("publickey,password"), shown with the
    // failure so that the user knows what the host wants. Empty when there is nothing to add.
    virtual std::string offeredLogins() const { return {}; }
};

} // namespace velmo
