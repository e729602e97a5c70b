// The ANSI editor's commands in the main frame, the colour bar, the main toolbar and the rebar's band
// layout; dialogs and questions are answered from a timer.
#include "app/color_bar.h"
#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/document_commands.h"
#include "app/main_toolbar.h"
#include "app/rebar.h"
#include "app/status_text.h"
#include "sites/file_io.h"
#include "term/ansi_document.h"
#include "term/sender.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace velmo {
namespace {

using test::FrameFixture;
using test::ModalDriver;

// The options are set before makeFrame because the frame reads them while it is made. With
// numberTabs at 0 the tests can compare tab texts with bare names.
struct Documents : FrameFixture {
    Documents() {
        options.numberTabs = 0;
        options.buttonStyleTabs = 0;
        makeFrame();
    }
    // An empty name gives the folder itself with a slash at the end, which the open dialog test
    // uses as its directory.
    std::string file(const char* name) const { return dir.path().toStdString() + "/" + name; }
    // Returns an answer for a file dialog that picks path and accepts. The path is captured by
    // value because the action runs later, when the dialog is open. accept is protected in
    // QFileDialog, so it is called by name through the meta-object.
    static ModalDriver::Action chooseFile(const std::string& path) {
        return [path](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        };
    }
    TermConnection* current() const { return list.currentConnection; }
};

TEST_F(Documents, NewSaveAsThenSaveWritesTheFileWithoutAskingAgain) {
    frame->runCommand(cmd::NewDocument);
    TermConnection* c = current();
    ASSERT_TRUE(c && c->isDocument());
    EXPECT_EQ(frame->tabText(0), QStringLiteral("ANSI彩色編輯"));
    EXPECT_EQ(frame->statusText()->parts(),
              (QStringList{"ANSI彩色編輯", "編輯模式：插入", "檔案：尚未存檔"}));
    EXPECT_TRUE(frame->rebar()->bandShown(kColourBarBand));
    // A document has no host: what is sent to it lands in its own buffer, with the colour codes
    // taken as colours. That also marks it as modified.
    sendData(*c, "\x1b[1;31mred\x1b[m text");

    const std::string path = file("新檔.ans"); // the system's file names, UTF-8
    {
        ModalDriver driver({chooseFile(path)});
        frame->runCommand(cmd::SaveDocument); // not saved yet: asks for a name
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    // Save as writes every line of the buffer, blank ones included.
    std::string blankLines;
    // The text fills the first line, so the loop begins at 1: a buffer of 48 lines gives 47 line
    // breaks after the text.
    for (int i = 1; i < c->screen.scrollbackLines; ++i) blankLines += "\r\n";
    EXPECT_EQ(readWholeFile(path).value_or(""), "\x1b[m\x1b[1;31mred\x1b[m text" + blankLines);
    EXPECT_EQ(c->address, path);
    EXPECT_FALSE(c->modified);
    EXPECT_EQ(frame->tabText(0), QStringLiteral("新檔.ans"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("新檔.ans - Velmo"));
    EXPECT_EQ(frame->statusText()->parts().back(), QStringLiteral("檔案：") + QString::fromStdString(path));

    sendData(*c, "!");
    {
        // The address now holds the path, so this save must not ask. The driver has no answer
        // ready and has to have seen nothing.
        ModalDriver driver;
        frame->runCommand(cmd::SaveDocument);
        EXPECT_TRUE(driver.seen.empty());
    }
    // Save drops the blank lines at the end.
    EXPECT_EQ(readWholeFile(path).value_or(""), "\x1b[m\x1b[1;31mred\x1b[m text!");
}

TEST_F(Documents, SaveFailureIsShownAndKeepsTheDocumentModified) {
    frame->runCommand(cmd::NewDocument);
    TermConnection* c = current();
    sendData(*c, "x");
    // An address set by hand makes the document look saved before, so the command writes without
    // asking for a name. The folder doesn't exist, so the write fails and the one box seen is the
    // error.
    c->address = file("no such folder/a.ans");
    ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    frame->runCommand(cmd::SaveDocument);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_TRUE(driver.seen[0].text.startsWith(QStringLiteral("無法儲存檔案")));
    EXPECT_TRUE(c->modified);
}

TEST_F(Documents, OpenRequestLoadsAnAnsFileAndAMissingOneIsAnAddress) {
    const std::string path = file("art.ans");
    ASSERT_TRUE(writeFileAtomically(path, "\x1b[1;33;44mBBS\x1b[m\n\xa4\xa4\xa4\xe5\n"));
    frame->openRequest(QString::fromStdString(path));
    TermConnection* c = current();
    ASSERT_TRUE(c && c->isDocument());
    EXPECT_EQ(c->name, "art.ans");
    EXPECT_EQ(c->address, path);
    // Code 33 is foreground 3, and 1 adds 8 for bright, which makes 0xB; 44 is background 4 in the
    // upper half. Together that is 0x4B.
    EXPECT_EQ(c->screen.line(0).attrs()[0], 0x4B);
    // The bytes of the file stay as they are in the buffer. The length 4 is given because the line
    // goes on after the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->screen.line(1).chars()), 4), "\xa4\xa4\xa4\xe5");
    EXPECT_FALSE(c->modified);
    EXPECT_FALSE(loadAnsiFile(*frame, QString::fromStdString(file("missing.ans"))));
    EXPECT_EQ(frame->tabCount(), 1);
}

TEST_F(Documents, OpenDialogLoadsEveryChosenFile) {
    // Each file holds its own name as its text.
    for (const char* n : {"one.ans", "two.txt"}) ASSERT_TRUE(writeFileAtomically(file(n), n));
    ModalDriver driver({[&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->setDirectory(QString::fromStdString(file("")));
        // Several files are given to the dialog as quoted names with spaces between them. They are
        // relative to the directory, which therefore has to be set first.
        d->selectFile(QStringLiteral("\"one.ans\" \"two.txt\""));
        QMetaObject::invokeMethod(d, "accept");
    }});
    frame->runCommand(cmd::OpenDocument);
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"one.ans", "two.txt"}));
}

