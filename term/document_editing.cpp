// Line editing of an ANSI-editor document: Enter (new line, blank line above, split) and joining lines.
#include "term/interpreter.h"

#include "term/interpreter_internal.h"

#include <algorithm>
#include <cstring>

namespace velmo {
namespace {

constexpr int kMaxCarried = 256; // more than any line is wide

void blankCells(LineRef l, int from, int to) {
    if (to <= from) return;
    std::memset(l.chars() + from, ' ', static_cast<size_t>(to - from));
    std::memset(l.attrs() + from, kDefaultAttr, static_cast<size_t>(to - from));
}

// Moves the lines `at` .. end of the document down by one; the last block comes round, blank, to `at`.
void openLineAt(ScreenBuffer& b, int at) {
    for (int i = b.scrollbackLines - 1; i > at; --i) b.swapLines(i, i - 1);
    clearLine(b, at);
    markWholeLine(b, at);
}

// Grows the document when its last line holds text or `y` is the last line; false when it is full.
bool makeRoomBelow(TermConnection& c, int y) {
    const ScreenBuffer& b = c.screen;
    auto roomy = [&] { return y < b.lastScreenLine && isBlankLine(b, b.lastScreenLine); };
    if (roomy()) return true;
    growDocument(c);
    return roomy();
}

void cursorLineChanged(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    if (b.cursorY == b.viewTop + b.rows)
        scrollView(c, 1);
    else if (isCurrentConnection(c))
        screenEvents(c).invalidateAll(c);
}

// documentNewLine; false (and nothing changed) when a full document cannot take another line.
bool newDocumentLine(TermConnection& c, const uint8_t* chars, const uint8_t* attrs, int length) {
    ScreenBuffer& b = c.screen;
    // The cells may lie in a line that is about to move: carry a copy.
    uint8_t carriedChars[kMaxCarried], carriedAttrs[kMaxCarried];
    length = chars && attrs ? std::clamp(length, 0, std::min(b.columns, kMaxCarried)) : 0;
    std::memcpy(carriedChars, chars ? chars : carriedChars, static_cast<size_t>(length));
    std::memcpy(carriedAttrs, attrs ? attrs : carriedAttrs, static_cast<size_t>(length));
    auto put = [&](int y) {
        LineRef l = b.line(y);
        std::memcpy(l.chars(), carriedChars, static_cast<size_t>(length));
        std::memcpy(l.attrs(), carriedAttrs, static_cast<size_t>(length));
        markWholeLine(b, y);
    };

    const int from = b.cursorY;
    if (from + 1 >= b.scrollbackLines) {
        if (!growDocument(c)) return false;
        b.cursorY = from + 1;
        put(b.cursorY);
        scrollView(c, 1);
        return true;
    }
    if (b.insertMode) {
        if (!makeRoomBelow(c, from)) return false; // never push text off the end of a full document
        openLineAt(b, from + 1);
        put(from + 1);
    }
    b.cursorY = from + 1;
    cursorLineChanged(c);
    return true;
}

void insertBlankLineAbove(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    const int y = b.cursorY;
    if (!makeRoomBelow(c, y)) return;
    openLineAt(b, y);
    b.cursorX = 0;
    b.cursorY = y + 1;
    if (b.cursorY >= b.viewTop + b.rows)
        scrollView(c, 1);
    else if (isCurrentConnection(c))
        screenEvents(c).invalidateAll(c);
}

void splitLine(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    const int y = b.cursorY;
    const int x = std::clamp(b.cursorX, 0, b.columns);
    LineRef l = b.line(y);
    if (!newDocumentLine(c, l.chars() + x, l.attrs() + x, b.columns - x)) return;
    blankCells(b.line(y), x, b.columns);
    markWholeLine(b, y);
    b.cursorX = 0;
}

} // namespace

bool growDocument(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    const int before = b.scrollbackLines;
    growDocument(b);
    if (b.scrollbackLines == before) return false;
    c.settings.scrollbackLines = b.scrollbackLines;
    if (isCurrentConnection(c)) screenEvents(c).bufferResized(c);
    return true;
}

void documentNewLine(TermConnection& c, const uint8_t* chars, const uint8_t* attrs, int length) {
    newDocumentLine(c, chars, attrs, length);
}

void documentCarriageReturn(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    if (b.cursorY < 0 || b.cursorY > b.lastScreenLine) return; // no line of the document to edit
    if (!b.insertMode) {
        b.cursorX = 0;
        newDocumentLine(c, nullptr, nullptr, 0);
        b.cursorX = 0;
    } else if (b.cursorX <= 0) {
        insertBlankLineAbove(c);
    } else {
        splitLine(c);
    }
}

void joinWithPreviousLine(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    const int lower = b.cursorY;
    if (lower <= 0 || lower > b.lastScreenLine) return;
    b.cursorY = lower - 1;
    b.cursorX = textEndColumn(b, b.cursorY);
    const int x = b.cursorX;
    const int length = textEndColumn(b, lower);
    const int room = b.columns - x;
    LineRef up = b.line(b.cursorY), low = b.line(lower);

    if (length <= room) {
        std::memcpy(up.chars() + x, low.chars(), static_cast<size_t>(length));
        std::memcpy(up.attrs() + x, low.attrs(), static_cast<size_t>(length));
        markWholeLine(b, b.cursorY);
        // Remove the emptied line: deleteLines works down to the last line, the document's end here.
        const int y = b.cursorY;
        b.cursorY = lower;
        deleteLines(b, 1);
        b.cursorY = y;
        if (b.cursorY < b.viewTop)
            scrollView(c, -1);
        else if (isCurrentConnection(c))
            screenEvents(c).invalidateAll(c);
        return;
    }
    std::memcpy(up.chars() + x, low.chars(), static_cast<size_t>(room));
    std::memcpy(up.attrs() + x, low.attrs(), static_cast<size_t>(room));
    const size_t rest = static_cast<size_t>(b.columns - room);
    std::memmove(low.chars(), low.chars() + room, rest);
    std::memmove(low.attrs(), low.attrs() + room, rest);
    blankCells(low, b.columns - room, b.columns);
    markWholeLine(b, b.cursorY);
    markWholeLine(b, lower);
    if (b.cursorY < b.viewTop) scrollView(c, -1);
}

} // namespace velmo
