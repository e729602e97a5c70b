// Keys to bytes: key map lookup with its modifier bits, the double-byte arrows, Backspace and Delete,
// local echo, Enter on a closed tab or with no tab, the editing keys of a document, typed and
// input-method characters, the fixed-sequence commands.
#include "view/key_input.h"

#include "platform/virtual_keys.h"
#include "sites/keymap.h"
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/term_connection.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo::test {
namespace {

// Collects what the connection sends and accepts every byte, so a test compares the whole output
// as one string and no send is ever partial.
struct Transport_ : Transport {
    std::string sent;
    size_t send(const uint8_t* data, size_t size) override {
        sent.append(reinterpret_cast<const char*>(data), size);
        return size;
    }
};

// "ab中cd" on the cursor line: the Big5 character's lead byte is column 2, its trail column 3.
constexpr std::string_view kLine = "ab\xa4\xa4"
                                   "cd";

// A connection with its screen, key map and recording transport, and actions that only count their
// calls. The connection and the lambdas point into the fixture itself, so a copy would still refer
// to the original.
struct KeyFixture {
    AppOptions options;
    TermConnection c;
    Transport_ transport;
    KeyMap map;
    KeyState state;
    KeyActions actions;
    int reconnects = 0, lastSiteOpened = 0, insertToggles = 0;
    std::vector<ScrollCode> scrolls;

    explicit KeyFixture(ConnectionState connectionState = ConnectionState::Connected) {
        applyResetOptions(options);
        enterState(c, connectionState);
        c.transport = &transport;
        // The screen must exist before putCursorLine() at the end, which writes straight into its
        // cells.
        allocateConnectionScreen(c);
        // No two entries send the same text, so the bytes sent identify the entry that was chosen.
        // Left is listed twice, for the navigation key and for the keypad.
        map.entries = {
            makeKeyMapEntry(vk::Left, 0, "\x1b[D"),
            makeKeyMapEntry(vk::Right, 0, "\x1b[C"),
            makeKeyMapEntry(vk::Back, 0, "\x08"),
            makeKeyMapEntry(vk::Back, kModShift, "SB"),
            makeKeyMapEntry(vk::Delete, 0, "\x1b[3~"),
            makeKeyMapEntry(vk::Return, 0, "\r"),
            makeKeyMapEntry(vk::Return, kModShift, "S\r"),
            makeKeyMapEntry(vk::Return, kModShift | kModCtrl, "CS\r"),
            makeKeyMapEntry(vk::Left, kModKeypad | 0x80, "KL"), // bits outside the mask are ignored
            makeKeyMapEntry(vk::Up, 0, "\x1b[A"),
            makeKeyMapEntry(vk::LetterA, 0, "hello"),
        };
        c.keyMap = &map;
        actions.reconnect = [this](TermConnection&) { ++reconnects; };
        actions.openLastConnection = [this] { ++lastSiteOpened; };
        actions.toggleInsertMode = [this] { ++insertToggles; };
        actions.scrollView = [this](ScrollCode code) { scrolls.push_back(code); };
        putCursorLine(kLine);
    }

    // Writes the bytes directly into the cells, past the interpreter, so the cursor stays where it
    // was. Cells beyond the text keep their content, and the text must fit the line.
    void putCursorLine(std::string_view text) {
        LineRef l = c.screen.line(c.screen.cursorY);
        for (size_t i = 0; i < text.size(); ++i) l.chars()[i] = static_cast<uint8_t>(text[i]);
    }
    // Returns raw cell bytes, one for each column, so a Big5 character takes two places in the
    // result. The length must not exceed the line's width.
    std::string cursorLineText(int length) const {
        LineRef l = c.screen.line(c.screen.cursorY);
        return std::string(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(length));
    }

    // The extended flag defaults to true, which means the navigation keys; false stands for the
    // same keys on the keypad. Tests without a connection call keyDown() themselves.
    void press(uint16_t code, bool shift = false, bool ctrl = false, bool extended = true) {
        keyDown(&c, options, state, KeyPress{code, extended, shift, ctrl}, actions);
    }
};

// A key that crosses or removes a Big5 character sends its sequence twice, once for each byte, if
// the option is on. Left and Backspace look at the two bytes before the cursor, Right and Delete
// at the byte under it. With the pair in columns 2 and 3, Left doubles at 4, while Right doubles
// at 2 but not at 3.
TEST(KeyInputTest, MappedKeysAndTheDoubleByteRules) {
    struct Case {
        const char* name;
        uint16_t code;
        int x;
        bool dbcsOn;
        std::string sent;
    };
    const Case cases[] = {
        {"left after a Big5 character", vk::Left, 4, true, "\x1b[D\x1b[D"},
        {"left with the option off", vk::Left, 4, false, "\x1b[D"},
        {"left after ASCII", vk::Left, 2, true, "\x1b[D"},
        {"left at column 1", vk::Left, 1, true, "\x1b[D"},
        {"right on a lead byte", vk::Right, 2, true, "\x1b[C\x1b[C"},
        {"right on a trail byte", vk::Right, 3, true, "\x1b[C"},
        {"right at the line end", vk::Right, 80, true, "\x1b[C"},
        {"backspace after a Big5 character", vk::Back, 4, true, "\x08\x08"},
        {"backspace with the option off", vk::Back, 4, false, "\x08"},
        {"backspace at column 1", vk::Back, 1, true, "\x08"},
        {"delete on a lead byte", vk::Delete, 2, true, "\x1b[3~\x1b[3~"},
        {"delete on a trail byte", vk::Delete, 3, true, "\x1b[3~"},
        {"delete with the option off", vk::Delete, 2, false, "\x1b[3~"},
        {"another mapped key", vk::Up, 4, true, "\x1b[A"},
        {"an unmapped key", vk::F1 + 4, 4, true, ""},
    };
    for (const Case& k : cases) {
        // A new fixture for each case: sent bytes and keyConsumed would otherwise carry over to
        // the next one.
        KeyFixture f;
        f.c.settings.dbcsArrowKeys = f.c.settings.dbcsBackspace = f.c.settings.dbcsDelete = k.dbcsOn;
        f.c.screen.cursorX = k.x;
        f.press(k.code);
        EXPECT_EQ(f.transport.sent, k.sent) << k.name;
        // A key counts as consumed exactly when it sent something; the unmapped key leaves its
        // character to be handled.
        EXPECT_EQ(f.state.keyConsumed, !k.sent.empty()) << k.name;
        EXPECT_EQ(f.c.screen.cursorX, k.x) << k.name << ": only local echo moves the cursor";
    }
}

// The modifiers have to match an entry as a whole, with no fallback to a plainer one: Ctrl+Enter
// sends nothing although Enter is mapped, and Ctrl+Shift+Enter does not settle for the Shift
// entry. The keypad bit takes part only for keys that exist twice, so Enter matches with either
// value of the extended flag.
TEST(KeyInputTest, ModifierBitsSelectTheEntry) {
    struct Case {
        const char* name;
        uint16_t code;
        bool shift, ctrl, extended;
        std::string sent;
    };
    const Case cases[] = {
        {"keypad left matches the keypad entry", vk::Left, false, false, false, "KL"},
        {"navigation left does not", vk::Left, false, false, true, "\x1b[D"},
        {"keypad up has no keypad entry", vk::Up, false, false, false, ""},
        {"shift enter", vk::Return, true, false, true, "S\r"},
        {"ctrl shift enter needs both bits", vk::Return, true, true, true, "CS\r"},
        {"ctrl enter has no entry", vk::Return, false, true, true, ""},
        {"enter is not a doubled key", vk::Return, false, false, false, "\r"},
    };
    for (const Case& k : cases) {
        KeyFixture f;
        // Nothing lies to the left of column 0, so the double-byte rule cannot add a second
        // sequence to Left.
        f.c.screen.cursorX = 0;
        f.press(k.code, k.shift, k.ctrl, k.extended);
        EXPECT_EQ(f.transport.sent, k.sent) << k.name;
    }
}

TEST(KeyInputTest, WithoutAKeyMapOnlyCharactersSend) {
    KeyFixture f;
    f.c.keyMap = nullptr;
    f.press(vk::Left);
    f.press(vk::Return);
    EXPECT_EQ(f.transport.sent, "");
    // With no map the keys consume nothing, which is what lets the character below through.
    EXPECT_FALSE(f.state.keyConsumed);
    typedCharacter(&f.c, f.state, 0x0D); // Enter arrives as its character
    EXPECT_EQ(f.transport.sent, "\r");
    EXPECT_EQ(f.reconnects, 0);
}

// One key press can arrive twice, as a key and then as a character. keyConsumed links the two: a
// key that sent its mapping sets it and the character is dropped; a key that produced nothing
// clears it again.
TEST(KeyInputTest, ConsumedKeysDropTheirCharacterUntilAKeyProducesNothing) {
    KeyFixture f;
    f.press(vk::LetterA); // mapped: "hello", its "a" is not sent as well
    typedCharacter(&f.c, f.state, 'a');
    EXPECT_EQ(f.transport.sent, "hello");
    f.press(vk::Left);
    // Letter codes are consecutive, so this is the B key. It also has to clear the flag that Left
    // has just set.
    f.press(vk::LetterA + 1); // "b" is unmapped: its character goes out
    typedCharacter(&f.c, f.state, 'b');
    EXPECT_EQ(f.transport.sent, "hello\x1b[Db");
}

// With local echo the same edit is made on the screen as is sent to the host. Backspace at column
// 4 removes columns 2 and 3, moves "cd" left and leaves the cursor at 2; Delete closes the gap but
// leaves the cursor in place. Blanks come in from the right.
TEST(KeyInputTest, LocalEchoEditsTheScreen) {
    struct Case {
        const char* name;
        uint16_t code;
        int x;
        std::string sent;
        int cursorAfter;
        std::string lineAfter;
    };
    const Case cases[] = {
        {"backspace over a Big5 character", vk::Back, 4, "\x08\x08", 2, "abcd  "},
        {"backspace over a letter", vk::Back, 2, "\x08", 1,
         "a\xa4\xa4"
         "cd "},
        {"delete a Big5 character", vk::Delete, 2, "\x1b[3~\x1b[3~", 2, "abcd  "},
        {"delete a letter", vk::Delete, 4, "\x1b[3~", 4,
         "ab\xa4\xa4"
         "d "},
    };
    for (const Case& k : cases) {
        KeyFixture f;
        f.c.settings.localEcho = 1;
        f.c.screen.cursorX = k.x;
        f.press(k.code);
        EXPECT_EQ(f.transport.sent, k.sent) << k.name;
        EXPECT_EQ(f.c.screen.cursorX, k.cursorAfter) << k.name;
        EXPECT_EQ(f.cursorLineText(6), k.lineAfter) << k.name;
    }

    KeyFixture f;
    f.c.settings.localEcho = 1;
    f.c.screen.cursorX = 6;
    const int line = f.c.screen.cursorY;
    f.press(vk::Return);
    EXPECT_EQ(f.transport.sent, "\r");
    EXPECT_EQ(f.c.screen.cursorY, line + 1);
    EXPECT_EQ(f.c.screen.cursorX, 0);
    // Enter has set the flag and no other key is pressed before the character, so without this
    // line the 'x' would be dropped.
    f.state.keyConsumed = false;
    typedCharacter(&f.c, f.state, 'x');
    EXPECT_EQ(f.transport.sent, "\rx");
    // The cursor line is now the one below, so the 'x' is found at its start and not behind the
    // old text.
    EXPECT_EQ(f.cursorLineText(1), "x");
}

TEST(KeyInputTest, EnterOnAClosedTabOrWithNoTab) {
    {
        KeyFixture f(ConnectionState::Disconnected);
        f.options.enterReconnects = 1;
        f.press(vk::Return);
        // The reconnect replaces the mapped sequence: the map still holds an entry for Enter, but
        // nothing is sent.
        EXPECT_EQ(f.reconnects, 1);
        EXPECT_EQ(f.transport.sent, "");
    }
    {
        KeyFixture f(ConnectionState::Disconnected);
        f.options.enterReconnects = 0;
        f.press(vk::Return);
        EXPECT_EQ(f.reconnects, 0);
        EXPECT_EQ(f.transport.sent, "\r"); // into the closed connection, which drops it
    }
    // The option's value doubles as the expected count: Enter opens the last site once or not at
    // all, and Left and the two characters must add nothing and must cope with a null connection.
    for (uint8_t option : {1, 0}) {
        KeyFixture f;
        f.options.enterOpensLastSite = option;
        keyDown(nullptr, f.options, f.state, KeyPress{vk::Return, true, false, false}, f.actions);
        keyDown(nullptr, f.options, f.state, KeyPress{vk::Left, true, false, false}, f.actions);
        typedCharacter(nullptr, f.state, 'a');
        inputMethodCharacter(nullptr, 0xa4a4);
        EXPECT_EQ(f.lastSiteOpened, option);
    }
}

TEST(KeyInputTest, InputMethodCharactersSendTheirBytesTogether) {
    KeyFixture f;
    f.state.keyConsumed = true; // plays no part
    // The code holds the lead byte in its high half, which is sent first. A code below 0x100, such
    // as the 'A' that follows, sends a single byte.
    inputMethodCharacter(&f.c, 0xa4a4);
    inputMethodCharacter(&f.c, 'A');
    EXPECT_EQ(f.transport.sent, "\xa4\xa4"
                                "A");

    f.c.settings.localEcho = 1;
    f.c.screen.cursorX = 10;
    inputMethodCharacter(&f.c, 0xa4e5);
    // Columns 6 to 9 were never written, so only the two echoed bytes from column 10 on are
    // compared.
    EXPECT_EQ(f.cursorLineText(12).substr(10), "\xa4\xe5");
}

TEST(KeyInputTest, FixedSequenceCommands) {
    KeyFixture f;
    f.c.screen.cursorX = 4; // no double-byte rule here
    sendCursorRight(&f.c);
    sendCursorLeft(&f.c);
    sendMappedBackspace(&f.c, false, false);
    sendMappedBackspace(&f.c, true, false);
    // As with pressed keys, a missing entry sends nothing; it does not fall back to the plain
    // Backspace.
    sendMappedBackspace(&f.c, false, true); // no Ctrl entry
    EXPECT_EQ(f.transport.sent, "\x1b[C\x1b[D\x08SB");
    sendCursorRight(nullptr);
    sendMappedBackspace(nullptr, false, false);
}

// The same key map and transport with the connection in the document state, where keys edit the
// screen and nothing goes to the transport.
struct DocumentFixture : KeyFixture {
    DocumentFixture() : KeyFixture(ConnectionState::Document) {}
};

// In a document the keys treat a Big5 character as one unit: Left from 4 lands on 2 and Right from
// 2 on 4. From the trail byte at 3, Right moves one column, to the next character. End stops
// behind the last text, at 6, not at the edge of the screen.
TEST(KeyInputTest, DocumentEditingKeys) {
    struct Case {
        const char* name;
        uint16_t code;
        int x;
        int cursorAfter;
        std::string lineAfter;
    };
    const Case cases[] = {
        {"backspace over a Big5 character", vk::Back, 4, 2, "abcd  "},
        {"backspace over a letter", vk::Back, 2, 1,
         "a\xa4\xa4"
         "cd "},
        {"delete a Big5 character", vk::Delete, 2, 2, "abcd  "},
        {"left over a Big5 character", vk::Left, 4, 2, std::string(kLine)},
        {"left over a letter", vk::Left, 2, 1, std::string(kLine)},
        {"right over a Big5 character", vk::Right, 2, 4, std::string(kLine)},
        {"right from its trail byte", vk::Right, 3, 4, std::string(kLine)},
        {"home", vk::Home, 4, 0, std::string(kLine)},
        {"end", vk::End, 1, 6, std::string(kLine)},
    };
    for (const Case& k : cases) {
        DocumentFixture f;
        f.c.screen.cursorX = k.x;
        f.press(k.code);
        // Consumed although nothing was sent: the character that follows a Backspace, for one,
        // must not be entered as text.
        EXPECT_TRUE(f.state.keyConsumed) << k.name;
        EXPECT_EQ(f.c.screen.cursorX, k.cursorAfter) << k.name;
        EXPECT_EQ(f.cursorLineText(6), k.lineAfter) << k.name;
        EXPECT_EQ(f.transport.sent, "") << k.name << ": the key map is not consulted";
    }
}

TEST(KeyInputTest, DocumentTabPagesInsertAndOtherKeys) {
    DocumentFixture f;
    f.c.screen.cursorX = 6;
    f.press(vk::Tab);
    // Tab inserts eight blanks wherever the cursor is: 6 + 8 = 14. Moving to the next multiple of
    // eight would have stopped at 8.
    EXPECT_EQ(f.c.screen.cursorX, 14);
    EXPECT_EQ(f.cursorLineText(14), std::string(kLine) + "        ");
    f.press(vk::Next);
    f.press(vk::Prior);
    EXPECT_EQ(f.scrolls, (std::vector<ScrollCode>{ScrollCode::PageDown, ScrollCode::PageUp}));
    f.press(vk::Insert);
    EXPECT_EQ(f.insertToggles, 1);
    f.press(vk::Down);
    EXPECT_EQ(f.c.screen.cursorY, 1);
    f.press(vk::Up);
    // The second Up finds the cursor already on the first line and must leave it there.
    f.press(vk::Up);
    EXPECT_EQ(f.c.screen.cursorY, 0);
    f.press(vk::Home);
    f.press(vk::LetterA); // typed text: the character message writes it
    EXPECT_FALSE(f.state.keyConsumed);
    // The character is inserted, not written over the 'a': after the Backspace below, the 'a' is
    // back in column 0. Had it been overwritten, the line would then start with "b".
    typedCharacter(&f.c, f.state, 'Z');
    EXPECT_EQ(f.cursorLineText(1), "Z");
    sendMappedBackspace(&f.c, false, false);
    EXPECT_EQ(f.cursorLineText(1), "a");
}

// With Ctrl the key code decides and the text hardly matters: U is the 21st letter and gives 0x15
// whether the text is empty or "u", and Ctrl+2 gives nothing in spite of its "2". Without Ctrl the
// text is passed on, except for Delete, whose 0x7f is dropped. Code 0 stands for text that comes
// without a key.
TEST(KeyInputTest, CharactersKeysMake) {
    struct Case {
        uint16_t code;
        bool shift, ctrl;
        std::string_view text;
        std::string bytes;
    };
    const Case cases[] = {
        {vk::LetterA + 20, false, true, "", "\x15"}, // Ctrl+U
        {vk::LetterA + 20, false, true, "u", "\x15"},
        {vk::OemOpenBracket, false, true, "", "\x1b"}, // Ctrl+[
        {vk::Digit0 + 2, true, true, "", std::string(1, '\0')},
        {vk::Digit0 + 2, false, true, "2", ""},
        {vk::F1, false, true, "", ""},
        {vk::Escape, false, false, "\x1b", "\x1b"},
        {vk::Return, false, false, "\r", "\r"},
        {vk::Return, false, true, "", "\n"},
        {vk::Back, false, false, "\b", "\b"},
        {vk::Back, false, true, "", "\x7f"},
        {vk::Tab, true, false, "", "\t"},
        {vk::Delete, false, false, "\x7f", ""},
        {vk::LetterA, true, false, "A", "A"},
        {0, false, false, "\xa4\xa4", "\xa4\xa4"},
    };
    for (const Case& k : cases) {
        uint8_t out[8];
        const size_t n = keyCharacterBytes(k.code, k.shift, k.ctrl, k.text, out, sizeof out);
        // The string is built from the returned length, since Ctrl+Shift+2 yields one zero byte,
        // which must not be taken for an empty result.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), k.bytes) << k.code;
    }
}

} // namespace
} // namespace velmo::test
