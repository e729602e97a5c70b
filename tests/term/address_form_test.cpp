// One written form of an address: every writer (status and address box text, site lines, ExitLog, the
// connection history) writes it, and reading it back gives the connection it was written from.
#include "sites/history_file.h"
#include "term/connection_list.h"
#include "term/endpoint.h"
#include "term/exit_log.h"
#include "term/site_line_text.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// kind, address and port are the connection's own form. There an IPv6 literal stands bare for
// Telnet ("::1") but keeps its brackets behind a user name or inside a URL ("guest@[::1]"). The
// host expected of the endpoint is bare in both.
struct Case {
    TransportKind kind;
    const char* address; // the connection's form
    const char* port;
    const char* written;
    const char* host; // of the endpoint
};

const Case kCases[] = {
    {TransportKind::Telnet, "bbs.example.org", "23", "bbs.example.org", "bbs.example.org"},
    {TransportKind::Telnet, "127.0.0.1", "8024", "127.0.0.1:8024", "127.0.0.1"},
    {TransportKind::Telnet, "::1", "23", "[::1]", "::1"},
    {TransportKind::Telnet, "2001:db8::7", "2323", "[2001:db8::7]:2323", "2001:db8::7"},
    {TransportKind::Ssh, "bbs@ptt.cc", "22", "ssh://bbs@ptt.cc", "ptt.cc"},
    {TransportKind::Ssh, "bbs@ccns.cc", "22222", "ssh://bbs@ccns.cc:22222", "ccns.cc"},
    {TransportKind::Ssh, "guest@[::1]", "2222", "ssh://guest@[::1]:2222", "::1"},
    {TransportKind::WebSocket, "ws://127.0.0.1/bbs", "31525", "ws://127.0.0.1:31525/bbs", "127.0.0.1"},
    {TransportKind::WebSocket, "ws://host/", "80", "ws://host/", "host"},
    {TransportKind::WebSocket, "wss://ws.ptt.cc/bbs", "443", "wss://ws.ptt.cc/bbs", "ws.ptt.cc"},
    {TransportKind::WebSocket, "wss://[::1]/bbs", "4443", "wss://[::1]:4443/bbs", "::1"},
};

// Compares with the connection's own form and not with c.written, so a reader that leaves the port
// inside the address fails here.
void expectSame(TransportKind kind, const std::string& address, const std::string& port, const Case& c) {
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(port, c.port);
}

TEST(AddressForm, EveryWriterWritesItAndReadingItBackGivesTheSameConnection) {
    for (const Case& c : kCases) {
        // expectSame reports the same source line for each row and each reader, so the trace is
        // what names the row.
        SCOPED_TRACE(c.written);
        EXPECT_EQ(formatAddress(c.kind, c.address, c.port), c.written);
        const KindAddress typed = parseAddress(c.written); // address box, command line
        expectSame(typed.kind, typed.address, typed.port, c);

        // The endpoint is what remains for connecting: no scheme, user name, path or brackets, and
        // the port as a number. The assertion has to stop a failed row before e is dereferenced.
        const std::optional<Endpoint> e = makeEndpoint(c.kind, c.address, c.port);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(std::to_string(e->port), c.port);

        SiteLine site; // site lists, favourites, the home page
        const std::string line = siteLineText("Site", c.kind, c.address, c.port);
        EXPECT_EQ(line, std::string("sSite\t") + c.written + "\r\n");
        // The two bytes cut off are the CR LF that siteLineText puts at the end; parseSiteLine
        // gets the line without them.
        ASSERT_TRUE(parseSiteLine(line.substr(0, line.size() - 2), site));
        expectSame(site.kind, site.host, site.port, c);

        // The record goes through the log's bytes and back. The name and "/p" only fill the record
        // and are not compared.
        const ExitLogRecord record{"Site", c.address, c.port, "/p", c.kind};
        const std::vector<ExitLogRecord> reopened = parseExitLog(exitLogBytes({record}));
        ASSERT_EQ(reopened.size(), 1u);
        expectSame(reopened[0].kind, reopened[0].address, reopened[0].port, c);

        TermConnection connection; // the connection history
        connection.name = "Site";
        connection.kind = c.kind;
        connection.address = c.address;
        connection.port = c.port;
        const std::string entry = recentConnectionEntry(connection);
        EXPECT_EQ(entry, std::string("sSite\t") + c.written + "\t");
        SiteLine recent;
        // A history entry goes on after the site line with a tab, where a site list has CR LF, so
        // splitConnectionEntry has to separate the site line before it can be parsed.
        ASSERT_TRUE(parseSiteLine(splitConnectionEntry(entry).siteLine, recent));
        expectSame(recent.kind, recent.host, recent.port, c);
    }
}

TEST(AddressForm, SiteSheetFieldsSplitAndJoinTheWrittenForm) {
    struct FieldCase {
        const char* text;
        const char* address; // the sheet's address field
        const char* port;
        const char* joined; // the fields as typed back
    };
    const FieldCase cases[] = {
        {"bbs.example.org:3000", "bbs.example.org", "3000", "bbs.example.org:3000"},
        {"[::1]", "[::1]", "23", "[::1]"},
        {"ssh://bbs@ccns.cc:22222", "ssh://bbs@ccns.cc", "22222", "ssh://bbs@ccns.cc:22222"},
        {"wss://ws.ptt.cc/bbs", "wss://ws.ptt.cc/bbs", "443", "wss://ws.ptt.cc/bbs"},
        {"ws://127.0.0.1:31525/bbs", "ws://127.0.0.1/bbs", "31525", "ws://127.0.0.1:31525/bbs"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        const AddressFields f = addressFields(c.text);
        EXPECT_EQ(f.address, c.address);
        EXPECT_EQ(f.port, c.port);
        EXPECT_EQ(addressFromFields(f.address, f.port), c.joined);
    }
    // What a user types into the two fields.
    EXPECT_EQ(addressFromFields("::1", "23"), "[::1]");
    // A bare IPv6 literal gets its brackets when joined. Without them "::1:2323" would itself read
    // as an address, and the port would be lost.
    EXPECT_EQ(addressFromFields("::1", "2323"), "[::1]:2323");
    EXPECT_EQ(addressFromFields("ssh://bbs@ptt.cc", "2222"), "ssh://bbs@ptt.cc:2222");
    EXPECT_EQ(addressFromFields("host", ""), "host"); // an empty port field keeps the address's port
}

} // namespace
} // namespace velmo
