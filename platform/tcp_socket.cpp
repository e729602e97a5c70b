#include "platform/tcp_socket.h"

#include "platform/socket_errors.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace velmo {

TcpSocket::TcpSocket(TransportEvents& events) : events_(events) {
    connectTimer_.setSingleShot(true);
    QObject::connect(&connectTimer_, &QTimer::timeout, &context_, [this] {
        if (phase_ == Phase::Connecting) connectFinished(kErrorTimedOut);
    });
}

TcpSocket::~TcpSocket() {
    close();
}

ConnectStart TcpSocket::connect(const Endpoint& endpoint) {
    close();
    phase_ = Phase::Connecting;
    if (std::optional<SocketAddress> numeric = numericAddress(endpoint.host, endpoint.port)) {
        addresses_.push_back(*numeric);
        tryNextAddress();
        return ConnectStart::Connecting;
    }
    const uint32_t generation = generation_;
    lookup_ = lookUpHost(
        endpoint.host, endpoint.port, &context_,
        [this, generation](int error, std::vector<SocketAddress> found) {
            if (generation == generation_) lookedUp(error, std::move(found));
        },
        nameLookup_);
    return ConnectStart::LookingUp;
}

void TcpSocket::lookedUp(int error, std::vector<SocketAddress> addresses) {
    if (phase_ != Phase::Connecting) return;
    if (error != 0) {
        phase_ = Phase::Ended;
        events_.onConnected(error); // last: the owner may destroy this socket
        return;
    }
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    // The attempt starts after the owner has heard of the look-up's end, and only if it still wants it.
    const uint32_t generation = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, generation] {
            if (generation == generation_ && phase_ == Phase::Connecting) tryNextAddress();
        },
        Qt::QueuedConnection);
    events_.onResolved(); // last: the owner may destroy this socket
}

void TcpSocket::dropDescriptor() {
    connectTimer_.stop();
    // Notifiers go before the descriptor they watch.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ != -1) ::close(fd_);
    fd_ = -1;
}

void TcpSocket::tryNextAddress() {
    dropDescriptor();
    const SocketAddress& peer = addresses_[nextAddress_++];
    family_ = peer.family();
    int fd = ::socket(family_, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reportConnectLater(socketErrorCode(errno));
        return;
    }
    fd_ = fd;
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    readNotifier_->setEnabled(false); // reads start once connected
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, &context_, [this] { readReady(); });
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, &context_, [this] { writeReady(); });

    int result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&peer.storage), peer.length);
    if (result == 0) {
        writeNotifier_->setEnabled(false);
        reportConnectLater(0);
    } else if (errno != EINPROGRESS && errno != EINTR) {
        // Outcome already known, but it is still reported as an event, like every other outcome.
        writeNotifier_->setEnabled(false);
        reportConnectLater(socketErrorCode(errno));
    } else {
        // The write notifier fires when the attempt ends, either way, unless the time-out comes first.
        connectTimer_.start(connectTimeout_);
    }
}

void TcpSocket::reportConnectLater(int error) {
    uint32_t generation = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, generation, error] {
            if (generation == generation_ && phase_ == Phase::Connecting) connectFinished(error);
        },
        Qt::QueuedConnection);
}

void TcpSocket::connectFinished(int error) {
    connectTimer_.stop();
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    if (error != 0 && nextAddress_ < addresses_.size()) {
        // The next address of the name, from the event loop: this may run inside a notifier's signal.
        const uint32_t generation = generation_;
        QMetaObject::invokeMethod(
            &context_,
            [this, generation] {
                if (generation == generation_ && phase_ == Phase::Connecting) tryNextAddress();
            },
            Qt::QueuedConnection);
        return;
    }
    if (error == 0) {
        phase_ = Phase::Connected;
        readNotifier_->setEnabled(true);
    } else {
        phase_ = Phase::Ended;
    }
    events_.onConnected(error); // last: the owner may destroy this socket
}

void TcpSocket::readReady() {
    if (phase_ != Phase::Connected) return;
    ssize_t n = ::recv(fd_, receiveBuffer_, kReceiveBufferSize, 0);
    if (n > 0) {
        events_.onReceived(receiveBuffer_, static_cast<size_t>(n)); // last: the owner may destroy this socket
        return;
    }
    if (n == 0) {
        // A reset that a send ran into first has already been taken from the socket: report it here.
        finish(sendError_);
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    finish(socketErrorCode(errno));
}

void TcpSocket::writeReady() {
    if (phase_ == Phase::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) < 0) error = errno;
        connectFinished(socketErrorCode(error));
        return;
    }
    if (phase_ == Phase::Connected) {
        flushQueue();
    } else if (writeNotifier_) {
        writeNotifier_->setEnabled(false);
    }
}

void TcpSocket::finish(int error) {
    phase_ = Phase::Ended;
    clearQueue();
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    events_.onClosed(error); // last: the owner may destroy this socket
}

size_t TcpSocket::send(const uint8_t* data, size_t size) {
    if (phase_ != Phase::Connected || sendingShut_ || shutdownPending_ || !data || size == 0) return 0;
    size_t taken = 0;
    if (queuedBytes() == 0) {
        for (;;) {
            ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n >= 0) {
                taken = static_cast<size_t>(n);
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // The read side reports the close; the first error is the reason, later ones only echo it.
            if (sendError_ == 0) sendError_ = socketErrorCode(errno);
            return 0;
        }
    }
    if (taken < size) {
        // Behind anything already queued, so the peer sees the bytes in the order they were given.
        size_t room = kSendQueueLimit - std::min(kSendQueueLimit, queuedBytes());
        size_t keep = std::min(size - taken, room);
        if (queueHead_ > 0 && queueHead_ >= queue_.size() / 2) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(queueHead_));
            queueHead_ = 0;
        }
        queue_.insert(queue_.end(), data + taken, data + taken + keep);
        taken += keep;
        if (queuedBytes() > 0) writeNotifier_->setEnabled(true);
    }
    return taken;
}

void TcpSocket::flushQueue() {
    while (queuedBytes() > 0) {
        ssize_t n = ::send(fd_, queue_.data() + queueHead_, queuedBytes(), MSG_NOSIGNAL);
        if (n > 0) {
            queueHead_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // the notifier stays on
        if (n < 0 && sendError_ == 0) sendError_ = socketErrorCode(errno);
        break; // a broken stream: nothing more will go out
    }
    clearQueue();
    writeNotifier_->setEnabled(false);
    if (shutdownPending_) {
        shutdownPending_ = false;
        sendingShut_ = true;
        ::shutdown(fd_, SHUT_WR);
    }
}

void TcpSocket::clearQueue() {
    queue_.clear();
    queue_.shrink_to_fit();
    queueHead_ = 0;
}

void TcpSocket::shutdownSending() {
    if (phase_ != Phase::Connected || sendingShut_) return;
    if (queuedBytes() > 0) {
        shutdownPending_ = true;
        return;
    }
    sendingShut_ = true;
    ::shutdown(fd_, SHUT_WR);
}

void TcpSocket::close() {
    ++generation_;
    lookup_.reset(); // a look-up still running is not waited for
    dropDescriptor();
    addresses_.clear();
    nextAddress_ = 0;
    phase_ = Phase::Idle;
    shutdownPending_ = false;
    sendingShut_ = false;
    sendError_ = 0;
    clearQueue();
}

} // namespace velmo