TEST_F(Documents, ClosingAModifiedDocumentAsksFirst) {
    // Turns off the question about closing a connection, so the one box counted below is the
    // document's own.
    options.confirmCloseConnected = 0;
    frame->runCommand(cmd::NewDocument);
    frame->runCommand(cmd::CloseTab); // unchanged: no question
    EXPECT_EQ(frame->tabCount(), 0);

    frame->runCommand(cmd::NewDocument);
    sendData(*current(), "work");
    {
        // Cancel has to keep the tab and its text; OK in the next block closes it without saving.
        ModalDriver driver({test::pressButton(QMessageBox::Cancel)});
        frame->runCommand(cmd::CloseTab);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].text, unsavedDocumentQuestion());
    }
    EXPECT_EQ(frame->tabCount(), 1);
    {
        ModalDriver driver({test::pressButton(QMessageBox::Ok)});
        frame->runCommand(cmd::CloseTab);
    }
    EXPECT_EQ(frame->tabCount(), 0);
}

TEST_F(Documents, ClearAndInsertModeCommands) {
    frame->runCommand(cmd::NewDocument);
    TermConnection* c = current();
    for (int i = 0; i < 100; ++i) sendData(*c, "line\r");
    // Makes sure the buffer has grown past the 48 lines that clearing goes back to; otherwise the
    // check after the command would prove nothing.
    ASSERT_GT(c->screen.scrollbackLines, 48);
    frame->runCommand(cmd::ClearDocument);
    EXPECT_EQ(c->screen.scrollbackLines, 48);
    EXPECT_TRUE(isBlankLine(c->screen, 0));
    // The command toggles, and a new document begins in insert mode, so one run switches to
    // overwriting. The screen, the status text and the command's check mark have to agree.
    frame->runCommand(cmd::InsertMode);
    EXPECT_FALSE(c->screen.insertMode);
    EXPECT_EQ(frame->statusText()->parts().at(1), QStringLiteral("編輯模式：取代"));
    EXPECT_EQ(frame->commandChecked(cmd::InsertMode), false);
}

