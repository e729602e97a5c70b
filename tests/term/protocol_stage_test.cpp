// What a connection's kind does between its transport and the interpreter.
#include "term/protocol_stage.h"

#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

using test::TermFixture;

TEST(ProtocolStage, OnlyTheTelnetKindAnswersTelnetCommands) {
    struct Case {
        TransportKind kind;
        std::string received;
        std::string reply;
        const char* row0;
    };
    // DO TERMINAL-TYPE between two runs of text, a colour in the second.
    const std::string negotiating = "ab\xFF\xFD\x18"
                                    "c\x1b[1;31md";
    const Case cases[] = {
        {TransportKind::Telnet, negotiating, "\xFF\xFB\x18", "abcd"},
        {TransportKind::Ssh, negotiating, "",
         "ab\xFD\x18"
         "cd"}, // 0xFF dropped, the rest is text and controls
        {TransportKind::WebSocket, negotiating, "",
         "ab\xFD\x18"
         "cd"},
        {TransportKind::Ssh,
         "d\xFF"
         "e",
         "", "de"}, // nothing waits for a command's bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TermFixture f;
        f.c.kind = c.kind;
        receiveFromHost(f.c, reinterpret_cast<const uint8_t*>(c.received.data()), c.received.size());
        EXPECT_EQ(f.takeSent(), c.reply);
        std::string row = f.rowText(0);
        std::erase(row, '\x18'); // a control byte writes nothing
        std::string expected = c.row0;
        std::erase(expected, '\x18');
        EXPECT_EQ(row, expected);
    }
}

TEST(ProtocolStage, ScreenResizeGoesToTheTransportAndSendsNothingForTelnet) {
    struct SizeTransport : Transport {
        std::string sent;
        std::vector<std::pair<int, int>> sizes;
        size_t send(const uint8_t* data, size_t size) override {
            sent.append(reinterpret_cast<const char*>(data), size);
            return size;
        }
        void resize(int columns, int rows) override { sizes.emplace_back(columns, rows); }
    } transport;
    TermFixture f({.columns = 80, .rows = 24, .scrollbackLines = 100});
    f.c.transport = &transport;
    resizeConnectionScreen(f.c, 200, 100, 30);
    EXPECT_EQ(transport.sizes, (std::vector<std::pair<int, int>>{{100, 30}}));
    EXPECT_EQ(transport.sent, "") << "telnet sends NAWS only when the host asks";
    // And when it asks, the new size is what goes.
    const std::string doNaws = "\xFF\xFD\x1F";
    receiveFromHost(f.c, reinterpret_cast<const uint8_t*>(doNaws.data()), doNaws.size());
    EXPECT_EQ(transport.sent, std::string("\xFF\xFB\x1F\xFF\xFA\x1F\x00\x64\x00\x1E\xFF\xF0", 12));
}

} // namespace
} // namespace velmo
