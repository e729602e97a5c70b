// The telnet kind's transport: a non-blocking TCP socket (IPv4 or IPv6) watched from the GUI thread's
// event loop (QSocketNotifier). It looks host names up on a thread of its own (platform/resolver.h) and
// tries the addresses found in turn, reads once per read event (at most kReceiveBufferSize bytes) into
// its own buffer, reads the connect outcome from SO_ERROR and reports the end of the stream as its own
// close event; see term/transport.h for the event contract. An address that does not answer within the
// connect time-out counts as timed out, so a silent host fails in seconds rather than the kernel's minutes.
#pragma once

#include "platform/resolver.h"
#include "term/transport.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class TcpSocket final : public Transport {
public:
    // Bytes kept for a peer that does not read; a send beyond this takes only what fits.
    static constexpr size_t kSendQueueLimit = 1 << 20;
    // How long each address may leave a connect unanswered, like the SSH and WebSocket kinds.
    static constexpr std::chrono::milliseconds kConnectTimeout{20000};

    explicit TcpSocket(TransportEvents& events);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    ConnectStart connect(const Endpoint& endpoint) override;
    size_t send(const uint8_t* data, size_t size) override;
    void shutdownSending() override;
    void close() override;

    // The descriptor, -1 when there is none.
    int handle() const { return fd_; }
    // Bytes taken by send but not yet handed to the system.
    size_t queuedBytes() const { return queue_.size() - queueHead_; }
    // The address family of the descriptor (AF_INET, AF_INET6), 0 when there is none.
    int family() const { return fd_ == -1 ? 0 : family_; }
    // Where the look-ups of this socket run; tests hold them with their own.
    void setNameLookup(NameLookup lookUp) { nameLookup_ = std::move(lookUp); }
    // Takes effect from the next address tried; tests shorten it.
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

private:
    enum class Phase : uint8_t { Idle, Connecting, Connected, Ended };

    void lookedUp(int error, std::vector<SocketAddress> addresses);
    void tryNextAddress();
    void dropDescriptor();
    void readReady();
    void writeReady();
    void reportConnectLater(int error);
    void connectFinished(int error);
    void flushQueue();
    void clearQueue();
    void finish(int error);

    TransportEvents& events_;
    int fd_ = -1;
    int family_ = 0;
    Phase phase_ = Phase::Idle;
    bool shutdownPending_ = false; // shutdownSending waits for the queue to drain
    bool sendingShut_ = false;
    int sendError_ = 0;                    // why the first failed send failed, if one did
    std::vector<SocketAddress> addresses_; // what this connect tries, in order
    size_t nextAddress_ = 0;
    NameLookup nameLookup_ = systemNameLookup;
    std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
    std::unique_ptr<HostLookup> lookup_;
    std::vector<uint8_t> queue_;
    size_t queueHead_ = 0;
    // Counts connect and close calls; a deferred connect outcome of an earlier one is dropped.
    uint32_t generation_ = 0;
    // Receives the deferred calls; destroying the socket cancels them.
    QObject context_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer connectTimer_; // runs while an address's connect is unanswered
    uint8_t receiveBuffer_[kReceiveBufferSize];
};

} // namespace velmo
