// Connections over real loopback sockets to the test host: negotiation, screen, the ways hosts end,
// look-ups, hostile streams.
#include "common/big5_codec.h"
#include "platform/network.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "tests/platform/network_checks.h"
#include "tests/platform/wait_for.h"
#include "tests/term/connection_fixture.h"
#include "tests/term/term_fixture.h"
#include "tools/testhost/test_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using testhost::Script;
using testhost::Step;
using testhost::StepKind;
using velmo::test::waitFor;

// These helpers only build script entries; the bytes travel when the test host plays the script to
// a client.
Step send(std::string bytes) {
    return Step{StepKind::Send, std::move(bytes), 0};
}
Step expect(std::string bytes) {
    return Step{StepKind::Expect, std::move(bytes), 0};
}
Step step(StepKind kind, int milliseconds = 0) {
    return Step{kind, {}, milliseconds};
}

// The list holds plain pointers to options, net and frame. It is declared last and so destroyed
// first, while everything it points to still exists.
struct LiveConnections : ::testing::Test {
    testhost::TestHost host;
    AppOptions options;
    PlatformNetwork net;
    test::FrameEvents frame;
    ConnectionList list;

    LiveConnections() {
        // Frame and list point at each other: the list reports its events to the frame, and the
        // frame closes tabs in the list.
        frame.list = &list;
        list.network = &net;
        list.options = &options;
        list.events = &frame;
        list.screenEvents = &frame;
        list.keyboardDir = "/nonexistent/"; // no key map: Enter is CR
    }
    // Runs before any member is destroyed, so the connections are taken down with network and
    // frame still in place.
    ~LiveConnections() override { destroyAllConnections(list); }

