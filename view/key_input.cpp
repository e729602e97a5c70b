/*
 * Turns key presses, typed characters and input method text into bytes for the host or edits of
 * the local buffer. keyDown() comes first for each press: it opens a connection, edits a document
 * or sends a mapped string, and notes in KeyState whether the key is used up. typedCharacter()
 * follows and sends the character only if it is not. Two-cell characters are handled by looking at
 * the cells around the cursor, so that one key can step over both halves.
 */
#include "view/key_input.h"

#include "platform/virtual_keys.h"
#include "sites/keymap.h"
#include "term/interpreter.h"
#include "term/screen_buffer.h"
#include "term/sender.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace velmo {
namespace {

constexpr size_t kMaxTwice = 2 * kMappedBytesMax;

// The cursor line's cells; an empty line when the cursor is off the buffer.
struct CursorLine {
    const uint8_t* chars = nullptr;
    int columns = 0;
    // False without a line, so callers need not test for a cursor that is off the buffer.
    bool lead(int column) const { return chars && isDbcsLead(chars, columns, column); }
};

CursorLine cursorLine(const TermConnection& c) {
    const ScreenBuffer& b = c.screen;
    // The row is checked against the ring's real size as well as the scrollback limit, since
    // line() is called with it next.
    if (b.cursorY < 0 || b.cursorY >= b.scrollbackLines || static_cast<size_t>(b.cursorY) >= b.ring.size())
        return {};
    return {b.line(b.cursorY).chars(), b.columns};
}

void sendOnce(TermConnection& c, std::string_view bytes) {
    sendData(c, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One call with the string twice, so the host steps over a whole two-cell character.
void sendTwice(TermConnection& c, std::string_view bytes) {
    uint8_t twice[kMaxTwice];
    // A string longer than kMappedBytesMax is cut, so that both copies fit in the buffer.
    const size_t n = std::min(bytes.size(), kMaxTwice / 2);
    std::memcpy(twice, bytes.data(), n);
    std::memcpy(twice + n, bytes.data(), n);
    sendData(c, twice, 2 * n);
}

// Echoed edits changed cells outside a received run: repaint what they marked.
void repaintEdits(TermConnection& c) {
    refreshAfterRun(c);
}

// Keys in a document mostly act on the buffer and the view directly, without the key map. Unlisted
// keys clear keyConsumed, so that their character still gets through typedCharacter().
void documentKey(TermConnection& c, KeyState& state, uint16_t code, const KeyActions& actions) {
    ScreenBuffer& b = c.screen;
    const CursorLine line = cursorLine(c);
    const int x = b.cursorX;
    state.keyConsumed = true;
    switch (code) {
    case vk::Back:
        // With the cursor at column 10, a lead byte at column 8 means the character before it
        // fills columns 8 and 9, so both cells go. The test x > 1 keeps x - 2 from going negative.
        backspace(c, x > 1 && c.settings.dbcsBackspace && line.lead(x - 2) ? 2 : 1);
        repaintEdits(c);
        return;
    case vk::Tab:
        sendOnce(c, "        ");
        return;
    case vk::Prior:
        if (actions.scrollView) actions.scrollView(ScrollCode::PageUp);
        return;
    case vk::Next:
        if (actions.scrollView) actions.scrollView(ScrollCode::PageDown);
        return;
    case vk::End:
        textEnd(c);
        return;
    case vk::Home:
        b.cursorX = 0;
        updateCaret(c);
        return;
    case vk::Left:
        cursorBack(c, c.settings.dbcsArrowKeys && x > 1 && line.lead(x - 2) ? 2 : 1);
        return;
    case vk::Up:
        cursorUp(c, 1);
        return;
    case vk::Down:
        cursorDown(c, 1);
        return;
    case vk::Right:
        // Moving right looks at the cell under the cursor, not two cells back: a lead byte there
        // means the character covers x and x + 1.
        cursorForward(c, c.settings.dbcsArrowKeys && line.lead(x) ? 2 : 1);
        return;
    case vk::Insert:
        if (actions.toggleInsertMode) actions.toggleInsertMode();
        return;
    case vk::Delete:
        // deleteChars() is given the buffer itself, so the cursor's row is checked here first.
        if (b.cursorY >= 0 && b.cursorY < b.scrollbackLines) {
            deleteChars(b, c.settings.dbcsDelete && line.lead(x) ? 2 : 1);
            repaintEdits(c);
        }
        return;
    default:
        // Its character, if any, arrives as typed text.
        state.keyConsumed = false;
        return;
    }
}

// Sends the mapped string, doubled where the key has to cover a two-cell character. With local
// echo on, Backspace, Return and Delete also change the screen here; the arrow keys are only sent.
void mappedKey(TermConnection& c, const AppOptions& options, uint16_t code, std::string_view mapped,
               const KeyActions& actions) {
    ScreenBuffer& b = c.screen;
    const CursorLine line = cursorLine(c);
    const int x = b.cursorX;
    const bool echo = c.settings.localEcho != 0;
    switch (code) {
    case vk::Back:
        if (x > 1 && c.settings.dbcsBackspace && line.lead(x - 2)) {
            sendTwice(c, mapped);
            if (echo) {
                backspace(c, 2);
                repaintEdits(c);
            }
            return;
        }
        if (echo) {
            backspace(c, 1);
            repaintEdits(c);
        }
        sendOnce(c, mapped);
        return;
    case vk::Return:
        // With the option set, Return on a closed connection asks for a reconnect and is not sent,
        // even if no reconnect action is set.
        if (c.state() == ConnectionState::Disconnected && options.enterReconnects) {
            if (actions.reconnect) actions.reconnect(c);
            return;
        }
        if (echo) echoLocally(c, reinterpret_cast<const uint8_t*>("\r\n"), 2);
        sendOnce(c, mapped);
        return;
    case vk::Left:
        if (c.settings.dbcsArrowKeys && x >= 2 && line.lead(x - 2))
            sendTwice(c, mapped);
        else
            sendOnce(c, mapped);
        return;
    case vk::Right:
        if (c.settings.dbcsArrowKeys && line.lead(x))
            sendTwice(c, mapped);
        else
            sendOnce(c, mapped);
        return;
    case vk::Delete: {
        // Decided before the echo below, because deleteChars() changes the cells this test reads.
        const bool twice = c.settings.dbcsDelete && line.lead(x);
        if (twice) sendTwice(c, mapped);
        if (echo && b.cursorY >= 0 && b.cursorY < b.scrollbackLines) {
            deleteChars(b, twice ? 2 : 1);
            repaintEdits(c);
        }
        if (!twice) sendOnce(c, mapped);
        return;
    }
    default:
        sendOnce(c, mapped);
        return;
    }
}

} // namespace

// The order of the tests matters: no connection, then a document, then the key map. Only the last
// case sends mapped strings.
void keyDown(TermConnection* c, const AppOptions& options, KeyState& state, const KeyPress& key,
             const KeyActions& actions) {
    if (!c) {
        if (key.code == vk::Return && options.enterOpensLastSite && actions.openLastConnection)
            actions.openLastConnection();
        return;
    }
    if (c->isDocument()) {
        documentKey(*c, state, key.code, actions);
        return;
    }
    const std::optional<std::string_view> mapped =
        findKeyMapping(c->keyMap, key.code, keyPressModifiers(key.code, key.extended, key.shift, key.ctrl));
    if (!mapped) {
        // The key's character, if it makes one, is sent by typedCharacter.
        state.keyConsumed = false;
        return;
    }
    // Stops typedCharacter() from sending this key's character in addition to the mapped string.
    state.keyConsumed = true;
    mappedKey(*c, options, key.code, *mapped, actions);
}

// Relies on keyDown() having run for the same press, since it reads the keyConsumed left there.
// With local echo the byte is shown before it is sent.
void typedCharacter(TermConnection* c, const KeyState& state, uint8_t byte) {
    if (!c || state.keyConsumed) return;
    if (c->settings.localEcho) echoLocally(*c, &byte, 1);
    sendData(*c, &byte, 1);
}

// A code above 255 is a two-byte character, high byte first: 0xA440 goes out as A4 40 in a single
// call. KeyState plays no part, as this text does not come from a key press.
void inputMethodCharacter(TermConnection* c, uint16_t code) {
    if (!c) return;
    uint8_t bytes[2];
    size_t n = 0;
    if (code > 255) bytes[n++] = static_cast<uint8_t>(code >> 8);
    bytes[n++] = static_cast<uint8_t>(code & 0xFF);
    if (c->settings.localEcho) echoLocally(*c, bytes, n);
    sendData(*c, bytes, n);
}

void inputMethodText(TermConnection* c, std::u32string_view text) {
    if (!c) return;
    const std::string bytes = unicodeToBig5(text, connectionTable(*c));
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Made unsigned first: where char is signed, a lead byte would be negative and spoil the
        // shift below.
        const auto b = static_cast<uint8_t>(bytes[i]);
        // A lead byte takes the next byte with it, and ++i skips that byte in the loop. A lead
        // byte at the very end goes out alone.
        if (isBig5Lead(b) && i + 1 < bytes.size())
            inputMethodCharacter(c, static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(bytes[++i])));
        else
            inputMethodCharacter(c, b);
    }
}

