/*
 * Converts between mouse points, cells and the selection stored in the connection. A point becomes
 * a cell, its column can be snapped to a boundary, and the stored ends are put in order before
 * each line is asked for its columns. Columns are boundaries as well as cells, so they run up to
 * and including the line's width.
 */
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

OrderedSelection normaliseSelection(TermConnection& c) {
    const OrderedSelection s = orderSelection(c);
    c.selStartX = s.startX;
    c.selStartY = s.startY;
    c.selEndX = s.endX;
    c.selEndY = s.endY;
    // From here on the connection's start fields no longer tell which end was the anchor.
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
    r.begin = std::clamp(r.begin, 0, columns);
    r.end = std::clamp(r.end, 0, columns);
    return r;
}

CellPoint cellAtPoint(const ViewMetrics& m, int columns, int rows, int x, int y) {
    CellPoint p;
    if (m.cellWidth <= 0 || m.cellHeight <= 0) return p;
    const int xs = std::max(0, x - m.leftMargin), ys = std::max(0, y - m.topMargin);
    // The outer max keeps the row at 0 even when there are no rows.
    p.row = std::max(0, std::min(ys / m.cellHeight, rows - 1));
    p.column = std::clamp(xs / m.cellWidth, 0, std::max(columns, 0));
    return p;
}

int snapColumn(const ViewMetrics& m, int columns, const uint8_t* chars, bool dbcsMouse, int x, int column) {
    if (m.cellWidth <= 0) return 0;
    const int xs = std::max(0, x - m.leftMargin);
    if (xs < m.cellWidth) return 0;
    column = std::clamp(column, 0, std::max(columns, 0));
    // The exact middle counts as left: in an 8-pixel cell, offset 4 stays and offset 5 moves on.
    const bool rightHalf = 2 * (xs % m.cellWidth) > m.cellWidth;
    if (dbcsMouse && chars) {
        // For a pair in cells 4 and 5, a point in cell 5 gives 6, while one anywhere in cell 4
        // stays at 4, even on its right half.
        if (column > 0 && isDbcsLead(chars, columns, column - 1))
            ++column;
        else if (!(column < columns && isDbcsLead(chars, columns, column)) && rightHalf)
            ++column;
    } else if (rightHalf) {
        ++column;
    }
    return std::min(column, std::max(columns, 0));
}

} // namespace velmo