    void serve(Script script, testhost::Loopback loopback = testhost::Loopback::Ipv4) {
        std::string error;
        ASSERT_TRUE(host.start(std::move(script), 0, &error, nullptr, loopback)) << error;
    }
    // Connects to the port the test host reports, so serve() has to come first.
    TermConnection& openHost(const std::string& name = "test") {
        TermConnection* c = openConnection(list, "127.0.0.1", name, std::to_string(host.port()), "");
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Asks the list about the pointer and does not look into the connection here, so a test can
    // call it after the tab may have closed.
    bool alive(const TermConnection* c) { return findLive(list, c) != nullptr; }
    // Row 0 is the top of the visible screen, below any scrolled-off lines. Trailing spaces are
    // cut; on a blank row find_last_not_of() gives npos, npos + 1 wraps to 0 and the result is "".
    // The bytes are Big5, so Chinese text is compared through utf8ToBig5().
    static std::string line(const TermConnection& c, int row) {
        LineRef l = c.screen.line(c.screen.firstScreenLine + row);
        std::string s(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(c.screen.columns));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(LiveConnections, NegotiatesTerminalTypeAndWindowSize) {
    // The host asks for the terminal type and the window size, and offers to echo and to suppress
    // go-ahead. The client must agree to all four, send its size as 80 by 24 (00 50 00 18) and
    // name itself VT100.
    serve(Script{false, {send("\xff\xfd\x18\xff\xfd\x1f\xff\xfb\x01\xff\xfb\x03\xff\xfa\x18\x01\xff\xf0")}});
    TermConnection& c = openHost();
    const std::string expected = test::hexBytes("FF FB 18  FF FB 1F  FF FA 1F 00 50 00 18 FF F0  FF FD 01"
                                                "  FF FD 03  FF FA 18 00 56 54 31 30 30 FF F0");
    // The answer may arrive in pieces, so the length is awaited first and the bytes are compared
    // afterwards.
    ASSERT_TRUE(waitFor([&] { return host.received(0).size() >= expected.size(); }, 5s));
    EXPECT_EQ(host.received(0), expected);
    EXPECT_EQ(c.state(), ConnectionState::Connected);
    EXPECT_EQ(c.tabImage, kTabConnected);
    EXPECT_EQ(frame.addresses, std::vector<std::string>{"127.0.0.1:" + std::to_string(host.port())});
}

TEST_F(LiveConnections, Ipv6LoopbackTypedInBrackets) {
    // Some machines have no IPv6 loopback; there the test is skipped and does not fail.
    VELMO_SKIP_IF(test::noIpv6Loopback());
    serve(Script{false, {send("\xff\xfd\x1f"), send("six")}}, testhost::Loopback::Ipv6);
    const std::string typed = "telnet://[::1]:" + std::to_string(host.port()) + "/";
    const KindAddress a = parseAddress(typed);
    TermConnection* c = openConnection(list, a.address, a.address, a.port, "");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state(), ConnectionState::Connecting) << "a numeric address is not looked up";
    ASSERT_TRUE(waitFor([&] { return line(*c, 0) == "six"; }, 5s));
    // The host records the answer on its own thread, possibly after the client has drawn the text.
    const std::string answer = test::hexBytes("FF FB 1F  FF FA 1F 00 50 00 18 FF F0");
    EXPECT_TRUE(waitFor([&] { return host.received(0).size() >= answer.size(); }, 5s));
    EXPECT_EQ(host.received(0), answer);
    // The brackets stay in the reported address, since without them the port could not be told
    // from the address.
    EXPECT_EQ(frame.addresses, std::vector<std::string>{"[::1]:" + std::to_string(host.port())});
}

TEST_F(LiveConnections, ReceivesBig5IntoTheScreen) {
    serve(Script{false, {send("\x1b[2J\x1b[1;1H" + utf8ToBig5("中文測試") + "\r\n\x1b[1;31mred\x1b[m")}});
    TermConnection& c = openHost();
    // "red" is sent last, so once it is on row 1 the Chinese text on row 0 is complete too.
    ASSERT_TRUE(waitFor([&] { return line(c, 1) == "red"; }, 5s));
    EXPECT_EQ(line(c, 0), utf8ToBig5("中文測試"));
    // Colour 31 is red, value 1, and the bold from "1;" adds the bright bit 0x08.
    EXPECT_EQ(c.screen.line(c.screen.firstScreenLine + 1).attrs()[0], 0x08 | 0x01);
}

TEST_F(LiveConnections, TypedTextAndTheKeepAliveReachTheHost) {
    // Set before openHost(), so that the connection starts out with it.
    options.defaultSite.idleSeconds = 2;
    serve(Script{false, {expect("hello\r"), send("ok")}});
    TermConnection& c = openHost();
    ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Connected; }, 5s));
    // Seven characters go in and six bytes come out: the line end CR LF is sent as the single CR
    // of the Enter key.
    EXPECT_EQ(sendText(list, c, "hello\r\n"), 6);
    ASSERT_TRUE(waitFor([&] { return line(c, 0) == "ok"; }, 5s));
    // Two ticks make up the two idle seconds. The keep-alive then sends cursor up and cursor down,
    // three bytes each, hence 6 + 6 in the wait below.
    tick(list);
    tick(list);
    ASSERT_TRUE(waitFor([&] { return host.received(0).size() >= 6 + 6; }, 5s));
    EXPECT_EQ(host.received(0), "hello\r\x1bOA\x1bOB");
}

TEST_F(LiveConnections, HostThatRefusesShowsTheFailure) {
    // Without this the connection would be tried again, and the final state and message checked
    // below would not last.
    options.defaultSite.autoReconnect = 0;
    Script refusing;
    refusing.refuse = true;
    serve(refusing);
    TermConnection& c = openHost();
    ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Disconnected; }, 5s));
    EXPECT_EQ(line(c, 0), utf8ToBig5("連線失敗!  主機拒絕連線"));
    EXPECT_EQ(c.tabImage, kTabDisconnected);
    // A connection at rest holds no transport; the next attempt has to make a new one.
    EXPECT_EQ(c.transport, nullptr);
}

// The ticks are the clock: the refusing host is tried again after two of them, then after four.
TEST_F(LiveConnections, RefusingHostIsRetriedWithABackOff) {
    Script refusing;
    refusing.refuse = true;
    serve(refusing);
    TermConnection& c = openHost();
    ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Disconnected; }, 5s));
    EXPECT_EQ(c.retryInSeconds, 2u);
    for (unsigned wait : {2u, 4u}) {
        // Ticks up to one short of the wait: once for 2, three times for 4. The tick after the
        // loop is the one that must start the new attempt.
        for (unsigned second = 1; second < wait; ++second) {
            tick(list);
            EXPECT_EQ(c.state(), ConnectionState::Disconnected) << wait << " " << second;
        }
        tick(list);
        EXPECT_NE(c.state(), ConnectionState::Disconnected) << wait;
        ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Disconnected; }, 5s));
        // Each failure doubles the wait: after 2 comes 4, after 4 comes 8.
        EXPECT_EQ(c.retryInSeconds, 2 * wait);
    }
    EXPECT_EQ(line(c, 0), utf8ToBig5("連線失敗!  主機拒絕連線"));
}