// Foreground 12 is 8 + 4, sent as 1 for bright and 34; background 1 is 41 and blinking is 5. Full
// sends all of these, and a bare [m for 7 on 0 without blinking. ForegroundOnly leaves the
// background out, BackgroundOnly sends nothing but the background, and Reset ignores the colours.
TEST(ColourSendText, CodesForEachKind) {
    struct Case {
        ColorSend kind;
        int fg, bg;
        bool blink;
        const char* text;
    };
    // The order of the codes is part of the check: Full puts 1 before 5, ForegroundOnly 5 before
    // 1.
    const Case cases[] = {
        {ColorSend::Full, 12, 1, true, "\x15[1;5;34;41m"},
        {ColorSend::Full, 7, 0, false, "\x15[m"},
        {ColorSend::Full, 3, 4, false, "\x15[33;44m"},
        {ColorSend::ForegroundOnly, 12, 1, true, "\x15[5;1;34m"},
        {ColorSend::ForegroundOnly, 2, 0, false, "\x15[32m"},
        {ColorSend::BackgroundOnly, 12, 6, true, "\x15[46m"},
        {ColorSend::Reset, 12, 6, true, "\x15[m"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(colourSendText(k.kind, k.fg, k.bg, k.blink, "\x15"), k.text) << k.text;
    EXPECT_EQ(colourSendText(ColorSend::Reset, 7, 0, false, ""), "\x1b[m"); // no replacement: ESC itself
    // Three bytes of 0x80 don't yet count as light enough for a black caption, while a single byte
    // of 0x81 does.
    EXPECT_FALSE(captionIsBlack(0x808080));
    EXPECT_TRUE(captionIsBlack(0x000081));
}

TEST_F(Documents, ColourBarSendsOnlyToAConnectedHostAndColoursDocuments) {
    serve();
    auto* bar = frame->findChild<ColorBar*>();
    ASSERT_NE(bar, nullptr);
    frame->runCommand(cmd::NewDocument);
    EXPECT_FALSE(frame->commandEnabled(cmd::ColourSend));
    bar->chooseForeground(9);
    // For a document the chosen colour goes straight into the attribute used for the next text;
    // nothing is sent.
    EXPECT_EQ(current()->screen.attr, 0x09);
    sendData(*current(), "x");
    EXPECT_EQ(current()->screen.line(0).attrs()[0], 0x09);

    auto c = openConnected({"host"});
    EXPECT_TRUE(frame->commandEnabled(cmd::ColourSend));
    frame->runCommand(cmd::ColourSendReset);
    // The host gets the connection's own replacement for ESC, not ESC itself. The bytes travel
    // over a socket, so their arrival is awaited.
    const std::string expected = c[0]->settings.escReplacement + "[m";
    EXPECT_TRUE(test::waitFor([&] { return host.received(0).find(expected) != std::string::npos; }));
}

// What an open colour pop-up shows: for each item the bounds of the pixels of its colour, and whether the
// ring of pixels just around them is one colour of its own (a frame).
struct SeenItem {
    // Stays invalid when the pixel at the item's centre doesn't have the expected colour, and
    // framed then stays false.
    QRect fill;
    bool framed = false;
};

// Grabs the open menu once as an image and measures its items there. Item i is compared with
// table[i], so the table needs at least as many entries as the menu has actions, in the same
// order.
std::vector<SeenItem> lookAtColourPopup(QMenu* menu, const uint32_t* table) {
    std::vector<SeenItem> out;
    const QImage image = menu->grab().toImage();
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // The lowest byte of a table entry is red and the third is blue: 0x000081 becomes red 0x81
        // with green and blue 0.
        const QRgb colour = qRgb(table[i] & 0xFF, (table[i] >> 8) & 0xFF, (table[i] >> 16) & 0xFF);
        const QRect item = menu->actionGeometry(actions[i]);
        SeenItem seen;
        // The pixels of the colour reached from the item's centre: a white item on a white menu without
        // a frame reaches the whole menu.
        std::vector<QPoint> todo{item.center()};
        // Marks the pixels already counted, without which the search would go round between
        // neighbours for ever. A new QImage has undefined contents, so it is cleared first.
        QImage done(image.size(), QImage::Format_Mono);
        done.fill(0);
        while (!todo.empty()) {
            const QPoint p = todo.back();
            todo.pop_back();
            // The bounds test has to come first, as neighbours pushed at the border can lie
            // outside the image, where pixels can't be read.
            if (!image.rect().contains(p) || done.pixelIndex(p) || image.pixel(p) != colour) continue;
            done.setPixel(p, 1);
            // Uniting one-pixel rectangles grows the bounds of the area; the first one replaces
            // the empty rectangle.
            seen.fill |= QRect(p, QSize(1, 1));
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                todo.push_back(p + d);
        }
        const QRect ring = seen.fill.adjusted(-1, -1, 1, 1);
        // An area that touches the edge of the image has no complete ring around it and counts as
        // unframed.
        if (seen.fill.isValid() && image.rect().contains(ring)) {
            const QRgb first = image.pixel(ring.topLeft());
            seen.framed = first != colour;
            // QRect's right and bottom name the last pixel inside, so both loops include them. One
            // ring pixel that differs from the corner is enough to clear framed.
            for (int x = ring.left(); x <= ring.right(); ++x)
                seen.framed = seen.framed && image.pixel(x, ring.top()) == first &&
                              image.pixel(x, ring.bottom()) == first;
            for (int y = ring.top(); y <= ring.bottom(); ++y)
                seen.framed = seen.framed && image.pixel(ring.left(), y) == first &&
                              image.pixel(ring.right(), y) == first;
        }
        out.push_back(seen);
    }
    return out;
}

TEST_F(Documents, ColourPopupsShowFramedFiftyBySixteenItemsAndChooseByClick) {
    auto* bar = frame->findChild<ColorBar*>();
    ASSERT_NE(bar, nullptr);
    frame->runCommand(cmd::NewDocument);
    for (const bool foreground : {true, false}) {
        SCOPED_TRACE(foreground ? "foreground" : "background");
        std::vector<SeenItem> seen;
        // runCommand doesn't return while the pop-up is open, so the look and the click are queued
        // beforehand and run in the menu's own event loop. seen can be captured by reference
        // because it outlives that loop.
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            seen = lookAtColourPopup(menu, options.colorTable);
            // A click on the fourth item chooses it.
            const QPoint at = menu->actionGeometry(menu->actions().at(3)).center();
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(menu->mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(menu, &move);
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // Qt's button state is the one after the event: the left button is down for the
                // press and no button for the release.
                QMouseEvent e(t, QPointF(at), QPointF(menu->mapToGlobal(at)), Qt::LeftButton,
                              t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(menu, &e);
            }
        });
        // A fallback: if the click chose nothing, the pop-up is closed here, and the test fails in
        // its checks instead of hanging.
        QTimer::singleShot(3000, [] {
            if (QWidget* w = QApplication::activePopupWidget()) w->close();
        });
        frame->runCommand(foreground ? cmd::ColourForeground : cmd::ColourBackground);
        ASSERT_EQ(seen.size(), foreground ? 16u : 8u);
        // The search sees 48 x 14 pixels inside a one-pixel frame. Item 0 has the colour of its
        // frame, so there it runs on to the full 50 x 16 and no frame can be told apart.
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            // A 50 x 16 item: its colour inside a one-pixel frame (black is its own frame).
            EXPECT_EQ(seen[i].fill.size(), i == 0 ? QSize(50, 16) : QSize(48, 14));
            if (i != 0) {
                EXPECT_TRUE(seen[i].framed);
            }
        }
        EXPECT_EQ(foreground ? bar->foreground() : bar->background(), 3);
    }
}

