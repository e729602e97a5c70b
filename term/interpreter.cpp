// The interpreter's main loop: controls, the character path and the collection of escape sequences.
#include "term/interpreter.h"

#include "term/block_stores.h"
#include "term/interpreter_internal.h"
#include "term/interpreter_short_csi.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {
namespace {

bool cursorLineWritable(const ScreenBuffer& b) {
    return b.cursorY >= b.firstScreenLine && b.cursorY <= b.lastScreenLine;
}

bool autoWraps(const TermConnection& c) {
    return c.settings.autoWrap && !c.isDocument();
}

// One byte through the character path, the slow way: document insert mode and stray control bytes
// (which are dropped, but still wrap at the margin).
void writeByte(TermConnection& c, uint8_t ch) {
    ScreenBuffer& b = c.screen;
    if (!cursorLineWritable(b)) return;
    if (b.cursorX < 0) b.cursorX = 0;
    if (autoWraps(c) && b.cursorX >= b.columns) {
        b.cursorX = 0;
        lineFeed(b);
    }
    if (b.cursorX >= b.columns || ch < 0x20) return;
    LineRef l = b.line(b.cursorY);
    const int x = b.cursorX;
    if (c.isDocument() && b.insertMode) {
        const size_t moved = static_cast<size_t>(std::max(b.columns - 1 - x, 0));
        std::memmove(l.chars() + x + 1, l.chars() + x, moved);
        std::memmove(l.attrs() + x + 1, l.attrs() + x, moved);
        markWholeLine(b, b.cursorY);
    } else {
        markDirty(b, b.cursorY, x);
    }
    l.chars()[x] = ch;
    l.attrs()[x] = b.attr;
    b.cursorX = x + 1;
}

// markDirty for a range within the line, without looking the line up again.
[[gnu::always_inline]] inline void widenDirtyRange(LineRef l, int first, int last) {
    const auto f = static_cast<uint8_t>(first), t = static_cast<uint8_t>(last);
    if (!l.dirty()) {
        l.dirty() = 1;
        l.dirtyFirst() = f;
        l.dirtyLast() = t;
        return;
    }
    if (f < l.dirtyFirst()) l.dirtyFirst() = f;
    if (t > l.dirtyLast()) l.dirtyLast() = t;
}

// Out of line: its calls would otherwise make the short pieces' path keep its values on the stack.
[[gnu::noinline]] void copyLongPiece(uint8_t* chars, uint8_t* attrs, const uint8_t* from, int n,
                                     uint8_t attr) {
    std::memcpy(chars, from, static_cast<size_t>(n));
    std::memset(attrs, attr, static_cast<size_t>(n));
}

// Pieces of text between colour changes are short and of every length: one blend of 16 bytes each for the
// cells and the attributes takes them without a loop whose end is mispredicted. The bytes after the piece
// are written back as they were; they lie in the line's block, the next one or the slack after the last.
[[gnu::always_inline]] inline void copyCells(LineRef l, int x, const uint8_t* from, const uint8_t* fromEnd,
                                             int n, uint8_t attr) {
    uint8_t* chars = l.chars() + x;
    uint8_t* attrs = l.attrs() + x;
#if defined(__SSE2__)
    static_assert(kLineBlockSlack >= 16);
    if (n <= 16 && fromEnd - from >= 16) {
        auto blend = [](uint8_t* to, __m128i value, __m128i piece) {
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                             _mm_or_si128(_mm_and_si128(piece, value), _mm_andnot_si128(piece, old)));
        };
        const __m128i piece = prefixMask(n);
        blend(chars, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), piece);
        blend(attrs, _mm_set1_epi8(static_cast<char>(attr)), piece);
        return;
    }
    if (n >= 16) { // covered whole: no old bytes to keep
        copyBlocks(chars, from, n);
        fillBlocks(attrs, attr, n);
        return;
    }
#else
    (void)fromEnd;
#endif
    copyLongPiece(chars, attrs, from, n, attr);
}

#if defined(__SSE2__)
// The bytes of `v` that end a printable run, as bits.
[[gnu::always_inline]] inline unsigned printableStops(__m128i v) {
    // Adding 0x81 takes 0xFF to -128 and 0x00 .. 0x1F to -127 .. -96, everything else above: one compare.
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x81)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-95))));
}
#endif

