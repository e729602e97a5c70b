// TermView in an offscreen window: metrics for the window size, what a received chunk and the blink
// tick repaint, the caret, the scroll bar and wheel, and the font and smooth-drawing commands.
#include "platform/qt_text.h"
#include "tests/app/modal_driver.h"
#include "tests/view/term_view_fixture.h"
#include "view/screen_font_dialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Checks the fit in three sizes: one with a remainder to spread as margins, one far too small, and
// an empty one that must leave the font alone.
TEST(TermViewMetricsTest, FontFollowsTheWindowAndNeverShrinksToNothing) {
    ViewFixture f(80, 24);
    f.options.fontFollowsWindow = 1;
    // 810 / 80 gives 10 and 390 / 24 gives 16, both rounded down. The 10 pixels left over in width
    // are split into side margins of 5.
    f.show(QSize(810, 390));
    EXPECT_EQ(f.options.screenFont.height, 16);
    EXPECT_EQ(f.options.screenFont.width, 10);
    EXPECT_EQ(f.view->metrics().cellWidth, 10); // measured from the stretched font
    EXPECT_EQ(f.view->metrics().leftMargin, (810 - 80 * f.view->metrics().cellWidth) / 2);
    EXPECT_EQ(f.view->metrics().topMargin, (390 - 24 * f.view->metrics().cellHeight) / 2);

    // 30 / 80 and 12 / 24 both round down to 0, so without the lower bounds the font and the cells
    // would vanish.
    f.resizeClient(QSize(30, 12)); // tiny
    EXPECT_GE(f.options.screenFont.height, kMinFollowFontHeight);
    EXPECT_GE(f.options.screenFont.width, kMinFollowCharWidth / 2);
    EXPECT_GE(f.view->metrics().cellWidth, 1);
    EXPECT_GE(f.view->metrics().cellHeight, 1);
    // A copy, because the options are the object the view changes on each resize.
    const LogFont tiny = f.options.screenFont;

    f.resizeClient(QSize(0, 0)); // minimised: the size is ignored
    EXPECT_EQ(f.options.screenFont.height, tiny.height);
    EXPECT_EQ(f.options.screenFont.width, tiny.width);
}

// The window size only moves the text here. With cells of 8 by 16 the block is 640 by 384, so a
// client of 700 by 400 leaves margins of 30 and 8.
TEST(TermViewMetricsTest, FixedFontKeepsItsSizeAndCentresTheText) {
    ViewFixture f(80, 24);
    f.options.fontFollowsWindow = 0;
    const LogFont before = f.options.screenFont;
    f.show(QSize(700, 400));
    EXPECT_EQ(f.options.screenFont.height, before.height);
    EXPECT_EQ(f.view->metrics().cellWidth, 8);
    EXPECT_EQ(f.view->metrics().leftMargin, 30);
    EXPECT_EQ(f.view->metrics().topMargin, 8);
}

TEST(TermViewPaintTest, ShowsTheBytesFedToTheConnection) {
    ViewFixture f;
    f.show();
    // Position 2;3 is cell(2, 1). The two-byte character is expected to fill both of its cells
    // with the text colour, so a whole cell can be compared with one colour.
    f.feed("\x1b[2;3H\x1b[1;31m\xa2\x69\x1b[44m \x1b[m");
    const QImage img = f.client();
    // Bold adds 8 to the colour number: red is 1, bold red is 9. The blank after it shows
    // background 4.
    EXPECT_TRUE(allColor(img, f.cell(2, 1, 2), tableColor(f.options, 9)));
    EXPECT_TRUE(allColor(img, f.cell(4, 1), tableColor(f.options, 4)));
    EXPECT_TRUE(allColor(img, f.cell(0, 0, 40), tableColor(f.options, 0)));
}

TEST(TermViewPaintTest, AReceivedChunkRepaintsOnlyItsChangedCells) {
    ViewFixture f;
    f.show();
    // Drops the paints made while the window was shown, so only those of the chunk are counted.
    f.spy.clear();
    // Taken before the feed, because the caret's old place has to be repainted too.
    const QRect oldCaret = f.view->caretRect();
    f.feed("\x1b[3;5Hxyz");
    ASSERT_GT(f.spy.paints, 0) << "the refresh step paints at once";
    // The bottom pixel row of the whole text line may be repainted as well; it is one pixel high,
    // so this does not permit repainting the line.
    const QRect strip(f.cell(0, 2).left(), f.cell(0, 2).bottom(), 40 * f.cell(0, 0).width(), 1);
    // The text goes to columns 4 to 6. The allowance runs from column 3 to 8, one cell before and
    // two after, plus the caret's old and new places.
    const QRegion allowed = QRegion(f.cell(3, 2, 6)) + strip + oldCaret + f.view->caretRect();
    EXPECT_TRUE((f.spy.painted - allowed).isEmpty()) << "painted beyond the changed cells";
    // The lower bound: without it, painting too little would pass the test above.
    EXPECT_TRUE(f.spy.painted.contains(f.cell(4, 2, 3)));
}

