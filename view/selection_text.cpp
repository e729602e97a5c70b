/*
 * Walks the ordered selection line by line over the scroll-back and gathers the selected bytes
 * into one string.
 */
#include "view/selection_text.h"

#include "view/selection_cells.h"

#include <algorithm>

namespace velmo {

std::string plainText(TermConnection& c) {
    const OrderedSelection s = normaliseSelection(c);
    if (s.empty) return {};
    const ScreenBuffer& b = c.screen;
    const int columns = std::max(b.columns, 0);
    const int first = std::max(s.startY, 0);
    // Rows beyond the scroll-back or the ring are cut off.
    const int last = std::min({s.endY, b.scrollbackLines - 1, static_cast<int>(b.ring.size()) - 1});
    std::string out;
    for (int y = first; y <= last; ++y) {
        const ColumnRange r = selectedColumns(s, y, columns);
        const uint8_t* chars = b.line(y).chars();
        int end = r.end;
        while (end > r.begin && chars[end - 1] == ' ') --end;
        // The break precedes each line but the first, blank ones included, so none ends the text.
        if (y > first) out += "\r\n";
        if (end > r.begin)
            out.append(reinterpret_cast<const char*>(chars) + r.begin, static_cast<size_t>(end - r.begin));
    }
    return out;
}

} // namespace velmo
