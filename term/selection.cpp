/*
 * Puts the two ends of a selection in order, works out which cells of a buffer line lie between
 * them and copies those cells out as text. plainText stores the ordered ends back in the
 * connection, then takes one column range per line from selectedColumns. End columns are exclusive
 * throughout.
 */
#include "term/selection.h"

#include <algorithm>
#include <utility>

namespace velmo {

OrderedSelection orderSelection(const TermConnection& c) {
    OrderedSelection s;
    s.block = c.blockSelect != 0;
    s.startX = c.selStartX;
    s.startY = c.selStartY;
    s.endX = c.selEndX;
    s.endY = c.selEndY;
    s.empty = s.startX == s.endX && s.startY == s.endY;
    if (s.block) {
        if (s.startY > s.endY) std::swap(s.startY, s.endY);
        if (s.startX > s.endX) std::swap(s.startX, s.endX);
    } else if (s.startY > s.endY || (s.startY == s.endY && s.startX > s.endX)) {
        std::swap(s.startX, s.endX);
        std::swap(s.startY, s.endY);
    }
    return s;
}

OrderedSelection normaliseSelection(TermConnection& c) {
    const OrderedSelection s = orderSelection(c);
    c.selStartX = s.startX;
    c.selStartY = s.startY;
    c.selEndX = s.endX;
    c.selEndY = s.endY;
    return s;
}

void clearSelection(TermConnection& c) {
    c.selEndX = c.selStartX;
    c.selEndY = c.selStartY;
}

ColumnRange selectedColumns(const OrderedSelection& s, int line, int columns) {
    if (s.empty || line < s.startY || line > s.endY) return {};
    ColumnRange r;
    if (s.block || s.startY == s.endY) {
        r = {s.startX, s.endX};
    } else if (line == s.startY) {
        r = {s.startX, columns};
    } else if (line == s.endY) {
        r = {0, s.endX};
    } else {
        r = {0, columns};
    }
    // Lets plainText index cells with the result whatever the stored ends hold.
    r.begin = std::clamp(r.begin, 0, columns);
    r.end = std::clamp(r.end, 0, columns);
    return r;
}

std::string plainText(TermConnection& c) {
    const OrderedSelection s = normaliseSelection(c);
    if (s.empty) return {};
    const ScreenBuffer& b = c.screen;
    const int columns = std::max(b.columns, 0);
    const int first = std::max(s.startY, 0);
    // An empty ring makes this -1 or less, so the loop never asks for a line.
    const int last = std::min({s.endY, b.scrollbackLines - 1, static_cast<int>(b.ring.size()) - 1});
    std::string out;
    for (int y = first; y <= last; ++y) {
        const ColumnRange r = selectedColumns(s, y, columns);
        const uint8_t* chars = b.line(y).chars();
        int end = r.end;
        while (end > r.begin && chars[end - 1] == ' ') --end;
        // Added before the blank check, so a blank line inside the selection survives as an empty
        // one.
        if (y > first) out += "\r\n";
        if (end > r.begin)
            out.append(reinterpret_cast<const char*>(chars) + r.begin, static_cast<size_t>(end - r.begin));
    }
    return out;
}

} // namespace velmo
