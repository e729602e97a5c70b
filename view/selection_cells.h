// Which cells the connection's selection covers, as painting reads it: the selection fields ordered,
// then one column range per buffer line. No Qt.
#pragma once

#include "term/term_connection.h"
#include "view/view_metrics.h"

namespace velmo {

struct OrderedSelection {
    bool empty = true;
    bool block = false;
    int startX = 0, startY = 0, endX = 0, endY = 0;
};

// Block selections order lines and columns independently; streams order the two ends as points.
OrderedSelection orderSelection(const TermConnection& c);
// Orders the selection and writes the ordered ends back into the connection.
OrderedSelection normaliseSelection(TermConnection& c);
// End = anchor: no selection.
void clearSelection(TermConnection& c);

// Columns [begin, end) of a line; empty when begin >= end.
struct ColumnRange {
    int begin = 0;
    int end = 0;
    bool contains(int column) const { return column >= begin && column < end; }
};

// The selected columns of buffer line `line`, within 0 .. columns.
ColumnRange selectedColumns(const OrderedSelection& s, int line, int columns);

// The cell under a client point: the visible row (clamped to rows - 1) and the column (0 .. columns).
struct CellPoint {
    int column = 0;
    int row = 0;
};
CellPoint cellAtPoint(const ViewMetrics& m, int columns, int rows, int x, int y);
// A selection end snaps to the nearest cell boundary. With `dbcsMouse` (and the line's cells given) a
// point on the second half of a double-byte character goes after it and one on its first half before
// it; otherwise the right half of a cell goes after it. The first cell always gives column 0.
int snapColumn(const ViewMetrics& m, int columns, const uint8_t* chars, bool dbcsMouse, int x, int column);

} // namespace velmo
