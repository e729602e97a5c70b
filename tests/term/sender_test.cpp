/*
 * Tests the path of outgoing text: converting pasted characters, mapping line ends to the Enter
 * key's bytes, wrapping at words, and handing the result to the transport. For a document the same
 * calls feed the bytes to the interpreter instead, so those tests read the screen and expect
 * nothing sent. The pure text helpers are checked on their own, then sendText and the paste
 * functions that combine them, using a fixture connection or a transport with limited room.
 */
#include "term/sender.h"

#include "sites/keymap.h"
#include "sites/options.h"
#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using test::Geometry;
using test::TermFixture;

constexpr uint16_t kEnter = 13;

struct SendFixture : TermFixture {
    KeyMap map;
    explicit SendFixture(Geometry g = {}) : TermFixture(g) {}
    // Entries keep the order of the calls, which matters because the first match wins. The key map
    // is attached here, so a test that maps nothing runs without one.
    void mapEnter(uint8_t modifiers, std::string_view bytes) {
        map.entries.push_back(makeKeyMapEntry(kEnter, modifiers, bytes));
        c.keyMap = &map;
    }
};

TEST(SendData, RestartsTheIdleCountAndReturnsWhatTheTransportTook) {
    SendFixture f;
    // Starts from a non-zero count so that the restart can be seen.
    f.c.idleCounter = 42;
    EXPECT_EQ(sendData(f.c, "abc"), 3u);
    EXPECT_EQ(f.c.idleCounter, 0u);
    EXPECT_EQ(f.takeSent(), "abc");

    f.c.idleCounter = 5; // an empty send still counts as activity
    EXPECT_EQ(sendData(f.c, ""), 0u);
    EXPECT_EQ(f.c.idleCounter, 0u);

    f.c.transport = nullptr; // no stream: nothing goes
    EXPECT_EQ(sendData(f.c, "abc"), 0u);
}

TEST(SendData, DocumentInterpretsTheBytesInstead) {
    SendFixture f(Geometry{.document = true});
    f.c.idleCounter = 3;
    // Returns 0 because no byte reached a transport, although all were interpreted; for a
    // document, 0 is therefore not a sign of failure.
    EXPECT_EQ(sendData(f.c, "\x1b[1;31mred"), 0u);
    EXPECT_EQ(f.c.idleCounter, 0u);
    EXPECT_EQ(f.takeSent(), "");
    EXPECT_EQ(f.rowText(0), "red");
    // The sequence was interpreted and not stored as text: 1 sets the bold bit 0x08 and 31 gives
    // colour 0x01.
    EXPECT_EQ(f.attrAt(0, 0), 0x08 | 0x01);
}

TEST(EchoLocally, WritesToTheScreenAndSendsNothing) {
    SendFixture f;
    const std::string typed = "hi\xff!";
    // Goes straight to the interpreter, so the text shows although this connection is not a
    // document.
    echoLocally(f.c, reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
    EXPECT_EQ(f.rowText(0), "hi!"); // no telnet layer here to take the 0xFF
    EXPECT_EQ(f.takeSent(), "");
}

TEST(EnterText, FollowsTheKeyMapForTheHeldShiftAndCtrl) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, std::string>> entries;
        uint8_t held;
        std::string expected;
    };
    // An entry matches when its Shift and Ctrl equal those held, and without a match Enter is a
    // plain CR. Ctrl therefore does not fall back to the unmodified entry, while a held Alt is
    // ignored and does find it.
    const std::vector<Case> cases = {
        {"no key map", {}, 0, "\r"},
        {"plain entry", {{0, "\r\n"}}, 0, "\r\n"},
        {"Shift picks its own entry", {{0, "\r\n"}, {kModShift, "\n"}}, kModShift, "\n"},
        {"no entry for Ctrl", {{0, "\r\n"}}, kModCtrl, "\r"},
        {"keypad Enter never matches", {{kModKeypad, "K"}}, 0, "\r"},
        {"first matching entry wins", {{0, "A"}, {0, "B"}}, 0, "A"},
        {"Alt is not asked for", {{0, "\r\n"}}, kModAlt, "\r\n"},
    };
    for (const Case& k : cases) {
        SendFixture f;
        for (const auto& [mods, bytes] : k.entries) f.mapEnter(mods, bytes);
        EXPECT_EQ(enterText(f.c, k.held), k.expected) << k.what;
    }
}

