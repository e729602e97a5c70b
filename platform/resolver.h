// Host-name look-up off the GUI thread: each request runs getaddrinfo (IPv4) on a std::thread of its own
// with its own copy of the name, posts the result to a receiver object on the GUI thread and is joined
// there when the result arrives. Results of requests whose PendingLookup was destroyed are dropped.
//
// One Resolver serves the program. Create it on the GUI thread once the QCoreApplication exists and
// destroy it before that ends: its destructor joins every thread still running (waiting for look-ups to
// finish), so no thread outlives it. PendingLookup handles may outlive it safely.
#pragma once

#include "term/network_services.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>

class QObject;

namespace velmo {

struct LookupRequest;

class Resolver {
public:
    Resolver();
    ~Resolver();
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    std::unique_ptr<PendingLookup> lookUp(std::string host, LookupDone done);

    // Requests whose thread has not been joined yet (cancelled ones included).
    size_t runningCount() const { return requests_.size(); }

    // Called on the GUI thread when a request's result event arrives.
    void finish(LookupRequest* request);

private:
    std::unique_ptr<QObject> receiver_;
    std::list<std::shared_ptr<LookupRequest>> requests_;
};

} // namespace velmo
