// The TCP socket over real loopback connections to the in-process test host.
#include "platform/socket_errors.h"
#include "platform/tcp_socket.h"
#include "tests/platform/network_checks.h"
#include "tests/platform/silent_port.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::runEventsFor;
using test::waitFor;

Endpoint at(const std::string& host, uint16_t port) {
    Endpoint e;
    e.host = host;
    e.port = port;
    return e;
}

// Records every event in arrival order.
using Recorder = test::TransportRecorder;
using test::script;

// The members are built in this order and destroyed in reverse, so the recorder exists before the
// socket is given it and is still there while the socket is torn down.
struct Served {
    testhost::TestHost host;
    Recorder events;
    TcpSocket socket{events};

    explicit Served(const std::string& text, testhost::Loopback loopback = testhost::Loopback::Ipv4) {
        std::string error;
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor. A host that fails to start marks the test failed, but the test body still
        // runs on.
        EXPECT_TRUE(host.start(script(text), 0, &error, nullptr, loopback)) << error;
    }
    bool connect() {
        socket.connect(at("127.0.0.1", host.port()));
        return waitFor([&] { return !events.connected.empty(); }) && events.connected[0] == 0;
    }
};

// Byte i is (i + offset) * 7 % 251, so values stay within 0 to 250 and the sequence repeats after
// 251 bytes. The offset continues a stream: pattern(n, k) is what follows pattern(k). A second
// chunk of 65536 bytes starts with 175 where the first starts with 0, so swapped or lost chunks
// show up in a comparison.
std::string pattern(size_t size, size_t offset = 0) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i + offset) * 7 % 251);
    return s;
}

TEST(TcpSocket, ConnectsAndReceives) {
    // Two levels of escaping: the doubled backslashes reach the script as \r\n text, which the
    // host turns into the two bytes, while the last \n is a real newline that ends the script
    // line.
    Served s("send hello\\r\\n\n");
    EXPECT_EQ(s.socket.connect(at("127.0.0.1", s.host.port())), ConnectStart::Connecting);
    // The outcome is an event, never a result of the call itself.
    EXPECT_TRUE(s.events.connected.empty());
    ASSERT_TRUE(waitFor([&] { return s.events.data == "hello\r\n"; }));
    EXPECT_EQ(s.events.connected, std::vector<int>{0});
    EXPECT_TRUE(s.events.closed.empty());
    EXPECT_EQ(s.events.resolved, 0) << "a numeric address is not looked up";
    EXPECT_NE(s.socket.handle(), -1);
    EXPECT_EQ(s.socket.family(), AF_INET);
}

TEST(TcpSocket, RefusedConnectionReportsOnlyTheConnectError) {
    Served s("refuse\n");
    s.socket.connect(at("127.0.0.1", s.host.port()));
    ASSERT_TRUE(waitFor([&] { return !s.events.connected.empty(); }));
    EXPECT_EQ(s.events.connected, std::vector<int>{kErrorConnectionRefused});
    // Time for a late second outcome or a close event to turn up; without it the checks below
    // could pass merely by looking too early.
    runEventsFor(100ms);
    EXPECT_EQ(s.events.connected.size(), 1u);
    EXPECT_TRUE(s.events.closed.empty());
    EXPECT_TRUE(s.events.chunkSizes.empty());
    // With no connection a send takes nothing, and says so through its count of 0.
    EXPECT_EQ(s.socket.send(reinterpret_cast<const uint8_t*>("x"), 1), 0u);
}

TEST(TcpSocket, FailureKnownAtOnceStillComesAsAnEvent) {
    // The broadcast address cannot be connected to; the system says so inside connect itself.
    const Endpoint broadcast = at("255.255.255.255", 23);
    Served s("send hi\n");
    s.socket.connect(broadcast);
    EXPECT_TRUE(s.events.connected.empty());
    ASSERT_TRUE(waitFor([&] { return !s.events.connected.empty(); }));
    EXPECT_NE(s.events.connected[0], 0);

    // A new attempt replaces one whose outcome is still on its way.
    s.events.connected.clear();
    s.socket.connect(broadcast);
    // No events run between the two connects, so the broadcast failure is still undelivered here.
    // The single 0 checked below shows that it was dropped rather than reported ahead of the new
    // outcome.
    s.socket.connect(at("127.0.0.1", s.host.port()));
    ASSERT_TRUE(waitFor([&] { return s.events.data == "hi"; }));
    EXPECT_EQ(s.events.connected, std::vector<int>{0});
}

