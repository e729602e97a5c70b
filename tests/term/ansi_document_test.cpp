// ANSI editor documents: loading, the text saves write, clearing, growth, recolouring and the modified
// flag, over the engine with a recording window side.
#include "term/ansi_document.h"
#include "term/interpreter.h"
#include "term/sender.h"
#include "tests/term/connection_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace velmo {
namespace {

using test::ConnectionFixture;

struct AnsiDocumentTest : ConnectionFixture {
    AnsiDocumentTest() {
        applyResetOptions(options);
        // The tests count on these sizes. 24 rows go with the 48 lines expected of a new document,
        // and 40 is the width that clearing has to leave.
        options.ansiEditorColumns = 40;
        options.ansiEditorRows = 24;
    }
    // Tests hold the returned reference while they open a second document, so a connection must
    // stay where it is when the list grows. The check is EXPECT because ASSERT works only in
    // functions that return void.
    TermConnection& doc() {
        TermConnection* c = newDocument(list);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Gives the line without its trailing spaces. On a blank line find_last_not_of returns npos,
    // and npos + 1 wraps to 0, so the result is the empty string.
    static std::string text(const TermConnection& c, int y) {
        LineRef l = c.screen.line(y);
        std::string s(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(c.screen.columns));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(AnsiDocumentTest, NewDocumentIsBlankUnmodifiedAndInInsertMode) {
    TermConnection& c = doc();
    EXPECT_TRUE(c.isDocument());
    // An unsaved document still has an address, a placeholder, and hasFileName must not take that
    // for a file name.
    EXPECT_EQ(c.address, kUnsavedDocumentAddress);
    EXPECT_FALSE(hasFileName(c));
    EXPECT_EQ(c.screen.scrollbackLines, 48);
    EXPECT_TRUE(c.screen.insertMode);
    EXPECT_FALSE(c.modified);
    toggleInsertMode(c);
    EXPECT_FALSE(c.screen.insertMode);
}

TEST_F(AnsiDocumentTest, LoneLineFeedsLoadLikeCrLf) {
    // A lone LF becomes CR, which in a document starts the next line, while CR LF stays as it is.
    // Two LFs in a row therefore keep the empty line between them.
    EXPECT_EQ(withCarriageReturns("a\nb\r\nc\n\nd"), "a\rb\r\nc\r\rd");
    const std::string crlf = "\x1b[1;33mone\x1b[m\r\n\r\ntwo\r\n", lf = "\x1b[1;33mone\x1b[m\n\ntwo\n";
    TermConnection& a = doc();
    loadDocumentBytes(a, crlf);
    TermConnection& b = doc();
    loadDocumentBytes(b, lf);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(text(a, y), text(b, y)) << y;
    EXPECT_EQ(text(a, 0), "one");
    EXPECT_EQ(text(a, 1), "");
    EXPECT_EQ(text(a, 2), "two");
    // 33 selects colour 3 and 1 adds the bright bit 8, which makes 0x0B on background 0.
    EXPECT_EQ(a.screen.line(0).attrs()[0], 0x0B);
    EXPECT_EQ(a.screen.cursorX, 0);
    EXPECT_EQ(a.screen.cursorY, 0);
    EXPECT_FALSE(a.modified);
}

TEST_F(AnsiDocumentTest, SaveDropsBlankLinesAtTheEndAndSaveAsKeepsThem) {
    TermConnection& c = doc();
    loadDocumentBytes(c, "\x1b[44m  \x1b[mplain\r\nsecond");
    const std::string saved = documentSaveText(c, true);
    // The text opens with a reset so that it does not depend on the colours in force before it.
    // The two leading spaces are kept because their background shows, while the plain blanks that
    // fill up each line are dropped. No line end follows the last line.
    EXPECT_EQ(saved, "\x1b[m\x1b[44m  \x1b[mplain\r\nsecond");
    const std::string all = documentSaveText(c, false);
    EXPECT_EQ(all.substr(0, saved.size()), saved);
    size_t lineEnds = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) lineEnds += all.compare(i, 2, "\r\n") == 0;
    // CR LF stands between lines and not after the last, so 48 lines give 47 line ends.
    EXPECT_EQ(lineEnds, static_cast<size_t>(c.screen.scrollbackLines - 1));
    // The selection used for the text is gone again.
    EXPECT_EQ(c.selStartX, c.selEndX);
    EXPECT_EQ(c.selStartY, c.selEndY);
    // What was saved loads back to the same cells.
    TermConnection& again = doc();
    // Attributes are compared as well as characters, since the coloured spaces at the start would
    // pass a comparison of characters alone.
    loadDocumentBytes(again, saved);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < c.screen.columns; ++x) {
            ASSERT_EQ(again.screen.line(y).chars()[x], c.screen.line(y).chars()[x]) << x << "," << y;
            ASSERT_EQ(again.screen.line(y).attrs()[x], c.screen.line(y).attrs()[x]) << x << "," << y;
        }
}

TEST_F(AnsiDocumentTest, EmptyDocumentSavesAsTheResetAlone) {
    TermConnection& c = doc();
    EXPECT_EQ(documentSaveText(c, true), "\x1b[m");
}

TEST_F(AnsiDocumentTest, ClearLeavesMaxOf48AndRowsBlankLines) {
    struct Case {
        int rows, lines;
    };
    // The first case shrinks 200 lines to 48, the second has more rows than 48 and so keeps 60
    // lines, and the third grows from 30 lines back to 48.
    for (const Case k : {Case{24, 200}, Case{60, 200}, Case{24, 30}}) {
        SCOPED_TRACE(k.rows);
        options.ansiEditorRows = k.rows;
        TermConnection& c = doc();
        resizeBuffer(c.screen, k.lines, c.screen.columns, c.screen.rows);
        sendData(c, "text\rmore");
        // Text, cursor and view are all moved away from the start first, so that the checks below
        // see clearDocument reset them.
        c.screen.viewTop = 5;
        clearDocument(c);
        EXPECT_EQ(c.screen.scrollbackLines, std::max(48, k.rows));
        EXPECT_EQ(c.settings.scrollbackLines, c.screen.scrollbackLines);
        EXPECT_EQ(c.screen.rows, k.rows);
        EXPECT_EQ(c.screen.columns, 40);
        EXPECT_EQ(c.screen.cursorY, 0);
        EXPECT_EQ(c.screen.viewTop, 0);
        for (int y = 0; y < c.screen.scrollbackLines; ++y) ASSERT_TRUE(isBlankLine(c.screen, y)) << y;
    }
}

TEST_F(AnsiDocumentTest, RowsAboveHalfTheLimitNeverAskForMoreThanTheLimit) {
    options.ansiEditorRows = 20000;
    TermConnection& c = doc();
    // With 24 rows a new document has 48 lines, twice its rows. With 20000 rows the count is held
    // at kMaxBufferLines, in the settings as well as in the buffer.
    EXPECT_EQ(c.screen.scrollbackLines, kMaxBufferLines);
    EXPECT_EQ(c.settings.scrollbackLines, kMaxBufferLines);
}

// Growth keeps every line where it was and in order, whichever way it is reached, and a full document
// takes no more lines: text past its end stays inside it.
TEST_F(AnsiDocumentTest, GrowthKeepsTheLinesAndStopsAtTheLimit) {
    TermConnection& c = doc();
    for (int i = 0; i < 200; ++i) sendData(c, "line " + std::to_string(i) + "\r");
    // 200 lines that each end in CR leave the cursor on a further one, hence 201. The document
    // began with 48, so it has grown on the way.
    ASSERT_GE(c.screen.scrollbackLines, 201);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(text(c, i), "line " + std::to_string(i));
    EXPECT_EQ(c.settings.scrollbackLines, c.screen.scrollbackLines);

    // CSI E moves the cursor down by its count. A count far beyond the limit has to grow the
    // buffer to the limit and stop on the last line.
    sendData(c, "\x1b[999999999E");
    EXPECT_EQ(c.screen.scrollbackLines, kMaxBufferLines);
    EXPECT_EQ(c.screen.cursorY, kMaxBufferLines - 1);
    for (int i = 0; i < 200; i += 37) ASSERT_EQ(text(c, i), "line " + std::to_string(i));
    sendData(c, "end\r\rafter the end");
    EXPECT_EQ(c.screen.scrollbackLines, kMaxBufferLines);
    EXPECT_LE(c.screen.cursorY, kMaxBufferLines - 1);
    EXPECT_EQ(text(c, 150), "line 150");
    // Every line still has its own block.
    std::set<const uint8_t*> blocks;
    // A set keeps equal pointers once, so two lines sharing a block would make it smaller than the
    // number of lines.
    for (int i = 0; i < c.screen.scrollbackLines; ++i) blocks.insert(c.screen.lineBlock(i));
    EXPECT_EQ(blocks.size(), static_cast<size_t>(kMaxBufferLines));
}

TEST_F(AnsiDocumentTest, EditsMarkTheDocumentModified) {
    TermConnection& c = doc();
    EXPECT_FALSE(c.modified);
    cursorDown(c, 1); // moving is no change
    // cursorDown is called directly and not through sendData, so refreshAfterRun is run by hand
    // before the flag is read.
    refreshAfterRun(c);
    EXPECT_FALSE(c.modified);
    sendData(c, "x");
    EXPECT_TRUE(c.modified);
    // Cleared by hand, so that the backspace has to set the flag itself.
    c.modified = false;
    backspace(c, 1);
    refreshAfterRun(c);
    EXPECT_TRUE(c.modified);
}

TEST_F(AnsiDocumentTest, ColourBarRecoloursOnlyItsPartOfTheSelection) {
    EXPECT_EQ(colourBarAttribute(7, 0, false), 0x07);
    // Foreground 12 is the low four bits (0x0C), background 1 is shifted up to 0x10 and blink is
    // 0x80, together 0x9C.
    EXPECT_EQ(colourBarAttribute(12, 1, true), 0x9C);
    EXPECT_EQ(colourBarAttribute(3, 9, false), 0x13); // background 0-7 only

    TermConnection& c = doc();
    // Green is 2, bright adds 0x08, background 4 adds 0x40 and blink 0x80, so the four cells start
    // as 0xCA.
    loadDocumentBytes(c, "\x1b[1;5;32;44mabcd\x1b[m");
    c.selStartX = 1;
    // The end column is not part of the selection: cells 1 and 2 change and cell 3 keeps its 0xCA.
    c.selEndX = 3;
    c.selStartY = c.selEndY = 0;
    ASSERT_TRUE(applyColourToDocument(c, ColourPart::Foreground, colourBarAttribute(1, 0, false)));
    // This pointer is read again after the later calls, which works because recolouring changes
    // the cells in place.
    const uint8_t* a = c.screen.line(0).attrs();
    EXPECT_EQ(a[0], 0xCA);
    EXPECT_EQ(a[1], 0xC1); // foreground and bright from the bar, background and blink kept
    EXPECT_EQ(a[2], 0xC1);
    EXPECT_EQ(a[3], 0xCA);
    // Only bits 4 to 6 change here, from 4 to 6: 0xC1 becomes 0xE1. The Blink call then clears
    // 0x80 and leaves 0x61.
    ASSERT_TRUE(applyColourToDocument(c, ColourPart::Background, colourBarAttribute(1, 6, false)));
    EXPECT_EQ(a[1], 0xE1);
    ASSERT_TRUE(applyColourToDocument(c, ColourPart::Blink, colourBarAttribute(1, 6, false)));
    EXPECT_EQ(a[1], 0x61);
    EXPECT_EQ(a[0], 0xCA);
    EXPECT_EQ(c.screen.attr, colourBarAttribute(1, 6, false)); // new text takes the bar's colour
    EXPECT_TRUE(c.modified);

    // A host connection is no document, so recolouring is refused there.
    TermConnection& host = openConnected();
    EXPECT_FALSE(applyColourToDocument(host, ColourPart::Foreground, 0x01));
}

} // namespace
} // namespace velmo
