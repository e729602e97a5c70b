/*
 * Drives the connection list through opening, closing, reconnecting, its timer work, receiving and
 * the recent list, with fakes in place of the network and the window. A test plays the outside
 * world: net.answer ends a look-up, net.last() is the newest transport and reports connected,
 * peerClosed or receive, and each tick adds one to a connected tab's seconds. Connections opened
 * without a site file take their settings from options.defaultSite, so a test sets those before it
 * opens. The suite names are aliases of one fixture, and loops over cases destroy their
 * connections so that the next case starts from an empty list.
 */
#include "sites/site_extras.h"
#include "term/connection_list.h"

#include "common/big5_codec.h"
#include "sites/keymap.h"
#include "sites/site_tree.h"
#include "tests/term/connection_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using test::ConnectionFixture;

// topLine returns the raw bytes of the screen buffer, which holds Big5, so the expected message is
// converted once here and the reasons are converted where they are appended.
const std::string kFailed = utf8ToBig5("連線失敗!");

using Opening = ConnectionFixture;

// A numeric address needs no resolver: openConnection itself issues the connect, and the state is
// already Connecting when it returns. The expected address has the first number in the highest
// byte, 127 << 24 | 1 = 0x7F000001.
TEST_F(Opening, NumericAddressConnectsAtOnce) {
    TermConnection& c = open("127.0.0.1", "3000");
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    ASSERT_NE(net.last(), nullptr);
    EXPECT_EQ(net.last()->address, 0x7F000001u);
    EXPECT_EQ(net.last()->port, 3000);
    EXPECT_TRUE(net.lookups.empty());
    EXPECT_EQ(frame.tabs, std::vector<TermConnection*>{&c});
    EXPECT_EQ(c.tabImage, kTabConnecting);
    EXPECT_EQ(list.currentConnection, &c);
}

TEST_F(Opening, HostNameIsResolvedThenConnected) {
    TermConnection& c = open("bbs.example.org", "23", "Moon");
    EXPECT_EQ(c.state(), ConnectionState::Resolving);
    ASSERT_EQ(net.lookups.size(), 1u);
    EXPECT_EQ(net.lookups[0]->host, "bbs.example.org");
    EXPECT_EQ(net.connectsIssued, 0);

    // The first argument is the error, 0 for success. The connect goes out from within this call,
    // so the state moves from Resolving to Connecting without a tick.
    ASSERT_TRUE(net.answer(0, 0x0A000002));
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(net.last()->address, 0x0A000002u);
    EXPECT_EQ(net.last()->port, 23);

    net.last()->connected(0);
    EXPECT_EQ(c.state(), ConnectionState::Connected);
    EXPECT_EQ(c.tabImage, kTabConnected);
    EXPECT_EQ(frame.addresses, std::vector<std::string>{"bbs.example.org"});
    // An entry is "s" and the name, a tab, the address, a tab, and the folder part of the settings
    // path, empty here because no path was given. Port 23 is left out of both the address history
    // and the entry.
    EXPECT_EQ(frame.recent, std::vector<std::string>{"sMoon\tbbs.example.org\t"});
}

TEST_F(Opening, TheTransportGetsTheEndpoint) {
    struct Case {
        std::string address, port;
        TransportKind kind;
        std::string host;
        uint16_t portNumber;
        ConnectionState state;
    };
    // Brackets around an IPv6 address are taken off before the transport sees the host. The last
    // row shows that the endpoint is filled in while the name is still being resolved, so a
    // transport exists before the look-up has answered.
    const Case cases[] = {
        {"127.0.0.1", "3000", TransportKind::Telnet, "127.0.0.1", 3000, ConnectionState::Connecting},
        {"::1", "23", TransportKind::Telnet, "::1", 23, ConnectionState::Connecting},
        {"[::1]", "2323", TransportKind::Telnet, "::1", 2323, ConnectionState::Connecting},
        {"bbs.example.org", "22", TransportKind::Ssh, "bbs.example.org", 22, ConnectionState::Resolving},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        TermConnection* c = openConnection(list, k.address, "site", k.port, "", Origin::User, k.kind);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->state(), k.state);
        ASSERT_NE(net.last(), nullptr);
        EXPECT_EQ(net.last()->kind, k.kind);
        EXPECT_EQ(net.last()->endpoint.kind, k.kind);
        EXPECT_EQ(net.last()->endpoint.host, k.host);
        EXPECT_EQ(net.last()->endpoint.port, k.portNumber);
        // Ends this case's attempt, including the look-up that the named host leaves open.
        destroy(list, *c);
    }
}

// The caller still gets a connection, with the failure shown on its tab, rather than a null
// pointer. It fails before any look-up has answered, although the address is a name, and the
// message stands without a reason.
TEST_F(Opening, KindWithoutATransportFails) {
    net.telnetOnly = true;
    TermConnection* c =
        openConnection(list, "bbs.example.org", "site", "22", "", Origin::User, TransportKind::Ssh);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state(), ConnectionState::Disconnected);
    EXPECT_EQ(topLine(*c), kFailed);
}

// What the SSH and WebSocket transports get from the site: the PTY's terminal and size, the user and
// path from the address, the Origin from the side file.
TEST_F(Opening, SecureKindsGetTheSitesTerminalUserPathAndOrigin) {
    SiteSettings site;
    site.terminalType = "VT220";
    site.columns = 100;
    site.rows = 30;
    setExtra(site.extras, kWebSocketOriginKey, "https://term.example.org");
    const std::string path = sitePath("Secure");
    writeSite(path, site);
    ASSERT_TRUE(saveSiteExtras(site.extras, siteExtrasPath(path)));

    // The part before "@" becomes the endpoint's user and is cut from the host. The port comes
    // from its own argument.
    openConnection(list, "guest@127.0.0.1", "ssh site", "2222", path, Origin::User, TransportKind::Ssh);
    ASSERT_NE(net.last(), nullptr);
    Endpoint e = net.last()->endpoint;
    EXPECT_EQ(e.kind, TransportKind::Ssh);
    EXPECT_EQ(e.host, "127.0.0.1");
    EXPECT_EQ(e.user, "guest");
    EXPECT_EQ(e.port, 2222);
    using Options = std::vector<std::pair<std::string, std::string>>;
    // The options are an ordered list, so the comparison fixes their order as well as their
    // values. Numbers travel as decimal text. "publickey" belongs to the SSH list, while "secure"
    // and "origin" appear in the WebSocket one below.
    EXPECT_EQ(e.options,
              (Options{{"terminal", "VT220"}, {"columns", "100"}, {"rows", "30"}, {"publickey", "0"}}));

    openConnection(list, "ws://127.0.0.1/bbs", "ws site", "8080", path, Origin::User,
                   TransportKind::WebSocket);
    e = net.last()->endpoint;
    EXPECT_EQ(e.path, "/bbs");
    EXPECT_EQ(e.options, (Options{{"secure", "0"},
                                  {"terminal", "VT220"},
                                  {"columns", "100"},
                                  {"rows", "30"},
                                  {"origin", "https://term.example.org"}}));
}

