/*
 * Feeds terminal byte streams to the interpreter through a fixture and compares the screen cells,
 * attributes, cursor and view events that result. Parameterized tables hold scripts of input and
 * expected state, and a fresh TermFixture runs one script. Received data enters through receive,
 * while local echo and document data enter through interpretBytes with their source. An unfinished
 * escape sequence stays in the connection between calls, so the pieces of a script must go in
 * order to one fixture. Random streams check bounds and compare long runs with one byte per call.
 * Further tests look at dirty marks, repaint events and document growth, some after setting buffer
 * fields directly.
 */
#include "term/interpreter.h"

#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <random>

#include <string>
#include <utility>
#include <vector>

namespace velmo {
namespace {

using test::Geometry;
using test::RecordingEvents;
using test::TermFixture;

// This must stay above the case tables. They are built during static initialisation by calls to
// csi, and globals of one source file are initialised in order of definition, so a table placed
// earlier would read a string that is not yet constructed.
const std::string kEsc = "\x1b";
// The caller supplies the parameters and the final byte, and may append plain text after them:
// csi("5;10HX") is a cursor move followed by a printed X. Without a final byte the sequence stays
// open and takes in the bytes that follow.
std::string csi(const std::string& s) {
    return kEsc + "[" + s;
}

// Test names and failure messages from the cases' own names.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    // GoogleTest accepts letters, digits and underscores in a parameterized test name, so "CR LF"
    // becomes CR_LF. Names must also be unique within a suite, hence two cases may not differ in
    // punctuation alone. The cast is needed because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Screen scripts: bytes in (one receive call per piece), rows and cursor out.

struct ScreenCase {
    const char* name;
    std::vector<std::string> pieces;
    // Rows left out of the list are not compared, so a case with an empty list checks the cursor
    // and the silence of the transport.
    std::vector<std::pair<int, std::string>> rows; // screen row -> text without trailing blanks
    // Both count from 0, while the parameters of CSI H count from 1: after "5;10HX" the X stands
    // in column 9 of row 4 and the cursor is at 10, 4. Column 80 is a legal value, one past the
    // last cell, where the cursor rests after a full line.
    int cursorColumn, cursorRow;
    // Kept last with a default so that the table entries can leave it out.
    bool autoWrap = false;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would print the raw bytes of the struct instead of the case's name.
void PrintTo(const ScreenCase& t, std::ostream* os) {
    *os << t.name;
}

// Exactly fills one row of the default 80-column screen, leaving the cursor at column 80. The next
// byte then shows what happens at the margin.
const std::string k80(80, 'a');

// Wrapping is delayed: a full row leaves the cursor at column 80, and with auto-wrap the next byte
// moves it down, even an ignored 0x01, which ends at 0, 1. Tabs are clamped to the last cell: from
// column 75 the next multiple of 8 is 80, so the cursor stops at 79. Where a hex escape is
// followed by a letter such as b, the literal is split, because b would otherwise be read as
// another hex digit.
const ScreenCase kScreenCases[] = {
    {"plain text", {"Hello"}, {{0, "Hello"}, {1, ""}}, 5, 0},
    {"CR LF", {"ab\r\ncd"}, {{0, "ab"}, {1, "cd"}}, 2, 1},
    {"CSI H alone is home", {"xyz" + csi("H")}, {{0, "xyz"}}, 0, 0},
    {"CSI H row and column", {csi("5;10HX")}, {{4, "         X"}}, 10, 4},
    {"CSI f is CSI H", {csi("2;3fX")}, {{1, "  X"}}, 3, 1},
    {"CSI H is clamped onto the screen", {csi("99;999H")}, {}, 79, 23},
    {"CSI H with zeros is home", {"ab" + csi("0;0H")}, {}, 0, 0},
    {"cursor up by a huge count stops at the top", {csi("10;10H") + csi("99999999999999A")}, {}, 9, 0},
    {"cursor down by a huge count stops at the bottom", {csi("99999999999999B")}, {}, 0, 23},
    {"cursor forward by a huge count stops past the last cell", {csi("99999999999999C")}, {}, 80, 0},
    {"cursor back by a huge count stops at column 0", {csi("5;10H") + csi("99999999999999D")}, {}, 0, 4},
    {"a zero count moves one", {csi("5;5H") + csi("0A") + csi("C")}, {}, 5, 3},
    {"CSI E moves down and keeps the column", {csi("3;7H") + csi("2E")}, {}, 6, 4},
    {"HT goes to the next multiple of 8", {"ab\tX"}, {{0, "ab      X"}}, 9, 0},
    {"HT at column 75 stops at the last column", {csi("1;76H\t")}, {}, 79, 0},
    {"HT past the margin comes back to the last column", {k80 + "\t"}, {}, 79, 0},
    {"CSI Z goes back to a multiple of 8", {csi("1;12H") + csi("5Z")}, {}, 8, 0},
    {"CSI Z on a tab stop stays", {csi("1;9H") + csi("Z")}, {}, 8, 0},
    {"without auto-wrap the 81st character is dropped", {k80 + "b"}, {{0, k80}, {1, ""}}, 80, 0},
    {"with auto-wrap the 81st character starts the next line", {k80 + "b"}, {{0, k80}, {1, "b"}}, 1, 1, true},
    {"an ignored control byte at the margin wraps too", {k80 + "\x01"}, {{1, ""}}, 0, 1, true},
    {"Big5 at the last column is split and its second byte dropped",
     {csi("1;80H") + "\xa4\xa4"},
     {{0, std::string(79, ' ') + "\xa4"}, {1, ""}},
     80,
     0},
    {"Big5 at the last column with auto-wrap continues on the next line",
     {csi("1;80H") + "\xa4\xa4"},
     {{0, std::string(79, ' ') + "\xa4"}, {1, "\xa4"}},
     1,
     1,
     true},
    {"control bytes other than the obeyed ones are dropped",
     {"a\x01\x02\x0b\x0c\x7f"
      "b"},
     {{0, "a\x7f"
          "b"}},
     3,
     0},
    {"ESC ESC [ 2J is an ordinary erase", {"abc" + kEsc + csi("2J")}, {{0, ""}}, 3, 0},
    {"ESC ( B prints the B", {kEsc + "(B"}, {{0, "B"}}, 1, 0},
    {"an unknown two-byte escape takes one byte", {kEsc + "Zq"}, {{0, "q"}}, 1, 0},
    {"private modes are ignored", {"a" + csi("?25l") + "b" + csi("?7h") + "c"}, {{0, "abc"}}, 3, 0},
    {"an unknown final byte is ignored", {"a" + csi("5q") + "b"}, {{0, "ab"}}, 2, 0},
    {"CR inside a control sequence is a parameter byte", {"ab" + csi("1\rm") + "c"}, {{0, "abc"}}, 3, 0},
    {"a sequence split over three calls", {"x" + kEsc, "[2;3", "Hy"}, {{0, "x"}, {1, "  y"}}, 3, 1},
    {"ESC at the end of a call, ESC [ in the next", {"a" + kEsc, kEsc + "[3G", "b"}, {{0, "ab"}}, 2, 0},
    {"an over-long sequence is ignored and the text after it printed",
     {csi("3;3H") + csi(std::string(70, '1') + "H") + "x"},
     {{2, "  x"}},
     3,
     2},
    {"ESC[K from column 10 blanks to the end",
     {"0123456789ABCDEF" + csi("1;11H") + csi("K")},
     {{0, "0123456789"}},
     10,
     0},
    {"ESC[1K keeps the cursor cell", {"0123456789" + csi("1;5H") + csi("1K")}, {{0, "    456789"}}, 4, 0},
    {"ESC[2K blanks the whole line", {"0123456789" + csi("1;5H") + csi("2K")}, {{0, ""}}, 4, 0},
    {"ESC[3J erases from the cursor", {"abc\r\ndef" + csi("1;2H") + csi("3J")}, {{0, "a"}, {1, ""}}, 1, 0},
    {"ESC[J keeps the lines above",
     {"abc\r\ndef\r\nghi" + csi("2;2H") + csi("J")},
     {{0, "abc"}, {1, "d"}, {2, ""}},
     1,
     1},
    {"ESC[1J blanks the lines above",
     {"abc\r\ndef\r\nghi" + csi("2;2H") + csi("1J")},
     {{0, ""}, {1, " ef"}, {2, "ghi"}},
     1,
     1},
    {"CSI @ inserts blanks", {"abcdef" + csi("1;3H") + csi("2@")}, {{0, "ab  cdef"}}, 2, 0},
    {"CSI P deletes characters", {"abcdef" + csi("1;3H") + csi("2P")}, {{0, "abef"}}, 2, 0},
    {"CSI L inserts lines", {"one\r\ntwo" + csi("1;1H") + csi("L")}, {{0, ""}, {1, "one"}, {2, "two"}}, 0, 0},
    {"CSI M deletes lines", {"one\r\ntwo" + csi("1;1H") + csi("M")}, {{0, "two"}, {1, ""}}, 0, 0},
    {"a received BS only moves the cursor", {"abc\b"}, {{0, "abc"}}, 2, 0},
    {"BS at column 0 of a terminal does nothing", {"\b"}, {}, 0, 0},
    {"BEL is not printed", {"\a\a"}, {{0, ""}}, 0, 0},
    {"ESC 8 restores position and colour",
     {csi("3;4H") + csi("31m") + kEsc + "7" + csi("H") + csi("0m") + kEsc + "8x"},
     {{2, "   x"}},
     4,
     2},
    {"the saved cursor starts at home", {csi("5;5H") + csi("u")}, {}, 0, 0},
    {"CSI n sends no report", {csi("6n") + "a"}, {{0, "a"}}, 1, 0},
};

class ScreenScript : public ::testing::TestWithParam<ScreenCase> {};

// The wrap setting goes in before the first byte because it decides what the margin does. The
// pieces go to one fixture in turn, so "x" ESC, "[2;3", "Hy" has to be put together across three
// calls before the y lands in column 2 of row 1.
TEST_P(ScreenScript, Rows) {
    const ScreenCase& t = GetParam();
    TermFixture f;
    f.c.settings.autoWrap = t.autoWrap;
    for (const std::string& piece : t.pieces) f.receive(piece);
    for (const auto& [row, text] : t.rows) EXPECT_EQ(f.rowText(row), text) << "row " << row;
    EXPECT_EQ(f.cursorColumn(), t.cursorColumn);
    EXPECT_EQ(f.cursorRow(), t.cursorRow);
    // Checked for the whole table, not just for the CSI 6n case: none of these scripts may make
    // the terminal send bytes back to the host.
    EXPECT_TRUE(f.transport.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Interpreter, ScreenScript, ::testing::ValuesIn(kScreenCases), caseName<ScreenCase>);

// ---------------------------------------------------------------------------------------------------
// Attributes: bytes in, `attr` and `reverseVideo` out.

struct AttrCase {
    const char* name;
    std::vector<std::string> pieces;
    // The low three bits are the foreground, 0x08 is bright, the next three bits are the
    // background and 0x80 is blink. Starting from 0x07, "1;31;44" gives 0x08 + 1 + 0x40 = 0x49.
    uint8_t attr;
    // The flag outlives a second reverse: SGR 7 given twice swaps the colours back to 0x49 but
    // leaves this at 1. SGR 0 clears it.
    uint8_t reverse = 0;
};
void PrintTo(const AttrCase& t, std::ostream* os) {
    *os << t.name;
}

// Reversing swaps the two colour fields and leaves bright and blink in place, so 0x49 (foreground
// 1, background 4) becomes 0x1C. For the length limit count the bytes after ESC: "[", 59 zeros and
// "31m" make 63 and are obeyed, while one more zero makes 64 and the sequence is ignored. The huge
// number is 2^32 + 1, which would turn into 1, bright, if it wrapped at 32 bits, and give 0x0F
// instead of 0x07.
const AttrCase kAttrCases[] = {
    {"bright red split over three calls", {kEsc, "[1;3", "1m"}, 0x09},
    {"ESC[m resets", {csi("1;31m") + csi("m")}, 0x07},
    {"ESC[;m resets", {csi("1;31m") + csi(";m")}, 0x07},
    {"bright red on blue", {csi("1;31;44m")}, 0x49},
    {"reverse swaps the colour fields", {csi("1;31;44m") + csi("7m")}, 0x1C, 1},
    {"a foreground colour while reversed sets the background",
     {csi("1;31;44m") + csi("7m") + csi("32m")},
     0x2C,
     1},
    {"a background colour while reversed sets the foreground",
     {csi("1;31;44m") + csi("7m") + csi("45m")},
     0x1D,
     1},
    {"a second reverse swaps back", {csi("1;31;44m") + csi("7m") + csi("7m")}, 0x49, 1},
    {"SGR 0 ends reverse video", {csi("7m") + csi("0;32m")}, 0x02},
    {"blink", {csi("5m")}, 0x87},
    {"bright and blink stay when reversing", {csi("1;5;7m")}, 0xF8, 1},
    {"unsupported renditions change nothing",
     {csi("31m") + csi("39m") + csi("38m") + csi("2;3;4;6;8;22;48;90m")},
     0x01},
    {"a huge number saturates instead of wrapping", {csi("4294967297m")}, 0x07},
    {"leading blanks and a plus sign are accepted", {csi(" 1;+31m")}, 0x09},
    {"a negative number is ignored", {csi("-1m")}, 0x07},
    {"CR inside the sequence", {csi("1\rm")}, 0x0F},
    {"63 stored bytes still make a sequence", {csi(std::string(59, '0') + "31m")}, 0x01},
    {"a sequence that lost its final byte is ignored", {csi(std::string(60, '0') + "31m")}, 0x07},
    {"CSI s does not save the colour", {csi("31m") + csi("s") + csi("0m") + csi("u")}, 0x07},
};

class AttrScript : public ::testing::TestWithParam<AttrCase> {};

// Looks at the current attribute after the last piece, not at cells, since these scripts print
// nothing. Both fields are compared because equal colours can come with a different reverse flag,
// as "bright red on blue" and "a second reverse swaps back" show.
TEST_P(AttrScript, Attr) {
    const AttrCase& t = GetParam();
    TermFixture f;
    for (const std::string& piece : t.pieces) f.receive(piece);
    EXPECT_EQ(f.screen().attr, t.attr);
    EXPECT_EQ(f.screen().reverseVideo, t.reverse);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, AttrScript, ::testing::ValuesIn(kAttrCases), caseName<AttrCase>);

// A cell takes its attribute at the moment it is written, so the later reset does not recolour b
// and c. Their value 0x4B is blue background 0x40, bright 0x08 and foreground 3.
TEST(InterpreterTest, CellsTakeTheCurrentAttribute) {
    TermFixture f;
    f.receive("a" + csi("1;33;44m") + "bc" + csi("m") + "d");
    EXPECT_EQ(f.attrAt(0, 0), 0x07);
    EXPECT_EQ(f.attrAt(1, 0), 0x4B);
    EXPECT_EQ(f.attrAt(2, 0), 0x4B);
    EXPECT_EQ(f.attrAt(3, 0), 0x07);
    EXPECT_EQ(f.attrAt(4, 0), 0x07) << "cells not written keep their attribute";
}

// ---------------------------------------------------------------------------------------------------
// Scroll region, next line, saved cursor: the mended faults among them.

TEST(InterpreterTest, ScrollRegionIsClampedOntoTheScreen) {
    struct Case {
        const char* params;
        // Expected rows count from 0 and include both ends, so the parameters "5;10" become 4 and
        // 9. A missing or zero bottom means the last row. A region left with fewer than two rows
        // after clamping, such as "5;5", or "30;40" on 24 rows, falls back to the whole screen.
        int top, bottom;
    } cases[] = {
        {"5;10", 4, 9},   {"", 0, 23},    {"5", 4, 23},
        {"10;5", 0, 23},  {"5;5", 0, 23}, {"0;99", 0, 23},
        {"30;40", 0, 23}, {"-3;8", 0, 7}, {"99999999999999;3", 0, 23},
    };
    for (const Case& t : cases) {
        TermFixture f;
        // The cursor is first moved away from home, to row 2 and column 2, so that a region
        // command that moved it to the top left corner would show up below.
        f.receive(csi("3;3H") + csi(std::string(t.params) + "r"));
        EXPECT_EQ(f.screen().scrollTop, t.top) << t.params;
        EXPECT_EQ(f.screen().scrollBottom, t.bottom) << t.params;
        EXPECT_EQ(f.cursorRow(), 2) << "the cursor does not move";
        EXPECT_EQ(f.cursorColumn(), 2);
    }
}

// The region covers rows 4 to 9 and the cursor stands on its bottom row, so the line feed scrolls
// instead of moving down. R5 to R9 go up one row, R4 disappears and row 9 is blank. R3 and R10,
// just outside, show that the neighbours of the region stay put.
TEST(InterpreterTest, LineFeedInsideScrollRegionScrollsOnlyTheRegion) {
    TermFixture f;
    for (int r = 0; r < 24; ++r) f.putRow(r, "R" + std::to_string(r));
    f.receive(csi("5;10r") + csi("10;1H") + "\n");
    EXPECT_EQ(f.rowText(3), "R3");
    for (int r = 4; r <= 8; ++r) EXPECT_EQ(f.rowText(r), "R" + std::to_string(r + 1));
    EXPECT_EQ(f.rowText(9), "");
    EXPECT_EQ(f.rowText(10), "R10");
    EXPECT_EQ(f.lineText(f.screen().firstScreenLine - 1), "") << "nothing passes into the scroll-back";
    EXPECT_EQ(f.cursorRow(), 9);
}

// The buffer is filled to its last line, scroll-back included, so text that survives the scrolling
// is seen. CSI E keeps the column: "1;5H" puts the cursor in column 4, and the z therefore lands
// after four blanks on the bottom row, which the loop leaves out.
TEST(InterpreterTest, NextLineWithAHugeCountEndsWithABlankBuffer) {
    TermFixture f;
    for (int i = 0; i < f.screen().scrollbackLines; ++i) f.putLine(i, "L" + std::to_string(i));
    f.receive(csi("1;5H") + csi("99999999999999E") + "z");
    for (int i = 0; i < f.screen().scrollbackLines - 1; ++i) EXPECT_EQ(f.lineText(i), "") << i;
    EXPECT_EQ(f.rowText(23), "    z");
    EXPECT_EQ(f.cursorRow(), 23);
}

// The saved position is written straight into the buffer state, far outside it. The first restore
// must clamp to row 23 and column 80, one past the last cell, where the x is dropped and the
// cursor stays at 80. The negative values must clamp to home, so there the x shows up at the start
// of row 0.
TEST(InterpreterTest, RestoredCursorIsClampedOntoTheScreen) {
    for (const std::string& restore : {kEsc + "8", csi("u")}) {
        TermFixture f;
        f.screen().savedX = 5000;
        f.screen().savedY = 100000;
        f.receive(restore + "x");
        EXPECT_EQ(f.cursorRow(), 23) << restore;
        EXPECT_EQ(f.cursorColumn(), 80) << restore;
        f.screen().savedX = -7;
        f.screen().savedY = -100000;
        f.receive(restore + "x");
        EXPECT_EQ(f.rowText(0), "x") << restore;
    }
}

// Hostile streams: random mixes of the bytes that steer the interpreter and the telnet layer never
// leave the cursor, region or sequence buffer outside their bounds (run under the sanitizers in CI).
TEST(InterpreterTest, RandomStreamsKeepTheStateInBounds) {
    // Characters are drawn by index, so repeating ESC, "[" and ";" makes them more likely, and the
    // random bytes form control sequences often enough to be useful.
    const std::string alphabet = "\x1b\x1b\x1b[[[;;;0123456789?ABCDEHJKLMPZfhlmnrsu78@\r\n\b\t\a\xff\xfa\xf0"
                                 "\xfb\xfd\x18\x1f\x01\xa4\x40 x";
    // A fixed seed makes a failure repeatable. The output of mt19937 is laid down by the C++
    // standard, and taking the remainder keeps it that way, whereas the standard's distributions
    // may give different numbers in different libraries.
    std::mt19937 random(1234);
    // The fields are columns, rows, buffer lines and document. The first entry has as many lines
    // as rows, so there is no scroll-back and the view has no room to move. The last one is a
    // document, whose buffer can grow while the stream runs.
    const Geometry geometries[] = {
        {40, 24, 24, false}, {80, 24, 72, false}, {160, 64, 200, false}, {80, 24, 48, true}};
    for (const Geometry& g : geometries) {
        for (int autoWrap = 0; autoWrap < 2; ++autoWrap) {
            TermFixture f(g);
            f.c.settings.autoWrap = static_cast<uint8_t>(autoWrap);
            f.c.settings.localEcho = static_cast<uint8_t>(autoWrap);
            for (int chunk = 0; chunk < 300; ++chunk) {
                std::string bytes(random() % 200, ' ');
                for (char& ch : bytes) ch = alphabet[random() % alphabet.size()];
                // Random digits seldom add up to extreme counts, so one chunk in fifty gets them
                // for certain. A sequence left open by the random part may swallow the first of
                // the three, which is one reason to append several.
                if (chunk % 50 == 0) bytes += csi("99999999999999E") + csi("99999;99999H") + csi("99999L");
                if (g.document)
                    f.interpretBytes(bytes, RunSource::Document);
                else
                    f.receive(bytes);
                const ScreenBuffer& b = f.screen();
                ASSERT_GE(b.cursorY, b.firstScreenLine);
                ASSERT_LE(b.cursorY, b.lastScreenLine);
                ASSERT_GE(b.cursorX, 0);
                // The cursor may equal columns, because that is where it waits after the last cell
                // has been written. A check for less than columns would fail on a full line.
                ASSERT_LE(b.cursorX, b.columns);
                ASSERT_GE(b.scrollTop, 0);
                ASSERT_LE(b.scrollBottom, b.rows - 1);
                ASSERT_GE(b.viewTop, 0);
                // The last legal view position still shows a full page: with 72 lines and 24 rows
                // it is 48.
                ASSERT_LE(b.viewTop, b.scrollbackLines - b.rows);
                ASSERT_LE(f.c.sequence.length, kSequenceBufferSize - 1);
                // The last byte of the sequence buffer has to stay zero, even after an over-long
                // sequence has been collected.
                ASSERT_EQ(f.c.sequence.bytes[kSequenceBufferSize - 1], 0);
            }
        }
    }
}

// The same over random geometries, with resizes, local echo and fully random bytes mixed in, and with
// the line layout checked too: dirty ranges within the line, no control byte stored in a cell.
void expectLayoutInBounds(const TermFixture& f, int firstLine, int lastLine) {
    const ScreenBuffer& b = f.c.screen;
    for (int i = firstLine; i <= lastLine; ++i) {
        LineRef l = b.line(i);
        ASSERT_LE(l.dirty(), 1) << "line " << i;
        if (l.dirty()) {
            ASSERT_LE(l.dirtyFirst(), l.dirtyLast()) << "line " << i;
            // The last mark may equal columns, one past the last cell, since erasing or shifting
            // up to the end of the line marks it that way.
            ASSERT_LE(l.dirtyLast(), b.columns) << "line " << i;
        }
        for (int x = 0; x < b.columns; ++x) ASSERT_GE(l.chars()[x], 0x20) << "line " << i << " column " << x;
    }
}

TEST(InterpreterTest, RandomGeometriesKeepStateAndLinesInBounds) {
    const std::string alphabet = "\x1b\x1b\x1b[[[;;;0123456789?ABCDEHJKLMPZfhlmnrsu78@\r\n\b\t\a\xff\xfa\xf0"
                                 "\xfb\xfd\x18\x1f\x01\x00\xa4\x40 x";
    std::mt19937 random(20240611);
    // Both ends are included: pick(24, 64) takes the remainder by 41 and adds 0 to 40 to the lower
    // bound.
    auto pick = [&](int low, int high) {
        return low + static_cast<int>(random() % unsigned(high - low + 1));
    };
    for (int round = 0; round < 24; ++round) {
        // About one round in four draws its buffer size from a range reaching up to 32767 lines.
        // The size drawn can be smaller than the number of rows, for example 30 lines for 60 rows,
        // and the check that scrollbackLines is at least rows covers that case. Draws inside
        // braces run from left to right, so the geometry follows from the seed.
        const Geometry g{pick(40, 160), pick(24, 64), pick(0, 3) == 0 ? pick(24, 32767) : pick(24, 400),
                         round % 4 == 3};
        TermFixture f(g);
        f.c.settings.autoWrap = static_cast<uint8_t>(random() % 2);
        f.c.settings.localEcho = static_cast<uint8_t>(random() % 2);
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << g.columns << "x" << g.rows << ", "
                                          << g.scrollbackLines << " lines" << (g.document ? ", document" : "")
                                          << (f.c.settings.autoWrap ? ", wrapping" : ""));
        for (int chunk = 0; chunk < 150; ++chunk) {
            std::string bytes(random() % 300, ' ');
            const bool anyByte = chunk % 7 == 0;
            for (char& ch : bytes)
                ch = anyByte ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
            if (chunk % 40 == 0) bytes += csi("99999999999999E") + csi("99999;99999H") + csi("99999L");
            // With 150 chunks this comes true at chunks 59 and 119, so a round is resized twice,
            // in the middle of whatever sequence or scroll region the stream has left. A document
            // keeps its length and its rows, and just the width changes.
            if (chunk % 60 == 59) {
                const ScreenBuffer& b = f.screen();
                resizeConnectionScreen(f.c, g.document ? b.scrollbackLines : pick(24, 2000), pick(40, 160),
                                       g.document ? b.rows : pick(24, 64));
            }
            // Documents take their own source. In a terminal one chunk in five arrives as local
            // echo, which does not pass through the telnet layer, so a 0xFF byte in it is not the
            // start of a telnet command.
            if (g.document)
                f.interpretBytes(bytes, RunSource::Document);
            else if (chunk % 5 == 4)
                f.interpretBytes(bytes, RunSource::LocalEcho);
            else
                f.receive(bytes);

            const ScreenBuffer& b = f.screen();
            ASSERT_LE(b.scrollbackLines, kMaxBufferLines);
            ASSERT_GE(b.scrollbackLines, b.rows);
            ASSERT_EQ(b.ring.size(), static_cast<size_t>(b.scrollbackLines));
            ASSERT_EQ(b.firstScreenLine, g.document ? 0 : b.scrollbackLines - b.rows);
            ASSERT_EQ(b.lastScreenLine, b.scrollbackLines - 1);
            ASSERT_GE(b.cursorY, b.firstScreenLine);
            ASSERT_LE(b.cursorY, b.lastScreenLine);
            ASSERT_GE(b.cursorX, 0);
            ASSERT_LE(b.cursorX, b.columns);
            ASSERT_GE(b.savedY, b.firstScreenLine);
            ASSERT_LE(b.savedY, b.lastScreenLine);
            ASSERT_GE(b.savedX, 0);
            ASSERT_LE(b.savedX, b.columns);
            ASSERT_GE(b.scrollTop, 0);
            // Strictly less, so the region keeps at least two rows whatever the stream and the
            // resizes do.
            ASSERT_LT(b.scrollTop, b.scrollBottom);
            ASSERT_LE(b.scrollBottom, b.rows - 1);
            ASSERT_GE(b.viewTop, 0);
            ASSERT_LE(b.viewTop, b.scrollbackLines - b.rows);
            ASSERT_LE(f.c.sequence.length, kSequenceBufferSize - 1);
            ASSERT_EQ(f.c.sequence.bytes[kSequenceBufferSize - 1], 0);
            // After a chunk just the lines in view are checked; the whole buffer, which can hold
            // tens of thousands of lines, is checked once at the end of the round.
            expectLayoutInBounds(f, b.viewTop, b.viewTop + b.rows - 1);
            // A failed ASSERT in the helper returns from the helper and not from this test, so the
            // test has to ask for the failure and stop itself. Otherwise the remaining chunks
            // would run on a broken state and flood the output.
            if (HasFatalFailure()) return;
        }
        expectLayoutInBounds(f, 0, f.screen().lastScreenLine);
        if (HasFatalFailure()) return;
    }
}

// Calls the operations directly, with counts at the limits of int. From column 10 a plain sum with
// INT_MAX does not fit an int, and neither does the negation of INT_MIN, so clamping after the
// arithmetic would come too late. The start in column 10 of row 5 leaves room in the four
// directions.
TEST(InterpreterTest, CursorOperationsKeepTheCursorOnTheScreenForAnyCount) {
    using Operation = void (*)(TermConnection&, int);
    const std::pair<const char*, Operation> operations[] = {
        {"cursorUp", cursorUp},     {"cursorDown", cursorDown}, {"cursorForward", cursorForward},
        {"cursorBack", cursorBack}, {"backspace", backspace},
    };
    for (const auto& [name, operation] : operations) {
        for (int count : {INT_MIN, -100, -1, INT_MAX}) {
            TermFixture f;
            f.screen().cursorX = 10;
            f.screen().cursorY = f.lineOfRow(5);
            operation(f.c, count);
            EXPECT_GE(f.cursorRow(), 0) << name << " " << count;
            EXPECT_LE(f.cursorRow(), 23) << name << " " << count;
            EXPECT_GE(f.cursorColumn(), 0) << name << " " << count;
            EXPECT_LE(f.cursorColumn(), 80) << name << " " << count;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Sources: a 0xFF byte belongs to the telnet layer only for received data.

TEST(InterpreterTest, ByteFFStopsOnlyReceivedRuns) {
    // The literal is split after the escape because c and d are hex digits and would be taken as
    // part of it.
    const std::string bytes = "ab\xff"
                              "cd";
    auto p = reinterpret_cast<const uint8_t*>(bytes.data());
    {
        TermFixture f;
        // The return value points at the first byte not consumed. For received data that is the
        // 0xFF itself, at p + 2, which leaves it to the caller, and the "cd" behind it is not
        // printed yet.
        EXPECT_EQ(interpret(f.c, p, p + bytes.size(), RunSource::Received), p + 2);
        EXPECT_EQ(f.rowText(0), "ab");
    }
    // For the other two sources the run is consumed to its end. The 0xFF is skipped without taking
    // up a cell, so the line reads "abcd".
    for (RunSource source : {RunSource::LocalEcho, RunSource::Document}) {
        TermFixture f({.document = source == RunSource::Document});
        EXPECT_EQ(interpret(f.c, p, p + bytes.size(), source), p + bytes.size());
        EXPECT_EQ(f.lineText(f.lineOfRow(0)), "abcd");
    }
}

// "1;4H" puts the cursor on the d in column 3. The backspace moves it to column 2 and removes the
// c there, and the d closes the gap. A received backspace in the screen table moves the cursor but
// leaves the text as it was.
TEST(InterpreterTest, BackspaceDeletesWithLocalEcho) {
    TermFixture f;
    f.c.settings.localEcho = 1;
    f.interpretBytes("abcd\x1b[1;4H\b", RunSource::LocalEcho);
    EXPECT_EQ(f.rowText(0), "abd");
    EXPECT_EQ(f.cursorColumn(), 2);
}

// Two bells in a row count as two, so neighbouring ones are not merged, and none of them takes up
// a cell.
TEST(InterpreterTest, EveryBellIsReported) {
    TermFixture f;
    f.receive("a\a\ab\a");
    EXPECT_EQ(f.events.bells, 3);
    EXPECT_EQ(f.rowText(0), "ab");
}

// Whole runs go through the bulk paths (printable runs scanned in blocks, control sequences carried out
// straight from the run); one byte per call forces every byte through sequence collection. Both must
// leave the same buffer, byte for byte, marks included, and send the same replies.
std::string wholeState(const TermFixture& f) {
    const ScreenBuffer& b = f.c.screen;
    std::string s;
    // Copies the raw line blocks, in line order, so characters, attributes and marks are compared
    // without being named one by one.
    for (int i = 0; i < b.scrollbackLines; ++i)
        s.append(reinterpret_cast<const char*>(b.lineBlock(i)),
                 static_cast<size_t>(lineBlockSize(b.columns)));
    // The braces turn fields of different types into int, because a list in a range-based for
    // needs elements of a single type. The comma after a number keeps 1 and 23 from reading the
    // same as 12 and 3.
    for (int v : {b.cursorX, b.cursorY, b.savedX, b.savedY, b.scrollTop, b.scrollBottom, b.viewTop,
                  int{b.attr}, int{b.savedAttr}, int{b.reverseVideo}, int{b.insertMode},
                  int{f.c.sequence.inEscape}, f.c.sequence.length, int{f.c.sequence.overflowed}})
        s += std::to_string(v) + ",";
    // Takes the pending sequence up to its length and no further, so leftovers of earlier
    // sequences behind it cannot make two equal states look different.
    s.append(reinterpret_cast<const char*>(f.c.sequence.bytes), static_cast<size_t>(f.c.sequence.length));
    return s + "|" + f.transport.sent + "|" + std::to_string(f.events.bells);
}

// A short piece is stored with 16-byte stores that keep the bytes around it. On a narrow line they must keep
// the neighbouring cells and stay inside the allocation, also on the first row and the last, whose blocks are
// its first and last (checked by the sanitizer build).
TEST(InterpreterTest, ShortPiecesOnNarrowLinesKeepTheirNeighbours) {
    // Six resets put 18 bytes behind the single character, so the run goes on for more than 16
    // bytes when the short piece is stored. They print nothing and do not touch cells, so the
    // checks below see the effect of that one store.
    const std::string rest = csi("m") + csi("m") + csi("m") + csi("m") + csi("m") + csi("m");
    for (int row : {0, 2}) {
        for (int columns = 1; columns <= 16; ++columns) {
            for (int x = 0; x < columns; ++x) {
                // Three lines for three rows leave no scroll-back, so row 0 is the first line of
                // the buffer and row 2 the last. On up to 16 columns a 16-byte store is as wide as
                // the line or wider, wherever it starts.
                TermFixture f(Geometry{.columns = columns, .rows = 3, .scrollbackLines = 3});
                f.receive(csi(std::to_string(row + 1) + ";" + std::to_string(x + 1) + "H") + csi("31m") +
                          "a" + rest);
                for (int cx = 0; cx < columns; ++cx) {
                    EXPECT_EQ(f.charAt(cx, row), cx == x ? 'a' : ' ') << columns << " columns, at " << x;
                    // The written cell has attribute 1, which is the default 0x07 with its
                    // foreground replaced by red. A neighbour with another attribute than the
                    // default was overwritten by the store.
                    EXPECT_EQ(f.attrAt(cx, row), cx == x ? 1 : kDefaultAttr)
                        << columns << " columns, at " << x;
                }
            }
        }
    }
}

TEST(InterpreterTest, BulkPathsMatchByteAtATimeFeeding) {
    // The parameters include leading zeros, empty fields, signs, blanks, unsupported codes and
    // numbers too large to hold. The last four entries are fragments that become a sequence when
    // the random order puts them together. ESC 7, ESC 8 and ESC D are written as split literals
    // because 7, 8 and D would extend the hex escape.
    const char* pieces[] = {"\x1b[1;31;44m",
                            "\x1b[m",
                            "\x1b[;m",
                            "\x1b[7m",
                            "\x1b[32m",
                            "\x1b[0;1;5;7;30;47;39;38;22m",
                            "\x1b[100;200m",
                            "\x1b[01;031;0044m",
                            "\x1b[1;5;42m",
                            "\x1b[0;32;41m",
                            "\x1b[0;7;33m",
                            "\x1b[5;1;47;34m",
                            "\x1b[;5H",
                            "\x1b[7;H",
                            "\x1b[ 1;+3;-2m",
                            "\x1b[3;;4;m",
                            "\x1b[2J",
                            "\x1b[H",
                            "\x1b[5;10r",
                            "\x1b[K",
                            "\x1b[1K",
                            "\x1b[2K",
                            "\x1b[3@",
                            "\x1b[2P",
                            "\x1b[4h",
                            "\x1b[4l",
                            "\x1b[L",
                            "\x1b[2M",
                            "\x1b[E",
                            "\x1b[10;20H",
                            "\x1b[12;345;6789H",
                            "\x1b[s",
                            "\x1b[u",
                            "\x1b"
                            "7",
                            "\x1b"
                            "8",
                            "\x1b"
                            "D",
                            "\x1b"
                            "M",
                            "\x1b\x1b[1m",
                            "\x1b[1\r5m",
                            "\x1b[?25l",
                            "\x1b[99999999999;5H",
                            "\xff\xfd\x18",
                            "\xff\xfa\x18\x01\xff\xf0",
                            "\xa4\xa4\xa1\xbd",
                            "\r\n",
                            "\b",
                            "\t",
                            "\a",
                            "\x1b[",
                            ";",
                            "7",
                            "m"};
    std::mt19937 random(31337);
    auto pick = [&](int low, int high) {
        return low + static_cast<int>(random() % unsigned(high - low + 1));
    };
    for (int round = 0; round < 40; ++round) {
        // Narrow screens too, some without scroll-back (so that the first line block allocated is on the
        // screen): a short piece's 16-byte stores must stay inside the line's block.
        const bool narrow = round % 4 == 1;
        const Geometry g{narrow ? pick(1, 20) : pick(40, 160), pick(24, 64), narrow ? 0 : pick(24, 300),
                         round % 5 == 4};
        // Of five rounds in a row three are received data, one is local echo and one is a
        // document, so the comparison covers the different treatment of 0xFF, backspace and line
        // feed.
        const auto source = g.document       ? RunSource::Document
                            : round % 5 == 3 ? RunSource::LocalEcho
                                             : RunSource::Received;
        std::string bytes;
        while (bytes.size() < 6000) {
            // Half of the draws take a listed piece, three in ten a printable run, one in ten a
            // sequence near the length limit and one in ten a single random byte.
            const int kind = pick(0, 9);
            if (kind < 5) {
                bytes += pieces[random() % std::size(pieces)];
            } else if (kind < 8) {
                // The range leaves out control bytes and 0xFF, so the run is not interrupted and
                // is long enough for the block scan.
                for (int n = pick(1, 200); n > 0; --n) bytes += static_cast<char>(pick(0x20, 0xFE));
            } else if (kind == 8) { // around the longest sequence the buffer takes
                bytes += "\x1b[";
                // With the "[" and the final byte this makes 60 to 66 stored bytes, on both sides
                // of the 63 that still form a sequence.
                for (int n = pick(58, 64); n > 0; --n) bytes += "0123456789;"[random() % 11];
                bytes += "mHK@"[random() % 4];
            } else {
                bytes += static_cast<char>(random());
            }
        }
        TermFixture whole(g), single(g);
        // Both fixtures must get the same settings before the first byte. They are also taken out
        // of the foreground, because the refresh step would otherwise clear the marks at the end
        // of a call: after two calls in one fixture and after thousands in the other, which would
        // make the marks impossible to compare.
        for (TermFixture* f : {&whole, &single}) {
            f->events.current = false; // the refresh step then leaves the marks alone
            f->c.settings.autoWrap = static_cast<uint8_t>(round % 2);
            f->c.settings.localEcho = static_cast<uint8_t>(round % 3 == 0);
        }
        auto feed = [&](TermFixture& f, std::string_view piece) {
            if (source == RunSource::Received)
                f.receive(piece);
            else
                f.interpretBytes(piece, source);
        };
        // The stream has between 6000 and 6199 bytes, so this makes two calls, and the border at
        // 4096 may fall inside a sequence or a printable run.
        for (size_t at = 0; at < bytes.size(); at += 4096)
            feed(whole, std::string_view(bytes).substr(at, 4096));
        for (size_t at = 0; at < bytes.size(); ++at) feed(single, std::string_view(bytes).substr(at, 1));
        ASSERT_EQ(wholeState(whole), wholeState(single)) << "round " << round;
    }
}

// ---------------------------------------------------------------------------------------------------
// The refresh step.

TEST(InterpreterTest, RefreshInvalidatesDirtyRangesAndClearsThem) {
    TermFixture f;
    f.receive(csi("3;5Hab") + csi("6;1Hc"));
    using Cells = RecordingEvents::Cells;
    // The repaint is one cell wider than the marks on either side. "ab" in columns 4 and 5 gives 3
    // to 6, and "c" in column 0 gives -1 to 1, so the left edge is not clamped to 0 here.
    EXPECT_EQ(f.events.invalidated, (std::vector<Cells>{{2, 3, 6}, {5, -1, 1}}));
    for (int r : {2, 5}) {
        LineRef l = f.screen().line(f.lineOfRow(r));
        EXPECT_EQ(l.dirty(), 0);
        EXPECT_EQ(l.dirtyFirst(), 0);
        EXPECT_EQ(l.dirtyLast(), 0);
    }
    // Two rows changed, yet the caret is hidden and shown once and the window updated once,
    // because these steps belong to the run and not to the line.
    EXPECT_EQ(f.events.hideCount, 1);
    EXPECT_EQ(f.events.updateNowCount, 1);
    EXPECT_EQ(f.events.showCount, 1);
    ASSERT_FALSE(f.events.carets.empty());
    // The caret's row is one more than the cursor's row in the view: the cursor is in column 1 of
    // row 5, and the caret is reported at 1, 6.
    EXPECT_EQ(f.events.carets.back(), (RecordingEvents::Caret{1, 6, true}));

    f.events.invalidated.clear();
    f.receive("d");
    EXPECT_EQ(f.events.invalidated, (std::vector<Cells>{{5, 0, 2}})) << "the next run starts clean";
}

// Erasing or shifting to the end of the line marks column `columns`; the repaint still stops at the last
// column the view has, `columns`, never one further.
TEST(InterpreterTest, RefreshStopsAtTheLineEndAfterEraseInsertAndDelete) {
    using Cells = RecordingEvents::Cells;
    // The cursor stands in column 10 of row 3. The erasing and inserting sequences repaint the
    // whole line, from -1, while deleting starts one cell before the cursor, at 9. Widening the
    // last mark, 80, by one cell would give 81, so the right edge has to be cut back to 80.
    const struct {
        const char* sequence;
        Cells expected;
    } cases[] = {
        {"K", {3, -1, 80}}, {"1K", {3, -1, 80}}, {"2K", {3, -1, 80}}, {"@", {3, -1, 80}}, {"2P", {3, 9, 80}},
    };
    for (bool document : {false, true}) {
        for (const auto& c : cases) {
            TermFixture f(Geometry{.document = document});
            const auto feed = [&](const std::string& bytes) {
                document ? f.interpretBytes(bytes, RunSource::Document) : f.receive(bytes);
            };
            feed(csi("4;11H"));
            // Drops the events of the positioning run, so that the comparison sees the tested
            // sequence alone.
            f.events.invalidated.clear();
            feed(csi(c.sequence));
            EXPECT_EQ(f.events.invalidated, std::vector<Cells>{c.expected})
                << c.sequence << " document " << document;
        }
    }
}

// Line feeds at the bottom move every screen line. Within one run they are marked once; a run after the
// refresh has cleared the marks must mark them all again, in every kind of region.
TEST(InterpreterTest, EveryRunOfFullScreenLineFeedsRepaintsTheWholeScreen) {
    // An "r" without parameters sets the full screen, and "1;20r" sets rows 0 to 19, so the second
    // case also shows that the rows below the region are not repainted.
    const struct {
        const char* region;
        int lastRow; // the rows that move: 0 .. lastRow
    } cases[] = {{"r", 23}, {"1;20r", 19}};
    for (const auto& c : cases) {
        TermFixture f;
        // Brings the cursor to the bottom row of the region and scrolls there once, so the marks
        // have already been set and cleared before the chunks that are checked.
        f.receive(csi(c.region) + csi(std::to_string(c.lastRow + 1) + ";1H") + "x\n\n\ny\n\n");
        for (int chunk = 0; chunk < 3; ++chunk) {
            f.events.invalidated.clear();
            // The middle chunk is a lone line feed with no text before it, so the marks must come
            // from the scrolling itself.
            f.receive(chunk == 1 ? std::string("\n") : std::string("z\r\n\n"));
            std::vector<int> rows;
            for (const auto& cells : f.events.invalidated) rows.push_back(cells.row);
            std::vector<int> expected;
            for (int r = 0; r <= c.lastRow; ++r) expected.push_back(r);
            // Comparing the lists as they are also demands ascending order and no row reported
            // twice.
            EXPECT_EQ(rows, expected) << "region " << c.region << " chunk " << chunk;
        }
    }
}

// With the connection in the background the marks are the record of what still has to be painted,
// so they must outlast the run. They hold the written cells, 2 and 3, without the extra cell that
// a repaint adds.
TEST(InterpreterTest, RefreshOfABackgroundConnectionKeepsTheMarks) {
    TermFixture f;
    f.events.current = false;
    f.receive(csi("2;3Hxy"));
    EXPECT_TRUE(f.events.invalidated.empty());
    EXPECT_TRUE(f.events.carets.empty());
    EXPECT_EQ(f.events.updateNowCount, 0);
    LineRef l = f.screen().line(f.lineOfRow(1));
    EXPECT_EQ(l.dirty(), 1);
    EXPECT_EQ(l.dirtyFirst(), 2);
    EXPECT_EQ(l.dirtyLast(), 3);
}

// Text written in one run is marked once per line: when the cursor goes back on the line, the cells
// written before must stay in the marks with those written after.
TEST(InterpreterTest, MarksCoverTextOnBothSidesOfACursorMoveBack) {
    // The expected marks include both ends. For the backspaces, "abc" fills columns 9 to 11 and
    // leaves the cursor at 12, four steps back lead to 8, and "de" goes into 8 and 9, which makes
    // 8 to 11. For the tab, the a in column 78 moves the cursor to 79, the tab is held there, and
    // the b fills that last cell.
    const struct {
        const char* what;
        std::string bytes;
        int first, last;
    } cases[] = {
        {"carriage return", csi("1;10H") + "abc\rde", 0, 11},
        {"backspaces", csi("1;10H") + "abc\b\b\b\bde", 8, 11},
        {"cursor back", csi("1;10H") + "abc" + csi("5D") + "de", 7, 11},
        {"tab at the margin", csi("1;79H") + "a\tb", 78, 79},
        {"cursor placed on the same line", csi("1;10H") + "abc" + csi("1;2H") + "de", 1, 11},
        {"colour changes between", csi("1;10H") + "ab" + csi("31m") + "c\r" + csi("32m") + "d", 0, 11},
    };
    for (const auto& c : cases) {
        TermFixture f;
        f.events.current = false; // the refresh step then leaves the marks alone
        f.receive(c.bytes);
        LineRef l = f.screen().line(f.lineOfRow(0));
        EXPECT_EQ(l.dirty(), 1) << c.what;
        EXPECT_EQ(int{l.dirtyFirst()}, c.first) << c.what;
        EXPECT_EQ(int{l.dirtyLast()}, c.last) << c.what;
    }
}

TEST(InterpreterTest, RefreshSetsLinkFlagsOfVisibleDirtyLines) {
    // The link flags are kept up to date for a background connection too, although it gets no
    // repaint.
    for (bool current : {true, false}) {
        TermFixture f;
        f.events.current = current;
        bool terminated = true;
        f.events.linkDetector = [&](const uint8_t* chars, int columns) {
            // Reads the byte just behind the last cell. The result is kept over the calls, so one
            // line without its terminator is enough to fail. The string built below depends on
            // that same zero byte to find its end.
            terminated = terminated && chars[columns] == 0;
            return std::string(reinterpret_cast<const char*>(chars)).find("http") != std::string::npos;
        };
        // Sets up wrong values on purpose: a terminator that is not zero, which the refresh has to
        // put right before it calls the detector, and a link flag on a row that is about to
        // receive text without a link.
        f.screen().line(f.lineOfRow(0)).terminator() = 'Z';
        f.screen().line(f.lineOfRow(1)).hasLink() = 1;
        f.receive("see http://x\r\nplain");
        EXPECT_TRUE(terminated) << "the detector reads a NUL-terminated line";
        EXPECT_EQ(f.screen().line(f.lineOfRow(0)).hasLink(), 1);
        EXPECT_EQ(f.screen().line(f.lineOfRow(1)).hasLink(), 0);
        EXPECT_EQ(f.screen().line(f.lineOfRow(5)).terminator(), 0);
    }
}

// ESC D scrolls the region although the cursor is on row 0 and not at the bottom, and the cursor
// stays where it is. The repaint comes as one request for the whole view.
TEST(InterpreterTest, ScrollRegionUpRepaintsTheWholeView) {
    TermFixture f;
    f.putRow(0, "top");
    f.putRow(1, "next");
    f.receive(kEsc + "D");
    EXPECT_EQ(f.rowText(0), "next");
    EXPECT_EQ(f.events.invalidateAllCount, 1);
    EXPECT_EQ(f.cursorRow(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Documents.

const Geometry kDocument{.columns = 80, .rows = 24, .scrollbackLines = 48, .document = true};

struct DocumentCase {
    const char* name;
    std::vector<std::string> lines; // document before
    // The line is a buffer line, not a row of the view. The two values are put directly into the
    // buffer before the bytes run.
    int startColumn, startLine;
    std::string bytes;
    // Lines beyond the end of this list are not compared, so a case that moves lines adds one more
    // entry to show what follows them.
    std::vector<std::string> expected; // document lines after, from line 0
    int cursorColumn, cursorLine;
};
void PrintTo(const DocumentCase& t, std::ostream* os) {
    *os << t.name;
}

// Documents start in insert mode, and the cases for replace mode switch it off with CSI 4l; in
// "4lab" the sequence ends at the l and "ab" is typed text. In the join that does not fit, 78
// columns are taken, so "wx" fills the last two, "yz" stays on its line and the cursor goes to
// column 78, where the two texts meet.
const DocumentCase kDocumentCases[] = {
    {"LF is ignored", {}, 0, 0, "ab\ncd", {"abcd", ""}, 4, 0},
    {"typing in insert mode shifts the line", {"XYZ"}, 1, 0, "ab", {"XabYZ"}, 3, 0},
    {"typing in replace mode overwrites", {"XYZ"}, 1, 0, csi("4lab"), {"Xab"}, 3, 0},
    {"CR in replace mode goes to the next line",
     {"one", "two"},
     2,
     0,
     csi("4l") + "\rX",
     {"one", "Xwo"},
     1,
     1},
    {"CR at column 0 inserts a blank line above", {"one", "two"}, 0, 1, "\r", {"one", "", "two", ""}, 0, 2},
    {"CR in the middle splits the line", {"abcdef", "next"}, 3, 0, "\r", {"abc", "def", "next", ""}, 0, 1},
    {"BS deletes the character before the cursor", {"abcd"}, 2, 0, "\b", {"acd"}, 1, 0},
    {"BS at column 0 joins the line to the previous one",
     {"abc", "def", "ghi"},
     0,
     1,
     "\b",
     {"abcdef", "ghi", ""},
     3,
     0},
    {"BS at column 0 of an empty line removes it", {"abc", "", "ghi"}, 0, 1, "\b", {"abc", "ghi"}, 3, 0},
    {"a join that does not fit moves only what fits",
     {std::string(78, 'a'), "wxyz", "end"},
     0,
     1,
     "\b",
     {std::string(78, 'a') + "wx", "yz", "end"},
     78,
     0},
    {"BS at the very start does nothing", {"abc"}, 0, 0, "\b", {"abc"}, 0, 0},
    {"erase in display acts in place", {"abc", "def"}, 1, 0, csi("J"), {"a", ""}, 1, 0},
    {"CSI E moves down the document", {}, 5, 0, csi("3E") + "x", {"", "", "", "     x"}, 6, 3},
    {"cursor back at column 0 goes to the end of the previous line",
     {"abc", "de"},
     0,
     1,
     csi("D"),
     {"abc", "de"},
     3,
     0},
};

class DocumentScript : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentScript, Lines) {
    const DocumentCase& t = GetParam();
    TermFixture f(kDocument);
    for (size_t i = 0; i < t.lines.size(); ++i) f.putLine(static_cast<int>(i), t.lines[i]);
    f.screen().cursorX = t.startColumn;
    f.screen().cursorY = t.startLine;
    f.interpretBytes(t.bytes, RunSource::Document);
    for (size_t i = 0; i < t.expected.size(); ++i)
        EXPECT_EQ(f.lineText(static_cast<int>(i)), t.expected[i]) << i;
    EXPECT_EQ(f.screen().cursorX, t.cursorColumn);
    EXPECT_EQ(f.screen().cursorY, t.cursorLine);
    // None of these cases may change the length. Inserting a line pushes the others down, but the
    // last line is empty and can be dropped without losing text.
    EXPECT_EQ(f.screen().scrollbackLines, 48);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, DocumentScript, ::testing::ValuesIn(kDocumentCases),
                         caseName<DocumentCase>);

TEST(DocumentTest, EnterOnTheLastLineGrowsByRows) {
    for (bool insert : {false, true}) {
        TermFixture f(kDocument);
        f.screen().insertMode = insert;
        f.screen().viewTop = 24;
        f.screen().cursorY = 47;
        f.putLine(47, "last");
        f.interpretBytes("\r", RunSource::Document);
        EXPECT_EQ(f.screen().scrollbackLines, 72) << insert;
        EXPECT_EQ(f.screen().cursorY, 48) << insert;
        EXPECT_EQ(f.screen().viewTop, 25) << "the view follows the cursor";
        EXPECT_EQ(f.events.viewScrolledCount, 1);
    }
}

TEST(DocumentTest, InsertedLineGrowsTheDocumentWhenItsLastLineHoldsText) {
    TermFixture f(kDocument);
    f.putLine(47, "last");
    f.screen().cursorY = 10;
    f.interpretBytes("\r", RunSource::Document);
    EXPECT_EQ(f.screen().scrollbackLines, 72);
    EXPECT_EQ(f.lineText(48), "last");
    EXPECT_EQ(f.screen().cursorY, 11);
}

TEST(DocumentTest, GrowthReachesTheSettingsAndTheView) {
    struct Case {
        const char* name;
        int startColumn, startLine;
        bool insert;
        std::string bytes;
    } cases[] = {
        {"Enter in insert mode while the last line holds text", 0, 10, true, "\r"},
        {"Enter at column 0 of the last line", 0, 47, true, "\r"},
        {"a split of the last line", 2, 47, true, "\r"},
        {"Enter on the last line in replace mode", 0, 47, false, "\r"},
        {"CSI E past the end", 0, 40, true, csi("10E")},
    };
    for (const Case& t : cases) {
        for (bool current : {true, false}) {
            TermFixture f(kDocument);
            f.events.current = current;
            f.putLine(47, "last");
            f.screen().insertMode = t.insert;
            f.screen().cursorX = t.startColumn;
            f.screen().cursorY = t.startLine;
            f.interpretBytes(t.bytes, RunSource::Document);
            EXPECT_EQ(f.screen().scrollbackLines, 72) << t.name;
            EXPECT_EQ(f.c.settings.scrollbackLines, 72) << t.name << ": the settings copy holds the size";
            EXPECT_EQ(f.events.resizedCount, current ? 1 : 0) << t.name << ": the view learns the new length";
        }
    }
}

TEST(DocumentTest, EnterAndBackspaceLeaveTheDocumentAloneWhenTheCursorIsOutsideIt) {
    struct Case {
        int startColumn;
        std::string bytes;
    } cases[] = {{0, "\r"}, {3, "\r"}, {3, csi("4l") + "\r"}, {0, "\b"}, {3, "\b"}};
    for (const Case& t : cases) {
        for (int line : {-1, 48, 60}) {
            TermFixture f(kDocument);
            for (int i = 0; i < 48; ++i) f.putLine(i, "L" + std::to_string(i));
            f.screen().cursorX = t.startColumn;
            f.screen().cursorY = line;
            f.interpretBytes(t.bytes, RunSource::Document);
            EXPECT_EQ(f.screen().scrollbackLines, 48) << line;
            for (int i = 0; i < 48; ++i) ASSERT_EQ(f.lineText(i), "L" + std::to_string(i)) << line;
        }
    }
}

TEST(DocumentTest, NewLineCarriesCells) {
    TermFixture f(kDocument);
    f.putLine(0, "top");
    f.putLine(1, "below");
    const uint8_t chars[] = {'x', 'y'}, attrs[] = {0x1F, 0x2E};
    documentNewLine(f.c, chars, attrs, 2);
    EXPECT_EQ(f.lineText(1), "xy");
    EXPECT_EQ(f.screen().line(1).attrs()[1], 0x2E);
    EXPECT_EQ(f.lineText(2), "below");
    EXPECT_EQ(f.screen().cursorY, 1);
    EXPECT_EQ(f.events.invalidateAllCount, 1);
}

// The count is far larger than the limit, so growth has to stop at kMaxBufferLines with the cursor
// on the last line. The x shows that this line can still be written.
TEST(DocumentTest, NextLineGrowsUpToTheLimitAndStops) {
    TermFixture f(kDocument);
    f.interpretBytes(csi("99999999999999E") + "x", RunSource::Document);
    EXPECT_EQ(f.screen().scrollbackLines, kMaxBufferLines);
    EXPECT_EQ(f.screen().cursorY, kMaxBufferLines - 1);
    EXPECT_EQ(f.lineText(kMaxBufferLines - 1), "x");
}

TEST(DocumentTest, ViewFollowsTheCursorAndTheCaretIsRelativeToIt) {
    TermFixture f(kDocument);
    f.screen().cursorY = 23;
    cursorDown(f.c, 1);
    EXPECT_EQ(f.screen().viewTop, 1);
    EXPECT_EQ(f.events.viewScrolledCount, 1);
    EXPECT_EQ(f.events.carets.back(), (RecordingEvents::Caret{0, 24, true}));
    cursorUp(f.c, 5);
    cursorUp(f.c, 20);
    EXPECT_EQ(f.screen().viewTop, 0);
    EXPECT_EQ(f.events.carets.back(), (RecordingEvents::Caret{0, 1, true}));

    scrollView(f.c, 10);
    EXPECT_EQ(f.screen().viewTop, 10);
    EXPECT_EQ(f.events.carets.back(), (RecordingEvents::Caret{0, -9, false})) << "caret hidden off the view";
    scrollView(f.c, 1000);
    EXPECT_EQ(f.screen().viewTop, 24) << "never past the last page";
}

TEST(DocumentTest, BackgroundDocumentMovesItsViewTop) {
    TermFixture f(kDocument);
    f.events.current = false;
    f.screen().insertMode = false;
    f.screen().cursorY = 23;
    f.interpretBytes("\r", RunSource::Document);
    EXPECT_EQ(f.screen().viewTop, 1);
    EXPECT_EQ(f.events.viewScrolledCount, 0);
}

} // namespace
} // namespace velmo
