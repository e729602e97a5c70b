#include "platform/network.h"

#include "platform/tcp_socket.h"

namespace velmo {

std::unique_ptr<Transport> PlatformNetwork::openTransport(TransportKind kind, TransportEvents& events) {
    if (kind != TransportKind::Telnet) return nullptr;
    auto socket = std::make_unique<TcpSocket>(events);
    socket->setNameLookup(nameLookup);
    return socket;
}

} // namespace velmo
