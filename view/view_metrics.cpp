/*
 * Integer arithmetic between pixels, cells and scroll positions, without stored state: results
 * depend on the arguments alone. computeMargins has to run again after a change of cell or window
 * size, because the two point functions subtract its margins before they divide by the cell size.
 */
#include "view/view_metrics.h"

#include "term/screen_buffer.h"

#include <algorithm>

namespace velmo {

// Works on pairs of columns, since a full-width character takes two cells. For 850 x 600 pixels
// and 80 x 24 cells: 850 / 40 = 21, made even 20; 600 / 24 = 25, made even 24; the result is
// height 24, width 10.
std::optional<FollowedFontSize> followWindowFontSize(int clientWidth, int clientHeight, int columns,
                                                     int rows) {
    if (clientWidth <= 0 || clientHeight <= 0) return std::nullopt;
    const int pairs = columns / 2;
    if (pairs <= 0 || rows <= 0) return std::nullopt;
    int charWidth = clientWidth / pairs;
    if (charWidth % 2) --charWidth;
    int height = clientHeight / rows;
    if (height % 2) --height;
    charWidth = std::max(charWidth, kMinFollowCharWidth);
    height = std::max(height, kMinFollowFontHeight);
    return FollowedFontSize{height, charWidth / 2};
}

void computeMargins(ViewMetrics& m, int clientWidth, int clientHeight, int columns, int rows) {
    m.leftMargin = (clientWidth - columns * m.cellWidth) / 2;
    m.topMargin = (clientHeight - rows * m.cellHeight) / 2;
}

int scrolledPosition(ScrollCode code, int position, int maximum, int rows, int thumb) {
    switch (code) {
    case ScrollCode::LineUp:
        return position > 0 ? position - 1 : position;
    case ScrollCode::LineDown:
        return position < maximum ? position + 1 : position;
    case ScrollCode::PageUp:
        return std::max(position - rows, 0);
    case ScrollCode::PageDown:
        return std::min(position + rows, maximum);
    case ScrollCode::ThumbTrack:
        return std::clamp(thumb, 0, std::max(maximum, 0));
    case ScrollCode::Other:
        break;
    }
    return position;
}

int wheelPosition(int delta, int position, int maximum) {
    if (!((delta > 0 && position > 0) || (delta < 0 && position < maximum))) return position;
    // Part of a notch divides to 0 and moves nothing. The 64-bit sum cannot overflow before it is
    // clamped.
    const long long moved = static_cast<long long>(position) - delta / 120;
    return static_cast<int>(std::clamp<long long>(moved, 0, std::max(maximum, 0)));
}

CellPoint cellAtPoint(const ViewMetrics& m, int columns, int rows, int x, int y) {
    CellPoint p;
    if (m.cellWidth <= 0 || m.cellHeight <= 0) return p;
    const int xs = std::max(0, x - m.leftMargin), ys = std::max(0, y - m.topMargin);
    // With no rows the upper bound is -1, and the outer max still gives row 0.
    p.row = std::max(0, std::min(ys / m.cellHeight, rows - 1));
    p.column = std::clamp(xs / m.cellWidth, 0, std::max(columns, 0));
    return p;
}

int snapColumn(const ViewMetrics& m, int columns, const uint8_t* chars, bool dbcsMouse, int x, int column) {
    if (m.cellWidth <= 0) return 0;
    const int xs = std::max(0, x - m.leftMargin);
    if (xs < m.cellWidth) return 0;
    column = std::clamp(column, 0, std::max(columns, 0));
    // Doubled to avoid halving an odd width; the exact middle counts as left.
    const bool rightHalf = 2 * (xs % m.cellWidth) > m.cellWidth;
    if (dbcsMouse && chars) {
        // With a lead byte in column 4, a point on column 4 stays at 4 and one on column 5 goes to
        // 6, whichever half of the cell it hits.
        if (column > 0 && isDbcsLead(chars, columns, column - 1))
            ++column;
        else if (!(column < columns && isDbcsLead(chars, columns, column)) && rightHalf)
            ++column;
    } else if (rightHalf) {
        ++column;
    }
    // The step to the right can pass the end of the line by one.
    return std::min(column, std::max(columns, 0));
}

} // namespace velmo
