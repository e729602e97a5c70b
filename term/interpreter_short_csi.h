// The interpreter's short path: SGR as a table and the few-compare reading of short control sequences
// straight from a run, for the main loop and the dispatcher alike; not for use outside the interpreter.
#pragma once

#include "term/interpreter_internal.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {

// SGR 0 to 47 but 7 as attr = (attr & keep) | set, one pair for plain and one for reversed video: colour
// changes come in every other sequence of ANSI art, and a table takes no branch on which one it is.
struct SgrEffect {
    uint8_t keep, set;
    uint8_t keepReverse = 1; // 0 for SGR 0, which ends reverse video
};

struct SgrTable {
    SgrEffect effect[2][48];
};

constexpr SgrTable makeSgrTable() {
    SgrTable t{};
    for (int reversed = 0; reversed < 2; ++reversed) {
        for (int n = 0; n < 48; ++n) {
            SgrEffect e{0xFF, 0};
            if (n == 0) {
                e = {0, kDefaultAttr, 0};
            } else if (n == 1) {
                e.set = kAttrBright;
            } else if (n == 5) {
                e.set = kAttrBlink;
            } else if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) {
                // While reversed, a foreground colour goes to the background field and the other way round.
                const bool foreground = (n < 40) != (reversed != 0);
                const int colour = n % 10;
                if (foreground)
                    e = {static_cast<uint8_t>(~kAttrForegroundMask), static_cast<uint8_t>(colour)};
                else
                    e = {static_cast<uint8_t>(~kAttrBackgroundMask), static_cast<uint8_t>(colour << 4)};
            }
            t.effect[reversed][n] = e;
        }
    }
    return t;
}

inline constexpr SgrTable kSgr = makeSgrTable();

// One SGR parameter, on a copy of the attribute and reverse flag held in registers for the sequence.
inline void selectGraphicRendition(uint8_t& attr, uint8_t& reverseVideo, int n) {
    if (n == 7) {
        reverseVideo = 1;
        const int fg = attr & kAttrForegroundMask, bg = (attr & kAttrBackgroundMask) >> 4;
        attr = static_cast<uint8_t>((attr & (kAttrBright | kAttrBlink)) | (fg << 4) | bg);
    } else if (static_cast<unsigned>(n) < 48) {
        const SgrEffect e = kSgr.effect[reverseVideo != 0][n];
        attr = static_cast<uint8_t>((attr & e.keep) | e.set);
        reverseVideo &= e.keepReverse;
    }
}

inline bool isFinal(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// Every final byte but 'm', with the first two parameters. None of them changes the rendition.
void dispatchFinal(TermConnection& c, uint8_t final, int p1, int p2);

// The attribute and the reverse-video flag (0 or 1) as one value: the attribute in the low byte, the flag in
// bit 8. An SGR changes both with one and and one or.
inline unsigned renditionState(uint8_t attr, uint8_t reverseVideo) {
    return attr | unsigned{reverseVideo != 0} << 8;
}

#if defined(__SSE2__)

// 0xFF in the first n bytes (n from 0 to 16), 0 in the rest.
inline __m128i prefixMask(int n) {
    alignas(32) static constexpr uint8_t kOnesThenZeros[32] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOnesThenZeros + 16 - n));
}

// Where the pieces of a short sequence end (its ';' marks and the final byte at `length`), for one of digits
// and ';' in pieces of at most two digits; 0 for anything else. `v` is the 16-byte block of its parameters.
inline unsigned shortPieceEnds(__m128i v, int length) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const auto digits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
    const auto semicolons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
    const unsigned before = (1u << length) - 1;
    if (((digits | semicolons) & before) != before) return 0;
    if (digits & (digits >> 1) & (digits >> 2) & before) return 0; // a piece of three digits or more
    return (semicolons & before) | (1u << length);
}

// Calls use(n) for each piece, pieces ending at the set bits of `ends` (all within the 16-byte block).
template <typename Use> inline void eachShortPiece(const uint8_t* params, unsigned ends, Use&& use) {
    int start = 0;
    for (unsigned e = ends; e; e &= e - 1) {
        const int end = __builtin_ctz(e), size = end - start;
        const int d0 = params[start] - '0', d1 = params[start + (size > 1)] - '0'; // within the block
        const int n = size > 0 ? d0 : 0;
        use(size > 1 ? n * 10 + d1 : n);
        start = end + 1;
    }
}

// What a short SGR does, worked out once from its bytes. Without a 7 it is one state = (state & keep) | set
// for each reverse-video state it may start in (its pieces compose into one such pair; a 0 clears the flag
// through `keep`); with a 7 the pieces are read again from `ends`.
struct ShortSgr {
    __m128i key; // the bytes up to the final byte, zeros after it; all zeros: an empty slot
    uint16_t ends;
    uint8_t hasSeven;
    uint16_t keep[2], set[2];
};

