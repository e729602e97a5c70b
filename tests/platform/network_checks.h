// What the machine's network can do, for tests that need more than IPv4 loopback: a minimal system (a
// Debian chroot, a container) may resolve neither its own host name nor "localhost", or have no IPv6.
// Tests skip with the reason instead of failing there.
#pragma once

#include "platform/resolver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace velmo::test {

// Empty when `name` resolves here; otherwise why a test that needs it cannot run.
inline std::string cannotResolve(const std::string& name) {
    if (!systemNameLookup(name, 0).empty()) return {};
    return "this machine does not resolve \"" + name + "\"";
}

// Empty when ::1 can be bound here; otherwise why.
inline std::string noIpv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "this machine has no IPv6 sockets";
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound ? std::string() : "this machine has no IPv6 loopback address (::1)";
}

// The local host name, "" when the system gives none.
inline std::string localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace velmo::test

#define VELMO_SKIP_IF(reason)                                                                                \
    do {                                                                                                     \
        if (const std::string why_ = (reason); !why_.empty()) GTEST_SKIP() << why_;                          \
    } while (0)
