/*
 * Tests the buffer that holds scroll-back and screen, comparing each operation with a picture
 * worked out by hand. Lines are addressed by index from the oldest at 0; outside document mode the
 * screen is the last rows lines. cursorY is such an absolute index, while scrollTop and
 * scrollBottom are rows counted from firstScreenLine. A typical test allocates a buffer, stamps
 * lines with their own numbers, sets cursor and region fields directly, runs an operation and
 * reads the lines back, so a label found at another index shows how far it moved. The closing
 * random test replays the line operations on a plain vector model and compares every line after
 * each step.
 */
#include "term/screen_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace velmo {
namespace {

// The sizes must be set before allocateBuffer, which derives the screen position, the cursor and
// the scroll region from them and may raise the line count: 10 lines for 24 rows become 24.
ScreenBuffer makeBuffer(int lines, int columns, int rows, bool document = false) {
    ScreenBuffer b;
    b.scrollbackLines = lines;
    b.columns = columns;
    b.rows = rows;
    b.documentMode = document;
    allocateBuffer(b);
    return b;
}

// Trailing blanks are cut, so a written space at the end cannot be told from an untouched cell. On
// a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which yields the empty
// string.
std::string text(const ScreenBuffer& b, int index) {
    LineRef l = b.line(index);
    std::string s(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(b.columns));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Writes cells directly: no dirty mark is set, the cursor stays, and text beyond the width is
// dropped. Cells after the text keep their old contents, so a short label over a longer one leaves
// the old tail visible.
void put(ScreenBuffer& b, int index, const std::string& s, uint8_t attr = kDefaultAttr) {
    LineRef l = b.line(index);
    for (size_t i = 0; i < s.size() && static_cast<int>(i) < b.columns; ++i) {
        l.chars()[i] = static_cast<uint8_t>(s[i]);
        l.attrs()[i] = attr;
    }
}

// Labels every line with its index so that movements are visible.
void label(ScreenBuffer& b) {
    for (int i = 0; i < b.scrollbackLines; ++i) put(b, i, "L" + std::to_string(i));
}

TEST(ScreenBufferTest, AllocationPutsTheScreenAtTheEnd) {
    ScreenBuffer b = makeBuffer(72, 80, 24);
    EXPECT_EQ(b.firstScreenLine, 48);
    EXPECT_EQ(b.lastScreenLine, 71);
    EXPECT_EQ(b.cursorY, 48);
    EXPECT_EQ(b.viewTop, 48);
    EXPECT_EQ(b.scrollBottom, 23);
    EXPECT_EQ(b.savedY, 48) << "the saved cursor starts at the screen's home";
    EXPECT_TRUE(isBlankLine(b, 0));

    ScreenBuffer few = makeBuffer(10, 80, 24);
    EXPECT_EQ(few.scrollbackLines, 24) << "never fewer lines than rows";
    // A document shows its first lines, so its screen starts at 0 although 48 - 24 would give 24.
    ScreenBuffer doc = makeBuffer(48, 80, 24, true);
    EXPECT_EQ(doc.firstScreenLine, 0);
    EXPECT_EQ(doc.cursorY, 0);
}

TEST(ScreenBufferTest, LineFeedAtBottomOfFullRegionPushesTopLineIntoScrollback) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.cursorY = b.lastScreenLine;
    lineFeed(b);
    EXPECT_EQ(b.cursorY, b.lastScreenLine);
    EXPECT_EQ(text(b, 19), "L20") << "old top screen line is the newest scroll-back line";
    EXPECT_EQ(text(b, 0), "L1");
    EXPECT_EQ(text(b, 28), "L29");
    EXPECT_EQ(text(b, 29), "") << "the oldest line came back blank at the bottom";
    // Each screen row now shows another line's text, so all of them need repainting and not just
    // the new blank one.
    for (int i = b.firstScreenLine; i <= b.lastScreenLine; ++i) EXPECT_TRUE(b.line(i).dirty()) << i;
}

TEST(ScreenBufferTest, LineFeedAboveBottomOnlyMovesTheCursor) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    lineFeed(b);
    EXPECT_EQ(b.cursorY, 21);
    EXPECT_EQ(text(b, 20), "L20");
}