TEST_F(LiveConnections, HostEndingTheConnection) {
    struct Case {
        const char* what;
        StepKind end;
    };
    for (const Case& k : {Case{"close", StepKind::Close}, Case{"reset", StepKind::Reset},
                          Case{"half-close", StepKind::HalfClose}}) {
        options.defaultSite.autoReconnect = 0;
        // Each case has a test host of its own, as the way of ending is part of the script it is
        // started with.
        testhost::TestHost ending;
        ASSERT_TRUE(ending.start(Script{false, {send("bye"), step(k.end)}}));
        TermConnection* c = openConnection(list, "127.0.0.1", k.what, std::to_string(ending.port()), "");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(waitFor([&] { return c->state() == ConnectionState::Disconnected; }, 5s)) << k.what;
        if (k.end != StepKind::Reset) { // a reset may throw away what the client had not read yet
            EXPECT_EQ(line(*c, 0), "bye") << k.what;
        }
        EXPECT_EQ(c->tabImage, kTabDisconnected) << k.what;
        EXPECT_EQ(c->transport, nullptr) << k.what; // its socket is gone
        if (k.end == StepKind::HalfClose) {         // the host still reads, and sees the client go
            EXPECT_TRUE(waitFor([&] { return ending.clientClosed(0); }, 5s)) << k.what;
        }
        // Empties the list while this round's host still exists, so the next case starts without
        // an old tab.
        destroyAllConnections(list);
    }
}

TEST_F(LiveConnections, HostCloseReconnectsAtOnceWithinTheWindow) {
    serve(Script{false, {send("hi"), step(StepKind::Close)}});
    TermConnection& c = openHost();
    // No tick() is called here, so the second connection cannot come from the back-off; it follows
    // directly from the host's close.
    ASSERT_TRUE(waitFor([&] { return host.connectionCount() >= 2; }, 5s));
    EXPECT_TRUE(alive(&c));
    // The same connection object is used again: reconnecting adds no second entry.
    EXPECT_EQ(list.connections.size(), 1u);
    options.defaultSite.autoReconnect = 0; // what the next reload brings: let it rest
    ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Disconnected; }, 5s));
}

TEST_F(LiveConnections, HostCloseClosesTheTabWhenAsked) {
    options.defaultSite.autoReconnect = 0;
    options.closeTabOnDisconnect = 1;
    serve(Script{false, {send("hi"), step(StepKind::Close)}});
    // Kept as a pointer, because the object goes away with its tab and from then on only alive()
    // may be asked about it.
    TermConnection* c = &openHost();
    ASSERT_TRUE(waitFor([&] { return !alive(c); }, 5s));
    EXPECT_TRUE(frame.tabs.empty());
    EXPECT_EQ(list.currentConnection, nullptr);
}

TEST_F(LiveConnections, StalledHostIsLeftByTheDisconnectCommand) {
    serve(Script{false, {send("wait"), step(StepKind::Stall, testhost::kForever)}});
    TermConnection& c = openHost();
    ASSERT_TRUE(waitFor([&] { return line(c, 0) == "wait"; }, 5s));
    // Acts on the current connection, here the only one opened. The state is checked without
    // waiting, so the disconnect takes effect within the call.
    disconnectCurrent(list);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(c.transport, nullptr);
    host.resumeStalled(); // a stalled host reads nothing, so it only now sees the client gone
    EXPECT_TRUE(waitFor([&] { return host.clientClosed(0); }, 5s));
}

TEST_F(LiveConnections, NameThatDoesNotResolve) {
    // The top-level name "invalid" is reserved and never resolves, so the outcome does not depend
    // on the network.
    TermConnection* c = openConnection(list, "no-such-host.invalid", "nowhere", "23", "");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state(), ConnectionState::Resolving);
    // Changed on the connection itself, since it is already open; the failure then leaves it at
    // rest.
    c->settings.autoReconnect = 0;
    ASSERT_TRUE(waitFor([&] { return c->state() == ConnectionState::Disconnected; }, 30s));
    EXPECT_EQ(line(*c, 0), utf8ToBig5("連線失敗!  找不到主機"));
    EXPECT_EQ(runningLookUps(), 0u);
}

