// Network services for connection tests: transports that do nothing until the test says what happens
// (look-up answer, connect outcome, data, close), delivered as the platform would. A transport given a
// name starts a look-up the test answers; one given a numeric address connects at once.
#pragma once

#include "term/ipv4_address.h"
#include "term/network_services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::test {

struct FakeNetwork;
struct FakeTransport;

struct FakeLookup {
    std::string host;
    FakeTransport* transport = nullptr; // null once it closed: the result is dropped
    bool dropped = false;
};

struct FakeTransport final : Transport {
    FakeTransport(FakeNetwork& n, TransportKind k, TransportEvents& e);
    ~FakeTransport() override;

    size_t send(const uint8_t* data, size_t size) override {
        if (onSend) onSend();
        size_t n = std::min(size, accept);
        sent.append(reinterpret_cast<const char*>(data), n);
        return n;
    }
    ConnectStart connect(const Endpoint& e) override;
    void resize(int columns, int rows) override { sizes.emplace_back(columns, rows); }
    void shutdownSending() override;
    void close() override;
    std::string offeredLogins() const override { return offered; }

    // Events, as the platform delivers them. Each is the last thing done: the owner may destroy us.
    void connected(int error = 0) { events.onConnected(error); }
    void receive(std::string_view bytes) {
        size_t n = std::min(bytes.size(), buffer.size());
        std::copy_n(bytes.begin(), n, buffer.begin());
        events.onReceived(buffer.data(), n);
    }
    void peerClosed(int error = 0) { events.onClosed(error); }

    FakeNetwork& network;
    TransportKind kind;
    TransportEvents& events;
    std::array<uint8_t, kReceiveBufferSize> buffer{};
    std::string sent;
    std::string offered;                     // what offeredLogins answers
    size_t accept = static_cast<size_t>(-1); // bytes each send takes
    std::function<void()> onSend;
    Endpoint endpoint;
    uint32_t address = 0; // what the attempt went to, once it goes to one
    uint16_t port = 0;
    std::vector<std::pair<int, int>> sizes; // resize calls
    int connectCalls = 0;
    bool shutDown = false, closed = false;
    std::shared_ptr<FakeLookup> lookup; // while the name is being looked up
};

struct FakeNetwork final : NetworkServices {
    bool isOnline = true;
    bool telnetOnly = false;                // other kinds have no transport
    std::vector<FakeTransport*> transports; // alive ones, oldest first
    int transportsMade = 0;
    int connectsIssued = 0, shutdowns = 0; // connectsIssued: attempts that went to an address
    std::vector<std::shared_ptr<FakeLookup>> lookups;

    bool online() override { return isOnline; }
    std::unique_ptr<Transport> openTransport(TransportKind kind, TransportEvents& events) override {
        if (telnetOnly && kind != TransportKind::Telnet) return nullptr;
        ++transportsMade;
        return std::make_unique<FakeTransport>(*this, kind, events);
    }

    FakeTransport* last() { return transports.empty() ? nullptr : transports.back(); }
    // The look-up thread's answer for the latest look-up: the address found (the transport then reports
    // onResolved and connects to it), or a failure; false when nobody waits for it any more.
    bool answer(int error, uint32_t address = 0x7F000001) {
        if (lookups.empty()) return false;
        std::shared_ptr<FakeLookup> l = lookups.back();
        FakeTransport* t = l->transport;
        if (!t || t->lookup != l) return false;
        t->lookup.reset();
        l->transport = nullptr;
        if (error != 0) {
            t->connected(kErrorLookupFailed);
            return true;
        }
        t->address = address;
        t->events.onResolved();
        // The attempt follows only when the owner still wants it (it may have closed or destroyed us).
        if (std::find(transports.begin(), transports.end(), t) != transports.end() && !t->closed)
            ++connectsIssued;
        return true;
    }
};

inline FakeTransport::FakeTransport(FakeNetwork& n, TransportKind k, TransportEvents& e)
    : network(n), kind(k), events(e) {
    network.transports.push_back(this);
}
inline ConnectStart FakeTransport::connect(const Endpoint& e) {
    close();
    closed = false;
    endpoint = e;
    port = e.port;
    ++connectCalls;
    if (std::optional<uint32_t> numeric = parseDottedIpv4(e.host)) {
        address = *numeric;
        ++network.connectsIssued;
        return ConnectStart::Connecting;
    }
    if (e.host.find(':') != std::string::npos) { // an IPv6 address
        ++network.connectsIssued;
        return ConnectStart::Connecting;
    }
    lookup = std::make_shared<FakeLookup>(FakeLookup{e.host, this});
    network.lookups.push_back(lookup);
    return ConnectStart::LookingUp;
}
inline void FakeTransport::shutdownSending() {
    shutDown = true;
    ++network.shutdowns;
}
inline void FakeTransport::close() {
    closed = true;
    if (lookup) {
        lookup->dropped = true;
        lookup->transport = nullptr;
        lookup.reset();
    }
}
inline FakeTransport::~FakeTransport() {
    close();
    auto& t = network.transports;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

} // namespace velmo::test
