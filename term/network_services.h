// What the connection code reaches the network through: a way to open transports of each kind and the
// online check. Finding the host is the transport's own business. The platform supplies the real
// services; engine tests supply fakes.
#pragma once

#include "term/endpoint.h"
#include "term/transport.h"

#include <memory>

namespace velmo {

struct NetworkServices {
    virtual ~NetworkServices() = default;
    // False when no connection can be made at all (the connection then fails with kErrorOffline).
    virtual bool online() { return true; }
    // A transport of the kind that reports to `events`, not yet connected; null when this program has
    // no transport of that kind (the connection then fails with kErrorInvalidArgument).
    virtual std::unique_ptr<Transport> openTransport(TransportKind kind, TransportEvents& events) = 0;
};

} // namespace velmo