// The null return comes before anything is added, so a caller has neither a tab nor a list entry
// to clean up.
TEST_F(Opening, EmptyNameOpensNothing) {
    EXPECT_EQ(openConnection(list, "127.0.0.1", "", "23", ""), nullptr);
    EXPECT_TRUE(list.connections.empty());
    EXPECT_TRUE(frame.tabs.empty());
}

// An empty address is what makes a document: no transport is made, and the size comes from the
// editor options instead of the site. The buffer here holds 60 lines, twice the 30 rows.
TEST_F(Opening, DocumentHasNoSocketAndTheEditorGeometry) {
    options.ansiEditorColumns = 120;
    options.ansiEditorRows = 30;
    TermConnection& c = open("", "", "untitled");
    EXPECT_EQ(c.state(), ConnectionState::Document);
    EXPECT_EQ(net.transportsMade, 0);
    EXPECT_EQ(c.tabImage, kTabDocument);
    EXPECT_TRUE(c.screen.documentMode);
    EXPECT_EQ(c.screen.columns, 120);
    EXPECT_EQ(c.screen.rows, 30);
    EXPECT_EQ(c.screen.scrollbackLines, 60);
    EXPECT_EQ(c.settings.showScrollbar, 1);

    disconnectCurrent(list); // left alone
    ticks(3);
    EXPECT_EQ(c.state(), ConnectionState::Document);
    EXPECT_TRUE(alive(&c));
}

TEST_F(Opening, ConnectionsShareAndReleaseTheirKeyMap) {
    TermConnection& a = openConnected("a");
    TermConnection& b = openConnected("b");
    ASSERT_NE(a.keyMap, nullptr);
    EXPECT_EQ(a.keyMap, b.keyMap);
    // One count for each connection that holds the shared map. When the second destroy gives up
    // the last hold, the map can no longer be found among the held ones.
    EXPECT_EQ(a.keyMap->refCount, 2);
    destroy(list, a);
    destroy(list, b);
    EXPECT_EQ(findHeldKeyMap(list.keyboardDir, kDefaultKeyMapName), nullptr);
}

// Every way a connection attempt fails ends the same: the message on the top line, tab image 1, no
// socket left behind.
TEST_F(Opening, FailuresShowTheMessageOnTheTopLine) {
    // "then" plays the network event that makes the attempt fail. The offline and bad port cases
    // have an empty one because openConnection has already failed by the time it returns. 65536 is
    // one more than a 16-bit port can hold.
    struct Case {
        const char* what;
        std::string address, port;
        bool online;
        std::function<void(test::FakeNetwork&)> then;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"name does not resolve", "no.such.host", "23", true, [](auto& n) { n.answer(kErrorLookupFailed); },
         "  找不到主機"},
        {"connection refused", "127.0.0.1", "23", true,
         [](auto& n) { n.last()->connected(kErrorConnectionRefused); }, "  主機拒絕連線"},
        {"offline", "127.0.0.1", "23", false, [](auto&) {}, "  沒有網路連線"},
        {"port is not a number", "127.0.0.1", "2x3", true, [](auto&) {}, ""},
        {"port out of range", "127.0.0.1", "65536", true, [](auto&) {}, ""},
    };
    for (const Case& k : cases) {
        net.isOnline = k.online;
        // Taken before the open, so that the later comparison asks for at least one repaint in
        // this case and not for one left over from an earlier case.
        const int repaints = frame.invalidateAllCount;
        TermConnection& c = open(k.address, k.port, k.what);
        k.then(net);
        EXPECT_EQ(c.state(), ConnectionState::Disconnected) << k.what;
        EXPECT_EQ(topLine(c), kFailed + utf8ToBig5(k.reason)) << k.what;
        EXPECT_EQ(c.tabImage, kTabDisconnected) << k.what;
        EXPECT_GT(frame.invalidateAllCount, repaints) << k.what; // it is the current tab
        EXPECT_TRUE(net.transports.empty()) << k.what;
        // The address history is fed by successful connections, so a failed attempt must leave it
        // empty.
        EXPECT_TRUE(frame.addresses.empty()) << k.what;
        destroy(list, c);
    }
}

// Every kind's failures say what went wrong after the message.
TEST_F(Opening, FailuresSayWhyAfterTheMessage) {
    const std::pair<int, const char*> cases[] = {
        {kErrorConnectionRefused, "主機拒絕連線"},
        {kErrorLookupFailed, "找不到主機"},
        {kErrorTimedOut, "連線逾時"},
        {kErrorNetworkUnreachable, "網路無法連通"},
        {kErrorHostUnreachable, "無法連到主機"},
        {kErrorConnectionReset, "連線被重設"},
        {kErrorSshHostKeyChanged, "主機金鑰已變更，拒絕連線！"},
        {kErrorSshAuthFailed, "登入失敗"},
        {kErrorSshHostKeyRejected, "未接受主機金鑰"},
        {kErrorSshProtocol, "SSH 協定錯誤"},
        {kErrorTlsCertificate, "憑證無法驗證"},
        {kErrorWebSocketHandshake, "WebSocket 交握失敗"},
        {kErrorInvalidArgument, ""}, // nothing better to say than the message
    };
    // The fixture's open passes no kind, so SSH, TLS and WebSocket errors all arrive on the
    // default one: the text follows from the error number, not from the transport.
    for (const auto& [error, reason] : cases) {
        TermConnection& c = open("127.0.0.1", "22", "site " + std::to_string(error));
        net.last()->connected(error);
        // With no reason the two separating spaces are left out as well, although topLine would
        // trim them from the end anyway.
        const std::string expected = *reason ? kFailed + "  " + utf8ToBig5(reason) : kFailed;
        EXPECT_EQ(topLine(c), expected) << error;
        destroy(list, c);
    }
    // A refused log-in also names what the host would have taken.
    TermConnection& c = open("127.0.0.1", "22", "offers");
    // The offered methods must be in place before connected reports the failure, because the line
    // is written during that call.
    net.last()->offered = "publickey,password";
    net.last()->connected(kErrorSshAuthFailed);
    EXPECT_EQ(topLine(c), kFailed + "  " + utf8ToBig5("登入失敗 (主機提供: publickey,password)"));
}