TEST(WrapText, BreaksAtWordsAndCountsBig5AsTwoColumns) {
    struct Case {
        const char* what;
        std::string text;
        int column;
        std::string expected;
    };
    const std::string two = "\xa4\xa4\xa4\xe5"; // two Big5 characters
    // The bar marks each inserted break. At column 10, hello and its space use 6, and world no
    // longer fits, so the break goes before it. After nine digits a Big5 character would end at
    // 11, so it moves down whole. A word longer than the line gets a break before it, if text
    // precedes it, but is never split.
    const std::vector<Case> cases = {
        {"words keep their space", "hello world again", 10, "hello |world |again"},
        {"CR LF restarts the count", "abc\r\ndef ghi", 7, "abc|def ghi"},
        {"Big5 at counter 9 starts a line", "123456789" + two, 10, "123456789|\xa4\xa4\xa4\xe5"},
        {"over-long word stays whole", std::string(30, 'x'), 10, std::string(30, 'x')},
        {"over-long word after text", "ab " + std::string(12, 'y') + " cd", 10,
         "ab |" + std::string(12, 'y') + " |cd"},
        {"lone CR is an ordinary byte", "ab\rcd ef", 4, "ab|\rcd |ef"},
        {"exact fit stays", "abcd efgh", 9, "abcd efgh"},
        {"lead byte at the end", "abc\xa4", 10, "abc\xa4"},
        {"a 0 byte is one token", std::string("ab\0cd ef", 8), 3, std::string("ab\0|cd |ef", 10)},
    };
    for (const Case& k : cases) EXPECT_EQ(wrapText(k.text, k.column, "|"), k.expected) << k.what;
}

TEST(WithCrLfLineEnds, OnlyALoneLfGainsItsCr) {
    // What counts is the byte just before the LF: in the sixth case the first LF has its CR and
    // stays, while the second follows an LF and gains one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"\nstart", "\r\nstart"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\r\n\nb", "a\r\n\r\nb"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(withCrLfLineEnds(text), expected) << text;
}

TEST(SendText, TerminalMapsLineBreaksAndWraps) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, std::string>> entries;
        uint8_t held;
        bool wrap;
        int column;
        std::string text;
        std::string expected;
    };
    // Each CR LF in the text becomes whatever Enter would send with the held keys, and breaks
    // added by wrapping use the same bytes, so the host sees typed lines either way.
    const std::vector<Case> cases = {
        {"no key map, no wrap", {}, 0, false, 78, "abc\r\ndef", "abc\rdef"},
        {"Enter mapped to CR LF", {{0, "\r\n"}}, 0, false, 78, "abc\r\ndef", "abc\r\ndef"},
        {"Shift+Enter while Shift is held",
         {{0, "\r\n"}, {kModShift, "~"}},
         kModShift,
         false,
         78,
         "abc\r\ndef",
         "abc~def"},
        {"wrapped with the Enter text",
         {{0, "\r\n"}},
         0,
         true,
         10,
         "hello world again",
         "hello \r\nworld \r\nagain"},
        {"wrapped without a key map", {}, 0, true, 10, "hello world again", "hello \rworld \ragain"},
    };
    for (const Case& k : cases) {
        SendFixture f;
        for (const auto& [mods, bytes] : k.entries) f.mapEnter(mods, bytes);
        TextSendOptions o{.wrap = k.wrap, .wrapColumn = k.column, .shiftCtrl = k.held};
        // The result counts the bytes sent after mapping: the 8 bytes of the first case go out as
        // 7.
        EXPECT_EQ(sendText(f.c, k.text, o), static_cast<ptrdiff_t>(k.expected.size())) << k.what;
        EXPECT_EQ(f.takeSent(), k.expected) << k.what;
    }
}

// The transport queues what the peer cannot take yet; taking less means it cannot hold more.
struct LimitedTransport : Transport {
    size_t room;
    std::string sent;
    int calls = 0;
    explicit LimitedTransport(size_t r) : room(r) {}
    size_t send(const uint8_t* data, size_t size) override {
        ++calls;
        size_t n = std::min(size, room);
        sent.append(reinterpret_cast<const char*>(data), n);
        // Room is used up across calls, so once it reaches 0 every further send returns 0.
        room -= n;
        return n;
    }
};

TEST(SendText, StopsWhenTheTransportTakesNoMore) {
    SendFixture f;
    LimitedTransport t(4);
    f.c.transport = &t;
    // The first call takes abcd, the second is offered efgh and takes nothing, which ends the
    // attempt with -1. The four bytes already taken stay sent, so a caller must not read -1 as
    // nothing sent.
    EXPECT_EQ(sendText(f.c, "abcdefgh", TextSendOptions{}), -1);
    EXPECT_EQ(t.sent, "abcd");
    EXPECT_EQ(t.calls, 2); // the rest was offered once more, then given up

    LimitedTransport roomy(100);
    f.c.transport = &roomy;
    EXPECT_EQ(sendText(f.c, "abcdefgh", TextSendOptions{}), 8);
    EXPECT_EQ(roomy.calls, 1);
}

TEST(SendText, BlockPasteIntoADocumentKeepsItsLeftEdge) {
    SendFixture f(Geometry{.columns = 80, .rows = 24, .scrollbackLines = 48, .document = true});
    // The cursor's column becomes the left edge: each piece after a line break starts at column 20
    // again, not at 0.
    f.c.screen.cursorX = 20;
    f.c.screen.cursorY = 2;
    sendText(f.c, "one\r\ntwo\r\nthree", TextSendOptions{.blockPaste = true});
    EXPECT_EQ(f.lineText(2), std::string(20, ' ') + "one");
    EXPECT_EQ(f.lineText(3), std::string(20, ' ') + "two");
    EXPECT_EQ(f.lineText(4), std::string(20, ' ') + "three");
    EXPECT_EQ(f.c.screen.cursorY, 4); // a last piece without CR does not move down
    EXPECT_EQ(f.takeSent(), "");
}

