// The threaded resolver: results come back through the event loop, and owners may let go at any time.
#include "platform/local_address.h"
#include "platform/network.h"
#include "platform/resolver.h"
#include "term/ipv4_address.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::runEventsFor;
using test::waitFor;

struct Result {
    int error = -1;
    uint32_t address = 0;
    int calls = 0;
};

LookupDone recordInto(Result& r) {
    return [&r](int error, uint32_t address) {
        r.error = error;
        r.address = address;
        ++r.calls;
    };
}

TEST(Resolver, ResolvesOrFails) {
    struct Case {
        const char* host;
        int error;
    };
    const Case cases[] = {
        {"localhost", 0},
        {"no-such-host.invalid", kErrorLookupFailed},
        {"", kErrorLookupFailed},
    };
    Resolver resolver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        Result r;
        auto pending = resolver.lookUp(c.host, recordInto(r));
        EXPECT_EQ(r.calls, 0) << "answered from inside lookUp";
        ASSERT_TRUE(waitFor([&] { return r.calls > 0; }));
        EXPECT_EQ(r.error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(r.address >> 24, 127u);
        }
        EXPECT_EQ(resolver.runningCount(), 0u) << "thread not joined";
        runEventsFor(20ms);
        EXPECT_EQ(r.calls, 1);
    }
}

TEST(Resolver, NameWithAZeroByteIsNotLookedUpAsItsPrefix) {
    Resolver resolver;
    Result r;
    auto pending = resolver.lookUp(std::string("localhost\0.invalid", 18), recordInto(r));
    ASSERT_TRUE(waitFor([&] { return r.calls > 0; }));
    EXPECT_EQ(r.error, kErrorLookupFailed);
}

TEST(Resolver, OwnerGoneBeforeTheResultDropsIt) {
    Resolver resolver;
    // What the callback holds stands for the connection: released at once, never touched later.
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    auto pending = resolver.lookUp("localhost", [owner](int, uint32_t) { ++*owner; });
    owner.reset();
    EXPECT_FALSE(watch.expired());
    pending.reset();
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(waitFor([&] { return resolver.runningCount() == 0; }));
}

TEST(Resolver, DestroyedWithLookupsRunningJoinsThem) {
    int calls = 0;
    std::unique_ptr<PendingLookup> outliving;
    {
        Resolver resolver;
        outliving = resolver.lookUp("localhost", [&](int, uint32_t) { ++calls; });
        auto dropped = resolver.lookUp("no-such-host.invalid", [&](int, uint32_t) { ++calls; });
        EXPECT_EQ(resolver.runningCount(), 2u);
    }
    runEventsFor(50ms);
    EXPECT_EQ(calls, 0);
    outliving.reset(); // after its resolver: still safe
}

TEST(Resolver, CallbackMayStartTheNextLookup) {
    // A failed connection reconnects from inside its handler.
    Resolver resolver;
    Result second;
    std::unique_ptr<PendingLookup> next;
    auto first = resolver.lookUp("no-such-host.invalid", [&](int, uint32_t) {
        next = resolver.lookUp("localhost", recordInto(second));
    });
    ASSERT_TRUE(waitFor([&] { return second.calls > 0; }));
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(resolver.runningCount(), 0u);
}

TEST(PlatformNetwork, LooksUpThenConnects) {
    // The path the connection code takes: name, then a transport to the address found.
    testhost::Script script;
    std::string error;
    ASSERT_TRUE(testhost::parseScript("send welcome\n", script, error));
    testhost::TestHost host;
    ASSERT_TRUE(host.start(script));

    struct Events : TransportEvents {
        int connected = -1;
        std::string data;
        void onConnected(int e) override { connected = e; }
        void onReceived(const uint8_t* d, size_t n) override {
            data.append(reinterpret_cast<const char*>(d), n);
        }
        void onClosed(int) override {}
    } events;
    PlatformNetwork network;
    EXPECT_TRUE(network.online());
    std::unique_ptr<Transport> transport = network.openTransport(events);
    auto pending = network.lookUp("localhost", [&](int e, uint32_t address) {
        ASSERT_EQ(e, 0);
        transport->connect(address, host.port());
    });
    ASSERT_TRUE(waitFor([&] { return events.data == "welcome"; }));
    EXPECT_EQ(events.connected, 0);
}

TEST(LocalAddress, IsTheLocalNameLookedUpInDottedForm) {
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    std::string address = localHostAddress();
    ASSERT_TRUE(parseDottedIpv4(address)) << '"' << address << '"';
    // The same first answer the resolver gives for the name.
    Resolver resolver;
    Result r;
    auto pending = resolver.lookUp(name, recordInto(r));
    ASSERT_TRUE(waitFor([&] { return r.calls > 0; }));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(*parseDottedIpv4(address), r.address);
}

} // namespace
} // namespace velmo
