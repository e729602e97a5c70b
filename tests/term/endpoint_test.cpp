/*
 * Checks how typed address text becomes something to connect to. parseAddress turns the text into
 * a kind, an address and a port that is still text, and makeEndpoint turns those three into an
 * Endpoint with a numeric port, or nothing when they can't be used. formatAddress goes the other
 * way, and its output must parse back to the same three values. Each test walks a table of cases
 * and shares no state with the others.
 */
#include "term/endpoint.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Splitting doesn't judge the port: "23 x" and an empty port come back as they are, and
// makeEndpoint is where such text is refused. Port "23" is filled in only when no separator
// follows the host, which is why "[::1]" gets it and "[::1]:" does not.
TEST(Endpoint, TelnetAddressTextSplitsIntoHostAndPort) {
    struct Case {
        const char* text;
        bool scheme;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"bbs.example.org", false, "bbs.example.org", "23"},
        {"telnet://host:222/", true, "host", "222"},
        {"bbs:host", true, "host", "23"},
        {"TELNET:///host", true, "host", "23"},
        {"BbS://host", true, "host", "23"},
        {"host 222", false, "host", "222"},
        {"host:23 x", false, "host", "23 x"}, // the first ":" wins over a later space
        {" host", false, "", "host"},
        {"telnetx:host", false, "telnetx", "host"},
        {"\"host\"", false, "\"host\"", "23"}, // quotes stay
        {"telnet:", true, "", "23"},
        {"", false, "", "23"},
        {"[::1]:2323", false, "::1", "2323"},
        {"[::1]", false, "::1", "23"},
        {"[::1] 2323", false, "::1", "2323"},
        {"telnet://[2001:db8::7]:23/", true, "2001:db8::7", "23"},
        {"bbs:[fe80::1%eth0]", true, "fe80::1%eth0", "23"},
        {"[::1]:", false, "::1", ""},             // no port: the connection fails on it
        {"[::1]x", false, "[", ":1]x"},           // not a bracketed host: the first ":" splits
        {"[::1", false, "[", ":1"},               // no closing bracket
        {"::1", false, "", ":1"},                 // an IPv6 address needs its brackets
        {"telnet://host//", true, "host/", "23"}, // only one trailing "/" goes
    };
    for (const Case& c : cases) {
        // Adds the row's text to failure messages, since every row fails at the same source lines.
        SCOPED_TRACE(c.text);
        const KindAddress k = parseAddress(c.text);
        EXPECT_EQ(k.hadScheme, c.scheme);
        EXPECT_EQ(k.kind, TransportKind::Telnet);
        EXPECT_EQ(k.address, c.host);
        EXPECT_EQ(k.port, c.port);
    }
}

TEST(Endpoint, MadeFromTheConnectionsAddressAndPort) {
    struct Case {
        const char* address;
        const char* port;
        // Empty when makeEndpoint must refuse the row. Accepted ports run from 1 to 65535, so
        // "65535" passes while "0" and "65536" do not, and a sign or trailing text also refuses
        // the port.
        std::optional<uint16_t> number;
        const char* host;
    };
    const Case cases[] = {
        {"bbs.example.org", "23", 23, "bbs.example.org"},
        {"127.0.0.1", "65535", 65535, "127.0.0.1"},
        {"[::1]", "3000", 3000, "::1"}, // as a site file may hold it
        {"::1", "23", 23, "::1"},
        {"host", "0", std::nullopt, ""},
        {"host", "65536", std::nullopt, ""},
        {"host", "23 x", std::nullopt, ""},
        {"host", "", std::nullopt, ""},
        {"host", "+23", std::nullopt, ""},
        {"host", "000023", std::nullopt, ""}, // six digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.port);
        const std::optional<Endpoint> e = makeEndpoint(TransportKind::Telnet, c.address, c.port);
        // Compares presence first. A mismatch ends the whole test here, because going on would
        // read an optional that may be empty.
        ASSERT_EQ(e.has_value(), c.number.has_value());
        // A row that was rightly refused has no endpoint to look into.
        if (!e) continue;
        EXPECT_EQ(e->kind, TransportKind::Telnet);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, *c.number);
    }
}

