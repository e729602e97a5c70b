// What the connection code reaches the network through: a way to open transports, the background name
// look-up and the online check. The platform supplies the real services; engine tests supply fakes.
#pragma once

#include "term/transport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmo {

// A look-up in progress. Destroying it drops the result: `done` is never called afterwards and whatever
// it captured is released at once, even if the look-up itself is still running.
struct PendingLookup {
    virtual ~PendingLookup() = default;
};

// Called once on the GUI thread, never from inside lookUp: error 0 and the first IPv4 address (host byte
// order), or kErrorLookupFailed.
using LookupDone = std::function<void(int error, uint32_t address)>;

struct NetworkServices {
    virtual ~NetworkServices() = default;
    // False when no connection can be made at all (the connection then fails with kErrorOffline).
    virtual bool online() { return true; }
    // A transport that reports to `events`, not yet connected.
    virtual std::unique_ptr<Transport> openTransport(TransportEvents& events) = 0;
    virtual std::unique_ptr<PendingLookup> lookUp(std::string host, LookupDone done) = 0;
};

} // namespace velmo
