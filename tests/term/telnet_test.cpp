/*
 * Feeds telnet bytes into a fixture connection and checks what is sent back and what the first
 * screen row shows. The table cases write input and expected reply in one notation, which bytesOf
 * turns into raw bytes for both sides. Each piece is a separate receive call on the same
 * connection, so commands cut at any of these points must be remembered between calls. The tests
 * after the table cover what it cannot express: changed settings, screen sizes, how replies are
 * grouped into sends, refreshes, and local echo arriving in the middle of a command.
 */
#include "term/telnet.h"

#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using test::hexBytes;
using test::TermFixture;

// Bytes received (one receive call per piece), bytes sent back, what the first screen row shows.
struct TelnetCase {
    // Also becomes part of the test's name, so two cases must still differ once punctuation and
    // spaces are replaced by underscores.
    const char* name;
    std::vector<std::string> pieces; // hexadecimal pairs; text in quotes is taken as it stands
    std::string reply;               // hexadecimal pairs
    std::string row0;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside TelnetCase;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const TelnetCase& t, std::ostream* os) {
    *os << t.name;
}

// "FF FD 18 'ab'": hexadecimal pairs, with quoted text for readability.
std::string bytesOf(const std::string& text) {
    std::string out, hex;
    // Hexadecimal digits pile up until a quote, are decoded there, and start afresh after the
    // quoted text. "18 'y'" gives the two bytes 18 79.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'') {
            hex += text[i];
            continue;
        }
        out += hexBytes(hex);
        hex.clear();
        size_t close = text.find('\'', i + 1);
        // Without a closing quote the rest of the string is text and the loop ends.
        if (close == std::string::npos) close = text.size();
        out += text.substr(i + 1, close - i - 1);
        // Leaves i on the closing quote; the loop's ++i steps past it, so it is not taken for a
        // new opening quote.
        i = close;
    }
    return out + hexBytes(hex);
}

// Width and height as two bytes each, high byte first: 00 50 is 80 and 00 18 is 24.
const std::string kNaws80x24 = "FF FA 1F 00 50 00 18 FF F0";

// An empty row0 also proves that no command byte leaked onto the screen. In the case with FF FD 18
// inside "ESC [1 ... m", the control sequence has priority: no reply goes out, the sequence runs
// on to its m, and only x is printed.
const TelnetCase kTelnetCases[] = {
    {"negotiation in one chunk is answered in order",
     {"FF FD 18 FF FD 1F FF FB 01 FF FB 03"},
     "FF FB 18 FF FB 1F " + kNaws80x24 + " FF FD 01 FF FD 03",
     ""},
    {"DO of an unknown option is refused", {"FF FD 27"}, "FF FC 27", ""},
    {"WILL of an unknown option is refused", {"FF FB 05"}, "FF FE 05", ""},
    {"WONT and DONT get no answer", {"FF FC 01 FF FE 18"}, "", ""},
    {"every WILL is answered again", {"FF FB 01 FF FB 01"}, "FF FD 01 FF FD 01", ""},
    {"terminal type request", {"FF FA 18 01 FF F0"}, "FF FA 18 00 'VT100' FF F0", ""},
    {"terminal type IS from the host gets no answer", {"FF FA 18 00 'xterm' FF F0"}, "", ""},
    {"other subnegotiations get no answer", {"FF FA 1F 01 FF F0 'a'"}, "", "a"},
    {"IAC SE alone is a complete command", {"FF F0 'ab'"}, "", "ab"},
    {"a command split after IAC", {"FF", "FD 1F"}, "FF FB 1F " + kNaws80x24, ""},
    {"a command split before its option", {"'x' FF FD", "18 'y'"}, "FF FB 18", "xy"},
    {"a subnegotiation split over three calls",
     {"FF FA 18", "01 FF", "F0 'z'"},
     "FF FA 18 00 'VT100' FF F0",
     "z"},
    {"IAC GA takes the byte after it", {"FF F9 'AB'"}, "", "B"},
    {"IAC IAC is no data byte and takes one more", {"'a' FF FF 'bc'"}, "", "ac"},
    {"data around commands is shown", {"'AB' FF FB 01 'CD'"}, "FF FD 01", "ABCD"},
    {"an IAC inside a control sequence is a parameter byte", {"1B '[1' FF FD 18 'mx'"}, "", "x"},
    {"a command after a lone ESC, the escape continues afterwards",
     {"1B FF FB 01 '[2Cx'"},
     "FF FD 01",
     "  x"},
    {"an over-long subnegotiation still ends at SE",
     {"FF FA 18 01 '" + std::string(100, 'q') + "' FF F0 'ok'"},
     "FF FA 18 00 'VT100' FF F0",
     "ok"},
    {"a subnegotiation without SE swallows what follows", {"FF FA 18 01 'hidden text'", "'more'"}, "", ""},
};

