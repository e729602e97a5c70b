/*
 * Finds web and mail addresses in a line of Big5 text, stepping over two-byte characters whole so
 * that a trail byte that looks like ASCII does not start a link. The central search is findLink:
 * it gets a mail candidate from findMailAddress, then looks for a scheme run followed by "://" and
 * decides between the two. A cheap byte scan comes before that search in lineHasLink, while
 * linkAtColumn repeats it from the end of each link it passes. No state is kept between calls, and
 * spans are byte offsets into the text passed in.
 */
#include "term/link_finder.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {
namespace {

constexpr std::string_view kSchemeMark = "://";

bool isAsciiAlnum(uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// 0 and 0x7F and above take the byte after them.
size_t skipLength(uint8_t b) {
    return b == 0 || b >= 0x7F ? 2 : 1;
}

// Plain char may be signed, which would make Big5 bytes negative and fail the tests against 0x7F
// and 0x80.
uint8_t at(std::string_view t, size_t i) {
    return static_cast<uint8_t>(t[i]);
}

// The text up to its first 0 byte.
std::string_view terminated(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul ? text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Whether the cells may hold a link at all: a "://" (no Big5 byte is ':' or '/'), or an '@' after an ASCII
// link byte (an '@' that is a Big5 trail byte follows a lead byte of 0x81 or above). Most lines of host text
// have neither, and are passed over at block speed; the others are searched the full way.
bool mayHoldLink(const uint8_t* chars, int columns) {
    auto candidateAt = [&](int i) {
        if (chars[i] == ':') return i + 2 < columns && chars[i + 1] == '/' && chars[i + 2] == '/';
        return i > 0 && chars[i - 1] < 0x80 && isLinkByte(chars[i - 1]);
    };
    int i = 0;
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':'), at = _mm_set1_epi8('@');
    // A block is loaded only while 16 cells remain, so the load stays inside the line. The loop
    // below takes the tail, or the whole line without SSE2.
    for (; columns - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        auto marks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, at))));
        // One bit per marked cell, lowest first; marks & (marks - 1) clears the bit just tested.
        for (; marks; marks &= marks - 1)
            if (candidateAt(i + __builtin_ctz(marks))) return true;
    }
#endif
    for (; i < columns; ++i)
        if ((chars[i] == ':' || chars[i] == '@') && candidateAt(i)) return true;
    return false;
}

} // namespace

bool isLinkByte(uint8_t b) {
    // strchr also finds the string's terminator, so 0 has to be ruled out first.
    return isAsciiAlnum(b) || (b != 0 && std::strchr("!$&'()*+,-./:;=?@_|~%#", b) != nullptr);
}

bool isSchemeByte(uint8_t b) {
    return isAsciiAlnum(b) || b == '+' || b == '-' || b == '.';
}

std::optional<LinkSpan> findMailAddress(std::string_view text) {
    const std::string_view t = terminated(text);
    const size_t n = t.size();
    size_t i = 0;
    for (;;) {
        while (i < n && (at(t, i) == '@' || at(t, i) >= 0x80 || !isLinkByte(at(t, i))))
            i += skipLength(at(t, i));
        // A lead byte in the last cell takes i to n + 1, hence >= and not ==.
        if (i >= n) return std::nullopt;
        const size_t start = i;
        while (i < n && isLinkByte(at(t, i)) && at(t, i) != '@') ++i;
        if (i >= n) return std::nullopt;
        if (at(t, i) != '@') continue; // step 1 skips the byte outside the class
        if (i == start) continue;
        const size_t mark = i;
        bool dot = false;
        size_t end = mark;
        for (; end < n && isLinkByte(at(t, end)); ++end)
            if (at(t, end) == '.') dot = true;
        if (dot && at(t, end - 1) != '.')
            return LinkSpan{static_cast<int>(start), static_cast<int>(end - start)};
        // The next pass skips this '@', so each retry begins further on and the loop ends.
        i = mark;
    }
}

std::optional<LinkSpan> findLink(std::string_view text, const LinkTypeTable& types) {
    const std::string_view t = terminated(text);
    const size_t n = t.size();
    const std::optional<LinkSpan> mail = findMailAddress(t);
    size_t i = 0;
    for (;;) {
        while (i < n && !isSchemeByte(at(t, i))) i += skipLength(at(t, i));
        if (i >= n) return mail;
        const size_t p = i;
        while (i < n && isSchemeByte(at(t, i))) ++i;
        const size_t s = i;
        if (t.substr(s, kSchemeMark.size()) != kSchemeMark) continue;
        size_t e = s;
        while (e < n && isLinkByte(at(t, e))) ++e;
        if (mail && static_cast<size_t>(mail->start) < p) return mail;
        size_t start = p;
        for (const LinkType& row : types.rows) {
            const size_t length = row.scheme.size();
            // An empty scheme would start the link at "://" itself.
            if (length == 0 || length > s - p) continue;
            if (equalsIgnoringCase(t.substr(s - length, length), row.scheme)) {
                start = s - length;
                break;
            }
        }
        return LinkSpan{static_cast<int>(start), static_cast<int>(e - start)};
    }
}

int linkTypeOf(std::string_view link, const LinkTypeTable& types) {
    const size_t mark = link.find(kSchemeMark);
    if (mark == std::string_view::npos && link.find('@') != std::string_view::npos) return types.mailRow;
    const std::string_view scheme = link.substr(0, mark);
    for (size_t r = 0; r < types.rows.size(); ++r) {
        const std::string& rowScheme = types.rows[r].scheme;
        // Only as many characters as the link's scheme has are compared, so a row with a longer
        // scheme matches too and the earliest such row is returned.
        if (rowScheme.size() >= scheme.size() &&
            equalsIgnoringCase(std::string_view(rowScheme).substr(0, scheme.size()), scheme))
            return static_cast<int>(r);
    }
    return -1;
}

bool lineHasLink(const uint8_t* chars, int columns, const LinkTypeTable& types) {
    // The quick scan also looks beyond a 0 byte, so its true is only a hint that findLink must
    // confirm.
    if (!chars || columns <= 0 || !mayHoldLink(chars, columns)) return false;
    return findLink(std::string_view(reinterpret_cast<const char*>(chars), static_cast<size_t>(columns)),
                    types)
        .has_value();
}

std::optional<LinkSpan> linkAtColumn(const uint8_t* chars, int columns, int column,
                                     const LinkTypeTable& types) {
    if (!chars || columns <= 0 || column < 0 || column >= columns) return std::nullopt;
    const std::string_view line =
        terminated(std::string_view(reinterpret_cast<const char*>(chars), static_cast<size_t>(columns)));
    size_t offset = 0;
    while (offset < line.size()) {
        const std::optional<LinkSpan> found = findLink(line.substr(offset), types);
        if (!found || found->length <= 0) return std::nullopt;
        const int start = static_cast<int>(offset) + found->start;
        // Links come in ascending order, so once one starts past the column no later one can cover
        // it.
        if (column < start) return std::nullopt;
        if (column < start + found->length) return LinkSpan{start, found->length};
        offset = static_cast<size_t>(start + found->length);
    }
    return std::nullopt;
}

} // namespace velmo