TEST(Endpoint, SshAndWebSocketAddressesRoundTripThroughTheConnectionsForm) {
    struct Case {
        const char* typed;
        TransportKind kind;
        const char* address; // as the connection keeps it
        const char* port;
        const char* shown; // formatAddress: what history, ExitLog and the address bar keep
        const char* host;  // of the endpoint
        // The last "@" ends the user, so "a@b@[::1]" gives user "a@b" and host "::1".
        const char* user;
        const char* path;
        // The endpoint's "secure" option: "1" for wss, "0" for ws, and empty for the kinds that
        // don't set it.
        const char* secure;
    };
    const Case cases[] = {
        {"ssh://bbs@127.0.0.1:2222", TransportKind::Ssh, "bbs@127.0.0.1", "2222", "ssh://bbs@127.0.0.1:2222",
         "127.0.0.1", "bbs", "", ""},
        {"ssh://host.example", TransportKind::Ssh, "bbs@host.example", "22", "ssh://bbs@host.example",
         "host.example", "bbs", "", ""},
        {"SSH://guest@host/", TransportKind::Ssh, "guest@host", "22", "ssh://guest@host", "host", "guest", "",
         ""},
        {"ssh://a@b@[::1]:22", TransportKind::Ssh, "a@b@[::1]", "22", "ssh://a@b@[::1]", "::1", "a@b", "",
         ""},
        {"ssh://[::1]", TransportKind::Ssh, "bbs@[::1]", "22", "ssh://bbs@[::1]", "::1", "bbs", "", ""},
        {"ws://127.0.0.1:8080/bbs", TransportKind::WebSocket, "ws://127.0.0.1/bbs", "8080",
         "ws://127.0.0.1:8080/bbs", "127.0.0.1", "", "/bbs", "0"},
        {"ws://host", TransportKind::WebSocket, "ws://host/", "80", "ws://host/", "host", "", "/", "0"},
        {"wss://host/a/b?x=1", TransportKind::WebSocket, "wss://host/a/b?x=1", "443", "wss://host/a/b?x=1",
         "host", "", "/a/b?x=1", "1"},
        {"wss://[::1]:4443/", TransportKind::WebSocket, "wss://[::1]/", "4443", "wss://[::1]:4443/", "::1",
         "", "/", "1"},
        {"telnet://host:3000", TransportKind::Telnet, "host", "3000", "host:3000", "host", "", "", ""},
        {"host", TransportKind::Telnet, "host", "23", "host", "host", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const KindAddress k = parseAddress(c.typed);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.address, c.address);
        EXPECT_EQ(k.port, c.port);
        const std::string shown = formatAddress(k.kind, k.address, k.port);
        EXPECT_EQ(shown, c.shown);
        // Parsing the shown text again must fill the omitted default back in; otherwise an address
        // saved in this form would reopen somewhere else.
        const KindAddress again = parseAddress(shown);
        EXPECT_EQ(again.kind, k.kind);
        EXPECT_EQ(again.address, k.address);
        EXPECT_EQ(again.port, k.port);
        std::optional<Endpoint> e = makeEndpoint(k.kind, k.address, k.port);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->user, c.user);
        EXPECT_EQ(e->path, c.path);
        // Stays empty when the options hold no such key, which is what the SSH and Telnet rows
        // expect.
        std::string secure;
        for (const auto& [key, value] : e->options)
            if (key == "secure") secure = value;
        EXPECT_EQ(secure, c.secure);
    }
    // Nothing to connect to.
    EXPECT_FALSE(makeEndpoint(TransportKind::Ssh, "bbs@", "22"));
    EXPECT_FALSE(makeEndpoint(TransportKind::WebSocket, "ws:///x", "80"));
    EXPECT_FALSE(makeEndpoint(TransportKind::WebSocket, "host", "80"));
}

} // namespace
} // namespace velmo