TEST(TermViewPaintTest, InvalidatedCellsMayReachPastBothEnds) {
    ViewFixture f(40, 24);
    f.show();
    f.spy.clear();
    // Valid columns are 0 to 39, so both ends lie outside and have to be clipped.
    f.view->invalidateCells(1, -1, 40);
    f.view->updateNow();
    // The row starts at x = 0 because show() without a size leaves no margins.
    const QRect row(0, f.cell(0, 1).top(), 40 * f.cell(0, 0).width(), f.cell(0, 0).height());
    EXPECT_EQ(f.spy.painted, QRegion(row));
}

TEST(TermViewPaintTest, BlinkTickRepaintsOnlyBlinkingCells) {
    ViewFixture f;
    f.show();
    f.feed("\x1b[2;3H\x1b[5;31mab\x1b[m");
    // A character whose second half alone blinks is redrawn whole.
    LineRef line = f.connection.screen.line(f.connection.screen.viewTop + 2);
    // Written straight into the buffer, past the interpreter, so that just the second half of the
    // character carries the blinking attribute.
    line.chars()[6] = 0xa4;
    line.chars()[7] = 0xa4;
    line.attrs()[7] = 0x87;
    // Columns 2 and 3 of row 1 hold "ab". On row 2 column 7 alone blinks, yet column 6 is
    // included, since half a character cannot be redrawn on its own.
    const QRegion expected = QRegion(f.cell(2, 1, 2)) + f.cell(6, 2, 2);
    EXPECT_EQ(f.view->blinkRegion(), expected);

    // Lets paints still pending from the feed happen before the spy is cleared, or they would be
    // counted as the tick's.
    f.settle();
    f.spy.clear();
    f.view->blinkTick();
    f.settle();
    // A false phase means the blinking text is hidden; the next tick brings it back.
    EXPECT_FALSE(f.view->blinkPhase());
    EXPECT_EQ(f.spy.painted, expected);
    EXPECT_TRUE(allColor(f.client(), f.cell(2, 1, 2), tableColor(f.options, 0))); // hidden
    f.view->blinkTick();
    EXPECT_TRUE(f.view->blinkPhase());
    EXPECT_GT(inkPixels(f.client(), f.cell(2, 1, 2), tableColor(f.options, 0)), 0);

    // While something is selected the text stays and nothing is repainted.
    f.connection.selStartX = 0;
    // One cell is enough: start 0 and end 1 on the same line make a selection that is not empty.
    f.connection.selEndX = 1;
    f.connection.selStartY = f.connection.selEndY = f.connection.screen.viewTop;
    f.settle();
    f.spy.clear();
    f.view->blinkTick();
    f.settle();
    EXPECT_EQ(f.spy.paints, 0);
}

TEST(TermViewPaintTest, SmoothDrawingPaintsTheSamePixels) {
    ViewFixture f;
    f.show();
    // Mixes two-byte characters, plain letters, blanks and several colours, so a difference in any
    // of them would show.
    f.feed("\x1b[1;33;41m\xa4\xa4\xa4\xe5 abc\x1b[m \x1b[32m\xa2\x69");
    const QImage direct = f.client();
    f.options.smoothDrawing = 1;
    // client() renders the viewport again, so the changed option takes effect without an explicit
    // repaint.
    EXPECT_EQ(f.client(), direct);
}

TEST(TermViewCaretTest, BarOnTheBottomTwoPixelRowsOfTheCursorCell) {
    ViewFixture f;
    f.show();
    // The caret is drawn only while the view has the focus, as the end of this test shows.
    f.focus();
    ASSERT_TRUE(f.view->hasFocus());
    f.feed("\x1b[4;6H");
    const QRect cell = f.cell(5, 3);
    // QRect::bottom() is the last row inside the rectangle, so bottom() - 1 is the upper one of
    // the two caret rows.
    EXPECT_EQ(f.view->caretRect(), QRect(cell.left(), cell.bottom() - 1, cell.width(), 2));
    EXPECT_TRUE(f.view->caretDrawn());
    const QImage img = f.client();
    EXPECT_TRUE(allColor(img, f.view->caretRect(), qRgb(255, 255, 255))); // black inverted
    // Cutting two rows off the bottom leaves the part of the cell that the caret must not touch.
    EXPECT_TRUE(allColor(img, cell.adjusted(0, 0, 0, -2), tableColor(f.options, 0)));

    f.view->clearFocus();
    f.settle();
    EXPECT_FALSE(f.view->caretDrawn());
}