// The first byte from `p` on that is not printable: below 0x20, or the telnet layer's 0xFF. Host text
// comes in long printable runs, so they are scanned 16 bytes at a time.
[[gnu::always_inline]] inline const uint8_t* endOfPrintable(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        if (const unsigned stops = printableStops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))
            return p + __builtin_ctz(stops);
        p += 16;
    }
#endif
    while (p < end && *p >= 0x20 && *p != kIac) ++p;
    return p;
}

// The rest of a printable run ending at `q`: document insert mode, or a run that wraps or leaves the line.
[[gnu::noinline]] const uint8_t* writeRunSlowly(TermConnection& c, const uint8_t* p, const uint8_t* q,
                                                const uint8_t* end) {
    ScreenBuffer& b = c.screen;
    if (c.isDocument() && b.insertMode) {
        for (; p < q; ++p) writeByte(c, *p);
        return q;
    }
    if (b.cursorX < 0) b.cursorX = 0;
    while (p < q) {
        if (!cursorLineWritable(b)) return q;
        if (b.cursorX >= b.columns) {
            if (!autoWraps(c)) return q; // beyond the margin the text is lost
            b.cursorX = 0;
            lineFeed(b);
            continue;
        }
        const int x = b.cursorX;
        const int n = static_cast<int>(std::min<ptrdiff_t>(q - p, b.columns - x));
        LineRef l = b.line(b.cursorY);
        copyCells(l, x, p, end, n, b.attr);
        widenDirtyRange(l, x, x + n - 1);
        noteDirtyLine(b, b.cursorY);
        b.cursorX = x + n;
        p += n;
    }
    return q;
}

// A run of printable bytes (0x20 .. 0xFE) starting at `p`; returns where the run ends. Outside document
// insert mode every piece that fits on the line is stored with one copy and one dirty range; the common
// case, a run that fits on the cursor line, is inline.
[[gnu::always_inline]] inline const uint8_t* writePrintableRun(TermConnection& c, const uint8_t* p,
                                                               const uint8_t* end) {
    const uint8_t* q = endOfPrintable(p, end);
    ScreenBuffer& b = c.screen;
    const int x = b.cursorX;
    if (x >= 0 && q - p <= b.columns - x && cursorLineWritable(b) && !(c.isDocument() && b.insertMode)) {
        const int n = static_cast<int>(q - p);
        LineRef l = b.line(b.cursorY);
        copyCells(l, x, p, end, n, b.attr);
        widenDirtyRange(l, x, x + n - 1);
        b.cursorX = x + n;
        return q;
    }
    return writeRunSlowly(c, p, q, end);
}

void restoreCursor(TermConnection& c, int x, int y) {
    ScreenBuffer& b = c.screen;
    b.cursorX = std::clamp(x, 0, b.columns);
    b.cursorY = std::clamp(y, b.firstScreenLine, b.lastScreenLine);
}

void dispatchEscape(TermConnection& c, uint8_t ch) {
    ScreenBuffer& b = c.screen;
    switch (ch) {
    case '7':
        b.savedX = b.cursorX;
        b.savedY = b.cursorY;
        b.savedAttr = b.attr;
        break;
    case '8':
        b.attr = b.savedAttr;
        restoreCursor(c, b.savedX, b.savedY);
        break;
    case 'D':
        scrollRegionUp(b);
        if (isCurrentConnection(c)) screenEvents(c).invalidateAll(c);
        break;
    case 'M':
        scrollRegionDown(b);
        break;
    default:
        break;
    }
}

// Collects bytes of the sequence after ESC until it completes, the run ends or a 0xFF arrives (which
// the main loop decides about). Returns where it stopped.
const uint8_t* collectEscape(TermConnection& c, const uint8_t* p, const uint8_t* end) {
    SequenceCollector& s = c.sequence;
    if (s.length == 0) {
        while (p < end && *p == kEsc) ++p; // ESC ESC [ is an ordinary control sequence
        if (p == end || *p == kIac) return p;
        const uint8_t ch = *p++;
        if (ch != '[') {
            s.inEscape = false;
            dispatchEscape(c, ch);
            return p;
        }
        s.bytes[0] = '[';
        s.length = 1;
    }

    int length = s.length;
    while (p < end) {
        const uint8_t ch = *p;
        if (ch == kIac) break;
        ++p;
        if (length < kSequenceMaxBytes)
            s.bytes[length++] = ch;
        else
            s.overflowed = true;
        if (ch >= 0x40 && ch <= 0x7E) {
            s.inEscape = false;
            s.bytes[length] = 0;
            // A sequence that overflowed has lost its final byte: what was stored is no command.
            if (!s.overflowed) dispatchControlSequence(c, s.bytes + 1, s.bytes + length - 1, ch);
            emptySequence(s);
            return p;
        }
    }
    s.length = length;
    return p;
}

