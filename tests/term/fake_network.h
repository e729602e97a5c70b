// Network services for connection tests: transports and look-ups that do nothing until the test says
// what happens (connect outcome, data, close, resolver answer), delivered as the platform would.
#pragma once

#include "term/network_services.h"
#include "term/telnet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::testing {

struct FakeNetwork;

struct FakeTransport final : Transport {
    FakeTransport(FakeNetwork& n, TransportEvents& e);
    ~FakeTransport() override;

    size_t send(const uint8_t* data, size_t size) override {
        if (onSend) onSend();
        size_t n = std::min(size, accept);
        sent.append(reinterpret_cast<const char*>(data), n);
        return n;
    }
    void connect(uint32_t a, uint16_t p) override;
    void shutdownSending() override;
    void close() override { closed = true; }

    // Events, as the platform delivers them. Each is the last thing done: the owner may destroy us.
    void connected(int error = 0) { events.onConnected(error); }
    void receive(std::string_view bytes) {
        uint8_t* buffer = sharedReceiveBuffer();
        size_t n = std::min(bytes.size(), kReceiveBufferSize);
        std::memcpy(buffer, bytes.data(), n);
        events.onReceived(buffer, n);
    }
    void peerClosed(int error = 0) { events.onClosed(error); }

    FakeNetwork& network;
    TransportEvents& events;
    std::string sent;
    size_t accept = static_cast<size_t>(-1); // bytes each send takes
    std::function<void()> onSend;
    uint32_t address = 0;
    uint16_t port = 0;
    int connectCalls = 0;
    bool shutDown = false, closed = false;
};

struct FakeLookup {
    std::string host;
    LookupDone done;
    bool dropped = false;
};

struct FakeNetwork final : NetworkServices {
    bool isOnline = true;
    std::vector<FakeTransport*> transports; // alive ones, oldest first
    int transportsMade = 0;
    int connectsIssued = 0, shutdowns = 0;
    std::vector<std::shared_ptr<FakeLookup>> lookups;

    bool online() override { return isOnline; }
    std::unique_ptr<Transport> openTransport(TransportEvents& events) override {
        ++transportsMade;
        return std::make_unique<FakeTransport>(*this, events);
    }
    std::unique_ptr<PendingLookup> lookUp(std::string host, LookupDone done) override {
        auto l = std::make_shared<FakeLookup>(FakeLookup{std::move(host), std::move(done)});
        lookups.push_back(l);
        struct Handle final : PendingLookup {
            std::shared_ptr<FakeLookup> l;
            ~Handle() override {
                l->dropped = true;
                l->done = nullptr;
            }
        };
        auto h = std::make_unique<Handle>();
        h->l = l;
        return h;
    }

    FakeTransport* last() { return transports.empty() ? nullptr : transports.back(); }
    // The resolver thread's answer for the latest look-up; false when nobody waits for it any more.
    bool answer(int error, uint32_t address = 0x7F000001) {
        if (lookups.empty()) return false;
        std::shared_ptr<FakeLookup> l = lookups.back();
        LookupDone done = std::move(l->done);
        l->done = nullptr;
        if (!done) return false;
        done(error, address);
        return true;
    }
};

inline FakeTransport::FakeTransport(FakeNetwork& n, TransportEvents& e) : network(n), events(e) {
    network.transports.push_back(this);
}
inline void FakeTransport::connect(uint32_t a, uint16_t p) {
    address = a;
    port = p;
    ++connectCalls;
    ++network.connectsIssued;
}
inline void FakeTransport::shutdownSending() {
    shutDown = true;
    ++network.shutdowns;
}
inline FakeTransport::~FakeTransport() {
    auto& t = network.transports;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

} // namespace velmo::testing