TEST_F(Opening, ProtectedRepliesNeedThePassword) {
    const std::string path = writeProtectedSite();

    int asked = 0;
    bool accept = false;
    // The prompt fills in the password and returns true to go on, or returns false to cancel. It
    // reads accept by reference, so the same prompt refuses the first opening and allows the
    // second.
    list.passwordPrompt = [&](std::string& pw, bool) {
        ++asked;
        if (accept) pw = "secret";
        return accept;
    };
    // Cancelling stops the opening before a connection, a tab or a transport exists, so there is
    // nothing to undo.
    EXPECT_EQ(openConnection(list, "127.0.0.1", "Locked", "23", path), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(list.connections.empty());
    EXPECT_TRUE(frame.tabs.empty());
    EXPECT_EQ(net.transportsMade, 0);

    accept = true;
    TermConnection* c = openConnection(list, "127.0.0.1", "Locked", "23", path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(asked, 2);
    // The accepted password is kept in the options, where later openings find it without asking.
    EXPECT_EQ(options.masterPassword, "secret");
}

using Closing = ConnectionFixture;

TEST_F(Closing, TabClosedWhileResolvingWaitsForTheResolver) {
    // Both outcomes of the look-up must end alike: even a good address, error 0, may not start a
    // connect for a tab that is gone.
    for (int error : {0, kErrorLookupFailed}) {
        TermConnection& c = open("slow.example.org");
        // The tab goes at once but the connection object has to stay, in the state
        // ClosedWhileResolving, because the look-up has yet to report on it. The answer below is
        // what frees it.
        frame.closeTab(c);
        EXPECT_TRUE(frame.tabs.empty());
        EXPECT_EQ(list.currentConnection, nullptr);
        EXPECT_TRUE(alive(&c));
        EXPECT_EQ(c.state(), ConnectionState::ClosedWhileResolving);
        EXPECT_EQ(c.tabImage, kTabConnecting);
        ticks(2); // nothing to do for it

        EXPECT_TRUE(net.answer(error));
        // c may already refer to freed memory here. alive passes on its address and the connection
        // is not read again.
        EXPECT_FALSE(alive(&c)) << error;
        EXPECT_EQ(net.connectsIssued, 0) << error;
        EXPECT_TRUE(net.transports.empty()) << error;
    }
}

// Exit cannot wait for the resolver as a closed tab does. The look-up is dropped and the
// connection freed at once, so a late answer finds nobody and returns false.
TEST_F(Closing, ExitWhileResolvingDropsTheLookUp) {
    open("slow.example.org");
    destroyAllConnections(list);
    EXPECT_TRUE(list.connections.empty());
    EXPECT_TRUE(net.lookups[0]->dropped);
    EXPECT_FALSE(net.answer(0)); // its result goes nowhere
}

// Before the connection is made the command closes the tab instead of leaving it disconnected.
// What differs is the lifetime: a connecting one is freed at once, a resolving one lives on until
// its look-up ends.
TEST_F(Closing, DisconnectCommandBeforeConnectedClosesTheTab) {
    struct Case {
        const char* address;
        ConnectionState stateBefore;
        bool aliveAfter; // still resolving: freed when the resolver reports
    };
    for (const Case& k : {Case{"host.example.org", ConnectionState::Resolving, true},
                          Case{"127.0.0.1", ConnectionState::Connecting, false}}) {
        TermConnection& c = open(k.address);
        ASSERT_EQ(c.state(), k.stateBefore);
        disconnectCurrent(list);
        EXPECT_TRUE(frame.tabs.empty()) << k.address;
        EXPECT_EQ(list.currentConnection, nullptr) << k.address;
        EXPECT_EQ(alive(&c), k.aliveAfter) << k.address;
        // The state can be read only in the resolving case, since in the other c has been freed.
        if (k.aliveAfter) {
            EXPECT_EQ(c.state(), ConnectionState::ClosedWhileResolving);
        }
        destroyAllConnections(list);
    }
}

TEST_F(Closing, DisconnectCommandKeepsTheTabDisconnectedUntilTheUserReconnects) {
    SiteSettings s;
    // Reconnecting depends on how long the connection lasted, and 1000 seconds puts this one well
    // inside the window. That the 20 ticks bring no new attempt is therefore due to the command
    // switching autoReconnect off.
    s.reconnectWithinSeconds = 1000;
    const std::string path = sitePath("Moon");
    writeSite(path, s);
    TermConnection& c = openConnected("Moon", path);
    disconnectCurrent(list);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    // The command clears the flag in the connection's own copy of the settings. The site file
    // keeps its value, which is how the reconnect below can bring it back as 1.
    EXPECT_EQ(c.settings.autoReconnect, 0);
    EXPECT_EQ(c.tabImage, kTabDisconnected);
    EXPECT_EQ(net.shutdowns, 1);
    EXPECT_TRUE(net.transports.empty());
    ticks(20);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(net.transportsMade, 1);

    reconnect(list, c); // the site file brings automatic reconnection back
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(c.settings.autoReconnect, 1);
    EXPECT_EQ(c.tabImage, kTabConnecting);
}

TEST_F(Closing, HostCloseLeavesTheTabDisconnected) {
    // With automatic reconnection on, the drop would lead straight to a new attempt and the
    // Disconnected state could not be observed.
    options.defaultSite.autoReconnect = 0;
    TermConnection& c = openConnected();
    net.last()->peerClosed(0);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(c.tabImage, kTabDisconnected);
    EXPECT_EQ(c.transport, nullptr);
    EXPECT_EQ(frame.tabs.size(), 1u);
}

TEST_F(Closing, HostCloseClosesTheTabAfterTheHandlerWhenAsked) {
    options.defaultSite.autoReconnect = 0;
    options.closeTabOnDisconnect = 1;
    TermConnection& other = openConnected("other");
    TermConnection& c = openConnected("site");
    // Puts the connection that is about to drop in the background. The callback below shows that
    // it is made current again before its tab is closed.
    makeCurrent(list, &other);
    bool finishedFirst = false;
    frame.onCloseTab = [&](TermConnection& t) {
        // Looked at from within closeTab, because c is freed when that returns. State, tab image
        // and transport must already be settled by then, as the frame may read them.
        finishedFirst = t.state() == ConnectionState::Disconnected && t.tabImage == kTabDisconnected &&
                        !t.transport && list.currentConnection == &t;
    };
    net.last()->peerClosed(kErrorConnectionReset);
    EXPECT_EQ(frame.closeTabCalls, 1);
    EXPECT_TRUE(finishedFirst);
    EXPECT_FALSE(alive(&c));
    EXPECT_EQ(frame.tabs, std::vector<TermConnection*>{&other});
    EXPECT_EQ(list.currentConnection, &other);
}

TEST_F(Closing, ClosingAConnectedTabShutsTheSocketDown) {
    TermConnection& a = openConnected("a");
    TermConnection& b = openConnected("b");
    // Closing b makes a current, which records b as the previous connection just before b is
    // freed. That pointer has to be cleared afterwards, or a later use would reach freed memory.
    frame.closeTab(b);
    EXPECT_FALSE(alive(&b));
    EXPECT_EQ(net.shutdowns, 1);
    EXPECT_EQ(net.transports.size(), 1u);
    EXPECT_EQ(list.currentConnection, &a);
    EXPECT_EQ(list.previousConnection, nullptr); // never left pointing at a freed connection
}

TEST_F(Closing, TabClosedFromInsideItsOwnReceiveHandler) {
    TermConnection& c = openConnected();
    frame.onBell = [&](TermConnection& t) { frame.closeTab(t); }; // a frame that closes at once
    // The first bell closes the tab while receive still has "bc", a second bell and "de" to work
    // through. The literal is split because a hex escape takes in every hex digit that follows:
    // "\x07bc" would be read as one number.
    net.last()->receive("a\x07"
                        "bc\x07"
                        "de");
    EXPECT_FALSE(alive(&c));
    EXPECT_TRUE(frame.tabs.empty());
    EXPECT_TRUE(net.transports.empty());
}

// The password dialog runs an event loop; the exit sequence may run inside it while the reconnect that
// asked still holds its connection.
TEST_F(Closing, ExitWhileAReconnectAsksForThePassword) {
    SiteSettings s;
    s.autoReconnect = 0;
    const std::string path = writeProtectedSite(s);
    // Set beforehand so that the first opening can read the protected replies without a prompt. It
    // is cleared again below, which forces the reconnect to ask.
    options.masterPassword = "secret";
    TermConnection& c = openConnected("Locked", path);
    net.last()->peerClosed(0);
    ASSERT_EQ(c.state(), ConnectionState::Disconnected);

    options.masterPassword.clear();
    // The exit frees c while reconnect is still waiting for the answer. After the prompt returns,
    // reconnect may not use the connection without finding out that it is gone, and the test does
    // not touch c again either.
    list.passwordPrompt = [&](std::string&, bool) {
        destroyAllConnections(list);
        return false;
    };
    reconnect(list, c);
    EXPECT_TRUE(list.connections.empty());
    EXPECT_EQ(list.currentConnection, nullptr);
    EXPECT_EQ(net.transportsMade, 1); // nothing was connected after the exit
}

using Reconnecting = ConnectionFixture;

// Ticks after the drop until the connection tries again; -1 when it did not within ten.
int ticksUntilReconnect(ConnectionFixture& f, TermConnection& c) {
    // A delay of 0 reconnects inside peerClosed itself, before any tick, and counts as 0.
    if (c.state() != ConnectionState::Disconnected) return 0;
    for (int i = 1; i <= 10; ++i) {
        f.ticks(1);
        if (c.state() != ConnectionState::Disconnected) return i;
    }
    return -1;
}

TEST_F(Reconnecting, TimingFollowsTheDelayAndTheWindow) {
    struct Case {
        int delay;
        int connectedFor;
        int expectedTicks;
    };
    // A delay of n takes n ticks to run down and one more to reconnect: 3 gives 4, 2 gives 3. Zero
    // skips the ticks altogether. The window includes its edge, so 15 connected seconds still
    // qualify and 16 do not.
    const std::vector<Case> cases = {
        {0, 10, 0},  // at once
        {3, 10, 4},  // on the fourth tick after the drop
        {0, 16, -1}, // connected longer than the window of 15
        {2, 15, 3},  // at the window's edge
    };
    for (const Case& k : cases) {
        options.defaultSite.reconnectWithinSeconds = 15;
        options.defaultSite.reconnectDelaySeconds = k.delay;
        TermConnection& c = openConnected();
        ticks(k.connectedFor);
        EXPECT_EQ(c.connectedSeconds, static_cast<unsigned>(k.connectedFor));
        net.last()->peerClosed(0);
        EXPECT_EQ(ticksUntilReconnect(*this, c), k.expectedTicks) << "delay " << k.delay;
        if (k.expectedTicks >= 0) {
            EXPECT_EQ(c.state(), ConnectionState::Connecting);
            EXPECT_EQ(c.connectedSeconds, 0u);
            // The delay runs down in the connection's settings, so it reads as the full value
            // again only because the reconnect loaded the settings anew.
            EXPECT_EQ(c.settings.reconnectDelaySeconds, k.delay); // reloaded with the settings
        }
        destroyAllConnections(list);
    }
}

// While the password dialog is open nothing reconnects and the delay does not run down; afterwards the
// reconnect comes on the next tick.
TEST_F(Reconnecting, WaitsWhileThePasswordDialogIsOpen) {
    bool held = true;
    list.reconnectsHeld = [&] { return held; };
    options.defaultSite.reconnectDelaySeconds = 1;
    for (int delay : {0, 1}) {
        options.defaultSite.reconnectDelaySeconds = delay;
        TermConnection& c = openConnected();
        net.last()->peerClosed(0);
        ticks(5);
        EXPECT_EQ(c.state(), ConnectionState::Disconnected) << delay;
        EXPECT_EQ(c.settings.reconnectDelaySeconds, delay);
        held = false;
        // With delay 0 the held drop missed its chance to reconnect at once, so it now takes one
        // tick. With delay 1 it takes two, which shows that the five held ticks took nothing off
        // the delay.
        EXPECT_EQ(ticksUntilReconnect(*this, c), delay + 1) << delay;
        held = true;
        destroyAllConnections(list);
    }
}

// A host that refuses is tried again after 2, 4, 8 ... 60 seconds, the failure line written once.
TEST_F(Reconnecting, RefusingHostIsRetriedWithABackOff) {
    for (int delay : {0, 5}) {
        SCOPED_TRACE(delay);
        options.defaultSite.reconnectDelaySeconds = delay;
        TermConnection& c = open("127.0.0.1");
        net.last()->connected(kErrorConnectionRefused);
        // The first wait is 2 seconds unless the site's delay + 1 is longer: delay 0 gives 2,
        // delay 5 gives 6.
        EXPECT_EQ(c.retryInSeconds, static_cast<unsigned>(std::max(2, delay + 1)));
        std::vector<int> tries;
        for (int second = 1; second <= 250; ++second) {
            ticks(1);
            // Ticks spent waiting are skipped. As soon as an attempt starts it is refused within
            // the same second, so the next wait begins there and the recorded seconds are running
            // sums: 2, 2 + 4 = 6, 6 + 8 = 14. With delay 5 the second wait is 6 instead of 4,
            // hence 6, 12, 20.
            if (c.state() != ConnectionState::Connecting) continue;
            tries.push_back(second);
            net.last()->connected(kErrorConnectionRefused);
        }
        // The waits: 2, 4, 8, 16, 32, 60, 60 ..., never shorter than the site's delay + 1.
        const std::vector<int> expected = delay == 0 ? std::vector<int>{2, 6, 14, 30, 62, 122, 182, 242}
                                                     : std::vector<int>{6, 12, 20, 36, 68, 128, 188, 248};
        EXPECT_EQ(tries, expected);
        EXPECT_TRUE(net.transports.empty()); // every failed attempt let go of its socket
        EXPECT_EQ(topLine(c), kFailed + utf8ToBig5("  主機拒絕連線"));
        // A reconnect by the user moves the old screen into the scroll-back. If the automatic
        // tries did so too, a host that stays down would push the real history out, so a whole
        // screen height above must be blank.
        for (int above = 1; above <= c.screen.rows; ++above) // no page per try in the scroll-back
            EXPECT_EQ(lineText(c, c.screen.firstScreenLine - above), "") << above;
        destroyAllConnections(list);
    }
}

TEST_F(Reconnecting, DisconnectEndsTheWaitingAndReconnectGoesAtOnce) {
    TermConnection& c = open("127.0.0.1");
    net.last()->connected(kErrorConnectionRefused);
    // One of the two seconds of the first wait has passed, so the command arrives with a retry
    // pending. Clearing retryInSeconds is what cancels it.
    ticks(1);
    disconnectCurrent(list); // while it waits
    EXPECT_EQ(c.retryInSeconds, 0u);
    ticks(120);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(net.transportsMade, 1);

    reconnect(list, c); // Enter on the tab, or the command: at once, with the site's settings again
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(c.settings.autoReconnect, 1);
    net.last()->connected(kErrorConnectionRefused);
    // The user's reconnect starts the back-off afresh: the wait is 2 seconds again, where a second
    // failure in a row would have meant 4.
    ticks(2);
    ASSERT_EQ(c.state(), ConnectionState::Connecting);
    disconnectCurrent(list); // during a retry's attempt: it ends, the tab stays
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(findLive(list, &c), &c);
    EXPECT_TRUE(net.transports.empty());
    ticks(120);
    // One transport each for the opening, the user's reconnect and the single retry. The 120 ticks
    // are twice the longest wait of 60, enough for a retry that was still pending to show itself.
    EXPECT_EQ(net.transportsMade, 3);
}

// A refused or changed key, a refused certificate and a failed log-in fail the same way every time:
// the tab says why and waits for the user.
TEST_F(Reconnecting, FailuresOnlyTheUserCanMendEndTheReconnecting) {
    for (int error :
         {kErrorSshHostKeyRejected, kErrorSshHostKeyChanged, kErrorTlsCertificate, kErrorSshAuthFailed}) {
        SCOPED_TRACE(error);
        TermConnection& c = open("127.0.0.1");
        net.last()->connected(error);
        EXPECT_EQ(c.retryInSeconds, 0u);
        EXPECT_EQ(c.lastConnectError, error);
        const int made = net.transportsMade;
        // Longer than any back-off wait, so an unchanged transport count means that no retry was
        // scheduled at all.
        ticks(120);
        EXPECT_EQ(net.transportsMade, made);
        EXPECT_EQ(c.state(), ConnectionState::Disconnected);
        reconnect(list, c); // the user's own try
        EXPECT_EQ(net.transportsMade, made + 1);
        destroyAllConnections(list);
    }
}

TEST_F(Reconnecting, KeepsTheOldScreenInTheScrollBack) {
    options.defaultSite.autoReconnect = 0;
    TermConnection& c = openConnected();
    net.last()->receive("hello");
    net.last()->peerClosed(0);
    reconnect(list, c);
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(topLine(c), "");
    // The reconnect scrolls by a whole screen, so the old top line now lies exactly one screen
    // height above the new one.
    LineRef old = c.screen.line(c.screen.firstScreenLine - c.screen.rows);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(old.chars()), 5), "hello");
}

