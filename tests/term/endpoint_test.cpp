#include "term/endpoint.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(Endpoint, AddressTextSplitsIntoKindHostAndPort) {
    struct Case {
        const char* text;
        bool scheme;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"bbs.example.org", false, "bbs.example.org", "23"},
        {"telnet://host:222/", true, "host", "222"},
        {"host 222", false, "host", "222"},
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
        SCOPED_TRACE(c.text);
        const SchemeSplit s = splitScheme(c.text);
        EXPECT_EQ(s.hadScheme, c.scheme);
        EXPECT_EQ(s.kind, TransportKind::Telnet);
        const HostPortText a = splitHostPort(s.rest);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
    }
}

TEST(Endpoint, MadeFromTheConnectionsAddressAndPort) {
    struct Case {
        const char* address;
        const char* port;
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
        ASSERT_EQ(e.has_value(), c.number.has_value());
        if (!e) continue;
        EXPECT_EQ(e->kind, TransportKind::Telnet);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, *c.number);
    }
}

TEST(Endpoint, AddressTextSplitsBackIntoTheSameHostAndPort) {
    struct Case {
        const char* host;
        const char* port;
        const char* text;
    };
    const Case cases[] = {
        {"bbs.example.org", "23", "bbs.example.org"},
        {"bbs.example.org", "3000", "bbs.example.org:3000"},
        {"::1", "23", "[::1]"},
        {"::1", "2323", "[::1]:2323"},
        {"[::1]", "2323", "[::1]:2323"}, // already bracketed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = addressText(c.host, c.port);
        EXPECT_EQ(text, c.text);
        const HostPortText back = splitHostPort(text);
        EXPECT_EQ(makeEndpoint(TransportKind::Telnet, back.host, back.port)->host,
                  makeEndpoint(TransportKind::Telnet, c.host, c.port)->host);
        EXPECT_EQ(back.port, c.port);
    }
}

} // namespace
} // namespace velmo