TEST(ScreenBufferTest, LineFeedInRegionBelowTopKeepsScrollback) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.scrollTop = 5;
    b.scrollBottom = 8;
    b.cursorY = b.firstScreenLine + 8;
    lineFeed(b);
    EXPECT_EQ(text(b, 25), "L26") << "row 5's old contents are gone";
    EXPECT_EQ(text(b, 27), "L28");
    EXPECT_EQ(text(b, 28), "");
    EXPECT_EQ(text(b, 29), "L29") << "rows below the region stay";
    EXPECT_EQ(text(b, 19), "L19") << "scroll-back unchanged";
    EXPECT_EQ(text(b, 20), "L20");
}

TEST(ScreenBufferTest, LineFeedBelowRegionScrollsRegionFromTheTop) {
    // Region rows 0..6 of 10; cursor on the last row, below the region.
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.scrollBottom = 6;
    b.cursorY = b.lastScreenLine;
    lineFeed(b);
    EXPECT_EQ(b.cursorY, b.lastScreenLine);
    EXPECT_EQ(text(b, 19), "L20") << "the top screen row went into the scroll-back";
    EXPECT_EQ(text(b, 25), "L26");
    EXPECT_EQ(text(b, 26), "") << "new blank line at the region's bottom";
    EXPECT_EQ(text(b, 27), "L27");
    EXPECT_EQ(text(b, 29), "L29");
    EXPECT_EQ(text(b, 0), "L1");
}

TEST(ScreenBufferTest, EmptyOrInvertedRegionActsAsFullScreen) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.scrollTop = 7;
    b.scrollBottom = 3;
    b.cursorY = b.lastScreenLine;
    lineFeed(b);
    EXPECT_EQ(text(b, 19), "L20");
    EXPECT_EQ(text(b, 29), "");

    ScreenBuffer far = makeBuffer(30, 40, 10);
    far.scrollBottom = 500;
    far.cursorY = far.lastScreenLine;
    lineFeed(far); // must stay inside the buffer
    EXPECT_EQ(far.cursorY, far.lastScreenLine);
}

TEST(ScreenBufferTest, EraseBelowCursorPushesPageAndRestoresAbove) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.cursorY = b.firstScreenLine + 4;
    b.cursorX = 2;
    eraseInDisplay(b, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(text(b, 10 + i), "L" + std::to_string(20 + i)) << "copy of screen";
    EXPECT_EQ(text(b, 0), "L10");
    EXPECT_EQ(text(b, 20), "L20") << "above the cursor unchanged";
    EXPECT_EQ(text(b, 23), "L23");
    // Only columns 0 and 1 survive on the cursor line, so L24 is cut to L2.
    EXPECT_EQ(text(b, 24), "L2") << "cursor line keeps the cells before the cursor";
    for (int i = 25; i < 30; ++i) EXPECT_EQ(text(b, i), "") << i;
    EXPECT_EQ(b.cursorY, 24);
}

TEST(ScreenBufferTest, EraseAboveCursorKeepsCursorCellOnwards) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    put(b, 24, "abcdefgh");
    b.cursorY = 24;
    b.cursorX = 3;
    // Mode 1 clears columns 0 to 2 and leaves the cursor's own cell, the d in column 3.
    eraseInDisplay(b, 1);
    EXPECT_EQ(text(b, 24), "   defgh");
    for (int i = 20; i < 24; ++i) EXPECT_EQ(text(b, i), "");
    EXPECT_EQ(text(b, 25), "L25");
    EXPECT_EQ(text(b, 29), "L29");
}