// A reply still waiting behind a pause belongs to the session that asked for it; the next session
// answers its own prompts.
TEST_F(Reconnecting, PausedRepliesOfTheEndedSessionAreNotSent) {
    TermConnection& c = openConnected();
    // "#p2" splits the text: "user" and its return go out at once, the rest is queued for two
    // seconds later.
    sendWithPauses(c, "user\r#p2password\r");
    net.last()->peerClosed(0); // reconnects at once
    ASSERT_EQ(c.state(), ConnectionState::Connecting);
    net.last()->connected(0);
    // One tick more than the pause. Had the queue survived the drop, the old session's password
    // would have gone to the new transport by now.
    ticks(3);
    EXPECT_EQ(net.last()->sent, "");
    EXPECT_TRUE(c.pendingSends.empty());
}

// The address from the first look-up is not reused: a reconnect to a name goes back to Resolving
// and asks again, so a host that has moved is found.
TEST_F(Reconnecting, NamedHostIsResolvedAgain) {
    options.defaultSite.autoReconnect = 0;
    TermConnection& c = open("bbs.example.org");
    net.answer(0, 0x0A000003);
    net.last()->connected(0);
    net.last()->peerClosed(0);
    ASSERT_EQ(c.state(), ConnectionState::Disconnected);
    reconnect(list, c);
    EXPECT_EQ(c.state(), ConnectionState::Resolving);
    ASSERT_EQ(net.lookups.size(), 2u);
    EXPECT_EQ(net.lookups[1]->host, "bbs.example.org");
    net.answer(0, 0x0A000003);
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(net.last()->address, 0x0A000003u);
}