// ESC seen outside a sequence, `p` just after it. A sequence that lies whole in the run, and would not
// overflow the sequence buffer, is carried out straight from the run; anything else is collected byte by
// byte into the sequence buffer, with the same outcome.
const uint8_t* escapeInRun(TermConnection& c, const uint8_t* p, const uint8_t* end) {
    if (p < end) {
        const uint8_t ch = *p;
        if (ch == '[') {
            // '[', the parameters and the final byte must fit in the buffer's kSequenceMaxBytes.
            const uint8_t* limit = p + std::min<ptrdiff_t>(end - p, kSequenceMaxBytes);
            if (const uint8_t* after = controlSequenceInRun(c, p + 1, limit)) return after;
        } else if (ch != kEsc && ch != kIac) {
            dispatchEscape(c, ch);
            return p + 1;
        }
    }
    c.sequence.inEscape = true;
    return p;
}

void controlByte(TermConnection& c, uint8_t ch) {
    ScreenBuffer& b = c.screen;
    switch (ch) {
    case kBel:
        screenEvents(c).bell(c);
        break;
    case kBs:
        backspace(c, 1);
        break;
    case kHt:
        b.cursorX = std::min((std::max(b.cursorX, 0) / 8) * 8 + 8, b.columns - 1);
        break;
    case kLf:
        if (!c.isDocument()) lineFeed(b);
        break;
    case kCr:
        if (c.isDocument())
            documentCarriageReturn(c);
        else
            b.cursorX = 0;
        break;
    case kEsc:
        c.sequence.inEscape = true;
        break;
    default:
        writeByte(c, ch);
        break;
    }
}