TEST(ScreenBufferTest, EraseAllAndSmallBuffersLeaveBlankScreen) {
    for (int mode : {0, 1, 2}) {
        ScreenBuffer b = makeBuffer(15, 40, 10); // fewer than two pages
        label(b);
        b.cursorY = b.firstScreenLine + 4;
        b.cursorX = 3;
        eraseInDisplay(b, mode);
        for (int i = b.firstScreenLine; i <= b.lastScreenLine; ++i)
            EXPECT_EQ(text(b, i), "") << mode << " " << i;
        EXPECT_EQ(text(b, 0), "L10") << "the old screen still reached the scroll-back";
    }
}

TEST(ScreenBufferTest, EraseInLineModes) {
    struct Case {
        int mode;
        // With the cursor at column 3, mode 0 clears from d onwards and mode 1 clears abc. The
        // unknown mode 7 behaves like mode 0.
        std::string expect;
    } cases[] = {{0, "abc"}, {1, "   defghij"}, {2, ""}, {7, "abc"}};
    for (const Case& c : cases) {
        ScreenBuffer b = makeBuffer(24, 40, 24);
        put(b, 0, "abcdefghij");
        b.cursorX = 3;
        eraseInLine(b, c.mode);
        EXPECT_EQ(text(b, 0), c.expect) << c.mode;
        EXPECT_EQ(b.line(0).dirtyFirst(), 0);
        // The mark covers the whole line in every mode, even where only part was cleared. Its end
        // here is the column count, 40, whereas the scrolling operations checked further down end
        // theirs at columns - 1.
        EXPECT_EQ(b.line(0).dirtyLast(), 40);
    }
}

TEST(ScreenBufferTest, InsertAndDeleteLines) {
    ScreenBuffer b = makeBuffer(30, 40, 10);
    label(b);
    b.cursorY = b.lastScreenLine - 2;
    insertLines(b, 3);
    EXPECT_EQ(text(b, 27), "");
    EXPECT_EQ(text(b, 28), "");
    EXPECT_EQ(text(b, 29), "");
    EXPECT_EQ(text(b, 26), "L26");

    label(b);
    b.cursorY = 22;
    insertLines(b, 2);
    EXPECT_EQ(text(b, 22), "");
    EXPECT_EQ(text(b, 23), "");
    EXPECT_EQ(text(b, 24), "L22");
    EXPECT_EQ(text(b, 29), "L27");

    label(b);
    b.cursorY = b.lastScreenLine;
    // Only one line is left at the cursor, so the count of 5 is cut to 1 and L28 above stays.
    deleteLines(b, 5);
    EXPECT_EQ(text(b, 29), "");
    EXPECT_EQ(text(b, 28), "L28");

    label(b);
    b.cursorY = 21;
    deleteLines(b, 2);
    EXPECT_EQ(text(b, 21), "L23");
    EXPECT_EQ(text(b, 27), "L29");
    EXPECT_EQ(text(b, 28), "");
    EXPECT_EQ(text(b, 29), "");
}

TEST(ScreenBufferTest, InsertCharsKeepsColoursAndDeleteCharsBlanksTheEnd) {
    // The text fills the width of 10 exactly, so cells pushed over the right edge show up as
    // missing letters.
    ScreenBuffer b = makeBuffer(24, 10, 24);
    put(b, 0, "abcdefghij", 0x1F);
    b.cursorX = 2;
    // c to g move from columns 2 to 6 to columns 5 to 9 with their colours, and hij is lost. The
    // opened cells take the default attribute, not that of their neighbours.
    insertChars(b, 3);
    EXPECT_EQ(text(b, 0), "ab   cdefg");
    EXPECT_EQ(b.line(0).attrs()[5], 0x1F);
    EXPECT_EQ(b.line(0).attrs()[2], kDefaultAttr);

    // Removes the three blanks and the c. defg then starts at column 2, and columns 6 to 9 are
    // blank in the default colour.
    deleteChars(b, 4);
    EXPECT_EQ(text(b, 0), "abdefg");
    EXPECT_EQ(b.line(0).attrs()[2], 0x1F);
    EXPECT_EQ(b.line(0).attrs()[9], kDefaultAttr);

    b.cursorX = 99;
    deleteChars(b, 5); // beyond the line: clamps, changes nothing
    EXPECT_EQ(b.cursorX, 10);
    EXPECT_EQ(text(b, 0), "abdefg");
}

