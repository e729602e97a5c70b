// Pixels painted from a screen buffer: cell geometry, colours, two-cell characters split between
// attributes or selection states, blinking, margins, underlines, pictures and the paint region.
#include "platform/qt_text.h"
#include "tests/view/view_fixture.h"
#include "view/view_metrics.h"

#include <QFontDatabase>
#include <climits>
#include <gtest/gtest.h>
#include <random>

namespace velmo::test {
namespace {

// Checks font loading and screen painting by comparing exact pixel colours with values worked out
// by hand. A painter test writes bytes and attributes into a small fixture screen, sets options,
// selection or blink phase, paints into an image and asks which colours each cell holds. The image
// starts out filled with a canvas colour, by default this magenta, so leftover canvas pixels show
// what the painter did not cover. The fixture's metrics place both the painted cells and the
// expected rectangles, so font or margin changes must reach them before painting.
constexpr QRgb kCanvas = qRgb(255, 0, 255);

TEST(ScreenFontTest, MissingDefaultFaceFallsBackToAnInstalledTwoToOneFace) {
    const QString face = resolveScreenFace(QString::fromUtf8("細明體"));
    // Stops here when the fallback face is not installed, because the name and cell size checks
    // below depend on it.
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("AR PL UMing TW MBE")))
        << "fonts-arphic-uming missing";
    EXPECT_EQ(face, QStringLiteral("AR PL UMing TW MBE"));
    // A name other than the missing default must come back as it is, so the fallback is not
    // applied to every request.
    EXPECT_EQ(resolveScreenFace(QStringLiteral("WenQuanYi Zen Hei Mono")),
              QStringLiteral("WenQuanYi Zen Hei Mono"));

    PaintFixture f;
    // The full-width space of that face is 16 px at 16 px: cells of 8 x 16.
    EXPECT_EQ(f.font.cellWidth, 8);
    EXPECT_EQ(f.font.cellHeight, 16);
}

TEST(ScreenFontTest, LogFontWidthStretchesTheCell) {
    AppOptions o = defaultOptions();
    o.screenFont.height = 16;
    // The default face gives 8 px cells at height 16, so a width of 10 shows that the requested
    // width overrides the face's own proportions.
    o.screenFont.width = 10;
    ScreenFont font;
    loadScreenFont(font, o.screenFont);
    EXPECT_EQ(font.cellWidth, 10);
    EXPECT_LE(font.cellHeight, 16);
}

TEST(TerminalPainterTest, CellOccupiesExactlyItsRectangle) {
    PaintFixture f;
    // A space leaves no ink, so the whole cell shows the background: 0x40 is colour 4 in bits 4 to
    // 6.
    f.put(1, 3, " ", 0x40); // blue background
    const QImage img = f.paint();
    const QRgb blue = tableColor(f.options, 4), black = tableColor(f.options, 0);
    EXPECT_TRUE(allColor(img, f.cell(3, 1), blue));
    for (QRect n : {f.cell(2, 1), f.cell(4, 1), f.cell(3, 0), f.cell(3, 2)})
        EXPECT_TRUE(allColor(img, n, black));
    // Counting over the whole image catches blue anywhere else. With 8 x 16 cells exactly 128
    // pixels may have it.
    EXPECT_EQ(countColor(img, img.rect(), blue), area(f.cell(3, 1)));
}

TEST(TerminalPainterTest, ForegroundAndBackgroundColours) {
    struct Case {
        uint8_t attr;
        int foreground, background;
    };
    // The low four bits give the foreground and bits 4 to 6 the background, so 0x1C is colour 12
    // on colour 1. Bit 7 is blink and must not add 8 to the background: 0xF0 stays at 7.
    const Case cases[] = {
        {0x07, 7, 0},  {0x0F, 15, 0}, {0x01, 1, 0}, {0x1C, 12, 1}, {0x70, 0, 7}, // background 7 is not bright
        {0xF0, 0, 7}, // blink with background 7: still colour 7, there are no bright backgrounds
        {0x7B, 11, 7},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.put(0, 0, kFullBlock, c.attr); // the block shows only the foreground
        f.put(0, 2, " ", c.attr);        // the space only the background
        const QImage img = f.paint();
        EXPECT_TRUE(allColor(img, f.cell(0, 0, 2), tableColor(f.options, c.foreground))) << int(c.attr);
        EXPECT_TRUE(allColor(img, f.cell(2, 0), tableColor(f.options, c.background))) << int(c.attr);
    }
}

