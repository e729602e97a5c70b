// Cursor movement, caret placement, view scrolling and the refresh step after every run.
#include "term/interpreter.h"

#include "term/interpreter_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmo {
namespace {

// In a document the current view follows a cursor that left it, by one line.
void followCursorUp(TermConnection& c) {
    if (c.isDocument() && isCurrentConnection(c) && c.screen.cursorY < c.screen.viewTop) scrollView(c, -1);
}

void followCursorDown(TermConnection& c) {
    const ScreenBuffer& b = c.screen;
    if (c.isDocument() && isCurrentConnection(c) && b.cursorY >= b.viewTop + b.rows) scrollView(c, 1);
}

// Cursor arithmetic is done wide and clamped, so that no count moves the cursor off the screen.
int onScreen(const ScreenBuffer& b, int64_t y) {
    return static_cast<int>(std::clamp<int64_t>(y, b.firstScreenLine, b.lastScreenLine));
}

int inLine(const ScreenBuffer& b, int64_t x) {
    return static_cast<int>(std::clamp<int64_t>(x, 0, b.columns));
}

} // namespace

void updateCaret(TermConnection& c) {
    ScreenEvents& events = screenEvents(c);
    if (!events.isCurrent(c)) return;
    const ScreenBuffer& b = c.screen;
    const int row = b.cursorY - (c.isDocument() ? b.viewTop : b.firstScreenLine) + 1;
    events.placeCaret(c, b.cursorX, row, row >= 1 && row <= b.rows);
}

void moveCursorUp(TermConnection& c, int n) {
    ScreenBuffer& b = c.screen;
    b.cursorY = onScreen(b, int64_t{b.cursorY} - n);
    followCursorUp(c);
}

void moveCursorDown(TermConnection& c, int n) {
    ScreenBuffer& b = c.screen;
    b.cursorY = onScreen(b, int64_t{b.cursorY} + n);
    followCursorDown(c);
}

void moveCursorForward(TermConnection& c, int n) {
    ScreenBuffer& b = c.screen;
    b.cursorX = inLine(b, int64_t{b.cursorX} + n);
}

void moveCursorBack(TermConnection& c, int n) {
    ScreenBuffer& b = c.screen;
    if (c.isDocument() && b.cursorX == 0 && b.cursorY > 0) {
        b.cursorY = std::max(b.cursorY - 1, b.firstScreenLine);
        followCursorUp(c);
        textEnd(c);
        return;
    }
    b.cursorX = inLine(b, int64_t{b.cursorX} - n);
}

void cursorUp(TermConnection& c, int n) {
    moveCursorUp(c, n);
    updateCaret(c);
}

void cursorDown(TermConnection& c, int n) {
    moveCursorDown(c, n);
    updateCaret(c);
}

void cursorForward(TermConnection& c, int n) {
    moveCursorForward(c, n);
    updateCaret(c);
}

void cursorBack(TermConnection& c, int n) {
    moveCursorBack(c, n);
    updateCaret(c);
}

void backspace(TermConnection& c, int n) {
    ScreenBuffer& b = c.screen;
    if (b.cursorX > 0) {
        b.cursorX = inLine(b, int64_t{b.cursorX} - n);
        if (c.isDocument() || c.settings.localEcho) deleteChars(b, n);
    } else if (c.isDocument() && b.cursorY > 0) {
        joinWithPreviousLine(c);
    }
    updateCaret(c);
}

void textEnd(TermConnection& c) {
    c.screen.cursorX = textEndColumn(c.screen, c.screen.cursorY);
    updateCaret(c);
}

void scrollView(TermConnection& c, int lines) {
    ScreenBuffer& b = c.screen;
    const int maxTop = std::max(b.scrollbackLines - b.rows, 0);
    const int top = static_cast<int>(std::clamp<int64_t>(int64_t{b.viewTop} + lines, 0, maxTop));
    if (top == b.viewTop) return;
    b.viewTop = top;
    if (!isCurrentConnection(c)) return;
    if (c.isDocument()) updateCaret(c);
    screenEvents(c).viewScrolled(c);
}

namespace {

// One column either side of a line's marks, for glyphs that spill over; erasing to the end marks
// `columns` already, and the window is never asked for more than `columns`.
void invalidateDirtyCells(ScreenEvents& events, TermConnection& c, int row, LineRef l) {
    events.invalidateCells(c, row, l.dirtyFirst() - 1, std::min(l.dirtyLast() + 1, c.screen.columns));
}

// A document's whole buffer is its page: only the lines marked since the last refresh are visited, so a
// key costs the same in a document of any length. A change marks the document modified.
void refreshDocument(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    ScreenEvents& events = screenEvents(c);
    updateCaret(c);
    const int from = std::max(b.dirtyLinesFrom, 0), to = std::min(b.dirtyLinesTo, b.scrollbackLines - 1);
    for (int i = from; i <= to; ++i) {
        LineRef l = b.line(i);
        if (!l.dirty()) continue;
        l.terminator() = 0;
        l.hasLink() = events.lineHasLink(l.chars(), b.columns) ? 1 : 0;
        c.modified = true;
    }
    if (!events.isCurrent(c)) return; // its marks wait for the full repaint when it becomes current
    events.hideCaret(c);
    b.wholeMarkedTo = -1;
    for (int i = from; i <= to; ++i) {
        LineRef l = b.line(i);
        if (!l.dirty()) continue;
        const int row = i - b.viewTop;
        if (row >= 0 && row < b.rows) invalidateDirtyCells(events, c, row, l);
        std::memset(l.block() + b.columns + 1, 0, 4);
    }
    forgetDirtyLines(b);
    events.updateNow(c);
    events.showCaret(c);
}

} // namespace

void refreshAfterRun(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    if (b.documentMode) {
        refreshDocument(c);
        return;
    }
    ScreenEvents& events = screenEvents(c);
    updateCaret(c);

    const int firstShown = std::clamp(b.viewTop, 0, b.scrollbackLines - 1);
    const int lastShown = std::min(b.viewTop + b.rows - 1, b.scrollbackLines - 1);
    for (int i = firstShown; i <= lastShown; ++i) {
        LineRef l = b.line(i);
        l.terminator() = 0;
        if (l.dirty()) l.hasLink() = events.lineHasLink(l.chars(), b.columns) ? 1 : 0;
    }

    if (!events.isCurrent(c)) return; // its marks wait for the full repaint when it becomes current
    events.hideCaret(c);
    b.wholeMarkedTo = -1;
    for (int i = b.firstScreenLine; i <= b.lastScreenLine; ++i) {
        LineRef l = b.line(i);
        if (!l.dirty()) continue;
        const int row = i - b.viewTop;
        if (row >= 0 && row < b.rows) invalidateDirtyCells(events, c, row, l);
        // dirty, dirtyFirst, dirtyLast and the reserved byte before them
        std::memset(l.block() + b.columns + 1, 0, 4);
    }
    events.updateNow(c);
    events.showCaret(c);
}

} // namespace velmo
