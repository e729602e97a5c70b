/*
 * Finds Big5 text in the lines of a screen buffer, either one match at a time from a selection or
 * all matches at once. Both ways walk a line from column 0 in whole characters and leave the
 * comparison to matchesAt, so a trail byte is never taken for the start of a match. Columns and
 * lengths are bytes, and a match never runs on into the next line. The sorted list from
 * findAllInBuffer is what matchAtOrAfter searches.
 */
#include "term/buffer_search.h"

#include <algorithm>

namespace velmo {

namespace {

// Folds ASCII letters only. A trail byte can have a letter's value, so callers must know that the
// byte is a character of its own.
uint8_t folded(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

// A byte of 0 or 0x7F and above starts a two-byte character (the buffer's own rule).
bool startsPair(uint8_t c) {
    return c == 0 || c >= 0x7F;
}

// Whether `text` stands at `column`, which is a character start of the line.
bool matchesAt(const uint8_t* chars, int columns, int column, std::string_view text, bool matchCase) {
    // Also keeps the reads below inside the row, the second byte of a pair included.
    if (static_cast<size_t>(columns - column) < text.size()) return false;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t want = static_cast<uint8_t>(text[i]);
        const uint8_t have = chars[column + static_cast<int>(i)];
        if (startsPair(have)) {
            // A two-byte character compares exactly, both bytes.
            if (have != want) return false;
            // Folding here would make pairs with trail bytes 0x41 and 0x61 equal, though they are
            // different characters.
            if (i + 1 < text.size() &&
                chars[column + static_cast<int>(i) + 1] != static_cast<uint8_t>(text[i + 1]))
                return false;
            i += 2;
            continue;
        }
        if (matchCase ? have != want : folded(have) != folded(want)) return false;
        ++i;
    }
    return true;
}

// The first (down) or last (up) match of the line between character starts `from` and `to`
// (down: a start at or after `from`; up: an end at or before `to`).
std::optional<int> searchLine(const uint8_t* chars, int columns, std::string_view text, bool matchCase,
                              bool down, int from, int to) {
    std::optional<int> last;
    const int length = static_cast<int>(text.size());
    // Starts at 0 even when `from` is further right: only a walk from the left tells a lead byte
    // from a trail byte.
    for (int col = 0; col < columns; col += startsPair(chars[col]) ? 2 : 1) {
        if (down && col < from) continue;
        if (!down && col + length > to) break;
        if (!matchesAt(chars, columns, col, text, matchCase)) continue;
        if (down) return col;
        // Going up, later matches replace earlier ones, so "aa" in "aaa" gives column 1.
        last = col;
    }
    return last;
}

} // namespace

std::optional<BufferMatch> findInBuffer(const ScreenBuffer& b, const BufferSearch& s) {
    const int lastLine = std::max(b.scrollbackLines, 1) - 1;
    const int lowest = s.wholeBuffer ? 0 : std::clamp(b.firstScreenLine, 0, lastLine);
    // An empty text would match at every position.
    if (s.text.empty() || b.columns <= 0) return std::nullopt;
    const int length = static_cast<int>(s.text.size());
    auto found = [&](int line, int col) { return BufferMatch{line, col, col + length}; };
    if (s.down) {
        int line = s.restart ? lowest : std::clamp(s.endLine, 0, lastLine);
        int from = s.restart ? 0 : std::clamp(s.endColumn, 0, b.columns);
        for (; line <= lastLine; ++line, from = 0) {
            if (std::optional<int> col =
                    searchLine(b.line(line).chars(), b.columns, s.text, s.matchCase, true, from, b.columns))
                return found(line, *col);
        }
        return std::nullopt;
    }
    int line = s.restart ? lastLine : std::clamp(s.startLine, 0, lastLine);
    int to = s.restart ? b.columns : std::clamp(s.startColumn, 0, b.columns);
    for (; line >= lowest; --line, to = b.columns) {
        if (std::optional<int> col =
                searchLine(b.line(line).chars(), b.columns, s.text, s.matchCase, false, 0, to))
            return found(line, *col);
    }
    return std::nullopt;
}

void findAllInBuffer(const ScreenBuffer& b, std::string_view text, bool matchCase,
                     std::vector<BufferMatch>& out) {
    out.clear();
    if (text.empty() || b.columns <= 0) return;
    const int lines = std::min(b.scrollbackLines, static_cast<int>(b.ring.size()));
    const int length = static_cast<int>(text.size());
    const uint8_t first = folded(static_cast<uint8_t>(text[0]));
    const bool firstIsLetter = first >= 'a' && first <= 'z';
    for (int line = 0; line < lines; ++line) {
        const uint8_t* chars = b.line(line).chars();
        for (int col = 0; col + length <= b.columns;) {
            const uint8_t ch = chars[col];
            // The first byte decides almost every position; only then the whole text is compared.
            const bool candidate =
                (matchCase || !firstIsLetter) ? ch == static_cast<uint8_t>(text[0]) : folded(ch) == first;
            if (candidate && matchesAt(chars, b.columns, col, text, matchCase)) {
                out.push_back({line, col, col + length});
                // Going on after the match keeps the results from overlapping: "aa" in "aaaa"
                // gives columns 0 and 2.
                col += length;
                continue;
            }
            col += startsPair(ch) ? 2 : 1;
        }
    }
}

// A binary search, so `matches` must be ordered by line and start. A column inside a match gives
// the following one.
size_t matchAtOrAfter(const std::vector<BufferMatch>& matches, int line, int column) {
    const auto it =
        std::lower_bound(matches.begin(), matches.end(), std::pair(line, column),
                         [](const BufferMatch& m, const std::pair<int, int>& at) {
                             return m.line < at.first || (m.line == at.first && m.start < at.second);
                         });
    return static_cast<size_t>(it - matches.begin());
}

int viewTopShowing(const ScreenBuffer& b, int line) {
    const int rows = std::max(b.rows, 1);
    const int maxTop = std::max(b.scrollbackLines - b.rows, 0);
    return std::clamp(rows * (line / rows), 0, maxTop);
}

} // namespace velmo