// Column 4-5 hold one character whose halves differ; both drawing modes must show each half in its own
// colours.
TEST(TerminalPainterTest, SplitCharacterShowsEachHalfInItsOwnColours) {
    // Both modes run the same checks, since a character split between attributes has to be handled
    // in each of them.
    for (uint8_t fast : {1, 0}) {
        SCOPED_TRACE(fast ? "runs" : "character by character");
        PaintFixture f;
        f.options.fastDrawing = fast;
        f.put(0, 4, kFullBlock, 0x01);
        // put() gives both cells the same attribute, so the second half is changed afterwards; the
        // other order would overwrite it.
        f.setAttr(0, 5, 0x04); // red left half, blue right half
        f.put(1, 4, kMiddleChar, 0x17);
        f.setAttr(1, 5, 0x47);   // "中" on red, then on blue
        f.put(1, 0, "ab", 0x17); // the run before the split character shares its attribute
        const QImage img = f.paint();
        const QRgb red = tableColor(f.options, 1), blue = tableColor(f.options, 4);
        EXPECT_TRUE(allColor(img, f.cell(4, 0), red));
        EXPECT_TRUE(allColor(img, f.cell(5, 0), blue));

        // Only exact matches count, so antialiased blends of glyph and background belong to
        // neither colour. Any exact blue in the left cell would mean the right half's background
        // had crossed the boundary.
        EXPECT_EQ(countColor(img, f.cell(4, 1), blue), 0);
        EXPECT_EQ(countColor(img, f.cell(5, 1), red), 0);
        // The glyph covers less than half of its cell, so the cell's own background must hold the
        // majority of the pixels.
        EXPECT_GT(countColor(img, f.cell(4, 1), red), area(f.cell(4, 1)) / 2);
        EXPECT_GT(countColor(img, f.cell(5, 1), blue), area(f.cell(5, 1)) / 2);
        // One glyph across both cells: ink on either side of the boundary.
        EXPECT_GT(inkPixels(img, f.cell(4, 1), red), 0);
        EXPECT_GT(inkPixels(img, f.cell(5, 1), blue), 0);
    }
}

TEST(TerminalPainterTest, SelectedHalfOfACharacterIsInverted) {
    for (uint8_t fast : {1, 0}) {
        SCOPED_TRACE(fast ? "runs" : "character by character");
        PaintFixture f;
        f.options.fastDrawing = fast;
        f.put(0, 2, kFullBlock, 0x01);
        // The selection starts on the second cell of the block character in columns 2 and 3. The
        // end column is exclusive: 3 to 6 inverts cells 3, 4 and 5 and leaves 6 alone.
        f.connection.selStartX = 3;
        f.connection.selEndX = 6;
        // Selection rows are line numbers in the buffer, not rows of the view, hence viewTop.
        f.connection.selStartY = f.connection.selEndY = f.screen().viewTop;
        const QImage img = f.paint();
        const QRgb red = tableColor(f.options, 1);
        EXPECT_TRUE(allColor(img, f.cell(2, 0), red));
        EXPECT_TRUE(allColor(img, f.cell(3, 0), inverted(red)));
        EXPECT_TRUE(allColor(img, f.cell(4, 0, 2), qRgb(255, 255, 255))); // black background inverted
        EXPECT_TRUE(allColor(img, f.cell(6, 0), tableColor(f.options, 0)));
    }
}