TEST(TermViewCaretTest, StaysOnTheLiveCursorWhileScrolledBack) {
    ViewFixture f;
    f.show();
    f.focus();
    f.feed("\x1b[2;3H");
    const QRect live = f.view->caretRect();
    f.view->scrollView(ScrollCode::PageUp);
    EXPECT_LT(f.connection.screen.viewTop, f.connection.screen.firstScreenLine);
    f.feed(""); // a refresh step
    // The caret keeps its place in the window, not its line of the buffer: scrolling back leaves
    // the rectangle where it was.
    EXPECT_EQ(f.view->caretRect(), live);
    EXPECT_TRUE(f.view->caretDrawn());
}

TEST(TermViewCaretTest, FollowsTheViewInADocumentAndHidesOutsideIt) {
    // 48 lines with 24 rows, so the view top can go from 0 to 24.
    ViewFixture f(40, 24, 48, ConnectionState::Document);
    f.show();
    f.focus();
    f.connection.screen.cursorY = 2;
    f.connection.screen.cursorX = 4;
    // The cursor fields were written directly, so the caret has to be told to follow them.
    updateCaret(f.connection);
    EXPECT_EQ(f.view->caretRect().topLeft(), QPoint(f.cell(4, 2).left(), f.cell(4, 2).bottom() - 1));
    f.view->scrollView(ScrollCode::LineDown);
    EXPECT_EQ(f.view->caretRect().topLeft(), QPoint(f.cell(4, 1).left(), f.cell(4, 1).bottom() - 1));
    f.view->scrollView(ScrollCode::PageDown);
    EXPECT_FALSE(f.view->caretDrawn());
}