// Art repeats a few hundred distinct SGRs of several pieces each; their effects are kept by their bytes, so a
// repeated one costs a look-up instead of a walk over its pieces. Two ways a set, the newer first. Varied art
// uses some 650 (every mix of reset, bold, blink and the two colours): with 1024 sets 40% of its look-ups
// missed the first way, a branch that goes at random; with 8192 it is under 15%. An entry is a function of
// its key alone, so the table is shared by every connection of the thread.
constexpr int kShortSgrSetBits = 13;

// The calling thread's table (512 KB), allocated on first use; untouched parts cost no memory.
ShortSgr* shortSgrTable();

// One multiply: its top bits depend on every byte of the key. The second half is nearly always zero.
inline ShortSgr* shortSgrSet(ShortSgr* table, __m128i key) {
    const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(key));
    const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(key, key)));
    const uint64_t h = (low ^ (high << 3)) * 0x9E3779B97F4A7C15ull;
    return table + 2 * (h >> (64 - kShortSgrSetBits));
}

inline bool sameKey(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
}

// Works out a short SGR's effect from its bytes, for the table (once per distinct SGR).
ShortSgr learnShortSgr(__m128i key, const uint8_t* params, unsigned ends);

// Where the first byte of 0x40 or above lies in `v`, the 16 bytes after ESC [ (the final byte, if it is one);
// -1 when there is none.
inline int shortSequenceEnd(__m128i v) {
    const auto high =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x40)), v)));
    return high ? __builtin_ctz(high) : -1;
}

// Where the final byte of a short sequence lies in `v`, the 16 bytes of `params` (after ESC [); -1 when it is
// not there.
inline int shortSequenceLength(__m128i v, const uint8_t* params) {
    const int length = shortSequenceEnd(v);
    return length >= 0 && isFinal(params[length]) ? length : -1;
}

// The table entry of the short SGR in `v` (its final byte at `length`), learnt if new; null when its pieces
// are not short ones.
[[gnu::always_inline]] inline const ShortSgr* shortSgrEntry(ShortSgr* table, __m128i v, const uint8_t* params,
                                                            int length) {
    const __m128i key = _mm_and_si128(v, prefixMask(length + 1));
    ShortSgr* set = shortSgrSet(table, key);
    if (sameKey(key, set[0].key)) return set;
    if (sameKey(key, set[1].key)) return set + 1;
    const unsigned ends = shortPieceEnds(v, length);
    if (!ends) return nullptr;
    set[1] = set[0];
    set[0] = learnShortSgr(key, params, ends);
    return set;
}

// A short SGR's effect on a rendition state held by the caller.
[[gnu::always_inline]] inline void applyShortSgr(const ShortSgr& e, const uint8_t* params, unsigned& state) {
    if (!e.hasSeven) {
        const unsigned r = state >> 8;
        state = (state & e.keep[r]) | e.set[r];
    } else {
        auto attr = static_cast<uint8_t>(state), reverseVideo = static_cast<uint8_t>(state >> 8);
        eachShortPiece(params, e.ends, [&](int n) { selectGraphicRendition(attr, reverseVideo, n); });
        state = renditionState(attr, reverseVideo);
    }
}

// A short sequence in `v` with a final byte other than 'm' (at `length`): carried out, true; false and
// nothing done when its pieces are not short ones. Only the first two pieces count, and which of them are
// there comes from the marks: no loop over pieces whose count changes from one sequence to the next.
[[gnu::always_inline]] inline bool shortFinalInRun(TermConnection& c, __m128i v, const uint8_t* params,
                                                   int length) {
    const unsigned ends = shortPieceEnds(v, length);
    if (!ends) return false;
    auto piece = [&](int start, int end) {
        const int size = end - start, d0 = params[start & 15] - '0', d1 = params[(start + 1) & 15] - '0';
        const int one = size > 0 ? d0 : 0;
        return size > 1 ? one * 10 + d1 : one;
    };
    const int end1 = __builtin_ctz(ends);
    const unsigned rest = ends & (ends - 1);
    const int end2 = rest ? __builtin_ctz(rest) : end1 + 1;
    dispatchFinal(c, params[length], piece(0, end1), piece(end1 + 1, end2));
    return true;
}

// Nearly every sequence hosts send is digits and ';' in pieces of at most two digits, final byte included
// in 16 bytes. Such a sequence is read with a few block compares, an SGR's effect looked up by its bytes.
// Anything else: null, nothing done.
[[gnu::always_inline]] inline const uint8_t* shortSequenceInRun(TermConnection& c, const uint8_t* params) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(params));
    const int length = shortSequenceLength(v, params);
    if (length < 0) return nullptr;
    if (params[length] != 'm') return shortFinalInRun(c, v, params, length) ? params + length + 1 : nullptr;
    const ShortSgr* e = shortSgrEntry(shortSgrTable(), v, params, length);
    if (!e) return nullptr;
    ScreenBuffer& b = c.screen;
    unsigned state = renditionState(b.attr, b.reverseVideo);
    applyShortSgr(*e, params, state);
    b.attr = static_cast<uint8_t>(state);
    b.reverseVideo = static_cast<uint8_t>(state >> 8);
    return params + length + 1;
}
#endif

} // namespace velmo