TEST(TerminalPainterTest, StreamAndBlockSelectionsInvertTheirCells) {
    struct Case {
        bool block;
        int x0, y0, x1, y1;
        // Selected columns [begin, end) of rows 0..2.
        int ranges[3][2];
    };
    // A stream selection runs from its first point to the line end, through whole lines, up to its
    // last point. A block selection takes the columns between both x values on every row, so 5 and
    // 3 give [3, 5) whichever comes first.
    const Case cases[] = {
        {false, 5, 0, 3, 2, {{5, 12}, {0, 12}, {0, 3}}},
        {false, 3, 2, 5, 0, {{5, 12}, {0, 12}, {0, 3}}}, // dragged backwards
        {true, 5, 0, 3, 2, {{3, 5}, {3, 5}, {3, 5}}},
        {false, 4, 1, 7, 1, {{0, 0}, {4, 7}, {0, 0}}},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        const int top = f.screen().viewTop;
        f.connection.blockSelect = c.block;
        f.connection.selStartX = c.x0;
        f.connection.selStartY = top + c.y0;
        f.connection.selEndX = c.x1;
        f.connection.selEndY = top + c.y1;
        const QImage img = f.paint();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 12; ++col) {
                // The ranges are half open, so {0, 0} stands for a row with nothing selected.
                const bool selected = col >= c.ranges[row][0] && col < c.ranges[row][1];
                // Blank cells are black and therefore turn pure white when inverted, which lets
                // one exact comparison decide each cell.
                EXPECT_TRUE(allColor(img, f.cell(col, row), selected ? qRgb(255, 255, 255) : qRgb(0, 0, 0)))
                    << "block " << c.block << " row " << row << " col " << col;
            }
    }
}

TEST(TerminalPainterTest, BlinkingTextFollowsThePhaseUnlessSomethingIsSelected) {
    struct Case {
        bool phase;
        bool selection;
        bool textShown;
    };
    // The third case has the same hidden phase as the second; only the selection brings the text
    // back.
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
        PaintFixture f;
        f.blinkPhase = c.phase;
        // 0x81 is the attribute 0x01 with the blink bit set, so both blocks are red and differ
        // only in blinking.
        f.put(0, 0, kFullBlock, 0x81);
        f.put(0, 2, kFullBlock, 0x01); // not blinking: always shown
        if (c.selection) {
            // The selected cell lies two rows below the text. The text must reappear because a
            // selection exists, not because it is covered by one, which would also invert it.
            f.connection.selStartX = 8;
            f.connection.selEndX = 9;
            f.connection.selStartY = f.connection.selEndY = f.screen().viewTop + 2;
        }
        const QImage img = f.paint();
        const QRgb red = tableColor(f.options, 1), black = tableColor(f.options, 0);
        EXPECT_TRUE(allColor(img, f.cell(0, 0, 2), c.textShown ? red : black)) << c.phase << c.selection;
        EXPECT_TRUE(allColor(img, f.cell(2, 0, 2), red));
    }
}

TEST(TerminalPainterTest, MarginsArePaintedInColourZeroAroundTheCentredBlock) {
    PaintFixture f;
    // Colour 0 is changed from black so that margins filled with a fixed black would fail. Entries
    // are 0x00BBGGRR, which makes this red 0x11, green 0x22, blue 0x33.
    f.options.colorTable[0] = 0x00332211;
    // The text is 96 x 48, so the client is 117 x 58. Half of 21 rounds down to 10 on the left and
    // leaves 11 on the right; the height splits evenly into 5 and 5.
    const QSize client = f.textSize() + QSize(21, 10);
    computeMargins(f.metrics, client.width(), client.height(), 12, 3);
    ASSERT_EQ(f.metrics.leftMargin, 10);
    ASSERT_EQ(f.metrics.topMargin, 5);
    f.put(0, 0, kFullBlock, 0x0F);
    const QImage img = f.paint(client);
    const QRgb zero = qRgb(0x11, 0x22, 0x33);
    const QRect text(QPoint(10, 5), f.textSize());
    EXPECT_EQ(countColor(img, img.rect(), kCanvas), 0);
    EXPECT_TRUE(allColor(img, QRect(0, 0, client.width(), 5), zero));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The height reaches past
    // the image on purpose: allColor() clips to the image before comparing.
    EXPECT_TRUE(allColor(img, QRect(0, text.bottom() + 1, client.width(), client.height()), zero));
    EXPECT_TRUE(allColor(img, QRect(0, 5, 10, text.height()), zero));
    EXPECT_TRUE(allColor(img, QRect(text.right() + 1, 5, 11, text.height()), zero));
    EXPECT_TRUE(allColor(img, f.cell(0, 0, 2), qRgb(255, 255, 255)));
}

