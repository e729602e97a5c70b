/*
 * Runs a list connection's receive path without a socket. Opening a connection registers its
 * transport with the network, and delivered bytes then enter through that transport's event sink.
 * The network's pointer to the latest transport joins these steps, so a connection must be open
 * before delivery has any effect.
 */
#include "term/handfed_network.h"

#include "term/link_finder.h"

#include <algorithm>
#include <cstring>

namespace velmo {

HandFedTransport::~HandFedTransport() {
    // A newer transport may have replaced this one in the network, and its pointer must survive.
    if (network.transport == this) network.transport = nullptr;
}

size_t HandFedTransport::send(const uint8_t* data, size_t size) {
    network.sentBytes += size;
    if (network.keepSent) network.sent.append(reinterpret_cast<const char*>(data), size);
    return size;
}

std::unique_ptr<Transport> HandFedNetwork::openTransport(TransportKind, TransportEvents& events) {
    auto t = std::make_unique<HandFedTransport>(*this, events);
    transport = t.get();
    return t;
}

bool UnpaintedWindow::lineHasLink(const uint8_t* chars, int columns) {
    return velmo::lineHasLink(chars, columns, options.linkTypes);
}

LiveConnection* openHandFedConnection(ConnectionList& list) {
    auto* network = dynamic_cast<HandFedNetwork*>(list.network);
    if (!network) return nullptr;
    LiveConnection* c = findLive(list, openConnection(list, "127.0.0.1", "hand-fed", "23", std::string()));
    if (!c || !network->transport) return nullptr;
    network->transport->events.onConnected(0);
    return c->isConnected() ? c : nullptr;
}

void deliver(HandFedNetwork& network, std::string_view data) {
    // The pointer is tested before each piece, because handling the previous one may have
    // destroyed the transport, which clears it.
    for (size_t at = 0; at < data.size() && network.transport;) {
        HandFedTransport& t = *network.transport;
        const size_t n = std::min(kReceiveBufferSize, data.size() - at);
        std::memcpy(t.buffer, data.data() + at, n);
        at += n;
        t.events.onReceived(t.buffer, n);
    }
}

} // namespace velmo
