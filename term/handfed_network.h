// Network services that reach no host, for running a list connection's whole receive path from a tool or
// benchmark: a transport connects at once, keeps (or only counts) what is sent, and delivers bytes its
// owner hands in, in reads of at most kReceiveBufferSize bytes from a buffer of its own, as a socket's read
// events do. The window side is one that paints nothing but marks lines as the real one does.
#pragma once

#include "sites/options.h"
#include "term/connection_list.h"
#include "term/screen_events.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

struct HandFedNetwork;

struct HandFedTransport final : Transport {
    HandFedTransport(HandFedNetwork& n, TransportEvents& e) : network(n), events(e) {}
    ~HandFedTransport() override;
    size_t send(const uint8_t* data, size_t size) override;
    ConnectStart connect(const Endpoint&) override { return ConnectStart::Connecting; }

    HandFedNetwork& network;
    TransportEvents& events;
    uint8_t buffer[kReceiveBufferSize] = {};
};

struct HandFedNetwork final : NetworkServices {
    std::unique_ptr<Transport> openTransport(TransportKind kind, TransportEvents& events) override;

    HandFedTransport* transport = nullptr; // the latest one, while it lives
    bool keepSent = true;
    std::string sent;
    size_t sentBytes = 0;
};

// A window that shows the list's current connection and paints nothing: the refresh step does all its
// work, and changed lines are searched for links with the options' link types.
struct UnpaintedWindow final : ScreenEvents {
    UnpaintedWindow(ConnectionList& l, const AppOptions& o) : list(l), options(o) {}
    bool isCurrent(const TermConnection& c) const override { return list.currentConnection == &c; }
    bool lineHasLink(const uint8_t* chars, int columns) override;

    ConnectionList& list;
    const AppOptions& options;
};

// Opens a telnet connection with the list's default settings (options.defaultSite) and reports it
// connected; null when it could not be opened. The list's network must be a HandFedNetwork.
LiveConnection* openHandFedConnection(ConnectionList& list);

// A network, a list on it and a window for it, made and torn down in the one safe order: the
// connections go before the window they report to and the network whose transports they hold.
struct HandFedSession {
    explicit HandFedSession(AppOptions& options) : window(list, options) {
        list.options = &options;
        list.network = &network;
        list.screenEvents = &window;
    }
    ~HandFedSession() { destroyAllConnections(list); }
    HandFedSession(const HandFedSession&) = delete;
    HandFedSession& operator=(const HandFedSession&) = delete;

    HandFedNetwork network;
    ConnectionList list;
    UnpaintedWindow window;
};

// Hands `data` to the connection of the network's transport in reads of up to kReceiveBufferSize bytes.
// Stops when the transport goes (the connection closed or dropped it).
void deliver(HandFedNetwork& network, std::string_view data);

} // namespace velmo