TEST(TerminalPainterTest, NegativeMarginsShiftTheBlockOutOfTheClientArea) {
    PaintFixture f;
    // The client is 80 x 32 for a text of 96 x 48, so each margin is half of -16.
    const QSize client = f.textSize() - QSize(16, 16);
    computeMargins(f.metrics, client.width(), client.height(), 12, 3);
    ASSERT_EQ(f.metrics.leftMargin, -8);
    ASSERT_EQ(f.metrics.topMargin, -8);
    f.put(1, 1, kFullBlock, 0x0C);
    const QImage img = f.paint(client);
    EXPECT_EQ(countColor(img, img.rect(), kCanvas), 0);
    // Cell (1, 1) starts at -8 + 8 = 0 across and -8 + 16 = 8 down, so the character is completely
    // visible although its neighbours above and to the left are cut.
    EXPECT_EQ(f.cell(1, 1).topLeft(), QPoint(0, 8));
    EXPECT_TRUE(allColor(img, f.cell(1, 1, 2), tableColor(f.options, 12)));
}

TEST(TerminalPainterTest, LinkUnderlinesUseTheirTypesColourOnTheLastPixelRow) {
    struct Case {
        int underlineLinks;
        bool hasLink;
        int typeRow; // what the type lookup answers
        bool underlined;
    };
    const Case cases[] = {
        {1, true, 0, true},  {1, true, 6, true},   {1, true, -1, false}, // a link of no known type
        {0, true, 0, false}, {1, false, 0, false}, // lines without links are never searched
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.options.underlineLinks = c.underlineLinks;
        f.put(1, 0, "x http://a y", 0x07);
        // The flag belongs to the buffer line and is set by hand here, as put() writes only
        // characters and attributes.
        f.screen().line(f.screen().viewTop + 1).hasLink() = c.hasLink;
        int searches = 0;
        f.links.findLink = [&](const char* text) -> std::optional<FoundLink> {
            ++searches;
            const char* at = std::strstr(text, "http");
            if (!at) return std::nullopt;
            return FoundLink{static_cast<int>(at - text), 8};
        };
        // The type lookup must receive the link alone, without the words around it.
        f.links.linkTypeOf = [&](std::string_view link) {
            EXPECT_EQ(link, "http://a");
            return c.typeRow;
        };
        const QImage img = f.paint();
        // A negative row has no entry in the type table, so it must not be used as an index. The 0
        // is never compared, because that case expects no underline.
        const QRgb color = c.typeRow >= 0 ? colorOf(f.options.linkTypes.rows[c.typeRow].underlineColor) : 0;
        const QRect row = f.cell(0, 1, 12);
        // With 8 x 16 cells this is x 16 to 79 at y 31, a single row of pixels.
        const QRect line(2 * f.metrics.cellWidth, row.bottom(), 8 * f.metrics.cellWidth, 1);
        if (c.underlined) {
            EXPECT_TRUE(allColor(img, line, color));
            // The pixels right after, right before and directly above the line must lack the
            // colour, which pins down its length and its thickness of one pixel.
            EXPECT_EQ(countColor(img, QRect(line.right() + 1, row.bottom(), 8, 1), color), 0);
            EXPECT_EQ(countColor(img, QRect(0, row.bottom(), 2 * f.metrics.cellWidth, 1), color), 0);
            EXPECT_EQ(countColor(img, line.translated(0, -1), color), 0);
        } else {
            // Without an underline the row shows plain background, which also relies on the
            // letters leaving the lowest pixel row empty.
            EXPECT_TRUE(allColor(img, line, tableColor(f.options, 0)));
        }
        if (!c.hasLink || !c.underlineLinks) {
            EXPECT_EQ(searches, 0);
        }
    }
}

TEST(TerminalPainterTest, PaintsOnlyTheRegionAskedFor) {
    PaintFixture f;
    for (int col = 0; col < 12; col += 2) f.put(1, col, kMiddleChar, 0x1F);
    // Cell 5 is the right half of the character in columns 4 and 5, so the region begins in the
    // middle of a character. Together with the three cells of row 2 it covers four cells.
    const QRegion region = QRegion(f.cell(5, 1)) + QRegion(f.cell(0, 2, 3));
    const QImage img = f.paint(QSize(), region);
    // The screen has 36 cells, so 32 of them must still show the canvas: nothing may be painted
    // outside the region, not even the left half of the cut character.
    EXPECT_EQ(countColor(img, img.rect(), kCanvas), area(img.rect()) - 4 * area(f.cell(0, 0)));
    EXPECT_EQ(countColor(img, f.cell(5, 1), kCanvas), 0);
    EXPECT_TRUE(allColor(img, f.cell(0, 2, 3), tableColor(f.options, 0)));
}