TEST(SavedBands, IdsOutsideTheBandsOrRepeatedAreSkipped) {
    // 0 is no band and the second 3 repeats the first, so 3 and 4 remain in their saved order. The
    // first entry of a repeated id wins.
    SavedBand saved[kRebarBandCount] = {{3, 0x81, 100}, {0, 0, 0}, {3, 0, 5}, {4, 0, 7}};
    const std::vector<SavedBand> used = usableSavedBands(saved);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].id, 3);
    EXPECT_EQ(used[1].id, 4);
}

// A break bit starts a new row at its band, and the first band has none. Row and index count from
// 0; an index past the end of a row means its end, and a row past the last one makes a new row. An
// unknown id changes nothing.
TEST(SavedBands, MovingABandKeepsOneBreakAtTheStartOfEveryRow) {
    QWidget children[4];
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint32_t>> before; // id, break bit
        int id, row, index;
        std::vector<std::pair<int, uint32_t>> after;
    };
    // In "back from its own row" the rows are 1 3 and 2 4. Band 2 goes to index 1 of the first row
    // and loses its break, and band 4, now first in the second row, has to take the break over.
    const Case cases[] = {
        {"within the row", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 3, 0, 0, {{3, 0}, {1, 0}, {2, 0}, {4, 0}}},
        {"onto a row of its own",
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
         2,
         1,
         0,
         {{1, 0}, {3, 0}, {4, 0}, {2, 1}}},
        {"back from its own row",
         {{1, 0}, {3, 0}, {2, 1}, {4, 0}},
         2,
         0,
         1,
         {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {"the first band of a row leaves it", {{1, 0}, {2, 1}, {3, 0}}, 2, 0, 0, {{2, 0}, {1, 0}, {3, 1}}},
        {"a row that empties goes", {{1, 0}, {2, 1}}, 2, 0, 2, {{1, 0}, {2, 0}}},
        {"past the rows: a new one", {{1, 0}, {2, 0}}, 1, 9, 9, {{2, 0}, {1, 1}}},
        {"an unknown band", {{1, 0}, {2, 0}}, 7, 1, 0, {{1, 0}, {2, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Band> bands;
        for (const auto& [id, brk] : k.before) {
            Band b;
            b.id = id;
            // The ids in before run from 1 to 4, which fits the four children; the unknown 7 is
            // just an argument and never an index.
            b.child = &children[id - 1];
            // The gripper bit is set as well so that the loop below can tell whether a move
            // changes more than the break.
            b.style = kBandGripperAlways | (brk ? kBandBreak : 0);
            bands.push_back(b);
        }
        moveBandTo(bands, k.id, k.row, k.index);
        std::vector<std::pair<int, uint32_t>> after;
        for (const Band& b : bands) {
            // The expected pairs can hold a plain 1 because kBandBreak is the lowest bit.
            after.emplace_back(b.id, b.style & kBandBreak);
            EXPECT_TRUE(b.style & kBandGripperAlways) << "other style bits stay";
        }
        EXPECT_EQ(after, k.after);
    }
}

TEST_F(Documents, DraggingAGripMovesItsBandAndTheLayoutIsSaved) {
    Rebar* rebar = frame->rebar();
    // Lets the first layout happen, so that the height and the grips measured below are real.
    QApplication::processEvents();
    // Presses the middle of a band's grip and releases at a point given in the rebar's
    // coordinates. Both events go to the grip, so that point is mapped into the grip's own
    // coordinates. The layout is finished before the helper returns.
    auto drag = [&](int id, QPoint to) {
        QWidget* grip = rebar->gripOf(id);
        ASSERT_NE(grip, nullptr);
        const QPoint from = grip->rect().center();
        for (auto [type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                std::pair{QEvent::MouseButtonRelease, grip->mapFrom(rebar, to)}}) {
            QMouseEvent e(type, QPointF(at), QPointF(grip->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grip, &e);
        }
        QApplication::processEvents();
    };
    auto order = [&] {
        std::vector<int> ids;
        for (const Band& b : rebar->bands()) ids.push_back(b.id);
        return ids;
    };
    const int oneRow = rebar->height();
    // The close button's band, dropped below the rebar, starts a second row: the rebar grows.
    drag(kCloseButtonBand, QPoint(10, rebar->height() + 20));
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(rebar->bands()[3].style & kBandBreak);
    EXPECT_GT(rebar->height(), oneRow) << "the frame laid the taller rebar out";
    // The main toolbar, dropped on the second row right of the close button, joins it.
    drag(kMainToolbarBand,
         QPoint(rebar->width() - 5, rebar->gripOf(kCloseButtonBand)->geometry().center().y()));
    // The rows are now 2 3 and 4 1. Band 1 was first in the upper row, so 2 takes that place, and
    // 1 needs no break behind 4.
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4, 1}));
    // Copies the rebar's present layout into the options, in order of position: entry 0 is the
    // leftmost band of the first row, whatever its id.
    frame->features().captureBarLayout();
    EXPECT_EQ(options.rebarBands[0].id, 2);
    EXPECT_EQ(options.rebarBands[2].id, 4);
    EXPECT_TRUE(options.rebarBands[2].style & kBandBreak);
    EXPECT_FALSE(options.rebarBands[3].style & kBandBreak);
    // The saved layout comes back the same.
    rebar->applyLayout(options.rebarBands);
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4, 1}));
    EXPECT_TRUE(rebar->bands()[2].style & kBandBreak);
}

