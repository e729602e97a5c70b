// Pieces of the interpreter shared between its source files; not for use outside the interpreter.
#pragma once

#include "term/term_connection.h"

#include <cstdint>

namespace velmo {

inline constexpr uint8_t kBel = 7;
inline constexpr uint8_t kBs = 8;
inline constexpr uint8_t kHt = 9;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kIac = 0xFF;
inline constexpr int kSequenceMaxBytes = kSequenceBufferSize - 1;

inline bool isCurrentConnection(TermConnection& c) {
    return screenEvents(c).isCurrent(c);
}

// Appends one byte to the sequence being collected, or notes that it was dropped.
inline void appendSequenceByte(SequenceCollector& s, uint8_t b) {
    if (s.length < kSequenceMaxBytes)
        s.bytes[s.length++] = b;
    else
        s.overflowed = true;
}

inline void emptySequence(SequenceCollector& s) {
    s.bytes[0] = 0;
    s.length = 0;
    s.overflowed = false;
}

// A complete control sequence ESC [ parameters final: the parameter bytes are params .. paramsEnd - 1
// (pieces separated by ';').
void dispatchControlSequence(TermConnection& c, const uint8_t* params, const uint8_t* paramsEnd,
                             uint8_t final);
// The same for a sequence read straight from a run: `params` follows ESC [, and the final byte must come
// before `limit`. Returns the position after the final byte, or null (nothing done) when there is none
// before `limit` or a 0xFF comes first.
const uint8_t* controlSequenceInRun(TermConnection& c, const uint8_t* params, const uint8_t* limit);
// Cursor moves of control sequences. They leave the caret where it was: the refresh step after the run
// places it once.
void moveCursorUp(TermConnection& c, int n);
void moveCursorDown(TermConnection& c, int n);
void moveCursorForward(TermConnection& c, int n);
void moveCursorBack(TermConnection& c, int n);
// CR in a document: new line, blank line above, or split (insert mode decides).
void documentCarriageReturn(TermConnection& c);
// BS at column 0 of a document line below the first: joins it to the previous line.
void joinWithPreviousLine(TermConnection& c);

} // namespace velmo
