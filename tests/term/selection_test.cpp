// The selection: ordered ends and the selected columns of each line, as painting reads them.
#include "term/selection.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TermConnection selection(int x0, int y0, int x1, int y1, bool block) {
    TermConnection c;
    c.selStartX = x0;
    c.selStartY = y0;
    c.selEndX = x1;
    c.selEndY = y1;
    c.blockSelect = block;
    return c;
}

TEST(SelectionTest, SelectedColumnsPerLine) {
    struct Case {
        int x0, y0, x1, y1;
        bool block;
        int line;
        ColumnRange expected;
    };
    const Case cases[] = {
        // Dragged from column 10 of line 5 up to column 3 of line 2.
        {10, 5, 3, 2, false, 2, {3, 80}},
        {10, 5, 3, 2, false, 3, {0, 80}},
        {10, 5, 3, 2, false, 5, {0, 10}},
        {10, 5, 3, 2, false, 6, {0, 0}},
        {10, 5, 3, 2, false, 1, {0, 0}},
        // The same drag with Shift: the rectangle of columns 3-9.
        {10, 5, 3, 2, true, 2, {3, 10}},
        {10, 5, 3, 2, true, 5, {3, 10}},
        {10, 5, 3, 2, true, 6, {0, 0}},
        {12, 4, 7, 4, false, 4, {7, 12}},   // one line, backwards
        {5, 4, 5, 4, false, 4, {0, 0}},     // empty
        {-3, 4, 200, 4, false, 4, {0, 80}}, // ends outside the line are clamped
    };
    for (const Case& c : cases) {
        const ColumnRange r =
            selectedColumns(orderSelection(selection(c.x0, c.y0, c.x1, c.y1, c.block)), c.line, 80);
        const bool empty = r.begin >= r.end, expectedEmpty = c.expected.begin >= c.expected.end;
        EXPECT_EQ(empty, expectedEmpty)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " line " << c.line;
        if (!expectedEmpty) {
            EXPECT_EQ(r.begin, c.expected.begin) << "line " << c.line;
            EXPECT_EQ(r.end, c.expected.end) << "line " << c.line;
        }
    }
}

TEST(SelectionTest, EmptyOnlyWhenBothEndsMeet) {
    EXPECT_TRUE(orderSelection(selection(4, 9, 4, 9, false)).empty);
    EXPECT_FALSE(orderSelection(selection(4, 9, 4, 10, false)).empty);
    EXPECT_FALSE(orderSelection(selection(4, 9, 5, 9, true)).empty);
}

} // namespace
} // namespace velmo
