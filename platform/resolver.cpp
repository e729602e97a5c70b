#include "platform/resolver.h"

#include "term/ipv4_address.h"
#include "term/transport.h"

#include <QMetaObject>
#include <QObject>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmo {

// The request block, shared by the handle, the thread and a posted result. `receiver` is what the
// thread may still post to: the owner clears it, under the lock, when it lets go. `done` and the
// result fields are read on the GUI thread only after the result has been posted.
struct LookupRequest {
    std::string host;
    uint16_t port = 0;
    NameLookup lookUp;

    std::mutex mutex;
    QObject* receiver = nullptr;
    std::vector<SocketAddress> addresses;

    HostLookupDone done; // GUI thread only; emptied when the owner lets go
};

namespace {

std::atomic<size_t> running{0};

void deliver(const std::shared_ptr<LookupRequest>& r) {
    HostLookupDone done = std::move(r->done);
    r->done = nullptr;
    if (!done) return;
    std::vector<SocketAddress> addresses = std::move(r->addresses);
    const int error = addresses.empty() ? kErrorLookupFailed : 0;
    done(error, std::move(addresses)); // last: it may destroy its owner and the handle
}

// Hands the result to the GUI thread, unless the owner has let go.
void post(const std::shared_ptr<LookupRequest>& r, std::vector<SocketAddress> addresses) {
    std::lock_guard lock(r->mutex);
    if (!r->receiver) return;
    r->addresses = std::move(addresses);
    QMetaObject::invokeMethod(
        r->receiver, [r] { deliver(r); }, Qt::QueuedConnection);
}

void lookUpOnThread(std::shared_ptr<LookupRequest> r) {
    std::vector<SocketAddress> found = r->lookUp(r->host, r->port);
    post(r, std::move(found));
    r.reset();
    running.fetch_sub(1);
}

} // namespace

std::vector<SocketAddress> systemNameLookup(const std::string& host, uint16_t port) {
    std::vector<SocketAddress> result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return result;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!a->ai_addr || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress s;
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            std::memcpy(&s.storage, a->ai_addr, sizeof(sockaddr_in));
            reinterpret_cast<sockaddr_in*>(&s.storage)->sin_port = htons(port);
            s.length = sizeof(sockaddr_in);
        } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            std::memcpy(&s.storage, a->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6*>(&s.storage)->sin6_port = htons(port);
            s.length = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        result.push_back(s);
    }
    ::freeaddrinfo(found);
    // The first IPv4 address stays the first choice, as when only IPv4 was looked up.
    std::stable_partition(result.begin(), result.end(),
                          [](const SocketAddress& s) { return s.family() == AF_INET; });
    return result;
}

HostLookup::HostLookup(std::shared_ptr<LookupRequest> request) : request_(std::move(request)) {}

HostLookup::~HostLookup() {
    {
        std::lock_guard lock(request_->mutex);
        request_->receiver = nullptr;
    }
    request_->done = nullptr;
}

std::unique_ptr<HostLookup> lookUpHost(std::string host, uint16_t port, QObject* receiver,
                                       HostLookupDone done, NameLookup lookUp) {
    auto request = std::make_shared<LookupRequest>();
    request->host = std::move(host);
    request->port = port;
    request->lookUp = std::move(lookUp);
    request->receiver = receiver;
    request->done = std::move(done);
    // A name with an embedded 0 would be looked up as its first part.
    bool valid = request->host.find('\0') == std::string::npos && request->lookUp;
    if (valid) {
        running.fetch_add(1);
        try {
            std::thread(lookUpOnThread, request).detach();
        } catch (const std::system_error&) {
            running.fetch_sub(1);
            valid = false;
        }
    }
    // A request that never got a thread still answers through the queue, never from inside lookUpHost.
    if (!valid) post(request, {});
    return std::make_unique<HostLookup>(request);
}

std::optional<SocketAddress> numericAddress(const std::string& host, uint16_t port) {
    SocketAddress s;
    if (std::optional<uint32_t> v4 = parseDottedIpv4(host)) {
        auto* in = reinterpret_cast<sockaddr_in*>(&s.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(*v4);
        s.length = sizeof(sockaddr_in);
        return s;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&s.storage);
    if (host.find('\0') == std::string::npos && ::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        s.length = sizeof(sockaddr_in6);
        return s;
    }
    return std::nullopt;
}

size_t runningLookUps() {
    return running.load();
}

} // namespace velmo
