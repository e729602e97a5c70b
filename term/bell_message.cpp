// Implements `term/bell_message.h`.
#include "term/bell_message.h"

#include <algorithm>

namespace velmo {
namespace {

// An index must lie within both the lines in use and the ring's storage before line() is called on
// it.
bool validLine(const ScreenBuffer& b, int index) {
    return index >= 0 && index < b.scrollbackLines && static_cast<size_t>(index) < b.ring.size();
}

// The line's text without trailing blanks (0 bytes count as blanks), cut whole characters.
std::string lineText(const ScreenBuffer& b, int index) {
    const LineRef l = b.line(index);
    const uint8_t* chars = l.chars();
    int end = b.columns;
    while (end > 0 && (chars[end - 1] == ' ' || chars[end - 1] == 0)) --end;
    std::string text;
    text.reserve(static_cast<size_t>(end));
    for (int i = 0; i < end && text.size() < kMaxBellMessageBytes;) {
        const uint8_t ch = chars[i];
        if (ch >= 0x80 && i + 1 < end) {
            // A pair that no longer fits ends the text, so the limit does not split a character.
            if (text.size() + 2 > kMaxBellMessageBytes) break;
            text.push_back(static_cast<char>(ch));
            text.push_back(static_cast<char>(chars[i + 1]));
            i += 2;
        } else {
            // Control bytes, 0 included, become spaces; a high byte in the last cell has no
            // partner and is copied alone.
            text.push_back(ch < 0x20 ? ' ' : static_cast<char>(ch));
            ++i;
        }
    }
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace

// Tries the cursor's line if it changed, then the other changed lines from the bottom up, passing
// over blank ones. If none has text, the cursor's line is used even though unchanged, and the
// result may be empty.
std::string bellMessageLine(const ScreenBuffer& b) {
    if (b.ring.empty()) return std::string();
    const int cursor = b.cursorY;
    if (validLine(b, cursor) && b.line(cursor).dirty()) {
        std::string text = lineText(b, cursor);
        if (!text.empty()) return text;
    }
    // Clamped to existing lines; from above to simply skips the loop.
    const int from = std::max(b.dirtyLinesFrom, 0), to = std::min(b.dirtyLinesTo, b.scrollbackLines - 1);
    for (int i = to; i >= from; --i) {
        if (!validLine(b, i) || !b.line(i).dirty()) continue;
        std::string text = lineText(b, i);
        if (!text.empty()) return text;
    }
    return validLine(b, cursor) ? lineText(b, cursor) : std::string();
}

} // namespace velmo