// On a live connection the command leaves the session alone and opens another with the same name,
// address and settings path. Nothing is saved at that path here, and the connections open all the
// same.
TEST_F(Reconnecting, ConnectedTabGetsASecondTabToTheSameSite) {
    const std::string path = sitePath("Moon");
    TermConnection& c = openConnected("Moon", path);
    reconnect(list, c);
    ASSERT_EQ(list.connections.size(), 2u);
    TermConnection& second = *list.connections[1];
    EXPECT_EQ(frame.tabs.size(), 2u);
    EXPECT_EQ(list.currentConnection, &second);
    EXPECT_EQ(list.previousConnection, &c);
    EXPECT_EQ(second.name, "Moon");
    EXPECT_EQ(second.address, "127.0.0.1");
    EXPECT_EQ(second.settingsPath, path);
    EXPECT_EQ(c.state(), ConnectionState::Connected);
}

TEST_F(Reconnecting, ReloadedGeometryResizesTheScreen) {
    const std::string path = sitePath("Wide");
    SiteSettings s;
    writeSite(path, s);
    TermConnection& c = openConnected("Wide", path);
    ASSERT_EQ(c.screen.columns, 80);
    s.columns = 100;
    s.rows = 30;
    s.scrollbackLines = 200;
    // Saved while the tab is connected. The new geometry takes effect on the reconnect, which
    // reads the file again and resizes the existing screen.
    writeSite(path, s);
    net.last()->peerClosed(0); // reconnects at once
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
    EXPECT_EQ(c.screen.columns, 100);
    EXPECT_EQ(c.screen.rows, 30);
    EXPECT_EQ(c.screen.scrollbackLines, 200);
    EXPECT_EQ(c.settings.columns, 100);
    EXPECT_GE(frame.resizedCount, 1);
    net.last()->connected(0);
    // Checks that the interpreter uses the new width as well as the buffer: with lines still
    // ending at 80, the top line would hold only 80 of the 100 characters.
    net.last()->receive(std::string(100, 'x')); // the whole of the wider line
    EXPECT_EQ(topLine(c), std::string(100, 'x'));
}

