// The connection's selection: its fields ordered, the cells it covers on each buffer line (as painting
// reads them) and its plain text for the clipboard.
#pragma once

#include "term/term_connection.h"

#include <string>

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

// The selected bytes of every line without their trailing spaces, lines joined by CR LF; empty for an
// empty selection. Normalises the selection first.
std::string plainText(TermConnection& c);

} // namespace velmo