// Rows 1 3 4 and 2. A drag of a band's edge, or of the next band's gripper sideways without passing a
// band's middle, sets that band's width; the last band of a row has no edge of its own.
TEST_F(Documents, DraggingAnEdgeOrAGripSidewaysResizesTheBandAndTheWidthIsSaved) {
    frame->resize(1200, 480);
    // 0xA1 is 0xA0 with the break bit, so band 2 begins the second row.
    SavedBand rows[kRebarBandCount] = {{1, 0xA0, 0}, {3, 0xA0, 0}, {4, 0xA0, 0}, {2, 0xA1, 0}};
    frame->rebar()->applyLayout(rows);
    frame->layoutChildren();
    QApplication::processEvents();
    // Goes through frame at each call, so after makeFrame below it measures the new frame.
    auto width = [&](int id) { return frame->rebar()->bandChild(id)->width(); };
    struct Case {
        const char* what;
        bool edge;                        // else the gripper
        int dragged, dx, resized, change; // change: in width; for a drag past the least, the width left
        bool toLeast = false;
    };
    // The cases run one after another on the same frame and their changes add up, so each is
    // compared with the width just before it. The last leaves the main toolbar at 16, which the
    // checks of the saved widths rely on.
    const Case cases[] = {
        {"edge wider", true, kMainToolbarBand, 40, kMainToolbarBand, 40},
        {"edge narrower", true, kColourBarBand, -30, kColourBarBand, -30},
        {"the next gripper left", false, kColourBarBand, -25, kMainToolbarBand, -25},
        {"the next gripper right", false, kCloseButtonBand, 15, kColourBarBand, 15},
        {"no narrower than the least", true, kMainToolbarBand, -5000, kMainToolbarBand, 16, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rebar* rebar = frame->rebar();
        QWidget* handle = k.edge ? rebar->edgeOf(k.dragged) : rebar->gripOf(k.dragged);
        ASSERT_NE(handle, nullptr);
        const int before = width(k.resized);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        // The move stops halfway, so the final width has to come from the release and not from the
        // last move.
        QTest::mouseMove(handle, from + QPoint(k.dx / 2, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(k.dx, 0));
        QApplication::processEvents();
        // change is a difference for ordinary drags and the width left over for the drag of -5000.
        EXPECT_EQ(k.toLeast ? width(k.resized) : width(k.resized) - before, k.change);
        std::vector<int> order;
        for (const Band& b : rebar->bands()) order.push_back(b.id);
        EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 2})) << "a resize moves no band";
    }
    // Band 4 ends the first row and band 2 is alone in the second, so neither has an edge to drag.
    EXPECT_EQ(frame->rebar()->edgeOf(kCloseButtonBand), nullptr);
    EXPECT_EQ(frame->rebar()->edgeOf(kAddressBand), nullptr);

    frame->features().captureBarLayout();
    const int widths[] = {width(kMainToolbarBand), width(kColourBarBand)};
    EXPECT_EQ(widths[0], 16);
    // The saved entries are in row order 1 3 4 2, so index 1 belongs to band 3, the colour bar.
    EXPECT_EQ(options.rebarBands[0].width, widths[0]);
    EXPECT_EQ(options.rebarBands[1].width, widths[1]);
    // A fresh frame starts with the saved widths.
    makeFrame();
    // The same size as the first frame, so that the widths can be compared.
    frame->resize(1200, 480);
    frame->layoutChildren();
    QApplication::processEvents();
    EXPECT_EQ(width(kMainToolbarBand), widths[0]);
    EXPECT_EQ(width(kColourBarBand), widths[1]);
    EXPECT_EQ(frame->rebar()->bands()[3].id, kAddressBand);
}