TEST_F(Reconnecting, TimerAndSocketPathsNeverAskForThePassword) {
    const std::string path = writeProtectedSite();
    int asked = 0;
    list.passwordPrompt = [&](std::string& pw, bool) {
        ++asked;
        pw = "secret";
        return true;
    };
    TermConnection& c = openConnected("Locked", path);
    EXPECT_EQ(asked, 1);

    options.masterPassword.clear(); // as after a failed decryption elsewhere
    // Without the password the site's replies cannot be read, and a drop may not open a dialog.
    // The reconnect is therefore given up, even though this prompt would have supplied the right
    // answer.
    net.last()->peerClosed(0);      // would reconnect at once
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    ticks(5);
    EXPECT_EQ(c.state(), ConnectionState::Disconnected);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(net.transportsMade, 1);

    reconnect(list, c); // the user's command may ask
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(c.state(), ConnectionState::Connecting);
}

using Upkeep = ConnectionFixture;

TEST_F(Upkeep, IdleKeepAlive) {
    struct Case {
        const char* what;
        uint8_t enabled;
        int seconds;
        std::string text;
        int ticks;
        std::string expected;
    };
    // "^[" in the setting stands for the escape byte. With 3 seconds the text goes out on ticks 3
    // and 6, so six ticks give two copies and two ticks give none.
    const std::vector<Case> cases = {
        {"not yet", 1, 3, "^[OA", 2, ""},
        {"every three seconds", 1, 3, "^[OA", 6, "\x1bOA\x1bOA"},
        {"switched off", 0, 3, "^[OA", 6, ""},
        {"zero seconds disables", 1, 0, "^[OA", 6, ""},
        {"empty text sends nothing", 1, 3, "", 6, ""},
    };
    for (const Case& k : cases) {
        options.defaultSite.idleSendEnabled = k.enabled;
        options.defaultSite.idleSeconds = k.seconds;
        options.defaultSite.idleString = k.text;
        TermConnection& c = openConnected();
        ticks(k.ticks);
        EXPECT_EQ(net.last()->sent, k.expected) << k.what;
        EXPECT_EQ(c.connectedSeconds, static_cast<unsigned>(k.ticks)) << k.what;
        destroyAllConnections(list);
    }
}

TEST_F(Upkeep, AnySendRestartsTheIdleCount) {
    options.defaultSite.idleSeconds = 3;
    options.defaultSite.idleString = "^[";
    TermConnection& c = openConnected();
    ticks(2);
    // Sent at second 2, this restarts the count. Seconds 3 and 4 are then only the first two of a
    // new three, and the text follows at second 5.
    sendData(c, "k");
    ticks(2);
    EXPECT_EQ(net.last()->sent, "k");
    ticks(1);
    EXPECT_EQ(net.last()->sent, "k\x1b");

    options.defaultSite.idleString = "";
    TermConnection& quiet = openConnected();
    ticks(3);
    // After three ticks the limit is reached. Without a restart the counter would stand at 3.
    EXPECT_EQ(quiet.idleCounter, 0u); // the empty text still restarts the count
}

