// The threaded look-up: results come back through the event loop, owners may let go at any time and
// nobody waits for a look-up; the network services and the local address on top of it.
#include "platform/local_address.h"
#include "platform/network.h"
#include "platform/resolver.h"
#include "term/ipv4_address.h"
#include "tests/platform/network_checks.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <gtest/gtest.h>

#include <QObject>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <future>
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
    std::vector<SocketAddress> addresses;
    int calls = 0;
};

HostLookupDone recordInto(Result& r) {
    return [&r](int error, std::vector<SocketAddress> addresses) {
        r.error = error;
        r.addresses = std::move(addresses);
        ++r.calls;
    };
}

bool isLoopback(const SocketAddress& a) {
    if (a.family() == AF_INET)
        return ntohl(reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_addr.s_addr) >> 24 == 127;
    return a.family() == AF_INET6 &&
           IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(&a.storage)->sin6_addr);
}

uint16_t portOf(const SocketAddress& a) {
    return ntohs(a.family() == AF_INET ? reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_port
                                       : reinterpret_cast<const sockaddr_in6*>(&a.storage)->sin6_port);
}

TEST(Resolver, ResolvesOrFails) {
    struct Case {
        std::string host;
        int error;
    };
    const Case cases[] = {
        {"localhost", 0},
        {"no-such-host.invalid", kErrorLookupFailed},
        {"", kErrorLookupFailed},
        {std::string("localhost\0.invalid", 18), kErrorLookupFailed}, // not looked up as its first part
    };
    const std::string noLocalhost = test::cannotResolve("localhost");
    QObject receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        if (c.error == 0 && !noLocalhost.empty()) continue;
        Result r;
        auto pending = lookUpHost(c.host, 2323, &receiver, recordInto(r));
        EXPECT_EQ(r.calls, 0) << "answered from inside lookUpHost";
        ASSERT_TRUE(waitFor([&] { return r.calls > 0; }, 30s));
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.addresses.empty(), c.error != 0);
        for (const SocketAddress& a : r.addresses) {
            EXPECT_TRUE(isLoopback(a));
            EXPECT_EQ(portOf(a), 2323);
        }
        runEventsFor(20ms);
        EXPECT_EQ(r.calls, 1);
    }
    ASSERT_TRUE(waitFor([] { return runningLookUps() == 0; }));
    if (!noLocalhost.empty()) GTEST_SKIP() << "the resolving case: " << noLocalhost;
}

TEST(Resolver, Ipv4AddressesComeFirst) {
    // "localhost" often has both; the first IPv4 address stays the first choice.
    VELMO_SKIP_IF(test::cannotResolve("localhost"));
    const std::vector<SocketAddress> found = systemNameLookup("localhost", 23);
    bool sixSeen = false;
    for (const SocketAddress& a : found) {
        if (a.family() == AF_INET6) sixSeen = true;
        EXPECT_FALSE(sixSeen && a.family() == AF_INET) << "an IPv4 address after an IPv6 one";
    }
}

// A look-up held on its thread until the test lets it go.
struct HeldLookup {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    NameLookup lookUp() {
        return [f = released](const std::string&, uint16_t) {
            f.wait();
            SocketAddress a;
            a.storage.ss_family = AF_INET;
            a.length = sizeof(sockaddr_in);
            return std::vector<SocketAddress>{a};
        };
    }
};

TEST(Resolver, OwnerGoneBeforeTheResultDropsItWithoutWaiting) {
    const size_t before = runningLookUps();
    HeldLookup held;
    // What the callback holds stands for the connection: released at once, never touched later.
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    auto receiver = std::make_unique<QObject>();
    auto pending = lookUpHost(
        "slow.example.org", 23, receiver.get(), [owner](int, std::vector<SocketAddress>) { ++*owner; },
        held.lookUp());
    owner.reset();
    EXPECT_FALSE(watch.expired());
    pending.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(runningLookUps(), before + 1);
    // The receiver goes too, as at exit; the thread must not post to it when it ends.
    receiver.reset();
    held.release.set_value();
    ASSERT_TRUE(waitFor([&] { return runningLookUps() == before; }));
}

TEST(Resolver, ResultPostedBeforeTheOwnerLetGoIsDropped) {
    HeldLookup held;
    QObject receiver;
    Result r;
    auto pending = lookUpHost("slow.example.org", 23, &receiver, recordInto(r), held.lookUp());
    held.release.set_value();
    // Posted, not yet delivered: the wait must not run the event loop, which would deliver it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (runningLookUps() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(runningLookUps(), 0);
    pending.reset();
    runEventsFor(20ms);
    EXPECT_EQ(r.calls, 0);
}

TEST(Resolver, CallbackMayStartTheNextLookup) {
    // A failed connection reconnects from inside its handler.
    QObject receiver;
    Result second;
    std::unique_ptr<HostLookup> next;
    auto found = [](const std::string& host, uint16_t) {
        std::vector<SocketAddress> v;
        if (host == "second") v.emplace_back().storage.ss_family = AF_INET;
        return v;
    };
    auto first = lookUpHost(
        "first", 23, &receiver,
        [&](int, std::vector<SocketAddress>) {
            next = lookUpHost("second", 23, &receiver, recordInto(second), found);
        },
        found);
    ASSERT_TRUE(waitFor([&] { return second.calls > 0; }));
    EXPECT_EQ(second.error, 0);
}