void sendCursorRight(TermConnection* c) {
    if (c) sendOnce(*c, "\x1b[C");
}

void sendCursorLeft(TermConnection* c) {
    if (c) sendOnce(*c, "\x1b[D");
}

// A document loses one cell. Otherwise the string mapped to Backspace is sent once, without echo
// or doubling, and nothing is sent if the key has no mapping.
void sendMappedBackspace(TermConnection* c, bool shift, bool ctrl) {
    if (!c) return;
    if (c->isDocument()) {
        backspace(*c, 1);
        repaintEdits(*c);
        return;
    }
    const uint8_t modifiers = (shift ? kModShift : 0) | (ctrl ? kModCtrl : 0);
    if (std::optional<std::string_view> mapped = findKeyMapping(c->keyMap, vk::Back, modifiers))
        sendOnce(*c, *mapped);
}

// Writes the bytes a key types to out and returns their number; 0 means the key makes no
// character. With Ctrl held the text is ignored and only the key code counts.
size_t keyCharacterBytes(uint16_t code, bool shift, bool ctrl, std::string_view big5Text, uint8_t* out,
                         size_t capacity) {
    if (capacity == 0) return 0;
    auto one = [&](uint8_t b) {
        out[0] = b;
        return size_t{1};
    };
    if (ctrl) {
        // The letters give 1 to 26: for C, code - LetterA + 1 is 3.
        if (code >= vk::LetterA && code < vk::LetterA + 26)
            return one(static_cast<uint8_t>(code - vk::LetterA + 1));
        switch (code) {
        case vk::OemOpenBracket:
            return one(0x1B);
        case vk::OemBackslash:
            return one(0x1C);
        case vk::OemCloseBracket:
            return one(0x1D);
        case vk::Digit0 + 6:
            return shift ? one(0x1E) : 0;
        case vk::OemMinus:
            return shift ? one(0x1F) : 0;
        case vk::Digit0 + 2:
            // This returns a count of 1 with a zero byte in out, which differs from the plain 0
            // for no character.
            return shift ? one(0x00) : 0;
        case vk::Return:
            return one(0x0A);
        case vk::Back:
            return one(0x7F);
        case vk::Space:
            return one(0x20);
        default:
            return 0;
        }
    }
    // These keys have fixed bytes; the filter below would drop them from the text as control
    // characters.
    switch (code) {
    case vk::Return:
        return one(0x0D);
    case vk::Back:
        return one(0x08);
    case vk::Tab:
        return one(0x09);
    case vk::Escape:
        return one(0x1B);
    default:
        break;
    }
    size_t n = 0;
    for (char ch : big5Text) {
        const auto b = static_cast<uint8_t>(ch);
        if (b < 0x20 || b == 0x7F) continue; // Delete and friends make no character
        // Tested after the filter, so dropped bytes use up no room.
        if (n == capacity) break;
        out[n++] = b;
    }
    return n;
}

} // namespace velmo
