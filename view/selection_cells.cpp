#include "view/selection_cells.h"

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
    r.begin = std::clamp(r.begin, 0, columns);
    r.end = std::clamp(r.end, 0, columns);
    return r;
}

} // namespace velmo