TEST_F(Documents, BandLayoutIsCapturedAndApplied) {
    Rebar* rebar = frame->rebar();
    // -1 and 99 are no bands and are skipped. Bands 2 and 3 aren't named, yet must not be lost:
    // they follow behind 4 and 1 in order of their ids.
    SavedBand saved[kRebarBandCount] = {{4, 0xA0, 30}, {1, 0xA1, 300}, {-1, 0, 0}, {99, 0, 0}};
    rebar->applyLayout(saved);
    std::vector<int> order;
    for (const Band& b : rebar->bands()) order.push_back(b.id);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3}));
    SavedBand out[kRebarBandCount];
    frame->features().captureBarLayout();
    for (int i = 0; i < kRebarBandCount; ++i) out[i] = options.rebarBands[i];
    EXPECT_EQ(out[0].id, 4);
    EXPECT_EQ(out[0].style, 0xA0u);
    EXPECT_EQ(out[1].id, 1);
    EXPECT_EQ(out[1].width, 300);
    EXPECT_EQ(out[2].id, 2);
    EXPECT_EQ(out[3].id, 3);
}

TEST_F(Documents, ToolbarFollowsItsLayoutAndItsButtonsRunCommands) {
    auto* bar = frame->findChild<MainToolbar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->commands().size(), 21u);
    // The bytes are indices into the toolbar's entries: 4 is closing a tab, 0 the site list and 6
    // the separator, which shows as command 0 and may repeat. An unknown index is dropped and
    // doesn't come back in the captured layout either.
    bar->setButtons(ToolbarLayout{{4, 6, 6, 200, 0}}); // 200 is no entry
    EXPECT_EQ(bar->commands(), (std::vector<int>{cmd::CloseTab, 0, 0, cmd::SiteList}));
    EXPECT_EQ(bar->captureLayout().buttons, (std::vector<uint8_t>{4, 6, 6, 0}));

    options.confirmCloseConnected = 0;
    frame->runCommand(cmd::NewDocument);
    // The test calls updateEnabled before each look at the button, as its state depends on whether
    // there is a tab to close.
    bar->updateEnabled();
    QAction* close = bar->actions().front();
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    EXPECT_EQ(frame->tabCount(), 0);
    bar->updateEnabled();
    EXPECT_FALSE(close->isEnabled()); // nothing left to close

    // A right click on the greyed button still gives the toolbar's menu.
    QWidget* button = bar->widgetForAction(close);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isEnabled());
    QStringList items;
    // The menu opens inside sendEvent below, so reading and closing it is queued first. Without a
    // pop-up, items stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) items << a->text();
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, button->rect().center(),
                            button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &click);
    EXPECT_EQ(items, QStringList{QStringLiteral("自訂工具列")});
}