TEST(TerminalPainterTest, LeadByteInTheLastColumnIsOneCell) {
    PaintFixture f(40, 2);
    // A lead byte normally takes the next cell as its second half, but column 39 is the last one.
    // It must fill its own cell with its background and not reach beyond the line.
    f.put(0, 39, "\xa4", 0x47);
    for (int col = 0; col < 40; ++col) f.put(1, col, "\xff", 0x1F); // a line of lead bytes only
    const QImage img = f.paint();
    EXPECT_EQ(countColor(img, img.rect(), kCanvas), 0);
    EXPECT_TRUE(allColor(img, f.cell(39, 0), tableColor(f.options, 4)));
    EXPECT_TRUE(allColor(img, f.cell(38, 0), tableColor(f.options, 0)));
}

TEST(TerminalPainterTest, BackgroundPictureShowsBehindColourZero) {
    PaintFixture f;
    QImage picture(200, 200, QImage::Format_RGB32);
    // One flat colour makes the checks independent of where the picture is placed or how it is
    // scaled.
    picture.fill(qRgb(10, 200, 30));
    f.options.backgroundMode = 2;
    // The fixture keeps only a pointer, so the picture has to outlive the call to paint().
    f.picture.image = &picture;
    f.put(0, 0, "  ", 0x07);
    f.put(0, 2, "  ", 0x47); // blue background over the picture
    // Only column 1 is selected, so cells 0 and 1 have the same attribute and differ in the
    // inversion alone.
    f.connection.selStartX = 1;
    f.connection.selEndX = 2;
    f.connection.selStartY = f.connection.selEndY = f.screen().viewTop;
    const QSize client = f.textSize() + QSize(4, 4);
    computeMargins(f.metrics, client.width(), client.height(), 12, 3);
    const QImage img = f.paint(client);
    EXPECT_TRUE(allColor(img, f.cell(0, 0), qRgb(10, 200, 30)));
    // Each channel is 255 minus the picture's: 10, 200, 30 becomes 245, 55, 225.
    EXPECT_TRUE(allColor(img, f.cell(1, 0), qRgb(245, 55, 225))); // selected: the picture inverted
    EXPECT_TRUE(allColor(img, f.cell(2, 0, 2), tableColor(f.options, 4)));
    EXPECT_TRUE(allColor(img, QRect(0, 0, client.width(), 2), qRgb(10, 200, 30))); // margin
}

TEST(TerminalPainterTest, WithoutAConnectionTheClientIsColourZero) {
    PaintFixture f;
    f.options.colorTable[0] = 0x00010203;
    // The last argument passes a null connection to the painter. With no screen to draw, the whole
    // client must take colour 0 from the options.
    const QImage img = f.paint(QSize(50, 40), QRegion(), kCanvas, false);
    EXPECT_TRUE(allColor(img, img.rect(), qRgb(3, 2, 1)));
}

// A face whose Latin letters are wider than half its CJK width must not push later characters off
// their cells: every glyph sits at its own cells.
TEST(TerminalPainterTest, GlyphsStayOnTheirCellsWhateverTheFaceAdvances) {
    PaintFixture f;
    setFaceName(f.options.screenFont, "DejaVu Sans Mono");
    loadScreenFont(f.font, f.options.screenFont);
    // The fixture copied the cell size when it was constructed, so it has to be copied again after
    // another face is loaded.
    f.metrics.cellWidth = f.font.cellWidth;
    f.metrics.cellHeight = f.font.cellHeight;
    ASSERT_EQ(f.font.cellWidth, 8); // its "W" is 9.6 px wide
    f.put(0, 0, "WWWW", 0x07);
    // Drawn at the face's own advance, four letters would take 38.4 px instead of 32 and push this
    // character more than 6 px to the right, into cell 6.
    f.put(0, 4, kMiddleChar, 0x07);
    f.put(1, 0, "WWWWWWWWWW", 0x07);
    for (uint8_t fast : {1, 0}) {
        f.options.fastDrawing = fast;
        const QImage img = f.paint();
        const QRgb black = tableColor(f.options, 0);
        EXPECT_GT(inkPixels(img, f.cell(4, 0, 2), black), 0);
        EXPECT_EQ(inkPixels(img, f.cell(6, 0, 6), black), 0) << "ink beyond the character's cells";
        EXPECT_GT(inkPixels(img, f.cell(9, 1), black), 0);
        // Ten letters at 9.6 px would start the last one at 86.4 and carry it into column 11,
        // which begins at 88. Column 10 is not checked, since a wide letter may overhang its cell
        // a little.
        EXPECT_EQ(inkPixels(img, f.cell(11, 1), black), 0) << "letters drifted right";
    }
}

