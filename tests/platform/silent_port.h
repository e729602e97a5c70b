// A loopback port that never answers a connect: a listening socket with a backlog of 0 whose one place
// in the accept queue is taken by a connection nobody accepts. Linux drops the SYNs that come after, so
// a later client's connect stays unanswered until the kernel's own retries give up (about two minutes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace velmo::test {

class SilentPort {
public:
    SilentPort() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            why_ = "no loopback listening socket";
            return;
        }
        port_ = ntohs(a.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            why_ = "the accept queue could not be filled";
            return;
        }
        // The machine's own proof: a probe must stay unanswered, else the port is not silent here.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{probe, POLLOUT, 0};
        if (::poll(&p, 1, 200) != 0) why_ = "this kernel answers connects beyond a full accept queue";
        ::close(probe);
    }
    ~SilentPort() {
        if (filler_ >= 0) ::close(filler_);
        if (listener_ >= 0) ::close(listener_);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    uint16_t port() const { return port_; }
    // Empty when connects to port() hang here; otherwise why a test cannot use it.
    const std::string& cannotUse() const { return why_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
    std::string why_;
};

} // namespace velmo::test