// A caret moved or destroyed while hidden (between a hide and its show) must not stay drawn where it
// was, nor be missing where it went. What is on screen is the window's backing store, not a fresh
// render of the widget.
TEST(TermViewCaretTest, MovedWhileHiddenIsDrawnOnlyAtItsNewPlace) {
    ViewFixture f;
    f.show();
    f.focus();
    f.feed("\x1b[2;3H");
    f.settle();
    const QRect before = f.view->caretRect();
    // Reads the pixels of the window itself and cuts out the viewport. client() would render
    // everything afresh and so could not show a leftover caret.
    auto onScreen = [&] {
        const QPoint origin = f.view->viewport()->mapTo(f.view.get(), QPoint(0, 0));
        return f.view->screen()
            ->grabWindow(f.view->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(QRect(origin, f.view->viewport()->size()));
    };
    const QRgb caret = qRgb(255, 255, 255), black = tableColor(f.options, 0);
    // Makes sure the caret is on the screen to begin with; otherwise its absence later would prove
    // nothing.
    ASSERT_TRUE(allColor(onScreen(), before, caret));

    f.view->hideCaret();
    f.connection.screen.cursorX = 10;
    // The move happens while the caret is hidden, so both the old place and the new one have to be
    // put right when it is shown again.
    updateCaret(f.connection);
    f.view->showCaret();
    // The repaints have to reach the window before it is read back.
    f.settle();
    const QRect after = f.view->caretRect();
    ASSERT_NE(after, before);
    const QImage shown = onScreen();
    EXPECT_TRUE(allColor(shown, before, black)) << "a caret left behind";
    EXPECT_TRUE(allColor(shown, after, caret)) << "no caret at the cursor";

    // Losing the focus while hidden destroys it: nothing of it stays on screen.
    f.view->hideCaret();
    // The caret is destroyed while hidden, with no showCaret() to follow that could clean up after
    // it.
    f.view->clearFocus();
    f.settle();
    EXPECT_TRUE(allColor(onScreen(), after, black)) << "a destroyed caret left behind";
}

TEST(TermViewCaretTest, WithoutAConnectionTheCaretSitsAtTheTopLeftCell) {
    // Declared before the view, which keeps using it.
    AppOptions options = defaultOptions();
    TermView view(options);
    view.resize(400, 300);
    view.show();
    view.showConnection(nullptr);
    const ViewMetrics& m = view.metrics();
    // Without a cursor position the first cell is used: its bottom two rows start at the top
    // margin plus cell height minus 2.
    EXPECT_EQ(view.caretRect(), QRect(m.leftMargin, m.topMargin + m.cellHeight - 2, m.cellWidth, 2));
    EXPECT_FALSE(view.verticalScrollBar()->isEnabled());
    const QImage img = view.renderClient();
    // The whole client is background, so no caret is painted although it has a rectangle.
    EXPECT_TRUE(allColor(img, img.rect(), tableColor(options, 0)));
}

TEST(TermViewScrollTest, ScrollBarFollowsTheBuffer) {
    struct Case {
        int scrollback, rows;
        uint8_t showScrollbar;
        int maximum;
        bool enabled;
    };
    // The maximum is buffer lines minus rows: 72 - 24 = 48 and 100 - 30 = 70. With 24 lines in 24
    // rows there is nothing to scroll and the bar is disabled. A hidden bar keeps its range just
    // the same.
    for (const Case& c : {Case{72, 24, 1, 48, true}, Case{24, 24, 1, 0, false}, Case{100, 30, 0, 70, true}}) {
        ViewFixture f(40, c.rows, c.scrollback);
        // The fixture turned the bar off, so this must come after its constructor and before
        // show() hands the connection to the view.
        f.connection.settings.showScrollbar = c.showScrollbar;
        f.show();
        QScrollBar* bar = f.view->verticalScrollBar();
        EXPECT_EQ(bar->maximum(), c.maximum);
        EXPECT_EQ(bar->value(), f.connection.screen.viewTop);
        EXPECT_EQ(bar->isEnabled(), c.enabled);
        EXPECT_EQ(f.view->verticalScrollBarPolicy(),
                  c.showScrollbar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

TEST(TermViewScrollTest, WheelAndScrollBarMoveTheView) {
    ViewFixture f;
    f.show();
    ScreenBuffer& b = f.connection.screen;
    ASSERT_EQ(b.viewTop, 48);
    // A vertical turn only. A delta of 120 is one notch of an ordinary wheel, and one notch moves
    // the view by one line here.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), f.view->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view->viewport(), &e);
    };
    wheel(-120); // towards the user at the bottom
    // 48 is already the lowest position, so the turn is ignored.
    EXPECT_EQ(b.viewTop, 48);
    wheel(120);
    EXPECT_EQ(b.viewTop, 47);
    EXPECT_EQ(f.view->verticalScrollBar()->value(), 47);

    // Setting the value makes the bar report a change, which the view has to follow.
    f.view->verticalScrollBar()->setValue(10); // dragging the thumb
    EXPECT_EQ(b.viewTop, 10);
    f.view->scrollView(ScrollCode::PageUp);
    // 10 - 24 is below zero, so the view stops at the first line.
    EXPECT_EQ(b.viewTop, 0);
    f.view->verticalScrollBar()->setValue(45);
    f.view->scrollView(ScrollCode::PageDown);
    // 45 + 24 = 69 is past the end, so the view stops at 48.
    EXPECT_EQ(b.viewTop, 48);

    // Scrolled back, the view shows the older lines.
    f.feed("\x1b[1;1H\x1b[1;32m\xa2\x69");
    f.view->scrollView(ScrollCode::LineUp);
    f.settle();
    // One line up, the top row of the live screen appears on view row 1. Bold green is colour 2 +
    // 8 = 10.
    EXPECT_TRUE(allColor(f.client(), f.cell(0, 1, 2), tableColor(f.options, 10)));
}

TEST(TermViewCommandTest, SmoothDrawingAsksOnlyWhenSwitchingOn) {
    ViewFixture f;
    f.show();
    int asked = 0;
    bool answer = false;
    // Reads `answer` at the time of the call, so the test can refuse first and accept later.
    f.view->hooks().confirmSmoothDrawing = [&] {
        ++asked;
        return answer;
    };
    f.view->toggleSmoothDrawing();
    EXPECT_EQ(f.options.smoothDrawing, 0);
    answer = true;
    f.view->toggleSmoothDrawing();
    EXPECT_EQ(f.options.smoothDrawing, 1);
    f.view->toggleSmoothDrawing();
    EXPECT_EQ(f.options.smoothDrawing, 0);
    // Three toggles but two questions: the refused one and the accepted one. Switching off does
    // not ask.
    EXPECT_EQ(asked, 2);
}

TEST(TermViewCommandTest, FontCommandStoresTheChoice) {
    ViewFixture f;
    f.options.fontFollowsWindow = 0;
    f.show(QSize(700, 500));
    std::optional<QFont> choice;
    // An empty optional stands for a cancelled dialog and must leave the stored font untouched.
    f.view->hooks().chooseFont = [&](const QFont&) { return choice; };

    f.view->chooseFont(); // cancelled
    EXPECT_EQ(f.options.screenFont.height, -16);

    QFont wqy(QStringLiteral("WenQuanYi Zen Hei Mono"));
    wqy.setPixelSize(20);
    choice = wqy;
    f.view->chooseFont();
    EXPECT_EQ(faceNameOf(f.options.screenFont), "WenQuanYi Zen Hei Mono");
    // The pixel size is stored as a negative height: 20 becomes -20.
    EXPECT_EQ(f.options.screenFont.height, -20);
    EXPECT_EQ(f.view->metrics().cellWidth, 10);
    // The margin is worked out again for the new font: 40 cells of 10 leave 300 of 700 pixels, 150
    // on each side.
    EXPECT_EQ(f.view->metrics().leftMargin, (700 - 40 * 10) / 2);

    QFont unnamed;
    // A choice without a family name must not store an empty face; the default one is stored in
    // its place.
    unnamed.setFamily(QString());
    unnamed.setPixelSize(16);
    choice = unnamed;
    f.view->chooseFont();
    EXPECT_EQ(faceNameOf(f.options.screenFont), "\xb2\xd3\xa9\xfa\xc5\xe9"); // "細明體"
    EXPECT_EQ(f.view->metrics().cellWidth, 8);

    f.options.fontFollowsWindow = 1; // the window's size overrides the chosen one
    choice = wqy;
    f.view->chooseFont();
    EXPECT_EQ(faceNameOf(f.options.screenFont), "WenQuanYi Zen Hei Mono");
    // 700 / 20 is 35 for a pair of cells, halved and rounded down to 17; the face is kept, but the
    // chosen size of 20 is not.
    EXPECT_EQ(f.options.screenFont.width, 700 / 20 / 2);
}

TEST(TermViewCommandTest, FontDialogListsChineseAndFixedFacesAndOpensOnTheDrawnOne) {
    // The stored face (細明體) is not installed: the dialog opens on the face fallback found, upright,
    // and OK without a change keeps the screen as it was.
    ViewFixture f;
    f.options.fontFollowsWindow = 0;
    f.show(QSize(700, 500));
    ASSERT_EQ(f.options.fastDrawing, 1); // no longer a reason to list fixed-pitch faces only
    // QFontInfo names the family really used for drawing, which can differ from the one asked for.
    const QString drawn = QFontInfo(f.view->screenFont().font).family();
    const QStringList families = screenFontFamilies();
    for (const QString& family : families)
        EXPECT_TRUE(QFontDatabase::isFixedPitch(family) ||
                    QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese))
            << family.toStdString();
    // Both kinds have to occur in the list: filtering by fixed pitch alone would lose the first,
    // and by Chinese support alone the second.
    bool chinese = false, fixedLatin = false;
    for (const QString& family : families) {
        const bool tc = QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese);
        chinese = chinese || (tc && !QFontDatabase::isFixedPitch(family));
        fixedLatin = fixedLatin || (!tc && QFontDatabase::isFixedPitch(family));
    }
    EXPECT_TRUE(chinese) << "a proportional Chinese face is missing";
    EXPECT_TRUE(fixedLatin) << "a fixed-pitch Latin face is missing";

    QString opened, style;
    // Starts as true, so the check below also fails if the dialog never came up and the step never
    // ran.
    bool effects = true;
    // Has to exist before chooseFont(), which does not return until the dialog is closed; the step
    // runs while it is open.
    ModalDriver driver({[&](QWidget* w) {
        auto* d = qobject_cast<ScreenFontDialog*>(w);
        ASSERT_NE(d, nullptr);
        opened = d->familyList()->currentItem() ? d->familyList()->currentItem()->text() : QString();
        EXPECT_EQ(d->familyList()->count(), families.size());
        style = d->styleList()->currentItem() ? d->styleList()->currentItem()->text() : QString();
        effects = !d->findChildren<QCheckBox*>().isEmpty(); // underline, strike-out
        // Accepts without touching a control, so whatever is stored afterwards comes from the
        // dialog's initial state.
        d->accept();
    }});
    f.view->chooseFont();
    EXPECT_EQ(opened, drawn);
    EXPECT_FALSE(style.contains(QStringLiteral("Oblique")) || style.contains(QStringLiteral("Italic")))
        << style.toStdString();
    EXPECT_FALSE(effects);
    EXPECT_EQ(f.options.screenFont.italic, 0);
    EXPECT_EQ(f.options.screenFont.height, -16);
    // OK stores the face that was being drawn, in Big5 bytes, in place of the one that is not
    // installed; height and slant stay as they were.
    EXPECT_EQ(faceNameOf(f.options.screenFont), qStringToBig5(drawn));
}

} // namespace
} // namespace velmo::test