// One font, two connections: each pair is the character of its connection's table, from a glyph cache
// of that table.
TEST(TerminalPainterTest, PairsAreDrawnWithTheConnectionsTable) {
    PaintFixture f;
    f.put(0, 0, "\x83\xa8", 0x07); // 们: only Big5-UAO has it
    f.put(0, 2, "\xc6\xe7", 0x07); // ぁ in Big5-UAO, ゃ in the plain code page
    f.put(0, 4, "\xc6\xa5", 0x07); // ぁ in the plain code page
    const QRgb black = tableColor(f.options, 0);
    f.connection.settings.encoding = TextEncoding::Big5Uao;
    const QImage uao = f.paint();
    // Only the encoding changes between the two paints; bytes, font and scratch data stay the
    // same. A glyph remembered by its bytes alone would show up again here in the wrong table.
    f.connection.settings.encoding = TextEncoding::Big5;
    const QImage cp950 = f.paint();

    EXPECT_GT(inkPixels(uao, f.cell(0, 0, 2), black), 0);
    EXPECT_EQ(inkPixels(cp950, f.cell(0, 0, 2), black), 0) << "a pair without a character draws nothing";
    EXPECT_GT(inkPixels(cp950, f.cell(2, 0, 2), black), 0);
    // The same glyph with the same attribute must match pixel for pixel at either position, as
    // both start on a cell boundary.
    EXPECT_EQ(uao.copy(f.cell(2, 0, 2)), cp950.copy(f.cell(4, 0, 2))) << "both are ぁ";
    EXPECT_NE(uao.copy(f.cell(2, 0, 2)), cp950.copy(f.cell(2, 0, 2)));
}

TEST(TerminalPainterTest, BlockElementsFillTheirShareOfTheCells) {
    struct Case {
        const char* character;
        QRect foreground; // in pixels of the two cells (16 x 16)
    };
    // The shares are fractions of 16 px: an eighth is 2, so "▁" starts at y 14 and "▇" at y 2,
    // while the halves start or end at 8.
    const Case cases[] = {
        {"█", QRect(0, 0, 16, 16)}, {"▄", QRect(0, 8, 16, 8)},  {"▌", QRect(0, 0, 8, 16)},
        {"▁", QRect(0, 14, 16, 2)}, {"▇", QRect(0, 2, 16, 14)}, {"▏", QRect(0, 0, 2, 16)},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        const std::string bytes = qStringToBig5(QString::fromUtf8(c.character));
        // The character must convert to one byte pair, because the expected rectangles assume that
        // it fills two cells.
        ASSERT_EQ(bytes.size(), 2u) << c.character;
        f.put(1, 2, bytes, 0x4E); // yellow on blue
        const QImage img = f.paint();
        const QRect cells = f.cell(2, 1, 2);
        const QRect fg = c.foreground.translated(cells.topLeft());
        EXPECT_TRUE(allColor(img, fg, tableColor(f.options, 14))) << c.character;
        // Everything outside the rectangle must be exact background, so blended edges fail too.
        // For "▁" that is 256 - 32 = 224 pixels.
        EXPECT_EQ(countColor(img, cells, tableColor(f.options, 4)), area(cells) - area(fg)) << c.character;
    }
}

TEST(TerminalPainterTest, LineDrawingJoinsAcrossCellsInAnyFace) {
    PaintFixture f;
    setFaceName(f.options.screenFont, "DejaVu Sans Mono"); // its "─" is narrower than two cells
    loadScreenFont(f.font, f.options.screenFont);
    const std::string line = qStringToBig5(QString::fromUtf8("───"));
    f.put(0, 0, line, 0x07);
    const QImage img = f.paint();
    const QRgb black = tableColor(f.options, 0);
    int inkRow = -1;
    // Searches downwards at x 8, the middle of the first character, for the first row with ink.
    // The row depends on the face, so it is found and not assumed.
    for (int y = 0; y < f.metrics.cellHeight && inkRow < 0; ++y)
        if (inkPixels(img, QRect(8, y, 1, 1), black)) inkRow = y;
    ASSERT_GE(inkRow, 0);
    // The three characters span 48 px and meet at x 16 and 32, where gaps would appear. The
    // outermost pixels, 0 and 47, are left out because nothing joins there.
    for (int x = 1; x < 47; ++x)
        EXPECT_GT(inkPixels(img, QRect(x, inkRow, 1, 1), black), 0) << "gap at x " << x;
}

