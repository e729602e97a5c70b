#include "platform/resolver.h"

#include "term/transport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

namespace velmo {

// The request block. `host`, `error` and `address` belong to the thread until it posts its event; the
// rest is touched on the GUI thread only.
struct LookupRequest {
    std::string host;
    int error = kErrorLookupFailed;
    uint32_t address = 0;

    std::thread thread;
    LookupDone done; // emptied when the owner lets go
};

namespace {

const QEvent::Type kResolvedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct ResolvedEvent : QEvent {
    explicit ResolvedEvent(LookupRequest* r) : QEvent(kResolvedEvent), request(r) {}
    LookupRequest* request; // not owned: the Resolver frees requests
};

class ResolvedReceiver : public QObject {
public:
    explicit ResolvedReceiver(Resolver& resolver) : resolver_(resolver) {}
    bool event(QEvent* e) override {
        if (e->type() != kResolvedEvent) return QObject::event(e);
        resolver_.finish(static_cast<ResolvedEvent*>(e)->request);
        return true;
    }

private:
    Resolver& resolver_;
};

// Runs on the request's own thread; touches only the block, then hands it back with the event.
void lookUpOnThread(LookupRequest* request, QObject* receiver) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(request->host.c_str(), nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) {
            if (a->ai_family != AF_INET || !a->ai_addr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
            request->address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            request->error = 0;
            break;
        }
        ::freeaddrinfo(found);
    }
    QCoreApplication::postEvent(receiver, new ResolvedEvent(request));
}

struct LookupHandle final : PendingLookup {
    explicit LookupHandle(std::weak_ptr<LookupRequest> r) : request(std::move(r)) {}
    ~LookupHandle() override {
        if (auto r = request.lock()) r->done = nullptr;
    }
    std::weak_ptr<LookupRequest> request;
};

} // namespace

Resolver::Resolver() : receiver_(std::make_unique<ResolvedReceiver>(*this)) {}

Resolver::~Resolver() {
    // Every thread still posts to the receiver, so it stays until all are joined; its destruction then
    // discards the events nobody will handle.
    for (auto& r : requests_) {
        r->done = nullptr;
        if (r->thread.joinable()) r->thread.join();
    }
    receiver_.reset();
    requests_.clear();
}

std::unique_ptr<PendingLookup> Resolver::lookUp(std::string host, LookupDone done) {
    auto request = std::make_shared<LookupRequest>();
    request->host = std::move(host);
    request->done = std::move(done);
    // A name with an embedded 0 would be looked up as its first part.
    bool valid = request->host.find('\0') == std::string::npos;
    requests_.push_back(request);
    if (valid) {
        try {
            request->thread = std::thread(lookUpOnThread, request.get(), receiver_.get());
        } catch (const std::system_error&) {
            valid = false;
        }
    }
    // A request that never got a thread still answers through the queue, never from inside lookUp.
    if (!valid) QCoreApplication::postEvent(receiver_.get(), new ResolvedEvent(request.get()));
    return std::make_unique<LookupHandle>(request);
}

void Resolver::finish(LookupRequest* request) {
    auto it = requests_.begin();
    while (it != requests_.end() && it->get() != request) ++it;
    if (it == requests_.end()) return;
    std::shared_ptr<LookupRequest> r = std::move(*it);
    requests_.erase(it);
    // The thread posted the event as its last act; joining only waits for it to return.
    if (r->thread.joinable()) r->thread.join();
    LookupDone done = std::move(r->done);
    int error = r->error;
    uint32_t address = r->address;
    r.reset();
    if (done) done(error, address); // last: it may start new look-ups or destroy its owner
}

} // namespace velmo
