/*
 * Converts between Big5 bytes, UTF-32 and UTF-8. Each table is built on first use from the
 * included arrays: the decode side is copied and the encode side is derived from it. The Big5 to
 * UTF-8 routes pass through UTF-32 in both directions, so the table lookups sit in one decoder and
 * one encoder. Malformed input does not stop a conversion; a substitute character goes out and
 * reading continues.
 */
#include "common/big5_codec.h"

#include <iterator>

namespace velmo {
namespace {

#include "common/big5_cp950_table.inc"
#include "common/big5_uao_table.inc"

// Each row also keeps slots for 0x7F..0xA0, which isTrail() rejects, so the index needs no gap
// arithmetic. For A4 40 it is (0xA4 - 0x81) * 191 + 0 = 6685.
constexpr int kTrailSlots = 191; // 0x40 .. 0xFE

// The decode table as given; each BMP character encodes as its first pair in code order, except pairs
// listed as non-canonical; encode-only entries (code point << 16 | pair) are added on top.
template <size_t DecodeSize, size_t NonCanonicalSize>
Big5Table buildTable(const uint16_t (&decode)[DecodeSize], const uint16_t (&nonCanonical)[NonCanonicalSize],
                     const uint32_t* encodeOnly, size_t encodeOnlyCount) {
    Big5Table t;
    t.decode.assign(std::begin(decode), std::end(decode));
    t.encode.assign(0x10000, 0);
    std::vector<bool> skip(0x10000, false);
    // A skipped pair still decodes; it is only barred from becoming the encoded form of its
    // character.
    for (uint16_t code : nonCanonical) skip[code] = true;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // Unchecked index: the source array must hold all 126 * 191 = 24066 entries.
            char32_t cp = t.decode[(lead - 0x81) * kTrailSlots + (trail - 0x40)];
            uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
            if (cp == 0 || cp > 0xFFFF || skip[code]) continue;
            // Pairs are visited in ascending order, so keeping the first one makes the lowest pair
            // win.
            if (t.encode[cp] == 0) t.encode[cp] = code;
        }
    }
    // Runs last, so an entry here replaces what the loop chose. 0x4E00A440 would store A440 at
    // U+4E00.
    for (size_t i = 0; i < encodeOnlyCount; ++i) t.encode[encodeOnly[i] >> 16] = encodeOnly[i] & 0xFFFF;
    return t;
}

bool isTrail(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

} // namespace

const Big5Table& cp950Table() {
    // A local static is initialised once, even with concurrent first calls, and the reference
    // stays valid until the program exits.
    static const Big5Table table = buildTable(kCp950Decode, kCp950NonCanonical, nullptr, 0);
    return table;
}

const Big5Table& uaoTable() {
    static const Big5Table table =
        buildTable(kUaoDecode, kUaoNonCanonical, kUaoEncodeOnly, std::size(kUaoEncodeOnly));
    return table;
}

const Big5Table& tableFor(TextEncoding encoding) {
    return encoding == TextEncoding::Big5Uao ? uaoTable() : cp950Table();
}

bool isBig5Lead(uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}

char32_t decodeBig5Pair(uint8_t lead, uint8_t trail, const Big5Table& table) {
    if (!isBig5Lead(lead) || !isTrail(trail)) return kReplacementChar;
    const size_t index = static_cast<size_t>((lead - 0x81) * kTrailSlots + (trail - 0x40));
    const char32_t cp = index < table.decode.size() ? table.decode[index] : 0;
    return cp ? cp : kReplacementChar;
}

std::u32string big5ToUnicode(std::string_view bytes, const Big5Table& table) {
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
        } else if (isBig5Lead(b) && i + 1 < bytes.size() && isTrail(static_cast<uint8_t>(bytes[i + 1]))) {
            // The pair is consumed even when the table has no character for it.
            out.push_back(decodeBig5Pair(b, static_cast<uint8_t>(bytes[i + 1]), table));
            ++i;
        } else {
            // Only this byte is consumed, so the next one is read afresh: A4 0A gives U+FFFD and
            // then the line feed.
            out.push_back(kReplacementChar);
        }
    }
    return out;
}

std::string big5ToUtf8(std::string_view bytes, const Big5Table& table) {
    return unicodeToUtf8(big5ToUnicode(bytes, table));
}

std::string unicodeToBig5(std::u32string_view text, const Big5Table& table) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Code points beyond the encode vector, such as those above U+FFFF, take the 0 path and
        // become a question mark.
        uint16_t code = c < table.encode.size() ? table.encode[c] : 0;
        if (code == 0) {
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

std::string utf8ToBig5(std::string_view utf8, const Big5Table& table) {
    return unicodeToBig5(utf8ToUnicode(utf8), table);
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they are replaced before the
    // length is chosen.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+4E2D becomes E4 B8 AD: the top 4 bits, then 6, then 6.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string unicodeToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::u32string utf8ToUnicode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<uint8_t>(s[i]);
        // The high bits of the first byte give the length; a stray continuation byte or F8 and
        // above gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(kReplacementChar);
            // Stepping by one byte means that E4 B8 at the end of the input yields two
            // replacements.
            ++i;
            continue;
        }
        // Masks off the length bits: for three bytes 0x7F >> 3 is 0x0F, so E4 contributes 4.
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cb = static_cast<uint8_t>(s[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        // Smallest value allowed per length. It rejects overlong forms: C1 BF decodes to 0x7F,
        // below 0x80.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacementChar);
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

} // namespace velmo