// Any bytes, attributes, selection ends and view position: painting stays inside the buffer (the
// sanitizer build checks the reads) and covers every pixel.
TEST(TerminalPainterTest, HostileScreensPaintWithinTheirCells) {
    // The fixed seed makes every run produce the same screens, so the round number in a failure is
    // enough to find it again.
    std::mt19937 random(20261222);
    // Besides the integer limits, which overflow careless arithmetic, these values lie around
    // column 80, inside the range of 40 to 160 columns used below.
    const int extremes[] = {INT_MIN, -1, 0, 1, 79, 80, 81, INT_MAX};
    for (int round = 0; round < 40; ++round) {
        PaintFixture f(40 + static_cast<int>(random() % 121), 3);
        ScreenBuffer& b = f.screen();
        // Fills the whole buffer, twice the visible rows, because the view may start on any line.
        for (int line = 0; line < b.scrollbackLines; ++line) {
            LineRef l = b.line(line);
            for (int col = 0; col < b.columns; ++col) {
                l.chars()[col] = static_cast<uint8_t>(random());
                l.attrs()[col] = static_cast<uint8_t>(random());
            }
            l.hasLink() = 1;
        }
        auto pick = [&] {
            return random() % 2 ? extremes[random() % 8] : static_cast<int>(random() % 200) - 50;
        };
        f.connection.selStartX = pick();
        f.connection.selStartY = pick();
        f.connection.selEndX = pick();
        f.connection.selEndY = pick();
        f.connection.blockSelect = random() % 2;
        // Three rounds out of four start the view on an existing line; the others may put it far
        // outside the buffer, and painting must cope with both.
        b.viewTop = random() % 4 ? static_cast<int>(random() % b.scrollbackLines) : pick();
        f.options.fastDrawing = random() % 2;
        f.blinkPhase = random() % 2;
        f.links.findLink = [](const char* text) -> std::optional<FoundLink> {
            // A length of 1000 exceeds even the widest line of 160 columns, so the underline has
            // to be cut at the end of the line.
            return text[0] ? std::optional<FoundLink>(FoundLink{0, 1000}) : std::nullopt;
        };
        f.links.linkTypeOf = [](std::string_view) { return 0; };
        const QRgb canvas = qRgb(1, 2, 3); // no colour of the table, its complements or their blends
        const QImage img =
            f.paint(f.textSize() + QSize(static_cast<int>(random() % 20), 3), QRegion(), canvas);
        // The image is up to 19 px wider and 3 px taller than the text, so the strips beyond the
        // cells must be painted as well.
        EXPECT_EQ(countColor(img, img.rect(), canvas), 0) << "round " << round;
    }
}

TEST(TerminalPainterTest, BothDrawingModesGiveTheSamePicture) {
    PaintFixture f(40, 3);
    f.put(0, 0, "Hello \xa4\xa4\xa4\xe5 \xa2\x69\xa2\x69 end", 0x07);
    // Replaces the character at columns 6 and 7, right after "Hello ", and the next line gives its
    // halves different attributes. Runs therefore have to break inside a character.
    f.put(0, 6, "\xa4\xa4", 0x1F);
    f.setAttr(0, 7, 0x2E);
    // The text starts on an odd column and has equal foreground and background, 4 on 4. Changing
    // column 4 alone makes just the second half of the first character visible.
    f.put(1, 3, "\xb4\xfa\xb8\xd5", 0x44);
    f.setAttr(1, 4, 0x07);
    f.put(2, 0, "abc", 0x81);
    // Hides the blinking "abc", so both modes must also agree on text that is not shown.
    f.blinkPhase = false;
    f.options.fastDrawing = 1;
    const QImage runs = f.paint();
    f.options.fastDrawing = 0;
    const QImage characters = f.paint();
    // The images are compared pixel by pixel without tolerance, so even a difference in
    // antialiasing between the modes fails.
    EXPECT_EQ(runs, characters);
}

} // namespace
} // namespace velmo::test
