// The network services of this platform: a transport for each kind. Telnet is a TCP socket on the GUI
// thread's event loop that looks its host up on a thread of its own; SSH runs libssh on a worker thread
// per session; WebSocket is Qt's. The application creates one after its QApplication, fills in what
// the SSH and WebSocket kinds need from it (files, the questions for the user), and destroys it before.
#pragma once

#include "platform/resolver.h"
#include "platform/ssh_transport.h"
#include "platform/tcp_socket.h"
#include "platform/websocket_transport.h"
#include "term/network_services.h"

namespace velmo {

struct PlatformNetwork final : NetworkServices {
    // There is no separate online check here: an attempt is always allowed.
    bool online() override { return true; }
    std::unique_ptr<Transport> openTransport(TransportKind kind, TransportEvents& events) override;

    // Where its sockets look names up; tests hold look-ups with their own.
    NameLookup nameLookup = systemNameLookup;
    // How long a telnet connect waits for each address; tests shorten it.
    std::chrono::milliseconds telnetConnectTimeout = TcpSocket::kConnectTimeout;
    // Program-wide parts of every SSH session (known_hosts files, timeouts) and WebSocket stream
    // (certificates the user accepted); the endpoint adds the rest.
    SshParams ssh;
    SshQuestions sshQuestions;
    WebSocketParams webSocket;
    WebSocketQuestions webSocketQuestions;
};

} // namespace velmo