TEST_F(Documents, CustomisingToEmptyStoresNothingAndResetGoesBackToTheLastCapture) {
    auto* bar = frame->findChild<MainToolbar*>();
    options.toolbarLayout.buttons = {0, 6, 20};
    bar->setButtons(options.toolbarLayout);
    ModalDriver driver({[](QWidget* w) {
        auto* d = qobject_cast<ToolbarCustomizeDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Each removal moves the rest up, so row 0 is taken until the list is empty.
        while (d->current()->count() > 0) {
            d->current()->setCurrentRow(0);
            d->removeSelected();
        }
        d->accept();
    }});
    frame->runCommand(cmd::CustomizeToolbar);
    // An emptied toolbar is kept as an empty layout and not replaced by the default buttons.
    EXPECT_TRUE(options.toolbarLayout.buttons.empty());
    EXPECT_TRUE(bar->commands().empty());

    bar->setButtons(ToolbarLayout{{1, 2, 3}});
    // The second argument is the layout that reset goes back to. It differs from the 1, 2, 3 on
    // the toolbar, so the check shows which of the two is used. The toolbar follows at once,
    // without accept.
    ToolbarCustomizeDialog dialog(*bar, ToolbarLayout{{0, 6, 20}});
    dialog.reset();
    EXPECT_EQ(bar->captureLayout().buttons, (std::vector<uint8_t>{0, 6, 20}));
    // Entries with a picture show it in both lists; the separator has none.
    EXPECT_FALSE(dialog.available()->item(0)->icon().isNull());
    EXPECT_TRUE(dialog.available()->item(6)->icon().isNull());
    EXPECT_FALSE(dialog.current()->item(0)->icon().isNull());
    dialog.available()->setCurrentRow(6);
    // With no row selected in the current list the added entry goes to the end: 0, 6, 20 becomes
    // 0, 6, 20, 6.
    dialog.current()->setCurrentRow(-1);
    dialog.addSelected();
    EXPECT_EQ(bar->captureLayout().buttons, (std::vector<uint8_t>{0, 6, 20, 6}));
}

TEST_F(Documents, ButtonStyleTabsComesFromTheOptions) {
    EXPECT_FALSE(frame->tabStrip()->buttonStyle());
    options.buttonStyleTabs = 1; // read when the frame is made
    MainFrame other(options, paths, list);
    EXPECT_TRUE(other.tabStrip()->buttonStyle());

    // Changed in the options, the style applies at once and nothing asks for a restart.
    ModalDriver driver;
    frame->buttonStyleTabsChanged();
    EXPECT_TRUE(frame->tabStrip()->buttonStyle());
    options.buttonStyleTabs = 0;
    options.tabsAtBottom = 1;
    // Going back to plain tabs has to leave the bar with the bottom shape that tabsAtBottom now
    // asks for.
    frame->buttonStyleTabsChanged();
    EXPECT_FALSE(frame->tabStrip()->buttonStyle());
    EXPECT_EQ(frame->tabStrip()->shape(), QTabBar::RoundedSouth);
    EXPECT_TRUE(driver.seen.empty());
}

} // namespace
} // namespace velmo
