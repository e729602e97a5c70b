// The escape-sequence interpreter: a run of bytes becomes changes of the connection's screen.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>

namespace velmo {

enum class RunSource : uint8_t {
    Received,  // data bytes from the telnet layer
    LocalEcho, // bytes the user typed, echoed locally
    Document,  // bytes "sent" to an ANSI-editor document
};

// Processes bytes from `begin` until `end` or a 0xFF byte, then runs the refresh step. Returns the
// position where it stopped (at the 0xFF, or `end`). For local echo and documents a 0xFF is skipped
// instead, since no telnet layer is there to take it.
const uint8_t* interpret(TermConnection& c, const uint8_t* begin, const uint8_t* end,
                         RunSource source = RunSource::Received);

// A 0xFF the telnet layer meets while an escape sequence is being collected is one of its parameter
// bytes: it is stored (or counted as dropped) and true returned. False when no sequence is being
// collected: the 0xFF starts a telnet command.
bool sequenceTakesIac(TermConnection& c);

// Caret placement, link flags and repaint of dirty ranges (run after every interpret()).
void refreshAfterRun(TermConnection& c);
void updateCaret(TermConnection& c);

void cursorUp(TermConnection& c, int n);
void cursorDown(TermConnection& c, int n);
void cursorForward(TermConnection& c, int n);
void cursorBack(TermConnection& c, int n);
void backspace(TermConnection& c, int n);
// cursorX = one past the last non-blank cell of the cursor line; updates the caret.
void textEnd(TermConnection& c);
// growDocument of the connection's screen (rows more lines, up to the limit); the settings copy takes
// the new length and the current view its scroll range. False when a full document could not grow.
bool growDocument(TermConnection& c);
// Enter in document mode, optionally carrying cells into the new line.
void documentNewLine(TermConnection& c, const uint8_t* chars = nullptr, const uint8_t* attrs = nullptr,
                     int length = 0);
// Moves viewTop by `lines` within the buffer and lets the view follow.
void scrollView(TermConnection& c, int lines);

} // namespace velmo
