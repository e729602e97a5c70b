// The network services of this platform: the telnet kind's transport, a TCP socket on the GUI thread's
// event loop that looks its host up on a thread of its own. The application creates one after its
// QApplication and destroys it before.
#pragma once

#include "platform/resolver.h"
#include "term/network_services.h"

namespace velmo {

struct PlatformNetwork final : NetworkServices {
    // There is no separate online check here: an attempt is always allowed.
    bool online() override { return true; }
    // A TcpSocket for the telnet kind; null for kinds without a transport yet.
    std::unique_ptr<Transport> openTransport(TransportKind kind, TransportEvents& events) override;

    // Where its sockets look names up; tests hold look-ups with their own.
    NameLookup nameLookup = systemNameLookup;
};

} // namespace velmo
