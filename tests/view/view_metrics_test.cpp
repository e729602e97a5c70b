// The arithmetic of the view: font size following the window, margins, scroll positions, wheel, and
// where a selection end snaps.
#include "view/view_metrics.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

TEST(ViewMetricsTest, FontFollowingTheWindow) {
    struct Case {
        int width, height, columns, rows;
        int fontHeight, fontWidth;
    };
    const Case cases[] = {
        {810, 384, 80, 24, 16, 10}, // 810 / 40 = 20
        {840, 384, 80, 24, 16, 10}, // 21 becomes 20
        {640, 408, 80, 24, 16, 8},  // 17 rows of pixels become 16
        {1600, 1024, 160, 64, 16, 10},
        {100, 50, 80, 24, kMinFollowFontHeight, kMinFollowCharWidth / 2}, // tiny: the smallest font
        {1, 1, 80, 24, kMinFollowFontHeight, kMinFollowCharWidth / 2},
    };
    for (const Case& c : cases) {
        std::optional<FollowedFontSize> size = followWindowFontSize(c.width, c.height, c.columns, c.rows);
        ASSERT_TRUE(size) << c.width << "x" << c.height;
        EXPECT_EQ(size->height, c.fontHeight) << c.width << "x" << c.height;
        EXPECT_EQ(size->width, c.fontWidth) << c.width << "x" << c.height;
    }
}

TEST(ViewMetricsTest, NoFontSizeWithoutAreaOrGeometry) {
    EXPECT_FALSE(followWindowFontSize(0, 0, 80, 24)); // minimised
    EXPECT_FALSE(followWindowFontSize(800, 0, 80, 24));
    EXPECT_FALSE(followWindowFontSize(-5, 400, 80, 24));
    EXPECT_FALSE(followWindowFontSize(800, 400, 0, 24)); // no columns: nothing to divide by
    EXPECT_FALSE(followWindowFontSize(800, 400, 1, 24)); // one column is no full-width pair
    EXPECT_FALSE(followWindowFontSize(800, 400, 80, 0));
}

TEST(ViewMetricsTest, MarginsCentreTheTextAndMayBeNegative) {
    ViewMetrics m;
    m.cellWidth = 8;
    m.cellHeight = 16;
    computeMargins(m, 650, 390, 80, 24);
    EXPECT_EQ(m.leftMargin, 5);
    EXPECT_EQ(m.topMargin, 3);
    computeMargins(m, 600, 300, 80, 24);
    EXPECT_EQ(m.leftMargin, -20);
    EXPECT_EQ(m.topMargin, -42);
    computeMargins(m, 600, 300, 0, 0);
    EXPECT_EQ(m.leftMargin, 300);
    EXPECT_EQ(m.topMargin, 150);
}

TEST(ViewMetricsTest, ScrollCodes) {
    struct Case {
        ScrollCode code;
        int position, thumb, expected;
    };
    const int maximum = 48, rows = 24;
    const Case cases[] = {
        {ScrollCode::LineUp, 0, 0, 0},        {ScrollCode::LineUp, 10, 0, 9},
        {ScrollCode::LineDown, 48, 0, 48},    {ScrollCode::LineDown, 10, 0, 11},
        {ScrollCode::PageUp, 10, 0, 0},       {ScrollCode::PageUp, 30, 0, 6},
        {ScrollCode::PageDown, 45, 0, 48}, // from M - 3 to M
        {ScrollCode::PageDown, 10, 0, 34},    {ScrollCode::ThumbTrack, 10, 20, 20},
        {ScrollCode::ThumbTrack, 10, 99, 48}, {ScrollCode::Other, 10, 20, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrolledPosition(c.code, c.position, maximum, rows, c.thumb), c.expected)
            << static_cast<int>(c.code) << " from " << c.position;
}

TEST(ViewMetricsTest, WheelMovesOneLinePerNotch) {
    struct Case {
        int delta, position, expected;
    };
    const int maximum = 48;
    const Case cases[] = {
        {-120, 48, 48}, // towards the user at the bottom: nothing
        {120, 48, 47},  // away from the user: one line back
        {360, 48, 45},   {120, 0, 0},  {-120, 0, 1},
        {-1200, 45, 48}, {1200, 3, 0}, {60, 10, 10}, // half a notch is no line
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheelPosition(c.delta, c.position, maximum), c.expected) << c.delta << " at " << c.position;
}

TEST(ViewMetricsTest, SelectionEndsSnapToBoundaries) {
    ViewMetrics m;
    m.cellWidth = 8;
    m.cellHeight = 16;
    m.leftMargin = 4;
    const std::string line = "ab\xa4\xa4"
                             "cd"; // a Chinese character in columns 2 and 3
    const auto* chars = reinterpret_cast<const uint8_t*>(line.data());
    struct Case {
        int x;
        bool dbcs;
        int expected;
    };
    const Case cases[] = {
        {4 + 16 + 2, true, 2},                         // left half of the character's first cell: before it
        {4 + 16 + 7, true, 2},                         // right half of its first cell: still before it
        {4 + 24 + 1, true, 4},                         // its second cell: after it
        {4 + 24 + 1, false, 3},                        // without the option a boundary can fall inside it
        {4 + 16 + 7, false, 3}, {4 + 8 + 6, true, 2},  // right half of a letter
        {4 + 6, true, 0},                              // the first cell always gives 0
        {0, true, 0},           {4 + 8 * 40, true, 6}, // never past the last column
    };
    for (const Case& c : cases) {
        const CellPoint p = cellAtPoint(m, 6, 3, c.x, 5);
        EXPECT_EQ(snapColumn(m, 6, chars, c.dbcs, c.x, p.column), c.expected) << c.x << " " << c.dbcs;
    }
    EXPECT_EQ(cellAtPoint(m, 6, 3, 10, 1000).row, 2);
    EXPECT_EQ(cellAtPoint(m, 6, 3, -50, -50).row, 0);
}

} // namespace
} // namespace velmo