TEST(SendText, BlockPasteOnTheLastDocumentLineGrowsTheDocument) {
    SendFixture f(Geometry{.columns = 40, .rows = 24, .scrollbackLines = 24, .document = true});
    f.c.screen.cursorX = 5;
    f.c.screen.cursorY = 23;
    sendText(f.c, "ab\r\ncd", TextSendOptions{.blockPaste = true});
    EXPECT_EQ(f.c.screen.scrollbackLines, 48);
    EXPECT_EQ(f.c.settings.scrollbackLines, 48); // the settings copy follows the new length
    EXPECT_EQ(f.events.resizedCount, 1);         // and so does the current view's scroll range
    EXPECT_EQ(f.lineText(23), "     ab");
    EXPECT_EQ(f.lineText(24), "     cd");
    EXPECT_EQ(f.c.screen.viewTop, 1);
}

TEST(SendText, DocumentWrapsWithCrLfUnlessTheTextHasColours) {
    {
        SendFixture f(Geometry{.columns = 40, .rows = 24, .scrollbackLines = 48, .document = true});
        // For a document the width comes from documentColumns, and each break moves to column 0 of
        // the next line.
        sendText(f.c, "hello world again", TextSendOptions{.wrap = true, .documentColumns = 10});
        EXPECT_EQ(f.lineText(0), "hello");
        EXPECT_EQ(f.lineText(1), "world");
        EXPECT_EQ(f.lineText(2), "again");
    }
    {
        SendFixture f(Geometry{.columns = 40, .rows = 24, .scrollbackLines = 48, .document = true});
        // The same text and width, but with an escape sequence in front, stays on one line.
        sendText(f.c, "\x1b[31mhello world again", TextSendOptions{.wrap = true, .documentColumns = 10});
        EXPECT_EQ(f.lineText(0), "hello world again");
    }
}

TEST(SendPastedText, ConvertsWithTheConnectionsTable) {
    struct Case {
        TextEncoding encoding;
        std::string sent;
    } cases[] = {
        // ぁ and 们: UAO pairs; the plain code page has ぁ elsewhere and no 们.
        {TextEncoding::Big5Uao, "\xc6\xe7\x83\xa8 \xa4\xa4"},
        {TextEncoding::Big5, "\xc6\xa5? \xa4\xa4"},
    };
    for (const Case& k : cases) {
        SendFixture f;
        f.c.settings.encoding = k.encoding;
        // The result counts encoded bytes, not characters: the four characters give 7 bytes with
        // the first table. With the second they give 6, because the character it lacks becomes a
        // single question mark.
        EXPECT_EQ(sendPastedText(f.c, U"ぁ们 中", TextSendOptions{}), static_cast<ptrdiff_t>(k.sent.size()));
        EXPECT_EQ(f.takeSent(), k.sent);
    }
}

TEST(SendColoredText, ReplacesEscBracketAndNeverWraps) {
    struct Case {
        const char* what;
        bool document;
        std::string replacement;
        std::string text;
        std::string expected; // sent, or the document's first line
    };
    // Only the ESC byte of each ESC [ is exchanged; the bracket and the parameters go out
    // unchanged. An empty replacement leaves the ESC in place, and a document needs it there
    // because its interpreter reads the colours.
    const std::vector<Case> cases = {
        {"Ctrl-U replacement", false, "\x15", "\x1b[1;31mhi there you\x1b[m", "\x15[1;31mhi there you\x15[m"},
        {"no replacement set", false, "", "\x1b[1;31mhi", "\x1b[1;31mhi"},
        {"documents keep their ESC", true, "\x15", "\x1b[1;31mhi there you", "hi there you"},
    };
    for (const Case& k : cases) {
        SendFixture f(Geometry{.document = k.document});
        f.c.settings.escReplacement = k.replacement;
        // Wrapping is requested at 5 columns for both kinds of target, so any wrapping would break
        // up the longer texts.
        sendColoredText(f.c, k.text, TextSendOptions{.wrap = true, .wrapColumn = 5, .documentColumns = 5});
        EXPECT_EQ(k.document ? f.lineText(0) : f.takeSent(), k.expected) << k.what;
    }
}

TEST(TextSendOptions, ComeFromTheProgramDefaults) {
    AppOptions o;
    o.defaultSite.pasteWrapEnabled = 1;
    o.defaultSite.pasteWrapColumn = 0xFFFFFFFF; // a damaged file: never negative
    o.ansiEditorColumns = 100;
    TextSendOptions t = textSendOptions(o, true, kModShift);
    // The switch, column and document width come from the options, while block paste and the held
    // keys are passed in by the caller for each paste.
    EXPECT_TRUE(t.wrap);
    EXPECT_GT(t.wrapColumn, 0);
    EXPECT_EQ(t.documentColumns, 100);
    EXPECT_TRUE(t.blockPaste);
    EXPECT_EQ(t.shiftCtrl, kModShift);
}

} // namespace
} // namespace velmo
