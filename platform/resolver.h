// Host-name look-up off the GUI thread: each request runs getaddrinfo (IPv4 and IPv6) on a detached
// std::thread of its own with its own copy of the name, and posts the result to a receiver object on
// the GUI thread. Nobody waits for a look-up: destroying its handle drops the result at once (the thread
// finishes on its own and frees what it holds), so closing a tab or the program never waits for a slow
// name server.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace velmo {

// One address to connect to, port included.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
};

// Called once on the receiver's thread, never from inside lookUpHost: 0 and the addresses found (IPv4
// ones first, each family in the system's order), or kErrorLookupFailed and none.
using HostLookupDone = std::function<void(int error, std::vector<SocketAddress> addresses)>;

// What runs on the look-up thread: the addresses of a name, empty when it does not resolve. Tests give
// their own, to hold a look-up for as long as they need.
using NameLookup = std::function<std::vector<SocketAddress>(const std::string& host, uint16_t port)>;
std::vector<SocketAddress> systemNameLookup(const std::string& host, uint16_t port);

// A host that needs no look-up: a dotted IPv4 address as the address bar has always taken it, or an
// IPv6 address. Anything else is a name.
std::optional<SocketAddress> numericAddress(const std::string& host, uint16_t port);

struct LookupRequest;

// A look-up in progress; destroying it drops the result, and whatever `done` captured is released at
// once, even if the look-up itself is still running.
class HostLookup {
public:
    explicit HostLookup(std::shared_ptr<LookupRequest> request);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

private:
    std::shared_ptr<LookupRequest> request_;
};

// `receiver` lives on the GUI thread and outlives the handle (destroying it also cancels what it was
// sent). A name with an embedded 0 fails without a look-up.
std::unique_ptr<HostLookup> lookUpHost(std::string host, uint16_t port, QObject* receiver,
                                       HostLookupDone done, NameLookup lookUp = systemNameLookup);

// Look-up threads still running, those whose result was dropped included.
size_t runningLookUps();

} // namespace velmo
