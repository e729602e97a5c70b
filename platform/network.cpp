#include "platform/network.h"

#include "platform/tcp_socket.h"

namespace velmo {

std::unique_ptr<Transport> PlatformNetwork::openTransport(TransportEvents& events) {
    return std::make_unique<TcpSocket>(events);
}

std::unique_ptr<PendingLookup> PlatformNetwork::lookUp(std::string host, LookupDone done) {
    return resolver.lookUp(std::move(host), std::move(done));
}

} // namespace velmo