// Host output is mostly printable runs, short control sequences and line ends one after the other. They
// are taken here without the main loop's tests on every piece, until anything else comes, which is left
// for the main loop. The cursor column, the rendition and the cursor line's block are held in locals: a
// store to a cell may alias any field, which would otherwise be read again after each. Only for a
// connection (not a document) with no sequence being collected.
[[gnu::noinline]] const uint8_t* runsAndShortSequences(TermConnection& c, const uint8_t* p,
                                                       const uint8_t* end) {
    ScreenBuffer& b = c.screen;
    int x = b.cursorX;
    unsigned state = renditionState(b.attr, b.reverseVideo); // the attribute and the reverse-video flag
    // The cursor line's block; null: not looked up since the cursor line may have changed.
    uint8_t* line = nullptr;
    // The cells of `line` from markFrom to x - 1 are written and not yet in its marks (none when markFrom is
    // below 0): they are marked once, when the line changes or the cursor goes back. Text only moves x on.
    int markFrom = -1;
#if defined(__SSE2__)
    ShortSgr* const sgrTable = shortSgrTable();
#endif
    // Sequences are read here while the 34 bytes from their ESC lie in the run: ESC [, 16 bytes to find the
    // final byte in and 16 more to find the end of the text after it.
    const uint8_t* const windowEnd = end - std::min<ptrdiff_t>(end - p, 34);
    auto findLine = [&] { line = cursorLineWritable(b) ? b.lineBlock(b.cursorY) : nullptr; };
    auto mark = [&] {
        if (markFrom < 0) return;
        widenDirtyRange(LineRef(line, b.columns), markFrom, x - 1);
        markFrom = -1;
    };
    auto put = [&] {
        mark();
        b.cursorX = x;
        b.attr = static_cast<uint8_t>(state);
        b.reverseVideo = static_cast<uint8_t>(state >> 8);
    };
    auto get = [&] {
        x = b.cursorX;
        state = renditionState(b.attr, b.reverseVideo);
        line = nullptr;
    };
    // The printable run from .. q; `end - from` is at least 16 when `roomAfter`.
    auto writeText = [&](const uint8_t* from, const uint8_t* q, auto roomAfter)
        __attribute__((always_inline)) {
        if (!line) findLine(); // after a control sequence or line feed
        const auto n = static_cast<int>(q - from);
        // x below 0 is a large unsigned number here: the slow way clamps it.
        const int columns = b.columns;
        if (line && static_cast<unsigned>(x) + static_cast<unsigned>(n) <= static_cast<unsigned>(columns)) {
            LineRef l(line, columns);
            copyCells(l, x, from, roomAfter ? from + 16 : end, n, static_cast<uint8_t>(state));
            if (markFrom < 0) markFrom = x;
            x += n;
        } else {
            put();
            writeRunSlowly(c, from, q, end);
            get();
        }
    };
    while (p < end) {
        const uint8_t ch = *p;
        if (ch == kEsc) {
#if defined(__SSE2__)
            // As escapeInRun would take it, with '[' and 16 bytes from there on within the run.
            if (p >= windowEnd || p[1] != '[') break;
            const uint8_t* params = p + 2;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(params));
            const int length = shortSequenceEnd(v);
            if (length < 0) break;
            if (params[length] == 'm') {
                const ShortSgr* e = shortSgrEntry(sgrTable, v, params, length);
                if (!e) break;
                applyShortSgr(*e, params, state);
            } else {
                if (!isFinal(params[length])) break;
                // Finals other than 'm' leave the rendition alone: only the cursor goes out and back.
                mark();
                b.cursorX = x;
                const bool done = shortFinalInRun(c, v, params, length);
                x = b.cursorX;
                line = nullptr;
                if (!done) break;
            }
            p = params + length + 1;
            // Text after it: where it ends is found in the 32 bytes from `params`, beside the search for the
            // final byte rather than after it, so that the next sequence's place waits on one search, not
            // two. Text that goes on past them (16 bytes of it are in them) is left to the loop.
            if (*p < 0x20 || *p == kIac) continue;
            const unsigned stops =
                printableStops(v) |
                printableStops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(params + 16))) << 16;
            if (const unsigned after = stops >> (length + 1)) {
                const uint8_t* q = p + __builtin_ctz(after);
                writeText(p, q, std::true_type{});
                p = q;
            }
#else
            break;
#endif
        } else if (ch >= 0x20) {
            if (ch == kIac) break;
            const uint8_t* q = endOfPrintable(p, end);
            writeText(p, q, std::false_type{});
            p = q;
        } else if (ch == kCr) {
            mark();
            x = 0;
            ++p;
        } else if (ch == kLf) {
            mark();
            lineFeed(b); // moves the cursor line, nothing else held here
            line = nullptr;
            ++p;
        } else if (ch == kHt) {
            mark(); // it may go back one
            x = std::min((std::max(x, 0) / 8) * 8 + 8, b.columns - 1);
            ++p;
        } else if (ch == kBs && !c.settings.localEcho) {
            mark();
            if (x > 0) x = std::min(x - 1, b.columns);
            ++p;
        } else {
            break;
        }
    }
    put();
    return p;
}

} // namespace

const uint8_t* interpret(TermConnection& c, const uint8_t* begin, const uint8_t* end, RunSource source) {
    const uint8_t* p = begin;
    while (p < end) {
        if (!c.sequence.inEscape && c.sequence.length == 0 && !c.isDocument()) {
            p = runsAndShortSequences(c, p, end);
            if (p == end) break;
        }
        const uint8_t ch = *p;
        if (ch == kIac) {
            if (source == RunSource::Received) break; // the telnet layer's
            ++p;
            continue;
        }
        if (c.sequence.inEscape) {
            p = collectEscape(c, p, end);
        } else if (ch >= 0x20) {
            p = writePrintableRun(c, p, end);
        } else if (ch == kEsc && c.sequence.length == 0) {
            p = escapeInRun(c, p + 1, end);
        } else {
            ++p;
            controlByte(c, ch);
        }
    }
    refreshAfterRun(c);
    return p;
}

bool sequenceTakesIac(TermConnection& c) {
    SequenceCollector& s = c.sequence;
    if (s.length == 0) return false;
    appendSequenceByte(s, kIac);
    return true;
}

} // namespace velmo
