// A non-blocking IPv4 TCP socket watched from the GUI thread's event loop (QSocketNotifier). It reads
// once per read event into the program-wide receive buffer, reads the connect outcome from SO_ERROR and
// reports the end of the stream as its own close event; see term/transport.h for the event contract.
#pragma once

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

    void connect(uint32_t address, uint16_t port) override;
    size_t send(const uint8_t* data, size_t size) override;
    void shutdownSending() override;
    void close() override;

    // The descriptor, -1 when there is none.
    int handle() const { return fd_; }
    // Bytes taken by send but not yet handed to the system.
    size_t queuedBytes() const { return queue_.size() - queueHead_; }

private:
    enum class Phase : uint8_t { Idle, Connecting, Connected, Ended };

    void readReady();
    void writeReady();
    void reportConnectLater(int error);
    void connectFinished(int error);
    void flushQueue();
    void clearQueue();
    void finish(int error);

    TransportEvents& events_;
    int fd_ = -1;
    Phase phase_ = Phase::Idle;
    bool shutdownPending_ = false; // shutdownSending waits for the queue to drain
    bool sendingShut_ = false;
    int sendError_ = 0; // why the first failed send failed, if one did
    std::vector<uint8_t> queue_;
    size_t queueHead_ = 0;
    // Counts connect and close calls; a deferred connect outcome of an earlier one is dropped.
    uint32_t generation_ = 0;
    // Receives the deferred calls; destroying the socket cancels them.
    QObject context_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

} // namespace velmo