TEST_F(Upkeep, PausedRepliesGoOutWhenDue) {
    TermConnection& c = openConnected();
    sendWithPauses(c, "now#p2later");
    EXPECT_EQ(net.last()->sent, "now");
    ticks(1);
    EXPECT_EQ(net.last()->sent, "now");
    ticks(1);
    EXPECT_EQ(net.last()->sent, "nowlater");
}

TEST_F(Upkeep, ConnectionsOpenedOrClosedDuringTheWalk) {
    TermConnection& a = openConnected("a");
    TermConnection& b = openConnected("b");
    TermConnection* opened = nullptr;
    // Already due, so the next tick sends it and calls onSend from the middle of the walk over the
    // connections.
    a.pendingSends.push_back({"due", 0});
    // transports[0] belongs to a, which was opened first. The callback adds a connection and
    // removes b, which the walk has not reached yet, so the walk can rely neither on positions nor
    // on pointers it took beforehand.
    net.transports[0]->onSend = [&] {
        opened = openConnection(list, "127.0.0.1", "c", "23", "");
        frame.closeTab(b);
    };
    tick(list);
    EXPECT_FALSE(alive(&b));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->state(), ConnectionState::Connecting);
    EXPECT_EQ(a.connectedSeconds, 1u);
    // Three were opened and b was freed, which leaves a and the new one.
    EXPECT_EQ(list.connections.size(), 2u);
}

using Receiving = ConnectionFixture;

TEST_F(Receiving, DataReachesTheScreen) {
    TermConnection& c = openConnected();
    // Cursor positions count from 1: row 2, column 3 is the second screen line at byte offset 2.
    // The text is 7 bytes long, three single ones and two double-byte characters.
    net.last()->receive("\x1b[2;3Hhi \xa4\xa4\xa4\xe5");
    LineRef l = c.screen.line(c.screen.firstScreenLine + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.chars()) + 2, 7), "hi \xa4\xa4\xa4\xe5");
}

TEST_F(Receiving, APlainKindHasNoTelnetStage) {
    TermConnection* c = openConnection(list, "10.0.0.1", "site", "22", "", Origin::User, TransportKind::Ssh);
    ASSERT_NE(c, nullptr);
    net.last()->connected(0);
    // FF FD 18 is a telnet command, and a telnet stage would take it out and answer it. Here the
    // bytes pass on to the screen, so only the last two characters of the line are compared.
    net.last()->receive("\xFF\xFD\x18ok");
    EXPECT_EQ(net.last()->sent, "") << "no telnet answer";
    EXPECT_EQ(topLine(*c).substr(topLine(*c).size() - 2), "ok");
    reconnect(list, *c); // connected: a second tab, of the same kind
    ASSERT_EQ(list.connections.size(), 2u);
    EXPECT_EQ(list.connections[1]->kind, TransportKind::Ssh);
    EXPECT_EQ(net.last()->kind, TransportKind::Ssh);
}

// The new size is handed to the transport as columns and rows. In this session nothing is written
// to the data stream for it.
TEST_F(Receiving, ScreenResizeReachesTheTransport) {
    TermConnection& c = openConnected();
    resizeConnectionScreen(c, 100, 100, 30);
    EXPECT_EQ(net.last()->sizes, (std::vector<std::pair<int, int>>{{100, 30}}));
    EXPECT_EQ(net.last()->sent, "");
}

TEST_F(Receiving, ScrolledBackViewReturnsToTheLiveScreen) {
    TermConnection& c = openConnected();
    // Shows the oldest lines. New data moves the view back to the last full page, whose top is the
    // line count less the rows, and reports one scroll. The second chunk finds it there already
    // and reports none.
    c.screen.viewTop = 0;
    net.last()->receive("x");
    EXPECT_EQ(c.screen.viewTop, c.screen.scrollbackLines - c.screen.rows);
    EXPECT_EQ(frame.scrolledCount, 1);
    net.last()->receive("y");
    EXPECT_EQ(frame.scrolledCount, 1);
}

TEST_F(Receiving, BackgroundTabsShowNewDataAndKeepTheBellMark) {
    TermConnection& a = openConnected("a");
    // Kept now because net.last() means b's transport once b has been opened.
    test::FakeTransport* ta = net.last();
    TermConnection& b = openConnected("b");
    ASSERT_EQ(list.currentConnection, &b);
    ta->receive("x");
    EXPECT_EQ(a.tabImage, kTabNewData);
    // The bell mark outranks the new-data mark, so the next chunk may not replace it. Making the
    // tab current clears it.
    setTabImage(list, a, kTabBell); // as the bell handler does
    ta->receive("y");
    EXPECT_EQ(a.tabImage, kTabBell);
    EXPECT_EQ(b.tabImage, kTabConnected);

    makeCurrent(list, &a);
    EXPECT_EQ(a.tabImage, kTabConnected);
    EXPECT_EQ(list.previousConnection, &b);
}

TEST_F(Receiving, AutoRepliesAreScannedOncePerChunk) {
    SiteSettings s;
    ByteWriter w;
    std::string none;
    ASSERT_TRUE(writeAutoReplies(w, {{"login:", " guest^M", 1, 0}}, none, {}));
    s.autoReplyBytes = w.bytes;
    const std::string path = sitePath("Replies");
    writeSite(path, s);
    TermConnection& c = openConnected("Replies", path);
    ASSERT_EQ(findLive(list, &c)->autoReplies.size(), 1u);

    // Telnet commands split the chunk into several interpreter runs.
    net.last()->receive("login:\xff\xfb\x01 more\xff\xfb\x03 text");
    // Both telnet answers come before the reply, and the reply comes once: the scan runs over the
    // whole chunk after it has been interpreted, not in each run. The reply's leading space is not
    // sent, and "^M" becomes a carriage return.
    EXPECT_EQ(net.last()->sent, "\xff\xfd\x01\xff\xfd\x03guest\r");

    net.last()->sent.clear();
    net.last()->receive("log");
    net.last()->receive("in:");
    EXPECT_EQ(net.last()->sent, ""); // a trigger split between receive calls is not found
}