TEST(ScreenBufferTest, ResizeKeepsCellsAndOldestLines) {
    ScreenBuffer b = makeBuffer(30, 80, 10);
    label(b);
    put(b, 5, std::string(80, 'x'));
    resizeBuffer(b, 30, 60, 10);
    EXPECT_EQ(text(b, 5), std::string(60, 'x'));
    resizeBuffer(b, 30, 80, 10);
    EXPECT_EQ(text(b, 5), std::string(60, 'x')) << "cells beyond the narrower width come back blank";

    // Shrinking from 30 to 20 lines drops the newest ten, the cursor's line among them, so the
    // cursor is pulled back to the last line, 19.
    b.cursorY = 29;
    resizeBuffer(b, 20, 80, 10);
    EXPECT_EQ(b.scrollbackLines, 20);
    EXPECT_EQ(text(b, 0), "L0") << "the oldest lines stay";
    EXPECT_EQ(text(b, 19), "L19");
    EXPECT_EQ(b.cursorY, 19);
    EXPECT_EQ(b.firstScreenLine, 10);

    resizeBuffer(b, 5, 80, 10);
    EXPECT_EQ(b.scrollbackLines, 10) << "raised to the row count";
    EXPECT_EQ(b.firstScreenLine, 0);

    b.cursorY = 0;
    resizeBuffer(b, 40, 80, 10);
    EXPECT_GE(b.cursorY, b.firstScreenLine) << "the cursor stays on the screen";
}

TEST(ScreenBufferTest, ResizeReLaysLinesOnlyWhenTheWidthChanges) {
    // Line 3 is dirty, has a link and a character byte left on its terminator.
    struct Case {
        // Changing only the line count, up or down, keeps the marks and the terminator byte; a new
        // width clears both, while text, colours and the link flag survive either way.
        int lines, columns;
        bool keepsMarks;
    } cases[] = {{30, 40, true}, {20, 40, true}, {40, 40, true}, {30, 50, false}, {20, 30, false}};
    for (const Case& c : cases) {
        ScreenBuffer b = makeBuffer(30, 40, 10);
        put(b, 3, "abc", 0x1E);
        LineRef l = b.line(3);
        // Two marks on one line merge into the range from the lowest to the highest column, here 2
        // to 5.
        markDirty(b, 3, 2);
        markDirty(b, 3, 5);
        l.terminator() = 'x';
        l.hasLink() = 1;
        resizeBuffer(b, c.lines, c.columns, 10);
        LineRef after = b.line(3);
        EXPECT_EQ(text(b, 3), "abc") << c.lines << "x" << c.columns;
        EXPECT_EQ(after.attrs()[2], 0x1E) << c.lines << "x" << c.columns;
        EXPECT_EQ(after.hasLink(), 1) << "always carried, " << c.lines << "x" << c.columns;
        EXPECT_EQ(after.dirty(), c.keepsMarks ? 1 : 0) << c.lines << "x" << c.columns;
        EXPECT_EQ(after.dirtyFirst(), c.keepsMarks ? 2 : 0) << c.lines << "x" << c.columns;
        EXPECT_EQ(after.dirtyLast(), c.keepsMarks ? 5 : 0) << c.lines << "x" << c.columns;
        EXPECT_EQ(after.terminator(), c.keepsMarks ? 'x' : 0) << c.lines << "x" << c.columns;
    }
}

