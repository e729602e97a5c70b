// Control sequences (ESC [ ... final): parameter parsing, the dispatcher and SGR.
#include "term/interpreter.h"

#include "term/interpreter_internal.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace velmo {
namespace {

bool isBlank(uint8_t b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// Decimal conversion as a C runtime's atoi does it (leading blanks, a sign, digits up to the first
// other byte; nothing gives 0), but saturating instead of overflowing. The parameter text ends with
// ';', which stops every loop here; `p` is left on the ';' that ends the piece.
inline int parseParameter(const uint8_t*& p) {
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; static_cast<unsigned>(*p - '0') < 10; ++p)
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    while (*p != ';') ++p;
    v = std::min<int64_t>(v, INT_MAX);
    return static_cast<int>(negative ? -v : v);
}

int atLeastOne(int v) {
    return v <= 0 ? 1 : v;
}

void selectGraphicRendition(ScreenBuffer& b, int n) {
    if (n == 0) {
        b.attr = kDefaultAttr;
        b.reverseVideo = 0;
    } else if (n == 1) {
        b.attr |= kAttrBright;
    } else if (n == 5) {
        b.attr |= kAttrBlink;
    } else if (n == 7) {
        b.reverseVideo = 1;
        const int fg = b.attr & kAttrForegroundMask, bg = (b.attr & kAttrBackgroundMask) >> 4;
        b.attr = static_cast<uint8_t>((b.attr & (kAttrBright | kAttrBlink)) | (fg << 4) | bg);
    } else if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) {
        // While reversed, a foreground colour goes to the background field and the other way round.
        const bool foreground = (n < 40) != (b.reverseVideo != 0);
        const int colour = n % 10;
        if (foreground)
            b.attr = static_cast<uint8_t>((b.attr & ~kAttrForegroundMask) | colour);
        else
            b.attr = static_cast<uint8_t>((b.attr & ~kAttrBackgroundMask) | (colour << 4));
    }
}

// Line feeds of CSI E. Past the point where every line of the scrolled range has been replaced more of
// them change nothing, so the count is bounded. A document moves the cursor down, growing, and stops at
// the last line of a full document.
void nextLines(TermConnection& c, int count) {
    ScreenBuffer& b = c.screen;
    if (c.isDocument()) {
        for (int i = 0; i < count; ++i) {
            if (b.cursorY >= b.lastScreenLine && !growDocument(c)) break;
            if (b.cursorY < b.lastScreenLine) ++b.cursorY;
        }
        return;
    }
    const int64_t n = std::min<int64_t>(count, int64_t{b.scrollbackLines} + b.rows);
    for (int64_t i = 0; i < n; ++i) lineFeed(b);
}

void setScrollRegion(ScreenBuffer& b, int p1, int p2) {
    int top = atLeastOne(p1) - 1;
    int bottom = std::min(p2 > 0 ? p2 : b.rows, b.rows) - 1;
    top = std::clamp(top, 0, b.rows - 1);
    bottom = std::clamp(bottom, 0, b.rows - 1);
    if (top >= bottom) {
        top = 0;
        bottom = b.rows - 1;
    }
    b.scrollTop = top;
    b.scrollBottom = bottom;
}

} // namespace

void dispatchControlSequence(TermConnection& c, uint8_t* text, int length) {
    ScreenBuffer& b = c.screen;
    const uint8_t final = text[length - 1];
    // The parameter text after '[' always ends with ';'.
    text[length - 1] = ';';
    const uint8_t* p = text + 1;
    const uint8_t* end = text + length;

    if (final == 'm') {
        while (p < end) {
            selectGraphicRendition(b, parseParameter(p));
            ++p;
        }
        return;
    }

    const int p1 = parseParameter(p);
    ++p;
    const int p2 = p < end ? parseParameter(p) : 0;

    switch (final) {
    case '@':
        insertChars(b, p1);
        break;
    case 'A':
        cursorUp(c, atLeastOne(p1));
        break;
    case 'B':
        cursorDown(c, atLeastOne(p1));
        break;
    case 'C':
        cursorForward(c, atLeastOne(p1));
        break;
    case 'D':
        cursorBack(c, atLeastOne(p1));
        break;
    case 'E':
        nextLines(c, atLeastOne(p1));
        break;
    case 'H':
    case 'f':
        b.cursorY = b.firstScreenLine + std::min(atLeastOne(p1), b.rows) - 1;
        b.cursorX = std::min(atLeastOne(p2), b.columns) - 1;
        break;
    case 'J':
        eraseInDisplay(b, p1 == 1 || p1 == 2 ? p1 : 0);
        break;
    case 'K':
        eraseInLine(b, p1 == 1 || p1 == 2 ? p1 : 0);
        break;
    case 'L':
        insertLines(b, p1);
        break;
    case 'M':
        deleteLines(b, p1);
        break;
    case 'P':
        deleteChars(b, p1);
        break;
    case 'Z':
        b.cursorX -= std::max(b.cursorX, 0) % 8;
        break;
    case 'h':
        if (p1 == 4) b.insertMode = true;
        break;
    case 'l':
        if (p1 == 4) b.insertMode = false;
        break;
    case 'r':
        setScrollRegion(b, p1, p2);
        break;
    case 's':
        b.savedX = b.cursorX;
        b.savedY = b.cursorY;
        break;
    case 'u':
        b.cursorX = std::clamp(b.savedX, 0, b.columns);
        b.cursorY = std::clamp(b.savedY, b.firstScreenLine, b.lastScreenLine);
        updateCaret(c);
        break;
    default: // 'n' (no status report is ever sent) and everything else
        break;
    }
}

} // namespace velmo