class TelnetScript : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetScript, Replies) {
    const TelnetCase& t = GetParam();
    TermFixture f;
    // One fixture takes all pieces, so a half command from one call meets its other half in the
    // next.
    for (const std::string& piece : t.pieces) f.receive(bytesOf(piece));
    EXPECT_EQ(f.transport.sent, bytesOf(t.reply));
    EXPECT_EQ(f.rowText(0), t.row0);
}

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetScript, ::testing::ValuesIn(kTelnetCases),
                         [](const ::testing::TestParamInfo<TelnetCase>& info) {
                             // Parameter names may hold only letters, digits and underscores. The
                             // cast to unsigned char keeps isalnum defined for negative char
                             // values.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(TelnetTest, ReplyTextComesFromTheSite) {
    TermFixture f;
    f.c.settings.terminalType = "ANSI";
    f.receive(bytesOf("FF FA 18 01 FF F0"));
    EXPECT_EQ(f.takeSent(), bytesOf("FF FA 18 00 'ANSI' FF F0"));

    // Changed on the live connection: the setting is read at each request. 50 letters are cut to
    // 40, and the closing FF F0 still follows.
    f.c.settings.terminalType = std::string(50, 'T');
    f.receive(bytesOf("FF FA 18 01 FF F0"));
    EXPECT_EQ(f.takeSent(), bytesOf("FF FA 18 00 '" + std::string(40, 'T') + "' FF F0"))
        << "at most 40 bytes";
}

TEST(TelnetTest, WindowSizeFollowsTheScreen) {
    // 100 columns are 00 64 and 30 rows 00 1E. The direct call sends the size alone, while the DO
    // request below is first answered with FF FB 1F.
    TermFixture f({.columns = 100, .rows = 30, .scrollbackLines = 100});
    sendWindowSize(f.c);
    EXPECT_EQ(f.takeSent(), bytesOf("FF FA 1F 00 64 00 1E FF F0"));
    TermFixture wide({.columns = 160, .rows = 64, .scrollbackLines = 200});
    wide.receive(bytesOf("FF FD 1F"));
    EXPECT_EQ(wide.takeSent(), bytesOf("FF FB 1F FF FA 1F 00 A0 00 40 FF F0"));
}

TEST(TelnetTest, EveryReplyIsOneSend) {
    struct CountingTransport : Transport {
        std::vector<size_t> sizes;
        size_t send(const uint8_t*, size_t size) override {
            sizes.push_back(size);
            return size;
        }
    } counting;
    TermFixture f;
    f.c.transport = &counting;
    f.receive(bytesOf("FF FD 1F FF FA 18 01 FF F0 FF FB 03"));
    // In order: 3 bytes agree to the window size option, 9 carry the size, 11 the terminal type (4
    // in front, 5 for VT100, 2 behind), and 3 answer FF FB 03.
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{3, 9, 11, 3}));
}

TEST(TelnetTest, DataRunsBetweenCommandsAreRefreshedEach) {
    TermFixture f;
    f.receive(bytesOf("'ab' FF FB 01 'cd' FF FB 03 'ef'"));
    EXPECT_EQ(f.rowText(0), "abcdef");
    // One refresh for each of the runs ab, cd and ef, none for the commands between them.
    EXPECT_EQ(f.events.updateNowCount, 3);
}

// A command and an escape sequence are collected apart: local echo between the halves of a command
// neither changes the command nor is changed by it.
TEST(TelnetTest, LocalEchoBetweenTheHalvesOfACommand) {
    TermFixture f;
    f.receive(bytesOf("FF FD"));
    // The echoed sequence moves the cursor three columns right and prints e in column 3. The 18
    // that follows still completes the pending FF FD, and r lands beside the e.
    f.interpretBytes(bytesOf("1B '[3Ce'"), RunSource::LocalEcho);
    f.receive(bytesOf("18 'r'"));
    EXPECT_EQ(f.takeSent(), bytesOf("FF FB 18"));
    EXPECT_EQ(f.rowText(0), "   er");
}

TEST(TelnetTest, AFullReadIsOneChunk) {
    std::string chunk(kReceiveBufferSize, 'x');
    TermFixture f({.columns = 80, .rows = 24, .scrollbackLines = 200});
    f.c.settings.autoWrap = 1;
    processReceivedChunk(f.c, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    // With wrapping on, the column is the number of characters modulo 80, so a single lost or
    // doubled byte would show here.
    EXPECT_EQ(f.cursorColumn(), kReceiveBufferSize % 80);
}

} // namespace
} // namespace velmo
