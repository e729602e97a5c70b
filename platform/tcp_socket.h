// The telnet kind's transport: a non-blocking TCP socket (IPv4 or IPv6) watched from the GUI thread's
// event loop (QSocketNotifier). It looks host names up on a thread of its own (platform/resolver.h) and
// tries the addresses found in turn, reads once per read event (at most kReceiveBufferSize bytes) into
// its own buffer, reads the connect outcome from SO_ERROR and reports the end of the stream as its own
// close event; see term/transport.h for the event contract.
#pragma once

#include "platform/resolver.h"
#include "term/transport.h"

#include <QObject>
#include <QSocketNotifier>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

class TcpSocket final : public Transport {
public:
    // Bytes kept for a peer that does not read; a send beyond this takes only what fits.
    static constexpr size_t kSendQueueLimit = 1 << 20;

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
    std::unique_ptr<HostLookup> lookup_;
    std::vector<uint8_t> queue_;
    size_t queueHead_ = 0;
    // Counts connect and close calls; a deferred connect outcome of an earlier one is dropped.
    uint32_t generation_ = 0;
    // Receives the deferred calls; destroying the socket cancels them.
    QObject context_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    uint8_t receiveBuffer_[kReceiveBufferSize];
};

} // namespace velmo
