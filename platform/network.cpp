/*
 * Builds the transport for a requested kind and hands it to the caller, who owns it, after passing
 * on the settings held in PlatformNetwork.
 */
#include "platform/network.h"

namespace velmo {

std::unique_ptr<Transport> PlatformNetwork::openTransport(TransportKind kind, TransportEvents& events) {
    switch (kind) {
    case TransportKind::Telnet: {
        auto socket = std::make_unique<TcpSocket>(events);
        // Settings are copied or passed at opening, before the caller can start connecting.
        socket->setNameLookup(nameLookup);
        socket->setConnectTimeout(telnetConnectTimeout);
        return socket;
    }
    case TransportKind::Ssh: {
        auto session = std::make_unique<SshTransport>(events, ssh, sshQuestions);
        session->setNameLookup(nameLookup);
        return session;
    }
    case TransportKind::WebSocket:
        return std::make_unique<WebSocketTransport>(events, webSocket, webSocketQuestions);
    }
    // Reached only by a value outside the three kinds.
    return nullptr;
}

} // namespace velmo
