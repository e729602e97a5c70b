// Which cells the connection's selection covers, as painting reads it: the selection fields ordered,
// then one column range per buffer line. No Qt.
#pragma once

#include "term/term_connection.h"

namespace velmo {

struct OrderedSelection {
    bool empty = true;
    bool block = false;
    int startX = 0, startY = 0, endX = 0, endY = 0;
};

// Block selections order lines and columns independently; streams order the two ends as points.
OrderedSelection orderSelection(const TermConnection& c);

// Columns [begin, end) of a line; empty when begin >= end.
struct ColumnRange {
    int begin = 0;
    int end = 0;
    bool contains(int column) const { return column >= begin && column < end; }
};

// The selected columns of buffer line `line`, within 0 .. columns.
ColumnRange selectedColumns(const OrderedSelection& s, int line, int columns);

} // namespace velmo