// A host that repeats a trigger faster than the reply's pause runs out cannot make the queue grow
// without end.
TEST_F(Receiving, RepeatedTriggerKeepsThePauseQueueBounded) {
    SiteSettings s;
    ByteWriter w;
    std::string none;
    ASSERT_TRUE(writeAutoReplies(w, {{"x", " now#p100later", 1, 0}}, none, {}));
    s.autoReplyBytes = w.bytes;
    const std::string path = sitePath("Flood");
    writeSite(path, s);
    TermConnection& c = openConnected("Flood", path);
    // No tick runs in between, so not one of the 100-second pauses ends and every accepted "later"
    // stays queued. Without the limit there would be 10000 of them.
    for (int i = 0; i < 10000; ++i) net.last()->receive("x");
    EXPECT_LE(c.pendingSends.size(), kMaxPendingSends);
    EXPECT_FALSE(c.pendingSends.empty());
    // Removes the "now" parts that went out at once, so that what follows is only what the queue
    // releases.
    net.last()->sent.clear();
    ticks(100);
    EXPECT_EQ(net.last()->sent.substr(0, 5), "later"); // what was queued first still goes out
}

using Recent = ConnectionFixture;

TEST_F(Recent, EntryFormat) {
    struct Case {
        std::string name, address, port, path, expected;
    };
    // Settings paths as the program makes them: the Big5 tree path becomes a UTF-8 file name, so the
    // name at the end of the path is longer there than the Big5 name itself.
    const std::string moon = utf8ToBig5("月光"), games = utf8ToBig5("BBS我的最愛;Games;");
    const auto path = [](const std::string& treePath) { return siteFilePathOf("/c/", treePath); };
    // 月光 takes 4 bytes in Big5 but 6 in UTF-8. Cutting the Big5 name's length off the path would
    // leave 2 stray bytes behind the last ";", so the cut has to go by the file name that the tree
    // path turns into.
    const std::vector<Case> cases = {
        {"Moon", "bbs.moon.org", "3000", path(games + "Moon"),
         "sMoon\tbbs.moon.org:3000\t/c/BBS我的最愛;Games;"},
        {"Moon", "bbs.moon.org", "23", path(games + "Moon"), "sMoon\tbbs.moon.org\t/c/BBS我的最愛;Games;"},
        {moon, "bbs.moon.org", "23", path(games + moon),
         "s" + moon + "\tbbs.moon.org\t/c/BBS我的最愛;Games;"},
        {"A/B", "h", "23", path(games + "A/B"), "sA/B\th\t/c/BBS我的最愛;Games;"},
        {"Moon", "10.0.0.1", "23", "", "sMoon\t10.0.0.1\t"},
        {"A long name", "h", "23", "short", "sA long name\th\t"}, // never cut past the start
        // A path that does not end with the name is not cut at all: bytes cut off it would name a
        // file of some other site.
        {"Moon", "h", "23", "/c/BBS;Sun;Star", "sMoon\th\t"},
    };
    for (const Case& k : cases) {
        // A bare connection is enough: the entry is built from these four fields without a list or
        // a transport.
        TermConnection c;
        c.name = k.name;
        c.address = k.address;
        c.port = k.port;
        c.settingsPath = k.path;
        EXPECT_EQ(recentConnectionEntry(c), k.expected) << k.port << " " << k.path;
    }
}

TEST_F(Recent, Ipv6AddressIsRememberedBracketed) {
    TermConnection& c = open("::1", "2323", "six");
    net.last()->connected(0);
    EXPECT_EQ(c.state(), ConnectionState::Connected);
    // The brackets, taken off for the transport, come back here because the address itself
    // contains colons and ":2323" could not be told apart from it.
    EXPECT_EQ(frame.addresses, std::vector<std::string>{"[::1]:2323"});
    EXPECT_EQ(frame.recent, std::vector<std::string>{"ssix\t[::1]:2323\t"});
}

TEST_F(Recent, NewestFirstAtMostTenWithoutCaseDuplicates) {
    for (int i = 0; i < 12; ++i) addRecentConnection(list, "ssite" + std::to_string(i) + "\th\t");
    // Twelve were added, so the two oldest, site0 and site1, have dropped off the end.
    ASSERT_EQ(list.recentConnections.size(), 10u);
    EXPECT_EQ(list.recentConnections.front(), "ssite11\th\t");
    EXPECT_EQ(list.recentConnections.back(), "ssite2\th\t");

    // Differs from the entry for site5 only in case, so it takes that entry's place and moves to
    // the front. The list stays at ten and no other site is pushed out.
    addRecentConnection(list, "sSITE5\tH\t");
    EXPECT_EQ(list.recentConnections.size(), 10u);
    EXPECT_EQ(list.recentConnections.front(), "sSITE5\tH\t");
    EXPECT_EQ(std::count(list.recentConnections.begin(), list.recentConnections.end(), "ssite5\th\t"), 0);

    // Trail bytes of Big5 characters are not letters: these two names differ.
    list.recentConnections.clear();
    addRecentConnection(list, "s\xa4\x41\th\t");
    addRecentConnection(list, "s\xa4\x61\th\t");
    EXPECT_EQ(list.recentConnections.size(), 2u);
}

TEST_F(Recent, SuccessfulConnectionsAreRemembered) {
    TermConnection& c = open("127.0.0.1", "3000", "Moon", sitePath("Moon"));
    net.last()->connected(0);
    // Takes off the 4 letters of "Moon" and leaves the folder with its trailing separator, which
    // is the form the entry stores.
    const std::string folder = sitePath("Moon").substr(0, sitePath("Moon").size() - 4);
    EXPECT_EQ(frame.recent, std::vector<std::string>{"sMoon\t127.0.0.1:3000\t" + folder});
    EXPECT_EQ(frame.addresses, std::vector<std::string>{"127.0.0.1:3000"});
    net.last()->peerClosed(0); // reconnects at once
    net.last()->connected(0);
    // The second success replaces its own entry in the recent list, while the address is reported
    // to the frame again each time.
    EXPECT_EQ(list.recentConnections.size(), 1u);
    EXPECT_EQ(frame.addresses.size(), 2u); // the address bar keeps one of each itself
    EXPECT_EQ(c.state(), ConnectionState::Connected);
}

} // namespace
} // namespace velmo