TEST(ScreenBufferTest, DocumentGrowsAndErasesInPlace) {
    ScreenBuffer b = makeBuffer(8, 20, 4, true);
    label(b);
    b.cursorY = 7;
    lineFeed(b);
    EXPECT_EQ(b.scrollbackLines, 12) << "grew by rows lines";
    EXPECT_EQ(b.cursorY, 8);
    EXPECT_EQ(text(b, 7), "L7");

    b.cursorY = 3;
    b.cursorX = 1;
    // No page is pushed: the line is cleared from column 1, leaving the L of L3, and the lines
    // below are cleared where they are.
    eraseInDisplay(b, 0);
    EXPECT_EQ(text(b, 2), "L2") << "nothing rotated";
    EXPECT_EQ(text(b, 3), "L");
    EXPECT_EQ(text(b, 4), "");
    label(b);
    eraseInDisplay(b, 1);
    EXPECT_EQ(text(b, 2), "");
    EXPECT_EQ(text(b, 3), " 3");
    EXPECT_EQ(text(b, 4), "L4");
}

TEST(ScreenBufferTest, DocumentStopsGrowingAtTheLimit) {
    // Once at kMaxBufferLines the document neither grows nor lets the cursor run past its last
    // line.
    ScreenBuffer b = makeBuffer(kMaxBufferLines, 20, 24, true);
    b.cursorY = b.lastScreenLine;
    lineFeed(b);
    EXPECT_EQ(b.scrollbackLines, kMaxBufferLines);
    EXPECT_EQ(b.cursorY, kMaxBufferLines - 1);
}

