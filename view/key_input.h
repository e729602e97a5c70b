// Keys typed into the view become bytes for the current connection: the key map first, the
// double-byte-aware arrows, Backspace and Delete, Enter on a closed tab, the editing keys of an ANSI
// document, then ordinary and input-method characters. Plain functions over the connection; the view
// turns Qt's key events into the virtual-key terms used here.
#pragma once

#include "sites/options.h"
#include "term/term_connection.h"
#include "view/view_metrics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmo {

struct KeyState {
    // The last key-down produced bytes (or was an editor key): its character is not sent again.
    bool keyConsumed = false;
};

// Commands and operations of other parts that keys start; each may stay empty.
struct KeyActions {
    std::function<void(TermConnection&)> reconnect; // Enter on a disconnected tab
    std::function<void()> openLastConnection;       // command 8023: Enter with no tab open
    std::function<void()> toggleInsertMode;         // cmd::InsertMode: Insert in a document
    std::function<void(ScrollCode)> scrollView;     // Page Up / Page Down in a document
};

struct KeyPress {
    uint16_t code = 0;     // virtual-key code
    bool extended = false; // the navigation-block twin of a doubled key
    bool shift = false;
    bool ctrl = false;
};

// A key-down (Alt combinations never come here). `c` is the current connection or null.
void keyDown(TermConnection* c, const AppOptions& options, KeyState& state, const KeyPress& key,
             const KeyActions& actions);
// A character the key produced (control characters included); dropped after a consumed key-down.
void typedCharacter(TermConnection* c, const KeyState& state, uint8_t byte);
// A character from an input method: above 255 a Big5 pair (lead in the high byte), else one byte.
void inputMethodCharacter(TermConnection* c, uint16_t code);
// Text an input method committed: converted with the connection's table (what it lacks becomes "?"),
// then one inputMethodCharacter per character.
void inputMethodText(TermConnection* c, std::u32string_view text);

// cmd::CursorRight and cmd::CursorLeft: ESC [ C and ESC [ D, no echo, no double-byte rule.
void sendCursorRight(TermConnection* c);
void sendCursorLeft(TermConnection* c);
// cmd::Backspace: Backspace in a document, else the key map's Backspace for the Shift/Ctrl held.
void sendMappedBackspace(TermConnection* c, bool shift, bool ctrl);

// The character bytes a key produces, as Windows' key translation makes them: Ctrl with a letter or
// one of [ \ ] 6 - 2 gives its control code, Enter CR (Ctrl+Enter LF), Backspace BS (Ctrl: DEL), Tab,
// Escape; other keys give their text (already Big5) without its control bytes. Returns the count
// written (at most `capacity`).
size_t keyCharacterBytes(uint16_t code, bool shift, bool ctrl, std::string_view big5Text, uint8_t* out,
                         size_t capacity);

} // namespace velmo