TEST(TcpSocket, LargeStreamArrivesInChunksOfAtMostTheBufferSize) {
    const std::string body = pattern(300000);
    std::string text = "send ";
    // Unsigned matters: where plain char is signed, a byte above 127 would be negative and c >> 4
    // would index before the table. Byte 175 gives 175 >> 4 = 10 and 175 & 15 = 15, so it is
    // written as \xAF.
    for (unsigned char c : body) {
        static const char hex[] = "0123456789ABCDEF";
        text += "\\x";
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    text += "\nclose\n";
    Served s(text);
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(waitFor([&] { return !s.events.closed.empty(); }));
    EXPECT_EQ(s.events.data.size(), body.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two strings
    // of 300000 bytes.
    EXPECT_TRUE(s.events.data == body) << "bytes lost or reordered";
    // A lower bound that follows from the size limit: with no chunk above kReceiveBufferSize, at
    // least this many are needed. The division rounds down, so a final partial chunk is not
    // demanded.
    EXPECT_GE(s.events.chunkSizes.size(), body.size() / kReceiveBufferSize);
    for (size_t n : s.events.chunkSizes) {
        EXPECT_GT(n, 0u);
        EXPECT_LE(n, kReceiveBufferSize);
    }
    // End of stream comes after the data, as its own event.
    EXPECT_EQ(s.events.closed, std::vector<int>{0});
    EXPECT_FALSE(s.events.eventAfterClose);
    EXPECT_TRUE(s.events.chunksInOneBuffer) << "the socket reads into its own buffer";
}

TEST(TcpSocket, ConnectsToTheIpv6Loopback) {
    VELMO_SKIP_IF(test::noIpv6Loopback());
    Served s("send six\n", testhost::Loopback::Ipv6);
    EXPECT_EQ(s.socket.connect(at("::1", s.host.port())), ConnectStart::Connecting);
    ASSERT_TRUE(waitFor([&] { return s.events.data == "six"; }));
    EXPECT_EQ(s.events.connected, std::vector<int>{0});
    EXPECT_EQ(s.socket.family(), AF_INET6);
}

// Builds the address a look-up would return. Port and IPv4 address are converted to network byte
// order; in6addr_loopback is already stored that way and is copied as it is. The length has to
// match the family's own structure, not the size of the storage. Any family other than AF_INET6
// gives an IPv4 address.
SocketAddress loopbackAddress(int family, uint16_t port) {
    SocketAddress a;
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_loopback;
        a.length = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.length = sizeof(sockaddr_in);
    }
    return a;
}

TEST(TcpSocket, NameIsLookedUpAndItsAddressesTriedInTurn) {
    testhost::TestHost refusing;
    ASSERT_TRUE(refusing.start(script("refuse\n")));
    // Holds the reason why IPv6 cannot be used, and is empty when it can.
    const std::string sixReason = test::noIpv6Loopback();
    struct Case {
        const char* name;
        bool needsIpv6;
        std::vector<int> families; // AF_INET6 entries go to the serving ::1 host
        bool refusedFirst;
    };
    const Case cases[] = {
        {"one IPv4 address", false, {AF_INET}, false},
        {"the first refuses, the second serves", false, {AF_INET, AF_INET}, true},
        {"only IPv6 (AAAA) addresses", true, {AF_INET6}, false},
        {"IPv4 refuses, IPv6 serves", true, {AF_INET, AF_INET6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passed over instead of skipped, because a skip returns from the whole test and would
        // lose the IPv4 cases. The skip is reported after the loop.
        if (c.needsIpv6 && !sixReason.empty()) continue;
        // The last address is the one that serves in each case, so its family decides which
        // loopback the host listens on.
        const bool six = c.families.back() == AF_INET6;
        Served s("send found\n", six ? testhost::Loopback::Ipv6 : testhost::Loopback::Ipv4);
        std::vector<SocketAddress> addresses;
        for (size_t i = 0; i < c.families.size(); ++i) {
            const bool refused = c.refusedFirst && i == 0;
            addresses.push_back(loopbackAddress(c.families[i], refused ? refusing.port() : s.host.port()));
        }
        std::string asked;
        // The address list is captured by copy, so the look-up thread works on its own vector.
        s.socket.setNameLookup([addresses, &asked](const std::string& host, uint16_t) {
            asked = host; // on the look-up thread; read only after the result
            return addresses;
        });
        EXPECT_EQ(s.socket.connect(at("bbs.example.org", s.host.port())), ConnectStart::LookingUp);
        ASSERT_TRUE(waitFor([&] { return s.events.data == "found"; }));
        EXPECT_EQ(asked, "bbs.example.org");
        EXPECT_EQ(s.events.resolved, 1);
        EXPECT_EQ(s.events.connected, std::vector<int>{0}) << "a refused address is no outcome yet";
        EXPECT_EQ(s.socket.family(), c.families.back());
        EXPECT_EQ(refusing.connectionCount(), 0u);
    }
    if (!sixReason.empty()) GTEST_SKIP() << "IPv6 cases: " << sixReason;
}

TEST(TcpSocket, LookupFailuresAndTheLastRefusalAreTheOutcome) {
    testhost::TestHost refusing;
    ASSERT_TRUE(refusing.start(script("refuse\n")));
    struct Case {
        const char* name;
        std::vector<SocketAddress> found;
        int error;
    };
    const Case cases[] = {
        {"the name does not resolve", {}, kErrorLookupFailed},
        {"every address refuses",
         {loopbackAddress(AF_INET, refusing.port()), loopbackAddress(AF_INET, refusing.port())},
         kErrorConnectionRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder events;
        TcpSocket socket(events);
        // An empty list is how a look-up says that the name was not found; there is no separate
        // error value.
        socket.setNameLookup([found = c.found](const std::string&, uint16_t) { return found; });
        EXPECT_EQ(socket.connect(at("bbs.example.org", 23)), ConnectStart::LookingUp);
        ASSERT_TRUE(waitFor([&] { return !events.connected.empty(); }));
        // Leaves room for a wrong extra event: with two refusing addresses, reporting each refusal
        // would give two outcomes instead of one.
        runEventsFor(50ms);
        EXPECT_EQ(events.connected, std::vector<int>{c.error});
        // Finding addresses is reported once for the name, before they are tried, so it counts 1
        // even when all of them refuse. A name without addresses goes straight to the failed
        // outcome.
        EXPECT_EQ(events.resolved, c.found.empty() ? 0 : 1);
    }
}

// A silent address fails as timed out after the socket's own time-out, not the kernel's minutes, and a
// name's next address is tried after it.
TEST(TcpSocket, SilentAddressTimesOut) {
    test::SilentPort silent;
    VELMO_SKIP_IF(silent.cannotUse());
    testhost::TestHost serving;
    ASSERT_TRUE(serving.start(script("send found\n")));
    constexpr auto kTimeout = 300ms;
    const SocketAddress quiet = loopbackAddress(AF_INET, silent.port());
    struct Case {
        const char* name;
        std::vector<SocketAddress> found; // empty: the numeric address of the silent port
        int error;
        int timeouts; // how many time-outs pass before the outcome
    };
    const Case cases[] = {
        {"a numeric address", {}, kErrorTimedOut, 1},
        {"every address of a name", {quiet, quiet}, kErrorTimedOut, 2},
        {"a silent address, then a serving one", {quiet, loopbackAddress(AF_INET, serving.port())}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder events;
        TcpSocket socket(events);
        socket.setConnectTimeout(kTimeout);
        // Set for the numeric case too, where the list is empty: if that address were wrongly
        // looked up, the outcome would be kErrorLookupFailed and not the expected time-out.
        socket.setNameLookup([found = c.found](const std::string&, uint16_t) { return found; });
        socket.connect(c.found.empty() ? at("127.0.0.1", silent.port()) : at("bbs.example.org", 23));
        // Stops 100 ms short of the earliest permitted outcome: 200 ms for one time-out, 500 ms
        // for two. The second figure shows that each silent address gets the full 300 ms, not a
        // share of it.
        runEventsFor(kTimeout * c.timeouts - 100ms);
        EXPECT_TRUE(events.connected.empty()) << "reported before its time-out";
        ASSERT_TRUE(waitFor([&] { return !events.connected.empty(); }, 5s));
        runEventsFor(50ms);
        EXPECT_EQ(events.connected, std::vector<int>{c.error});
        EXPECT_TRUE(events.closed.empty());
        if (c.error == 0) {
            EXPECT_TRUE(waitFor([&] { return events.data == "found"; }));
        }
    }
    {
        SCOPED_TRACE("closed while waiting: the time-out is dropped with the attempt");
        Recorder events;
        TcpSocket socket(events);
        socket.setConnectTimeout(kTimeout);
        socket.connect(at("127.0.0.1", silent.port()));
        runEventsFor(100ms);
        socket.close();
        // Together with the 100 ms before the close this reaches 500 ms after connect, well past
        // the 300 ms at which the time-out would have fired.
        runEventsFor(kTimeout + 100ms);
        EXPECT_TRUE(events.connected.empty());
    }
}

TEST(TcpSocket, CloseDuringALookupDoesNotWaitForIt) {
    std::promise<void> release;
    // Shared, because two look-ups wait on the same release, each through its own copy held by the
    // function.
    std::shared_future<void> released = release.get_future().share();
    // Later counts are compared with this one, so look-ups already running when the test starts do
    // not disturb them.
    const size_t before = runningLookUps();
    {
        Recorder events;
        TcpSocket socket(events);
        socket.setNameLookup([released](const std::string&, uint16_t port) {
            released.wait(); // a name server that does not answer
            return std::vector<SocketAddress>{loopbackAddress(AF_INET, port)};
        });
        EXPECT_EQ(socket.connect(at("slow.example.org", 23)), ConnectStart::LookingUp);
        socket.close();
        // The closed attempt's look-up is still blocked on the promise. A close that waited for it
        // would hang the test here, since the promise is fulfilled only after the socket is gone.
        EXPECT_EQ(runningLookUps(), before + 1);
        socket.connect(at("slow.example.org", 23));
        // Destroyed here with the second look-up still running.
        runEventsFor(20ms);
        EXPECT_TRUE(events.connected.empty());
        EXPECT_EQ(events.resolved, 0);
    }
    // Two look-ups have outlived their socket: the one abandoned by close and the one abandoned by
    // the destructor.
    EXPECT_EQ(runningLookUps(), before + 2) << "a look-up was waited for";
    release.set_value();
    // Both threads must have finished before the test ends; only then can a result addressed to
    // the destroyed socket show itself in the events run below.
    ASSERT_TRUE(waitFor([&] { return runningLookUps() == before; }));
    runEventsFor(20ms); // nothing is delivered to the socket that is gone
}

TEST(TcpSocket, OwnerMayDestroyTheSocketWhenTheNameIsFound) {
    // A tab closed during its look-up is freed when the look-up reports: no attempt follows.
    Served s("send never\n");
    // Deletes the socket from inside the socket's own callback, so after calling onResolved the
    // socket must not touch its members again. Every event is counted, including those that should
    // not come.
    struct Owner : TransportEvents {
        std::unique_ptr<TcpSocket> socket;
        int events = 0;
        void onResolved() override {
            ++events;
            socket.reset();
        }
        void onConnected(int) override { ++events; }
        void onReceived(const uint8_t*, size_t) override { ++events; }
        void onClosed(int) override { ++events; }
    } owner;
    owner.socket = std::make_unique<TcpSocket>(owner);
    // Copied to a local so that the look-up thread does not reach into the host object.
    const uint16_t port = s.host.port();
    owner.socket->setNameLookup([port](const std::string&, uint16_t) {
        return std::vector<SocketAddress>{loopbackAddress(AF_INET, port)};
    });
    owner.socket->connect(at("bbs.example.org", port));
    ASSERT_TRUE(waitFor([&] { return !owner.socket; }));
    runEventsFor(100ms);
    // The address found does serve, so an attempt that went ahead would raise the event count
    // above 1 and show up as a connection at the host.
    EXPECT_EQ(owner.events, 1);
    EXPECT_EQ(s.host.connectionCount(), 0u);
}

TEST(TcpSocket, CloseEvents) {
    struct Case {
        const char* name;
        // The "expect go" line holds the host back until the test has seen the data. Otherwise a
        // reset could overtake it, as a reset may discard bytes the receiver has not read yet.
        const char* script;
        const char* dataBeforeClose;
        int error;
    };
    const Case cases[] = {
        {"peer closes", "send bye\nexpect go\nclose\n", "bye", 0},
        {"peer half-closes", "send half\nexpect go\nhalf-close\n", "half", 0},
        {"peer resets", "send x\nexpect go\nreset\n", "x", kErrorConnectionReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Served s(c.script);
        ASSERT_TRUE(s.connect());
        ASSERT_TRUE(waitFor([&] { return !s.events.data.empty(); }));
        s.socket.send(reinterpret_cast<const uint8_t*>("go"), 2);
        ASSERT_TRUE(waitFor([&] { return !s.events.closed.empty(); }));
        EXPECT_EQ(s.events.data, c.dataBeforeClose);
        // A close and a half-close by the peer look the same from here: both are an end of stream
        // with error 0. Only the reset carries an error code.
        EXPECT_EQ(s.events.closed, std::vector<int>{c.error});
        runEventsFor(50ms);
        EXPECT_FALSE(s.events.eventAfterClose);
        s.socket.close();
        EXPECT_EQ(s.socket.handle(), -1);
    }
}

TEST(TcpSocket, ResetMetFirstBySendIsStillReportedAsReset) {
    // The system hands a reset's error to whichever call comes first; here a send takes it.
    Served s("send x\nexpect go\nreset\n");
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(waitFor([&] { return s.events.data == "x"; }));
    s.socket.send(reinterpret_cast<const uint8_t*>("go"), 2);
    ASSERT_TRUE(s.host.waitForHostClosed(0, 5s));
    // A plain sleep, not runEventsFor: handling events now would let the socket's own read meet
    // the reset before the send does. The pause gives the reset time to arrive.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s.socket.send(reinterpret_cast<const uint8_t*>("late"), 4), 0u);
    // Sends after the reset has been taken meet a broken pipe, which must not raise a signal.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.socket.send(reinterpret_cast<const uint8_t*>("later"), 5), 0u);
    ASSERT_TRUE(waitFor([&] { return !s.events.closed.empty(); }));
    // One event with the reset's code: neither the broken pipe met by the later sends nor a second
    // close may replace it or be added to it.
    EXPECT_EQ(s.events.closed, std::vector<int>{kErrorConnectionReset});
}

TEST(TcpSocket, SendToAStalledPeerQueuesAndFlushesInOrder) {
    // The host stalls, reads up to the marker (a byte pair the pattern never holds), then stalls again.
    const std::string marker = "\xFF\xFE";
    Served s("stall\nexpect \\xFF\\xFE\nstall\n");
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(s.host.waitForConnections(1, 5s));

    constexpr size_t kChunk = 65536;
    std::string sent;
    // Offers bytes and records only those the socket accepted, so "sent" is exactly what the host
    // must receive in the end. Running the event loop after each send gives the socket its chance
    // to write out queued bytes.
    auto give = [&](const std::string& bytes) {
        size_t taken = s.socket.send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        sent.append(bytes, 0, taken);
        QCoreApplication::processEvents();
        return taken;
    };
    // Until the system's buffers and then the socket's queue are full.
    auto fillQueue = [&] {
        // The limit of 256 MiB, or 4096 chunks, ends the loop if the peer never stalls. It applies
        // to the total in "sent", so the second fill shares it with the first. The pattern offset
        // is the accepted total, so after a partly taken chunk the next one continues at the first
        // refused byte.
        while (sent.size() < (256u << 20))
            if (give(pattern(kChunk, sent.size())) < kChunk) return true;
        return false;
    };

    ASSERT_TRUE(fillQueue()) << "the stalled peer kept taking bytes";
    // The last send is taken in part, which fills the queue exactly to its limit instead of
    // stopping at a chunk boundary.
    EXPECT_EQ(s.socket.queuedBytes(), TcpSocket::kSendQueueLimit);
    EXPECT_EQ(s.host.received(0), "");

    // Bytes given while the queue drains go out behind it, not ahead of it.
    ASSERT_TRUE(s.host.waitForStalled(0, 5s));
    s.host.resumeStalled();
    // Counts the sends made while older bytes were still queued. If it stayed 0, the 2 MiB offered
    // below would all have gone straight out and the order behind a queue would not have been
    // tested.
    int sendsBehindQueue = 0;
    for (int i = 0; i < 32; ++i) {
        if (s.socket.queuedBytes() > 0) ++sendsBehindQueue;
        give(pattern(kChunk, sent.size()));
    }
    EXPECT_GT(sendsBehindQueue, 0);
    // An empty queue makes room for the marker to be taken whole. A marker cut in two by a full
    // queue would leave the host waiting for its second byte.
    ASSERT_TRUE(waitFor([&] { return s.socket.queuedBytes() == 0; }));
    ASSERT_EQ(give(marker), marker.size());

    // Ending the sending side with bytes still queued must wait for them, not cut them off.
    ASSERT_TRUE(fillQueue());
    s.socket.shutdownSending();
    // The host may still be reading its way to the marker: a resume before its second stall is lost.
    ASSERT_TRUE(s.host.waitForStalled(0, 30s));
    s.host.resumeStalled();
    ASSERT_TRUE(waitFor([&] { return s.host.clientClosed(0); }, 30s));
    EXPECT_EQ(s.socket.queuedBytes(), 0u);
    std::string received = s.host.received(0);
    EXPECT_EQ(received.size(), sent.size());
    // Covers both fills, the sends behind the queue and the marker in one comparison, since all of
    // them went through give.
    EXPECT_TRUE(received == sent) << "bytes lost or reordered";
}

TEST(TcpSocket, SendTakesEverythingFromAReadingPeer) {
    Served s("");
    EXPECT_EQ(s.socket.send(reinterpret_cast<const uint8_t*>("early"), 5), 0u) << "not connected yet";
    ASSERT_TRUE(s.connect());
    for (const char* word : {"one ", "two ", "three"})
        EXPECT_EQ(s.socket.send(reinterpret_cast<const uint8_t*>(word), strlen(word)), strlen(word));
    // 13 is the length of the three words together: 4 + 4 + 5.
    EXPECT_TRUE(s.host.waitForReceived(0, 13, 5s));
    EXPECT_EQ(s.host.received(0), "one two three");
}

TEST(TcpSocket, NoEventsAfterClose) {
    {
        SCOPED_TRACE("closed before the connect outcome");
        Served s("send data\n");
        s.socket.connect(at("127.0.0.1", s.host.port()));
        s.socket.close();
        runEventsFor(100ms);
        EXPECT_TRUE(s.events.connected.empty());
    }
    {
        SCOPED_TRACE("closed with data waiting");
        Served s("send data\n");
        ASSERT_TRUE(s.connect());
        ASSERT_TRUE(s.host.waitForConnections(1, 5s));
        s.socket.close();
        // A second close must be harmless, as owners may close a socket that is closed already.
        s.socket.close();
        runEventsFor(100ms);
        EXPECT_EQ(s.events.data, "");
        EXPECT_TRUE(s.events.closed.empty());
        EXPECT_EQ(s.socket.handle(), -1);
        // Seen from the other end: the connection has really ended, and the socket has not merely
        // gone quiet.
        EXPECT_TRUE(waitFor([&] { return s.host.clientClosed(0); }));
    }
}

TEST(TcpSocket, OwnerMayDestroyTheSocketFromAnEvent) {
    // The connection code frees its socket from inside read and close events.
    struct Owner : TransportEvents {
        std::unique_ptr<TcpSocket> socket;
        bool destroyOnReceive = false;
        int events = 0;
        void onConnected(int) override { ++events; }
        void onReceived(const uint8_t*, size_t) override {
            ++events;
            if (destroyOnReceive) socket.reset();
        }
        void onClosed(int) override {
            ++events;
            socket.reset();
        }
    };
    testhost::TestHost host;
    ASSERT_TRUE(host.start(script("send abc\nclose\n")));
    // The same host serves both rounds, running its script anew for each connection.
    for (bool onReceive : {true, false}) {
        Owner owner;
        owner.destroyOnReceive = onReceive;
        owner.socket = std::make_unique<TcpSocket>(owner);
        owner.socket->connect(at("127.0.0.1", host.port()));
        ASSERT_TRUE(waitFor([&] { return !owner.socket; }));
        runEventsFor(50ms);
        // Freed on receive: connected and received make 2, and the close that follows the data
        // must not be delivered. Freed on close: connected, received and closed make 3, with abc
        // counted as one receive event.
        EXPECT_EQ(owner.events, onReceive ? 2 : 3);
    }
}

TEST(SocketErrors, MapsSystemErrorsToWinsockCodes) {
    // The expected codes are written as numbers, so a wrong value in the named constants is caught
    // too. The system's own errno numbers differ between platforms and are used by name.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {ECONNREFUSED, 10061},
        {ETIMEDOUT, 10060},
        {ECONNRESET, 10054},
        {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065},
        {EADDRNOTAVAIL, 10049},
        {ENOTCONN, 10057},
        {EDOM, kErrorInvalidArgument}, // no counterpart: still a failure
    };
    for (auto [errnoValue, code] : cases) EXPECT_EQ(socketErrorCode(errnoValue), code) << errnoValue;
}

} // namespace
} // namespace velmo