TEST(ScreenBufferTest, DbcsLeadWalk) {
    // "A" then a Big5 pair, then "b", then a lead byte in the last column.
    const uint8_t line[] = {'A', 0xA4, 0xA4, 'b', 0xA4};
    struct Case {
        int column;
        bool lead;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(isDbcsLead(line, 5, c.column), c.lead) << c.column;
}

// A plain model of the line operations, without the ring, to check the ring against: each line's text
// and whether it carries a whole-line dirty mark (every mark these operations set is whole).
struct ModelBuffer {
    std::vector<std::string> lines;
    std::vector<bool> marked;
    int rows;
    int first() const { return static_cast<int>(lines.size()) - rows; }
};

// The region must be valid, with top not above bottom, since the model does none of the clamping
// tested above. cursor is an absolute line index and is advanced in place.
void modelLineFeed(ModelBuffer& m, int top, int bottom, int& cursor) {
    int absBottom = m.first() + bottom;
    if (cursor < absBottom) {
        ++cursor;
        return;
    }
    // Every line of the scrolled range moves, from the oldest one when the region starts at the top.
    int start = top == 0 ? 0 : m.first() + top;
    // Copying runs upwards in index, so each line is read before it is overwritten.
    for (int i = start; i < absBottom; ++i) m.lines[i] = m.lines[i + 1];
    m.lines[absBottom] = "";
    for (int i = start; i <= absBottom; ++i) m.marked[i] = true;
}

// The fixed seed gives the same sequence on every run, so the round and step in a failure message
// can be reached again.
TEST(ScreenBufferTest, RingMatchesPlainModelOverRandomOperations) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // n runs from 12 to 41 and rows from 4 to 11, so n always exceeds rows and allocation does
        // not raise it. Pairs such as 12 and 11 also cover buffers of fewer than two pages.
        const int n = 12 + static_cast<int>(rng() % 30), rows = 4 + static_cast<int>(rng() % 8);
        ScreenBuffer b = makeBuffer(n, 20, rows);
        ModelBuffer m{std::vector<std::string>(static_cast<size_t>(b.scrollbackLines)),
                      std::vector<bool>(static_cast<size_t>(b.scrollbackLines)), rows};
        int counter = 0;
        for (int step = 0; step < 400; ++step) {
            int op = static_cast<int>(rng() % 6);
            int top = 0, bottom = rows - 1;
            // About one step in three may narrow the region by a row at the top, the bottom or
            // both. With at least 4 rows, it keeps two or more.
            if (rng() % 3 == 0) {
                top = static_cast<int>(rng() % 2);
                bottom = rows - 1 - static_cast<int>(rng() % 2);
            }
            b.scrollTop = top;
            b.scrollBottom = bottom;
            if (op == 0) { // write a label on a random screen line
                int y = b.firstScreenLine + static_cast<int>(rng() % static_cast<unsigned>(rows));
                // The counter only rises, so a new label is never shorter than the one it
                // overwrites. put leaves old cells behind the text, and a shorter label would
                // therefore disagree with the model.
                std::string s = "x" + std::to_string(counter++);
                put(b, y, s);
                m.lines[static_cast<size_t>(y)] = s;
            } else if (op <= 2) { // line feed from the bottom
                // Standing on the region's bottom row, the cursor cannot just move down, so every
                // feed scrolls.
                b.cursorY = b.firstScreenLine + bottom;
                int cursor = b.cursorY;
                lineFeed(b);
                modelLineFeed(m, top, bottom, cursor);
            } else if (op == 3) { // erase all: page pushed
                eraseInDisplay(b, 2);
                std::vector<std::string> old = m.lines;
                std::vector<bool> oldMarked = m.marked;
                for (int j = 0; j < n - rows; ++j) {
                    m.lines[static_cast<size_t>(j)] = old[static_cast<size_t>(j + rows)];
                    m.marked[static_cast<size_t>(j)] = oldMarked[static_cast<size_t>(j + rows)];
                }
                // The old screen loses its marks as it enters the scroll-back; the new screen is marked.
                for (int j = std::max(n - 2 * rows, 0); j < n - rows; ++j)
                    m.marked[static_cast<size_t>(j)] = false;
                for (int j = n - rows; j < n; ++j) {
                    m.lines[static_cast<size_t>(j)] = "";
                    m.marked[static_cast<size_t>(j)] = true;
                }
            } else if (op == 4) { // insert lines
                b.cursorY = b.firstScreenLine + top;
                int k = 1 + static_cast<int>(rng() % 3);
                insertLines(b, k);
                int cy = b.cursorY, bot = b.firstScreenLine + bottom;
                // A region of two rows with k = 3 inserts only two lines.
                k = std::min(k, bot - cy + 1);
                // Runs from the bottom up so that each source line is read before it is
                // overwritten.
                for (int j = bot; j >= cy + k; --j)
                    m.lines[static_cast<size_t>(j)] = m.lines[static_cast<size_t>(j - k)];
                for (int j = cy; j < cy + k; ++j) m.lines[static_cast<size_t>(j)] = "";
                for (int j = cy; j <= bot; ++j) m.marked[static_cast<size_t>(j)] = true;
            } else { // delete lines
                // Deleting ignores the region: the cursor may be on any screen row, and lines move
                // up from the very last line of the buffer.
                b.cursorY = b.firstScreenLine + static_cast<int>(rng() % static_cast<unsigned>(rows));
                int k = 1 + static_cast<int>(rng() % 3);
                deleteLines(b, k);
                int cy = b.cursorY, last = n - 1;
                k = std::min(k, last - cy + 1);
                for (int j = cy; j + k <= last; ++j)
                    m.lines[static_cast<size_t>(j)] = m.lines[static_cast<size_t>(j + k)];
                for (int j = last - k + 1; j <= last; ++j) m.lines[static_cast<size_t>(j)] = "";
                for (int j = cy; j <= last; ++j) m.marked[static_cast<size_t>(j)] = true;
            }
            for (int j = 0; j < n; ++j) {
                ASSERT_EQ(text(b, j), m.lines[static_cast<size_t>(j)])
                    << "round " << round << " step " << step << " op " << op << " line " << j;
                LineRef l = b.line(j);
                const bool marked = m.marked[static_cast<size_t>(j)];
                ASSERT_EQ(l.dirty(), marked ? 1 : 0)
                    << "round " << round << " step " << step << " op " << op << " line " << j;
                // The range is compared only on marked lines, as the model keeps no columns for
                // the others.
                if (marked) {
                    ASSERT_EQ(l.dirtyFirst(), 0) << "a whole-line mark, line " << j;
                    ASSERT_EQ(l.dirtyLast(), b.columns - 1) << "a whole-line mark, line " << j;
                }
            }
        }
    }
}

} // namespace
} // namespace velmo
