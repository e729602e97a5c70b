// Control sequences (ESC [ ... final): parameter parsing, the dispatcher and SGR.
#include "term/interpreter.h"

#include "term/interpreter_internal.h"
#include "term/interpreter_short_csi.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {
namespace {

bool isBlank(uint8_t b) {
    return b == ' ' || (b >= '\t' && b <= '\r');
}

// Decimal conversion as a C runtime's atoi does it (leading blanks, a sign, digits up to the first
// other byte; nothing gives 0), but saturating instead of overflowing. Converts the piece starting at
// `p` and leaves `p` on the ';' that ends it, or on `end`.
inline int parseParameter(const uint8_t*& p, const uint8_t* end) {
    while (p < end && isBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t v = 0;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    while (p < end && *p != ';') ++p;
    v = std::min<int64_t>(v, INT_MAX);
    return static_cast<int>(negative ? -v : v);
}

int atLeastOne(int v) {
    return v <= 0 ? 1 : v;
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

void dispatchFinal(TermConnection& c, uint8_t final, int p1, int p2) {
    ScreenBuffer& b = c.screen;
    switch (final) {
    case '@':
        insertChars(b, p1);
        break;
    case 'A':
        moveCursorUp(c, atLeastOne(p1));
        break;
    case 'B':
        moveCursorDown(c, atLeastOne(p1));
        break;
    case 'C':
        moveCursorForward(c, atLeastOne(p1));
        break;
    case 'D':
        moveCursorBack(c, atLeastOne(p1));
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
        break;
    default: // 'n' (no status report is ever sent) and everything else
        break;
    }
}

void dispatchControlSequence(TermConnection& c, const uint8_t* p, const uint8_t* end, uint8_t final) {
    ScreenBuffer& b = c.screen;
    if (final == 'm') {
        // Every piece counts, empty ones as 0: "" and ";" are one and two resets.
        uint8_t attr = b.attr, reverseVideo = b.reverseVideo;
        for (;;) {
            selectGraphicRendition(attr, reverseVideo, parseParameter(p, end));
            if (p == end) break;
            ++p;
        }
        b.attr = attr;
        b.reverseVideo = reverseVideo;
        return;
    }

    const int p1 = parseParameter(p, end);
    int p2 = 0;
    if (p < end) {
        ++p;
        p2 = parseParameter(p, end);
    }
    dispatchFinal(c, final, p1, p2);
}

namespace {

// Out of line, so that the short path's caller saves no registers for it.
[[gnu::noinline]] const uint8_t* generalSequenceInRun(TermConnection& c, const uint8_t* params,
                                                      const uint8_t* limit) {
    // Hosts send digits and ';' only, nearly always: those are converted in the same pass that looks for
    // the final byte, SGR acting on copies that are kept only if the final byte is 'm'.
    ScreenBuffer& b = c.screen;
    uint8_t attr = b.attr, reverseVideo = b.reverseVideo;
    int first[2] = {0, 0};
    int pieces = 0;
    const uint8_t* q = params;
    auto finish = [&](uint8_t final, int n) {
        if (final == 'm') {
            selectGraphicRendition(attr, reverseVideo, n);
            b.attr = attr;
            b.reverseVideo = reverseVideo;
        } else {
            if (pieces < 2) first[pieces] = n;
            dispatchFinal(c, final, first[0], first[1]);
        }
    };
    // Pieces of at most two digits, taken whole while three bytes are left to look at.
    while (limit - q >= 3) {
        const uint8_t* piece = q;
        const auto d0 = static_cast<unsigned>(q[0] - '0'), d1 = static_cast<unsigned>(q[1] - '0');
        int n = 0;
        if (d0 < 10) {
            if (d1 >= 10) {
                n = static_cast<int>(d0);
                q += 1;
            } else if (static_cast<unsigned>(q[2] - '0') >= 10) {
                n = static_cast<int>(d0 * 10 + d1);
                q += 2;
            } else {
                break;
            }
        }
        const uint8_t ch = *q;
        if (ch == ';') {
            selectGraphicRendition(attr, reverseVideo, n);
            if (pieces < 2) first[pieces] = n;
            ++pieces;
            ++q;
        } else if (isFinal(ch)) {
            finish(ch, n);
            return q + 1;
        } else {
            q = piece; // the general loop below takes this piece afresh
            break;
        }
    }
    int64_t v = 0;
    for (; q < limit; ++q) {
        const uint8_t ch = *q;
        const auto digit = static_cast<unsigned>(ch - '0');
        if (digit < 10) {
            if (v <= INT_MAX) v = v * 10 + digit;
        } else if (ch == ';') {
            const int n = static_cast<int>(std::min<int64_t>(v, INT_MAX));
            selectGraphicRendition(attr, reverseVideo, n);
            if (pieces < 2) first[pieces] = n;
            ++pieces;
            v = 0;
        } else {
            break;
        }
    }
    if (q < limit && isFinal(*q)) {
        finish(*q, static_cast<int>(std::min<int64_t>(v, INT_MAX)));
        return q + 1;
    }
    // Anything else (blanks, signs, private markers, a control byte) goes the general way.
    for (; q < limit; ++q) {
        const uint8_t ch = *q;
        if (isFinal(ch)) {
            dispatchControlSequence(c, params, q, ch);
            return q + 1;
        }
        if (ch == kIac) break;
    }
    return nullptr;
}

} // namespace

#if defined(__SSE2__)
ShortSgr* shortSgrTable() {
    // calloc: the pages of a large block come zeroed from the system, and only those used are ever touched.
    struct Free {
        void operator()(ShortSgr* p) const { std::free(p); }
    };
    thread_local std::unique_ptr<ShortSgr[], Free> table;
    if (!table) {
        table.reset(static_cast<ShortSgr*>(std::calloc(2 << kShortSgrSetBits, sizeof(ShortSgr))));
        if (!table) throw std::bad_alloc();
    }
    return table.get();
}

ShortSgr learnShortSgr(__m128i key, const uint8_t* params, unsigned ends) {
    ShortSgr e{};
    e.key = key;
    e.ends = static_cast<uint16_t>(ends);
    uint8_t keep[2] = {0xFF, 0xFF}, set[2] = {0, 0}, reverse[2] = {0, 1};
    eachShortPiece(params, ends, [&](int n) {
        e.hasSeven |= n == 7;
        for (int r = 0; r < 2; ++r) {
            const SgrEffect x = n < 48 ? kSgr.effect[reverse[r]][n] : SgrEffect{0xFF, 0};
            keep[r] &= x.keep;
            set[r] = static_cast<uint8_t>((set[r] & x.keep) | x.set);
            reverse[r] &= x.keepReverse;
        }
    });
    for (int r = 0; r < 2; ++r) {
        e.keep[r] = static_cast<uint16_t>(keep[r] | reverse[r] << 8);
        e.set[r] = set[r];
    }
    return e;
}
#endif

const uint8_t* controlSequenceInRun(TermConnection& c, const uint8_t* params, const uint8_t* limit) {
#if defined(__SSE2__)
    if (limit - params >= 16)
        if (const uint8_t* after = shortSequenceInRun(c, params)) return after;
#endif
    return generalSequenceInRun(c, params, limit);
}

} // namespace velmo