// Both the telnet and the SSH transport skip the look-up for these, so they must agree on what is numeric.
TEST(Resolver, NumericHostsNeedNoLookUp) {
    struct Case {
        std::string host;
        int family; // 0: a name, to be looked up
        const char* address;
    };
    const Case cases[] = {
        {"140.112.172.11", AF_INET, "140.112.172.11"},
        {"010.001.002.003", AF_INET, "10.1.2.3"}, // decimal parts, as the address bar reads them
        {"::1", AF_INET6, "::1"},
        {"fe80::1", AF_INET6, "fe80::1"},
        {"bbs.example.org", 0, ""},
        {"1.2.3", 0, ""},
        {"1.2.3.256", 0, ""},
        {std::string("::1\0x", 5), 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::optional<SocketAddress> a = numericAddress(c.host, 2323);
        if (c.family == 0) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->family(), c.family);
        EXPECT_EQ(portOf(*a), 2323);
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            c.family == AF_INET
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&a->storage)->sin_addr)
                : &reinterpret_cast<const sockaddr_in6*>(&a->storage)->sin6_addr;
        EXPECT_STREQ(::inet_ntop(c.family, raw, text, sizeof text), c.address);
        EXPECT_EQ(a->length, c.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    }
}

TEST(PlatformNetwork, TelnetTransportLooksUpThenConnects) {
    VELMO_SKIP_IF(test::cannotResolve("localhost"));
    testhost::Script script;
    std::string error;
    ASSERT_TRUE(testhost::parseScript("send welcome\n", script, error));
    testhost::TestHost host;
    ASSERT_TRUE(host.start(script));

    struct Events : TransportEvents {
        int resolved = 0;
        int connected = -1;
        std::string data;
        void onResolved() override { ++resolved; }
        void onConnected(int e) override { connected = e; }
        void onReceived(const uint8_t* d, size_t n) override {
            data.append(reinterpret_cast<const char*>(d), n);
        }
        void onClosed(int) override {}
    } events;
    PlatformNetwork network;
    EXPECT_TRUE(network.online());
    // Each kind gets its own transport; an SSH host name is looked up like a telnet one.
    std::unique_ptr<Transport> ssh = network.openTransport(TransportKind::Ssh, events);
    EXPECT_NE(dynamic_cast<SshTransport*>(ssh.get()), nullptr);
    EXPECT_NE(
        dynamic_cast<WebSocketTransport*>(network.openTransport(TransportKind::WebSocket, events).get()),
        nullptr);
    Endpoint named;
    named.kind = TransportKind::Ssh;
    named.host = "localhost";
    named.port = 1;
    EXPECT_EQ(ssh->connect(named), ConnectStart::LookingUp);
    ssh.reset();
    std::unique_ptr<Transport> transport = network.openTransport(TransportKind::Telnet, events);
    ASSERT_NE(transport, nullptr);
    Endpoint e;
    e.host = "localhost";
    e.port = host.port();
    EXPECT_EQ(transport->connect(e), ConnectStart::LookingUp);
    ASSERT_TRUE(waitFor([&] { return events.data == "welcome"; }));
    EXPECT_EQ(events.resolved, 1);
    EXPECT_EQ(events.connected, 0);
}

TEST(LocalAddress, IsTheLocalNameLookedUpOrAnInterfaceAddress) {
    const LocalAddress a = localAddress();
    // Where the name does not resolve, the command still shows an address (lo at the least).
    ASSERT_NE(a.source, LocalAddressSource::None);
    ASSERT_TRUE(parseDottedIpv4(a.address)) << '"' << a.address << '"';
    EXPECT_EQ(localHostAddress(), a.address);

    const std::string name = test::localHostName();
    ASSERT_FALSE(name.empty());
    std::vector<SocketAddress> found = systemNameLookup(name, 0);
    std::optional<uint32_t> firstIpv4;
    for (const SocketAddress& s : found) {
        if (s.family() != AF_INET) continue;
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(&s.storage)->sin_addr.s_addr);
        if ((ip >> 24) == 127) continue; // a loopback address tells another computer nothing
        firstIpv4 = ip;
        break;
    }
    if (!firstIpv4) {
        EXPECT_EQ(a.source, LocalAddressSource::Interface);
        GTEST_SKIP() << "the host name \"" << name
                     << "\" has no IPv4 address outside 127.0.0.0/8 here; shown instead: " << a.address;
    }
    // The same first non-loopback answer the look-up gives for the name.
    EXPECT_EQ(a.source, LocalAddressSource::HostName);
    EXPECT_EQ(*parseDottedIpv4(a.address), *firstIpv4);
}

} // namespace
} // namespace velmo
