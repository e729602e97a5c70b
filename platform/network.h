// The network services of this platform: TCP sockets on the GUI thread's event loop and the threaded
// resolver. The application creates one after its QApplication and destroys it before.
#pragma once

#include "platform/resolver.h"
#include "term/network_services.h"

namespace velmo {

struct PlatformNetwork final : NetworkServices {
    // There is no separate online check here: an attempt is always allowed.
    bool online() override { return true; }
    std::unique_ptr<Transport> openTransport(TransportEvents& events) override;
    std::unique_ptr<PendingLookup> lookUp(std::string host, LookupDone done) override;

    Resolver resolver;
};

} // namespace velmo