TEST_F(LiveConnections, TabClosedDuringTheLookUp) {
    serve(Script{false, {send("never seen")}});
    TermConnection* c = openConnection(list, "localhost", "local", std::to_string(host.port()), "");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->state(), ConnectionState::Resolving);
    frame.closeTab(*c);
    EXPECT_TRUE(frame.tabs.empty());
    ASSERT_TRUE(waitFor([&] { return !alive(c) && runningLookUps() == 0; }, 30s));
    // Gives a late answer time to do harm. The name would have led to this host, so a connection
    // count of 0 shows that the result was dropped.
    test::runEventsFor(100ms);
    EXPECT_EQ(host.connectionCount(), 0u);
}

TEST_F(LiveConnections, ExitDuringTheLookUp) {
    // Many look-ups are still under way when the list is emptied; their results must find no
    // connection to touch.
    for (int i = 0; i < 20; ++i) openConnection(list, "localhost", "local", "23", "");
    destroyAllConnections(list);
    ASSERT_TRUE(waitFor([&] { return runningLookUps() == 0; }, 30s));
    EXPECT_TRUE(list.connections.empty());
}

TEST_F(LiveConnections, ExitDoesNotWaitForASlowLookUp) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Every look-up blocks until the test lets go. A shared_future is used because three of them
    // wait for the same release.
    net.nameLookup = [released](const std::string&, uint16_t) {
        released.wait(); // a name server that does not answer
        return std::vector<SocketAddress>{};
    };
    // The count is not tied to this list, so the test compares with the value before its own three
    // look-ups.
    const size_t before = runningLookUps();
    for (int i = 0; i < 3; ++i) openConnection(list, "slow.example.org", "slow", "23", "");
    ASSERT_EQ(list.connections.size(), 3u);
    EXPECT_EQ(list.connections[0]->state(), ConnectionState::Resolving);
    // release has not been set yet, so waiting for the look-ups in here would hang the test
    // instead of returning.
    destroyAllConnections(list);
    EXPECT_TRUE(list.connections.empty());
    EXPECT_EQ(runningLookUps(), before + 3) << "a look-up was waited for";
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return runningLookUps() == before; }, 5s));
    // Lets the released look-ups deliver their results while the connections are already gone.
    test::runEventsFor(20ms);
}

// Garbage, a subnegotiation that never ends, 0xFF storms, megabytes at once: the connection keeps up,
// its collection buffer stays bounded and everything sent before the close is taken.
TEST_F(LiveConnections, HostileStreams) {
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string garbage(1 << 20, '\0');
    for (char& ch : garbage) ch = static_cast<char>(random());
    // Opens a telnet subnegotiation and follows it with 300000 bytes and no end mark, far more
    // than a collection buffer should ever hold.
    std::string endlessSb = "\xff\xfa\x18" + std::string(300000, 'A');
    std::string storm(300000, '\xff');
    options.defaultSite.autoReconnect = 0;
    // The last piece clears the screen and sends the cursor home, so END appears on row 0 wherever
    // the garbage left the cursor.
    serve(Script{false,
                 {send(garbage), send(endlessSb), send(storm), send("\xf0\xf0\xf0\x1b[2J\x1b[1;1HEND"),
                  step(StepKind::Close)}});
    TermConnection& c = openHost();
    ASSERT_TRUE(waitFor([&] { return c.state() == ConnectionState::Disconnected; }, 30s));
    EXPECT_EQ(line(c, 0), "END"); // the last bytes before the close were taken too
    EXPECT_LE(c.sequence.length, kSequenceBufferSize - 1);
    EXPECT_GE(c.screen.cursorX, 0);
    // The cursor may equal columns, one past the last cell, so the upper bound is included.
    EXPECT_LE(c.screen.cursorX, c.screen.columns);
    EXPECT_GE(c.screen.cursorY, c.screen.firstScreenLine);
    EXPECT_LE(c.screen.cursorY, c.screen.lastScreenLine);
}

} // namespace
} // namespace velmo
