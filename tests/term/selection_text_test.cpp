// Text out of the screen: the plain copy, the colour export and its attribute encoder.
#include "term/ansi_export.h"
#include "term/screen_buffer.h"
#include "term/selection.h"
#include "term/term_connection.h"

#include <gtest/gtest.h>

#include <string_view>

namespace velmo {
namespace {

// A connection whose buffer holds just the screen, so line numbers in the tests equal screen rows.
struct Screen {
    TermConnection c;
    explicit Screen(int columns = 12, int rows = 4) {
        c.screen.columns = columns;
        c.screen.rows = rows;
        c.screen.scrollbackLines = rows;
        allocateBuffer(c.screen);
    }
    // Does not clip: column plus the length must stay within the columns, 12 by default, which the
    // digits row of the plain text test fills exactly.
    void put(int line, int column, std::string_view bytes, uint8_t attr = kDefaultAttr) {
        LineRef l = c.screen.line(line);
        for (size_t i = 0; i < bytes.size(); ++i) {
            l.chars()[column + static_cast<int>(i)] = static_cast<uint8_t>(bytes[i]);
            l.attrs()[column + static_cast<int>(i)] = attr;
        }
    }
    // Stores the ends as given, in either order. The end column is exclusive: 5 to 9 on the first
    // line covers columns 5 to 8, the word zero.
    void select(int x0, int y0, int x1, int y1, bool block = false) {
        c.selStartX = x0;
        c.selStartY = y0;
        c.selEndX = x1;
        c.selEndY = y1;
        c.blockSelect = block;
    }
};

TEST(SgrDeltaTest, ShortestChangeBetweenTwoAttributes) {
    struct Case {
        uint8_t from, to;
        const char* expected; // after ESC
    };
    // Codes that only add to the current rendition are sent alone, as in 0x07 to 0x0B. Bold or
    // blink can only be dropped by a reset, the empty first parameter, after which everything
    // wanted is stated again: 0x8B to 0x0B loses blink and repeats bold, 33 and 40. A target of
    // 0x07 is what the reset itself gives, so the bare form is enough.
    const Case cases[] = {
        {0x07, 0x0B, "[1;33m"}, {0x0B, 0x03, "[;33;40m"},   {0x87, 0x01, "[;31;40m"}, {0x07, 0x47, "[44m"},
        {0x01, 0x89, "[1;5m"},  {0x8B, 0x0B, "[;1;33;40m"}, {0x4C, 0x07, "[m"},       {0x07, 0x07, "[m"},
        {0x07, 0x87, "[5m"},    {0x17, 0x27, "[42m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sgrDelta(c.from, c.to), std::string("\x1b") + c.expected)
            << std::hex << int(c.from) << " -> " << int(c.to);
    // An unchanged rendition needs nothing (a reset would drop the colours).
    EXPECT_EQ(sgrDelta(0x1E, 0x1E), "");
    EXPECT_EQ(sgrDelta(0x8B, 0x8B), "");
}

TEST(SelectionTextTest, PlainTextOfStreamAndBlockSelections) {
    Screen s;
    s.put(0, 0, "line zero");
    s.put(1, 0, "ab   ");
    s.put(2, 0, "0123456789AB");
    struct Case {
        int x0, y0, x1, y1;
        bool block;
        const char* expected;
    };
    const Case cases[] = {
        {5, 0, 9, 0, false, "zero"},
        {9, 0, 5, 0, false, "zero"},               // dragged backwards
        {5, 0, 4, 2, false, "zero\r\nab\r\n0123"}, // trailing spaces go per line
        {4, 2, 5, 0, true, "\r\n\r\n4"},           // column 4 of three lines
        {2, 1, 5, 1, false, ""},                   // only spaces: nothing
        {2, 0, 6, 2, true, "ne z\r\n\r\n2345"},
    };
    for (const Case& c : cases) {
        s.select(c.x0, c.y0, c.x1, c.y1, c.block);
        EXPECT_EQ(plainText(s.c), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    // The ends are written back in order.
    s.select(9, 2, 3, 0);
    // Called for its effect on the stored selection; the text itself does not matter here.
    plainText(s.c);
    EXPECT_EQ(s.c.selStartX, 3);
    EXPECT_EQ(s.c.selStartY, 0);
    EXPECT_EQ(s.c.selEndX, 9);
    EXPECT_EQ(s.c.selEndY, 2);
}

TEST(SelectionTextTest, ColourTextOfSelections) {
    Screen s;
    s.put(0, 0, "plain");
    s.put(1, 0, "red", 0x01);
    s.put(1, 3, "    ", 0x47); // blank on blue: kept
    s.put(2, 0, "\xa4", 0x0B);
    s.put(2, 1, "\xa4", 0x0C); // one character, two colours
    s.put(3, 0, "a", 0x07);
    // The explicit length is needed because a view made from the literal alone would stop at the 0
    // byte and be empty.
    s.put(3, 1, std::string_view("\0", 1), 0x02);
    s.put(3, 2, "b", 0x02);
    struct Case {
        int x0, y0, x1, y1;
        bool block;
        std::string expected;
    };
    // Every non-empty export opens with a reset, so the text does not inherit a colour, and closes
    // with one only if it ends in another colour than the default. Blanks at a line's end are cut
    // in the default colour but kept on a coloured background, because there they are visible.
    const Case cases[] = {
        {0, 0, 12, 0, false, "\x1b[mplain"},
        {0, 0, 3, 1, false, "\x1b[mplain\r\n\x1b[31mred\x1b[m"},
        {0, 1, 12, 1, false, "\x1b[m\x1b[31mred\x1b[37;44m    \x1b[m"},
        {0, 2, 2, 2, false, "\x1b[m\x1b[1;33m\xa4\x1b[34m\xa4\x1b[m"},
        {0, 3, 3, 3, false, "\x1b[ma\x1b[32mb\x1b[m"}, // the 0 byte changes colour, writes nothing
        {2, 0, 4, 1, true, "\x1b[mai\r\n\x1b[31md\x1b[37;44m \x1b[m"},
        {0, 0, 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        s.select(c.x0, c.y0, c.x1, c.y1, c.block);
        EXPECT_EQ(ansiText(s.c), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

} // namespace
} // namespace velmo
