/*
 * Drives a whole MainFrame through tabs, layout, menus, keys, locking and exit, with real
 * connections to a local test host. Opening a connection puts it into the shared list and gives it
 * a tab; the tests then compare the frame's tabs with list.currentConnection and
 * list.previousConnection. The frame works on the fixture's own options, so a test sets a flag
 * there and runs a command or sends a Qt event. A modal dialog holds up the call that opens it, so
 * the ModalDriver that answers it must exist before that call.
 */
#include "app/main_frame.h"

#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/rebar.h"
#include "app/state_icons.h"
#include "app/status_text.h"
#include "common/big5_codec.h"
#include "dialogs/hotkey_dialog.h"
#include "platform/qt_text.h"
#include "sites/file_io.h"
#include "term/exit_log.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "view/term_view.h"
#include "widgets/hotkey_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

// Lets gtest print a QString as readable text when a comparison fails. It stands outside velmo
// because gtest finds PrintTo through the argument's namespace, and QString belongs to the global
// one.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::FrameFixture;
using test::ModalDriver;
using test::pressButton;
using test::waitFor;

// Gives each test its own frame and a running host with an empty script. The host must be serving
// before a test calls open(), since the port is read from it at that moment.
struct Frame : FrameFixture {
    Frame() {
        makeFrame();
        serve();
    }
};

TEST_F(Frame, OpeningConnectionsAddsNumberedTabsAndSelectsTheNewOne) {
    const auto c = openConnected({"Moon", "Sun", "Star"});
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"1.Moon", "2.Sun", "3.Star"}));
    EXPECT_EQ(tabOrder(), c);
    EXPECT_EQ(list.currentConnection, c[2]);
    EXPECT_EQ(frame->selectedTab(), 2);
    EXPECT_EQ(frame->windowTitle(), "Star - Velmo");
    EXPECT_EQ(frame->view()->connection(), c[2]);
    for (TermConnection* t : c) EXPECT_EQ(t->tabImage, kTabConnected);
    // The name a short label may cut, and the address in its written form.
    EXPECT_EQ(frame->tabStrip()->tabToolTip(1),
              plainToolTip(QString::fromStdString("Sun\n127.0.0.1:" + c[1]->port)));

    // The option is a plain field, so the frame has to be told of the change; numberTabsChanged
    // then writes the labels anew, turning "1.Moon" into "Moon".
    options.numberTabs = 0;
    frame->numberTabsChanged();
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"Moon", "Sun", "Star"}));
}

TEST_F(Frame, SwitchingByClickRemembersThePreviousTabAndResetsItsImage) {
    const auto c = openConnected({"a", "b", "c"});
    // Both images are changed while the third tab is current, so the switches below start from a
    // known state: the new-data mark must go when its tab is viewed, the disconnected one must
    // stay.
    setTabImage(list, *c[0], kTabNewData);
    enterState(&list, *c[1], ConnectionState::Disconnected);

    frame->tabStrip()->setCurrentIndex(0); // as a click does
    EXPECT_EQ(list.currentConnection, c[0]);
    EXPECT_EQ(list.previousConnection, c[2]);
    EXPECT_EQ(c[0]->tabImage, kTabConnected);
    EXPECT_EQ(frame->windowTitle(), "a - Velmo");

    frame->switchToTab(1);
    EXPECT_EQ(c[1]->tabImage, kTabDisconnected); // a disconnected tab keeps its image
    // The current tab is b and the previous one a, so the command goes back to a.
    frame->runCommand(cmd::BackToPreviousTab);
    EXPECT_EQ(list.currentConnection, c[0]);

    // Switching to the tab that is already current still records it as the previous one, so both
    // pointers end on c[0].
    frame->switchToTab(0); // already current: only the previous one changes
    EXPECT_EQ(list.previousConnection, c[0]);
    EXPECT_EQ(list.currentConnection, c[0]);
    EXPECT_EQ(frame->view()->connection(), c[0]); // the view reads the list's current connection
    frame->switchToTab(7);                        // no such tab: none is current, the view shows nothing
    EXPECT_EQ(list.currentConnection, nullptr);
    EXPECT_EQ(list.previousConnection, c[0]);
    EXPECT_EQ(frame->view()->connection(), nullptr);
    EXPECT_EQ(frame->windowTitle(), "Velmo");
}

// Each row gives the wrap option, the starting tab, the command and the tab expected afterwards,
// with three tabs open. Without wrapping, a step beyond either end stays where it is; with it, tab
// 0 steps back to 2 and tab 2 forward to 0. Commands by number count from zero, so
// TabByNumberFirst + 1 is the second tab, and + 5 finds none and changes nothing.
TEST_F(Frame, KeyboardSwitchingWrapsOnlyWhenAsked) {
    const auto c = openConnected({"a", "b", "c"});
    struct Case {
        bool wraps;
        int from;
        int command;
        int to;
    };
    const Case cases[] = {
        {false, 0, cmd::PreviousTab, 0},
        {true, 0, cmd::PreviousTab, 2},
        {false, 2, cmd::NextTab, 2},
        {true, 2, cmd::NextTab, 0},
        {false, 1, cmd::NextTab, 2},
        {false, 1, cmd::PreviousTab, 0},
        {false, 0, cmd::LastTab, 2},
        {false, 2, cmd::TabByNumberFirst + 1, 1},
        {false, 1, cmd::TabByNumberFirst + 5, 1}, // no sixth tab
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // Set for each row on the options the frame already holds; no call tells the frame, so the
        // command has to read the value when it runs.
        options.tabSwitchWraps = k.wraps;
        frame->switchToTab(k.from);
        frame->runCommand(k.command);
        EXPECT_EQ(frame->selectedTab(), k.to);
        EXPECT_EQ(list.currentConnection, c[k.to]);
    }
}

// With one tab, a wrapped step back would land on the tab itself. The selection and the current
// connection must both survive that.
TEST_F(Frame, PreviousTabDoesNotWrapWithASingleTab) {
    openConnected({"only"});
    options.tabSwitchWraps = 1;
    frame->runCommand(cmd::PreviousTab);
    EXPECT_EQ(frame->selectedTab(), 0);
    EXPECT_NE(list.currentConnection, nullptr);
}

TEST_F(Frame, ClosingTabsPicksTheNeighbourOrThePreviousOne) {
    // Without this, closing a connected tab would open a question and wait for an answer that
    // nobody gives here.
    options.confirmCloseConnected = 0;
    // This vector keeps the opening order while tabs disappear, so its indices and the tab
    // positions drift apart: once b is closed, c[2] sits at position 1. Entries of closed tabs
    // must not be dereferenced; they serve for comparing pointers only.
    auto c = openConnected({"a", "b", "c", "d"});
    frame->switchToTab(3);
    frame->closeTabAt(3); // the last: the new last one
    EXPECT_EQ(list.currentConnection, c[2]);
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"1.a", "2.b", "3.c"}));

    options.returnToPreviousTab = 1;
    // Two switches set up the history: a becomes the previous tab and b the current one, so
    // closing b has a tab to return to.
    frame->switchToTab(0);
    frame->switchToTab(1);
    frame->closeTabAt(1); // back to the one viewed before
    EXPECT_EQ(list.currentConnection, c[0]);
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"1.a", "2.c"}));

    frame->switchToTab(1);
    frame->closeTabAt(0); // the previous one is the closed one itself: the neighbour
    EXPECT_EQ(list.currentConnection, c[2]);

    frame->closeTabAt(0);
    EXPECT_EQ(frame->tabCount(), 0);
    EXPECT_EQ(list.currentConnection, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Velmo");
    EXPECT_EQ(frame->view()->connection(), nullptr);
    EXPECT_TRUE(list.connections.empty());
}

TEST_F(Frame, ClosingAConnectedTabAsksFirst) {
    auto c = openConnected({"a", "b"});
    // Cancel has to come first, because it leaves both tabs open for the second round. The OK
    // round then closes b, the current tab, and leaves a for the check without a question.
    for (bool agree : {false, true}) {
        ModalDriver driver({pressButton(agree ? QMessageBox::Ok : QMessageBox::Cancel)});
        frame->runCommand(cmd::CloseTab);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].text, QStringLiteral("確定關閉?"));
        EXPECT_EQ(driver.seen[0].title, QStringLiteral("確認"));
        EXPECT_EQ(driver.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(frame->tabCount(), agree ? 1 : 2);
    }
    // A disconnected tab closes without the question.
    enterState(&list, *c[0], ConnectionState::Disconnected);
    // A driver without answers, used only as a recorder: if a question had appeared, it would be
    // listed in seen.
    ModalDriver driver;
    frame->runCommand(cmd::CloseTab);
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(frame->tabCount(), 0);
}

// The second host closes the connection as soon as it is made, so the request to close the tab
// arises inside the handling of a network event. The tab and its connection must be gone once the
// event loop has run on, and the other tab must stay and be renumbered.
TEST_F(Frame, TabsClosedFromAHostEventCloseAfterTheHandler) {
    options.closeTabOnDisconnect = 1;
    // Without reconnecting, the disconnect is final and the tab has no further attempt to wait
    // for.
    options.defaultSite.autoReconnect = 0;
    std::string error;
    testhost::TestHost closing;
    ASSERT_TRUE(closing.start(testhost::Script{false, {{testhost::StepKind::Close, {}, 0}}}, 0, &error));
    openConnected({"stays"});
    TermConnection* c = openConnection(list, "127.0.0.1", "goes", std::to_string(closing.port()), "");
    ASSERT_NE(c, nullptr);
    // The connection is destroyed together with its tab while this waits, so c must not be used
    // afterwards; the checks below go through the frame and the list.
    ASSERT_TRUE(waitFor([&] { return frame->tabCount() == 1; }));
    EXPECT_EQ(tabTexts(), std::vector<QString>{"1.stays"});
    EXPECT_EQ(list.connections.size(), 1u);
}

TEST_F(Frame, DraggingATabOntoAnotherMovesIt) {
    auto c = openConnected({"a", "b", "c", "d"});
    frame->switchToTab(1);
    // The tab is taken out and put in at the target position: a, b, c, d becomes b, c, a, d. The
    // current tab b thereby moves from position 1 to 0, and the selection has to follow it. The
    // second move brings d from 3 to the front: d, b, c, a.
    frame->moveTab(0, 2);
    EXPECT_EQ(tabOrder(), (std::vector<TermConnection*>{c[1], c[2], c[0], c[3]}));
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"1.b", "2.c", "3.a", "4.d"}));
    EXPECT_EQ(list.currentConnection, c[1]); // the current connection stays, highlighted
    EXPECT_EQ(frame->selectedTab(), 0);
    frame->moveTab(3, 0);
    EXPECT_EQ(tabOrder(), (std::vector<TermConnection*>{c[3], c[1], c[2], c[0]}));
}

// Delivers one mouse event directly, so its handler has finished on return. The button is the one
// that changed and held is what is down afterwards: a move has no button but the left one held,
// and a release has the left button but none held.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The strip's drag phase is 0 at rest, 1 while the button is down and 2 once the pointer has moved
// beyond the threshold. A move of 4 pixels stays in phase 1, one of 10 reaches 2. The release
// point then decides the target, and the phase returns to 0 whatever came of the drag.
TEST_F(Frame, ADragNeedsMoreThanFourPixelsAndATargetTab) {
    auto c = openConnected({"a", "b", "c"});
    ConnectionTabs* strip = frame->tabStrip();
    const QPoint a = strip->tabRect(0).center(), b = strip->tabRect(1).center();
    struct Case {
        QPoint press, release;
        int moveBy;
        std::vector<TermConnection*> order;
    };
    // The row that really moves a tab stands last, because each row expects the order the former
    // one left: dropping a on b gives b, a, c.
    const Case cases[] = {
        {a, a + QPoint(4, 0), 4, {c[0], c[1], c[2]}},  // too little movement: a click
        {a, a, 10, {c[0], c[1], c[2]}},                // dropped on itself
        {a, QPoint(-50, -50), 10, {c[0], c[1], c[2]}}, // dropped outside every tab
        {a, b, 10, {c[1], c[0], c[2]}},
    };
    for (const Case& k : cases) {
        mouse(strip, QEvent::MouseButtonPress, k.press, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(strip->dragPhase(), 1);
        mouse(strip, QEvent::MouseMove, k.press + QPoint(k.moveBy, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(strip->dragPhase(), k.moveBy > kTabDragThreshold ? 2 : 1);
        mouse(strip, QEvent::MouseButtonRelease, k.release, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(strip->dragPhase(), 0);
        EXPECT_EQ(tabOrder(), k.order);
    }
}

TEST_F(Frame, TheWheelOverTheTabStripLeavesTheCurrentTab) {
    openConnected({"a", "b", "c"});
    // The middle tab has a neighbour on both sides, so a step in either direction would show. One
    // notch of a common wheel is 120, so 360 stands for three at once.
    frame->switchToTab(1);
    ConnectionTabs* strip = frame->tabStrip();
    const QPointF at = strip->tabRect(1).center();
    for (int delta : {120, -120, 360, -360}) {
        QWheelEvent e(at, strip->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &e);
        EXPECT_EQ(frame->selectedTab(), 1) << delta;
    }
}

// Counts the paints of one widget.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on, so the widget still paints as usual while being
    // counted.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(Frame, MovingTheWindowRepaintsATransparentBackgroundOnly) {
    // The desktop shows through where the window now stands: the view's client area is painted anew.
    PaintCounter counter;
    // The filter sits on the viewport because a scroll area paints its contents there and not on
    // the view itself. Qt drops the filter by itself when the counter is destroyed.
    frame->view()->viewport()->installEventFilter(&counter);
    for (const int32_t mode : {1, 0}) {
        options.backgroundMode = mode;
        // Paints still pending from showing the window or from the former round must be done
        // before the counter goes to zero, or they would be counted as caused by the move.
        QApplication::processEvents();
        counter.paints = 0;
        frame->move(frame->pos() + QPoint(30, 20));
        QApplication::processEvents();
        if (mode == 1)
            EXPECT_GT(counter.paints, 0) << "transparent";
        else
            EXPECT_EQ(counter.paints, 0) << "no background picture";
    }
}

TEST_F(Frame, DoubleClickClosesTheTabWhenAsked) {
    options.confirmCloseConnected = 0;
    openConnected({"a", "b"});
    ConnectionTabs* strip = frame->tabStrip();
    options.dblClickClosesTab = 0;
    mouse(strip, QEvent::MouseButtonDblClick, strip->tabRect(0).center(), Qt::LeftButton, Qt::LeftButton);
    // The close is posted, so a wrong one would show only after the event loop has run; checking
    // at once would prove nothing.
    test::runEventsFor(50ms);
    EXPECT_EQ(frame->tabCount(), 2);
    options.dblClickClosesTab = 1;
    // The whole sequence that Qt delivers for a double click: press, release, then the double
    // click in place of the second press. This also takes the strip through its drag phases before
    // the close.
    mouse(strip, QEvent::MouseButtonPress, strip->tabRect(0).center(), Qt::LeftButton, Qt::LeftButton);
    mouse(strip, QEvent::MouseButtonRelease, strip->tabRect(0).center(), Qt::LeftButton, Qt::NoButton);
    mouse(strip, QEvent::MouseButtonDblClick, strip->tabRect(0).center(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(frame->tabCount(), 2); // posted, not at once
    test::runEventsFor(50ms);
    EXPECT_EQ(tabTexts(), std::vector<QString>{"1.b"});
}

// The texts of the tab menu as it pops up.
std::vector<QString> tabMenuTexts(MainFrame& frame, int position) {
    std::vector<QString> texts;
    // The menu runs its own event loop inside the sendEvent below, so that call returns only when
    // the menu closes. The timer therefore has to be armed first: it fires within that loop, reads
    // the items and closes the menu. Capturing texts by reference is sound because this function
    // is still waiting at that point.
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) texts.push_back(a->isSeparator() ? "-" : a->text());
            menu->close();
        }
    });
    ConnectionTabs* strip = frame.tabStrip();
    QContextMenuEvent e(QContextMenuEvent::Mouse, strip->tabRect(position).center(),
                        strip->mapToGlobal(strip->tabRect(position).center()));
    QApplication::sendEvent(strip, &e);
    return texts;
}

// The close item and its separator are put in for each showing and taken out again: before the
// other items with the strip on top, after them with the strip at the bottom. If they were left
// behind, the last menu would hold six entries instead of four. Opening the menu on a tab also
// makes that tab current.
TEST_F(Frame, TabMenuMakesTheTabCurrentAndCarriesTheCloseItem) {
    auto c = openConnected({"a", "b"});
    const std::vector<QString> top = tabMenuTexts(*frame, 0);
    EXPECT_EQ(list.currentConnection, c[0]);
    EXPECT_EQ(top, (std::vector<QString>{"關閉這個分頁 (&C)", "-", "重新連線 (&R)", "中斷這個連線 (&D)"}));
    options.tabsAtBottom = 1;
    EXPECT_EQ(tabMenuTexts(*frame, 1),
              (std::vector<QString>{"重新連線 (&R)", "中斷這個連線 (&D)", "-", "關閉這個分頁 (&C)"}));
    // Afterwards the menu is as before.
    EXPECT_EQ(tabMenuTexts(*frame, 1).size(), 4u);
}

TEST_F(Frame, LayoutFollowsTheBarFlags) {
    openConnected({"a"});
    frame->resize(640, 480);
    QApplication::processEvents();
    // From the top: rebar, strip (26), view, status text (18). With a central height of 440 and a
    // rebar of 40, the strip starts at 40, the view at 66 with a height of 400 - 26 - 18 = 356,
    // and the status text at 422. These add up to 440, so there is neither gap nor overlap.
    const int h0 = frame->centralWidget()->height(), w = frame->centralWidget()->width();
    // The rebar gets its reported height + 4 above everything; the rest is laid out below it.
    const int r = frame->rebar()->sizeHint().height() + 4;
    // Makes sure that the rebar reports a height of its own. With 0 the sums below would also hold
    // for an empty bar and prove little.
    ASSERT_GT(r, 4);
    EXPECT_EQ(frame->rebar()->geometry(), QRect(0, 0, w, r));
    const int h = h0 - r;
    EXPECT_EQ(frame->statusText()->geometry(), QRect(0, h0 - 18, w, 18));
    EXPECT_EQ(frame->tabStrip()->geometry(), QRect(0, r, w, 26));
    EXPECT_EQ(frame->view()->geometry(), QRect(0, r + 26, w, h - 26 - 18));

    // The view moves up to r and keeps its height; the strip goes below it, directly above the
    // status text, at h0 - 18 - 26.
    frame->runCommand(cmd::TabsAtBottom); // the strip and the view change places
    EXPECT_EQ(frame->view()->geometry(), QRect(0, r, w, h - 26 - 18));
    EXPECT_EQ(frame->tabStrip()->geometry(), QRect(0, h0 - 18 - 26, w, 26));
    EXPECT_EQ(frame->commandChecked(cmd::TabsAtBottom), true);

    // With the status text gone the strip moves down by its 18 pixels. Hiding the strip next
    // leaves the view everything below the rebar.
    frame->runCommand(cmd::StatusBar);
    EXPECT_TRUE(frame->statusText()->isHidden());
    EXPECT_EQ(frame->tabStrip()->geometry(), QRect(0, h0 - 26, w, 26));
    EXPECT_EQ(frame->commandChecked(cmd::StatusBar), false);
    frame->runCommand(cmd::TabBar);
    EXPECT_EQ(frame->view()->geometry(), QRect(0, r, w, h));
    // Without a band shown the rebar takes no room.
    for (int bar : {cmd::MainToolbar, cmd::AddressBar, cmd::CloseButton, cmd::AnsiToolbar})
        frame->runCommand(bar);
    EXPECT_EQ(frame->view()->geometry(), QRect(0, 0, w, h0));
    EXPECT_EQ(frame->commandChecked(cmd::MainToolbar), false);

    // Full-screen flags are separate.
    options.fullScreen = 1;
    // The flag was set directly, so the window itself has not changed mode. The same command now
    // switches the full-screen setting to 1 and leaves the normal one at 0, where the earlier run
    // had put it.
    frame->runCommand(cmd::StatusBar);
    EXPECT_EQ(options.fullScreenStatusBar, 1);
    EXPECT_EQ(options.showStatusBar, 0);
}

TEST_F(Frame, TheStripTakesRoomOnlyWithTabsAndKeepsLabelsReadable) {
    frame->resize(640, 480);
    QApplication::processEvents();
    const int r = frame->rebar()->geometry().height();
    EXPECT_TRUE(frame->tabStrip()->isHidden());
    EXPECT_EQ(frame->view()->geometry().top(), r);

    options.confirmCloseConnected = 0;
    // Each name is six Chinese characters, twelve bytes in Big5. 24 such tabs cannot fit into 640
    // pixels, so the strip must either squeeze the labels or scroll.
    for (int i = 0; i < 24; ++i) open("\xaf\xb8\xa5\x78\xaf\xb8\xa5\x78\xaf\xb8\xa5\x78"); // 站台站台站台
    QApplication::processEvents();
    EXPECT_FALSE(frame->tabStrip()->isHidden());
    EXPECT_EQ(frame->view()->geometry().top(), r + kTabStripHeight);
    // Far more tabs than fit: each keeps about six characters and the strip scrolls.
    const int sixCharacters = frame->tabStrip()->fontMetrics().horizontalAdvance(QString(6, QChar(0x7AD9)));
    for (int i = 0; i < frame->tabCount(); ++i)
        EXPECT_GE(frame->tabStrip()->tabRect(i).width(), sixCharacters) << i;
    // Counts the strip's visible tool buttons, a bool adding 0 or 1 each. Two means one for each
    // direction.
    int scrollButtons = 0;
    for (QToolButton* b : frame->tabStrip()->findChildren<QToolButton*>()) scrollButtons += b->isVisible();
    EXPECT_EQ(scrollButtons, 2);

    while (frame->tabCount() > 0) frame->closeTabAt(0);
    EXPECT_TRUE(frame->tabStrip()->isHidden());
    EXPECT_EQ(frame->view()->geometry().top(), r);
}

// The address box takes the row's spare room, so the bands after it sit right beside it and the close
// button ends the row (in full-screen mode it shares the row with the address box alone).
TEST_F(Frame, BandsAfterTheAddressBoxFollowItClosely) {
    frame->resize(1200, 480);
    QApplication::processEvents();
    // The bands are looked up by identifier, and the assertion below stops the test if one is
    // absent, since the geometry checks dereference all three.
    Rebar* rebar = frame->rebar();
    QWidget* address = rebar->bandChild(kAddressBand);
    QWidget* colours = rebar->bandChild(kColourBarBand);
    QWidget* close = rebar->bandChild(kCloseButtonBand);
    ASSERT_TRUE(address && colours && close);
    EXPECT_LE(colours->geometry().left() - address->geometry().right(), 12);
    EXPECT_GE(close->geometry().right(), rebar->width() - 12);

    // The command goes through the frame's real mode change, which hides the colour band; the
    // close button must still end the row. Running it a second time returns to the normal window.
    frame->runCommand(cmd::FullScreen);
    QApplication::processEvents();
    EXPECT_TRUE(colours->isHidden());
    EXPECT_GE(close->geometry().right(), rebar->width() - 12);
    frame->runCommand(cmd::FullScreen);
}

TEST_F(Frame, EnablingFollowsTheCurrentConnection) {
    struct Case {
        int command;
        bool none, connected, document;
    };
    // Each row tells whether a command is enabled with no tab, with a connected tab and with a
    // document. Copy is off in all three because it depends on a selection, which is tried
    // separately below.
    const Case cases[] = {
        {cmd::Reconnect, false, true, true},
        {cmd::Disconnect, false, true, false},
        {cmd::Paste, false, true, true},
        {cmd::AddFavourite, false, true, false},
        {cmd::Copy, false, false, false},
        {cmd::InsertMode, false, false, true},
        {cmd::SiteSettings, false, true, false},
        {cmd::Options, true, true, true},
        // Saving a connection would write a file named after its address.
        {cmd::SaveDocument, false, false, true},
        {cmd::SaveDocumentAs, false, false, true},
        {cmd::ClearDocument, false, false, true},
        {cmd::ColourSendForeground, false, true, false},
        {cmd::NewDocument, true, true, true},
    };
    // The argument picks the column: 0 for no tab, 1 for connected, 2 for a document. The calls
    // must follow that order, since each one relies on what has been opened so far.
    auto check = [&](int which) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.command);
            EXPECT_EQ(frame->commandEnabledByState(k.command), which == 0   ? k.none
                                                               : which == 1 ? k.connected
                                                                            : k.document);
        }
    };
    check(0);
    auto c = openConnected({"a"});
    check(1);
    // Moving the end of the selection away from its start is enough to count as one. It belongs to
    // this connection alone, so Copy is off again once the document is current.
    c[0]->selEndX = 3;
    EXPECT_TRUE(frame->commandEnabledByState(cmd::Copy));
    openConnection(list, "", "doc", "", "");
    check(2);
    EXPECT_EQ(frame->commandChecked(cmd::InsertMode), true);
}

// A check mark reads the flag of the present mode (a bar's full-screen set) and of the current tab (its
// site settings, the defaults while no tab is open); a command that is no switch has none.
TEST_F(Frame, CheckMarksFollowTheModeAndTheCurrentTab) {
    // An empty optional means that the command is no switch, which differs from a switch that is
    // off. The frame's answer is compared as an optional, so confusing the two fails.
    struct Case {
        int command;
        std::optional<bool> none, fullScreen, connected, document;
    };
    const std::optional<bool> none;
    const Case cases[] = {
        {cmd::DbcsMouse, true, true, false, false}, {cmd::ScrollBar, true, true, false, false},
        {cmd::StatusBar, true, false, true, true},  {cmd::InsertMode, false, false, false, true},
        {cmd::Options, none, none, none, none},     {cmd::Copy, none, none, none, none},
    };
    // A pointer to member selects the expected column, so one loop serves all four states.
    auto check = [&](const char* state, std::optional<bool> Case::*expected) {
        SCOPED_TRACE(state);
        for (const Case& k : cases) EXPECT_EQ(frame->commandChecked(k.command), k.*expected) << k.command;
    };
    // With no tab open the defaults are what the marks show, so they are turned on here. The
    // status bar gets different values for the two modes, which shows which flag is read.
    options.defaultSite.dbcsMouse = 1;
    options.defaultSite.showScrollbar = 1;
    options.showStatusBar = 1;
    options.fullScreenStatusBar = 0;
    check("no tab", &Case::none);
    options.fullScreen = 1;
    check("full screen", &Case::fullScreen);
    options.fullScreen = 0;
    // Clears the tab's own switches while the defaults stay on. A mark that is off then proves
    // that the settings of the tab are read and not the defaults.
    auto clearSwitches = [](TermConnection* c) {
        c->settings.dbcsMouse = 0;
        c->settings.showScrollbar = 0;
    };
    clearSwitches(openConnected({"a"})[0]);
    check("connected", &Case::connected);
    // After a failed connect: why, and when the next try comes or that none will.
    TermConnection failed;
    failed.address = "bbs@ptt.cc";
    failed.port = "22";
    failed.kind = TransportKind::Ssh;
    enterState(failed, ConnectionState::Disconnected);
    failed.lastConnectError = kErrorConnectionRefused;
    failed.retryInSeconds = 8;
    // A retry time of 8 gives the countdown, and 0 gives the text saying that no more attempts
    // follow. Port 22 is the usual one for SSH and is left out of the address.
    EXPECT_EQ(statusTextFor(&failed),
              QStringLiteral("\t連線失敗：主機拒絕連線　　8 秒後重試　　位址：ssh://bbs@ptt.cc"));
    failed.lastConnectError = kErrorSshHostKeyRejected;
    failed.retryInSeconds = 0;
    EXPECT_EQ(statusTextFor(&failed),
              QStringLiteral("\t連線失敗：未接受主機金鑰　　不再自動重新連線　　位址：ssh://bbs@ptt.cc"));
    TermConnection* doc = openConnection(list, "", "doc", "", "");
    ASSERT_EQ(list.currentConnection, doc);
    clearSwitches(doc);
    check("document", &Case::document);

    // Run by the view, checked by the frame (turning it off asks nothing).
    options.smoothDrawing = 1;
    EXPECT_EQ(frame->commandChecked(cmd::SmoothDrawing), true);
    frame->runCommand(cmd::SmoothDrawing);
    EXPECT_EQ(frame->commandChecked(cmd::SmoothDrawing), false);
}

TEST_F(Frame, MenusShowTheEnablingWhenOpened) {
    QMenu* edit = frame->uiPopup(kContextMenuPosition);
    ASSERT_NE(edit, nullptr);
    // The enabling is brought up to date by this call and not when the state changes, so it is
    // repeated after the selection is made.
    frame->updateMenu(edit);
    QAction* openSelection = nullptr;
    // The submenu is recognised by the command of its first item, so the search depends neither on
    // its position nor on its text.
    for (QAction* a : edit->actions())
        if (a->menu() && !a->menu()->actions().isEmpty() &&
            a->menu()->actions()[0]->data().toInt() == cmd::OpenSelection)
            openSelection = a;
    ASSERT_NE(openSelection, nullptr);
    EXPECT_FALSE(openSelection->isEnabled());
    auto c = openConnected({"a"});
    c[0]->selEndY = 1;
    frame->updateMenu(edit);
    EXPECT_TRUE(openSelection->isEnabled());
}

// The pointers lead straight into the options and into the current tab's settings, so the loop
// sees which field a command changes. The flags are bytes holding 0 or 1, hence the comparison
// with !before.
TEST_F(Frame, FrameTogglesChangeTheirFlags) {
    struct Case {
        int command;
        uint8_t* flag;
    };
    openConnected({"a"});
    TermConnection* c = list.currentConnection;
    const Case cases[] = {
        {cmd::ReopenTabsAtStart, &options.reopenTabsAtStart},
        {cmd::DbcsMouse, &c->settings.dbcsMouse},
        {cmd::DbcsArrowKeys, &c->settings.dbcsArrowKeys},
        {cmd::DbcsBackspace, &c->settings.dbcsBackspace},
        {cmd::DbcsDelete, &c->settings.dbcsDelete},
    };
    for (const Case& k : cases) {
        const uint8_t before = *k.flag;
        frame->runCommand(k.command);
        EXPECT_EQ(*k.flag, !before) << k.command;
        EXPECT_EQ(frame->commandChecked(k.command), !before);
    }
    // The scroll bar switch is copied into the defaults.
    const uint8_t bar = c->settings.showScrollbar;
    // Unlike the switches above, this one writes two places: the tab's own setting and the default
    // site, which later connections start from.
    frame->runCommand(cmd::ScrollBar);
    EXPECT_EQ(c->settings.showScrollbar, !bar);
    EXPECT_EQ(options.defaultSite.showScrollbar, !bar);
    EXPECT_FALSE(frame->bellJumps());
    frame->runCommand(cmd::BellJumps);
    EXPECT_TRUE(frame->bellJumps());
}

TEST_F(Frame, StatusTextShowsConnectionTimeOrTheDocument) {
    EXPECT_EQ(statusTextFor(nullptr), "");
    auto c = openConnected({"a"});
    // 3723 seconds is 1 x 3600 + 2 x 60 + 3, so the text must read 1 hour, 2 minutes, 3 seconds.
    c[0]->connectedSeconds = 3723;
    EXPECT_EQ(statusTextFor(c[0]), QStringLiteral("\t連線時間：1 小時 2 分 3 秒　　位址：127.0.0.1:") +
                                       QString::fromStdString(c[0]->port));
    TermConnection* doc = openConnection(list, "", "doc", "", "");
    EXPECT_EQ(frame->statusText()->text(), QStringLiteral("ANSI彩色編輯\t編輯模式：插入\t檔案：尚未儲存"));
    // The text is built from the connection's present fields: without insert mode it names
    // overwriting, and an address stands for the file name where an empty one gave "not saved
    // yet".
    doc->screen.insertMode = false;
    doc->address = "/tmp/a.ans";
    EXPECT_EQ(statusTextFor(doc), QStringLiteral("ANSI彩色編輯\t編輯模式：取代\t檔案：/tmp/a.ans"));
}

TEST_F(Frame, DocumentTabTextKeepsTwelveBytesUntilRenumbered) {
    openConnected({"a"});
    openConnection(list, "", "doc", "", "");
    // The cut is made on the name alone: "averyverylon" is twelve bytes, and the "2." comes on top
    // of them. The text is not kept in the connection, so renumbering builds the label from its
    // name again and shows "doc".
    frame->setDocumentTabText(1, "averyverylongname.ans");
    EXPECT_EQ(frame->tabText(1), "2.averyverylon");
    options.numberTabs = 0;
    frame->setDocumentTabText(1, "averyverylongname.ans");
    EXPECT_EQ(frame->tabText(1), "averyverylon");
    frame->renumberFrom(0);
    EXPECT_EQ(frame->tabText(1), "doc");
}

TEST_F(Frame, StateIconsComeFromIconsBmp) {
    ASSERT_EQ(frame->stateIcons().size(), 8u);
    const QImage connected = frame->stateIcons()[kTabConnected].toImage();
    EXPECT_EQ(connected.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(connected.pixel(0, 15)), 0); // magenta is transparent
    EXPECT_EQ(qAlpha(connected.pixel(8, 8)), 255);
}

TEST(StatePictures, AHeaderClaimingHugeSizesGivesNoPictures) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Icons.bmp").toStdString();
    // A 55-byte bitmap whose header says 63 x 524304 pixels of 24 bits.
    const std::string bmp = std::string("BM6\x18\0\0\0\0\0\0"
                                        "6\0\0\0(\0\0\0"
                                        "?\0\0\0\x10\0\x08\0",
                                        26) +
                            std::string("\x01\0\x18\0\0\0\0\0\0\x18", 10) + std::string(18, '\xff') + "a";
    // A row of 63 pixels takes 189 bytes, padded to 192, so 524304 rows would need 100,666,368
    // bytes where the file holds 55. Both loaders must answer with an empty list rather than rely
    // on the sizes in the header.
    ASSERT_TRUE(writeFileAtomically(path, bmp));
    EXPECT_TRUE(loadStateIcons(path).empty());
    EXPECT_TRUE(loadToolbarImages(path).empty());
}

TEST_F(Frame, OpenRequestsOpenAddressesAsTabs) {
    // The address is taken apart: the host becomes the tab's name, the port goes into its own
    // field and the final slash is dropped.
    frame->openRequest(QString::fromStdString("telnet://127.0.0.1:" + std::to_string(host.port()) + "/"));
    ASSERT_EQ(frame->tabCount(), 1);
    EXPECT_EQ(frame->tabText(0), "1.127.0.0.1");
    EXPECT_EQ(list.currentConnection->port, std::to_string(host.port()));
    // A scheme without a host names nothing to connect to, so no tab is added.
    frame->openRequest("telnet:");
    EXPECT_EQ(frame->tabCount(), 1);
}

TEST_F(Frame, AcceleratorsRunTheirCommandsFromTheView) {
    auto c = openConnected({"a", "b"});
    // Opening left b current, so the test goes back to a; Ctrl+Tab then has a next tab to reach,
    // and Alt+1 leads back to the first.
    frame->switchToTab(0);
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(frame->view(), &next);
    EXPECT_EQ(list.currentConnection, c[1]);
    QKeyEvent tab1(QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, "1");
    QApplication::sendEvent(frame->view(), &tab1);
    EXPECT_EQ(list.currentConnection, c[0]);
    // A disabled command's key does nothing: copy without a selection.
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_Insert, Qt::ControlModifier);
    QApplication::sendEvent(frame->view(), &over);
    EXPECT_FALSE(over.isAccepted());
}

// Has a fixture of its own because the script must be in place before a connection is made. The
// host sends one line of Big5 text with a link at the top left, then pauses, which keeps the
// connection open while keys are tried.
struct FrameShowingAScreen : FrameFixture {
    FrameShowingAScreen() {
        makeFrame();
        serve({false,
               {{testhost::StepKind::Send, "\x1b[1;1H\xb4\xfa\xb8\xd5 http://x.tw", 0},
                {testhost::StepKind::Pause, {}, 60000}}});
    }
};

TEST_F(FrameShowingAScreen, SelectCopyAndPasteKeysWorkOnTheHostScreen) {
    auto c = openConnected({"a"});
    // 0xb4 is the first byte the host sends as text, so its arrival in the first cell shows that
    // the screen has been filled.
    ASSERT_TRUE(waitFor([&] { return c[0]->screen.line(c[0]->screen.viewTop).chars()[0] == 0xb4; }));
    EXPECT_TRUE(c[0]->screen.line(c[0]->screen.viewTop).hasLink()) << "the frame's link test marks the line";
    // Sends the two events that Qt sends for a key: first the override question, by which a widget
    // may claim the key from the shortcuts, then the press itself.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent over(QEvent::ShortcutOverride, key, modifiers);
        QApplication::sendEvent(frame->view(), &over);
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(frame->view(), &e);
    };
    // Selecting everything is what enables Copy, so Alt+A has to come before Alt+C; without a
    // selection the copy key would do nothing.
    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(frame->commandEnabled(cmd::Copy));
    press(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QString::fromUtf8("測試 http://x.tw\n")));
    // The clipboard holds Unicode and the host must receive Big5, so these two characters are
    // awaited as the four bytes a4 a4 a4 e5.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("中文"));
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return host.received(0).find("\xa4\xa4\xa4\xe5") != std::string::npos; }))
        << host.received(0);
}

TEST_F(Frame, PhraseKeysComeAfterTheUiTable) {
    auto c = openConnected({"a", "b"});
    frame->switchToTab(0);
    std::vector<std::pair<uint16_t, bool>> asked;
    // Stands in for the phrase table and notes each question. With run false the frame only asks
    // whether the key is taken; with run true the phrase is to be carried out.
    frame->features().phraseAccelerator = [&](uint8_t modifiers, uint16_t key, bool run) {
        asked.push_back({key, run});
        return modifiers == 0x10 && (key == 'J' || key == 0x09);
    };
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier); // the UI table's: next tab
    QApplication::sendEvent(frame->view(), &tab);
    EXPECT_EQ(list.currentConnection, c[1]);
    // The UI table already handled Ctrl+Tab, so the phrase hook was not even asked.
    EXPECT_TRUE(asked.empty());
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_J, Qt::AltModifier);
    QApplication::sendEvent(frame->view(), &over);
    EXPECT_TRUE(over.isAccepted()); // claimed before the menu bar's mnemonics
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::AltModifier);
    QApplication::sendEvent(frame->view(), &press);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (std::pair<uint16_t, bool>{'J', true}));
    // The override and the press both reach the hook, but just one of them may run the phrase, or
    // it would be carried out twice for one key.
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const auto& a) { return a.second; }), 1);
}

TEST_F(Frame, TypedKeysAndFixedSequencesReachTheHost) {
    openConnected({"a"});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(frame->view(), &key);
    frame->runCommand(cmd::CursorRight);
    frame->runCommand(cmd::CursorLeft);
    // Both sequences are searched for as one string right after the typed letter, which also
    // proves that they arrive in order with nothing in between.
    EXPECT_TRUE(waitFor([&] { return host.received(0).find("x\x1b[C\x1b[D") != std::string::npos; }))
        << host.received(0);
}

TEST_F(Frame, AReassignedKeyWorksAfterTheHotkeyDialog) {
    auto c = openConnected({"a", "b", "c"});
    frame->switchToTab(0);
    // In the dialog: the shown "next connection" item gets Ctrl+K, then OK.
    ModalDriver driver({[](QWidget* w) {
        auto* d = qobject_cast<HotkeyDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (size_t i = 0; i < d->model().nodes.size(); ++i) {
            const HotkeyNode& n = d->model().nodes[i];
            // The tree holds groups as well as items, and an item may be hidden, so all three
            // conditions are needed to pick the entry that a user could select.
            if (n.isItem() && n.record.isShown() && n.record.value == cmd::NextTab) {
                d->tree()->setCurrentItem(d->itemOf(static_cast<int>(i)));
                break;
            }
        }
        // The dialog's controls carry their numeric identifiers as object names, so they are found
        // by number; "1" is the OK button.
        auto* edit = d->findChild<HotkeyEdit*>(QString::number(kHotkeyEditId));
        ASSERT_NE(edit, nullptr);
        // Ctrl goes down on its own before K arrives with the modifier, as on a real keyboard, so
        // the edit field sees the whole combination build up.
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(edit, &ctrl);
        QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
        QApplication::sendEvent(edit, &k);
        d->findChild<QPushButton*>(QString::number(kHotkeyApplyId))->click();
        d->findChild<QPushButton*>("1")->click();
    }});
    frame->runCommand(cmd::Hotkeys);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].title, QStringLiteral("自訂操作熱鍵"));

    // Tab a is current, so the new key leads to b. The old key must then lead on from b to c,
    // which shows that the new one was added and did not replace it.
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QApplication::sendEvent(frame->view(), &k);
    EXPECT_EQ(list.currentConnection, c[1]);
    QKeyEvent old(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier); // the old key still works
    QApplication::sendEvent(frame->view(), &old);
    EXPECT_EQ(list.currentConnection, c[2]);
    // The menu shows the new first key.
    bool shown = false;
    // Popup items carry their command as data and their key behind a TAB in the text. The new key
    // is listed first, so the label must now end in Ctrl+K.
    for (QAction* a : frame->uiPopup(0)->actions())
        shown |= a->data().toInt() == cmd::NextTab && a->text().endsWith("\tCtrl+K");
    EXPECT_TRUE(shown);
}

TEST_F(Frame, LockHoldsUntilThePasswordTakenWhenLocking) {
    auto c = openConnected({"a", "b"});
    frame->switchToTab(0);
    options.masterPassword = "secret";
    // Wrong, Cancel, then right: each failure simply asks again.
    const std::vector<std::optional<std::string>> tries = {"wrong", std::nullopt, "secret"};
    // Each call to enterPassword hands out one entry of tries and counts it. The flags are
    // gathered with &=, so a single bad moment in one of the calls spoils the result at the end.
    size_t asked = 0;
    bool lockedWhileAsking = true, closeRefused = false, nothingShown = true;
    frame->features().enterPassword = [&]() -> std::optional<std::string> {
        lockedWhileAsking &= frame->locked() && !frame->menuBar()->isVisible();
        // Showing the window again must not reveal anything: the strip and the bars stay hidden
        // and the title names no connection until the password is right.
        frame->showNormal(); // as the window manager restores it
        nothingShown &= !frame->tabStrip()->isVisible() && !frame->rebar()->isVisible() &&
                        frame->windowTitle() == "Velmo";
        // Tried during each question. The current tab is still a at the end, which shows that none
        // of these commands took effect.
        frame->runCommand(cmd::NextTab); // commands do nothing meanwhile
        if (asked == 0) {
            options.masterPassword.clear(); // changed meanwhile: the copy taken when locking counts
            // Closing is tried from inside the first question and must be refused, so a locked
            // window cannot be closed without the password.
            closeRefused = !frame->close();
        }
        return asked < tries.size() ? tries[asked++] : std::optional<std::string>("secret");
    };
    frame->runCommand(cmd::LockWindow);
    EXPECT_TRUE(lockedWhileAsking);
    EXPECT_TRUE(nothingShown);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(asked, 3u);
    EXPECT_FALSE(frame->locked());
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->tabStrip()->isVisible());
    EXPECT_EQ(frame->windowTitle(), "a - Velmo");
    EXPECT_FALSE(frame->exitDone());
    EXPECT_EQ(list.currentConnection, c[0]);
}

TEST_F(Frame, LockWithoutAPasswordAsksForOneAndMayBeRefused) {
    // No password is set, so locking first has to ask for a new one. Returning false declines
    // that, and the lock must be given up before enterPassword is called.
    frame->features().choosePassword = [](std::string&) { return false; };
    bool asked = false;
    frame->features().enterPassword = [&]() -> std::optional<std::string> {
        asked = true;
        return std::nullopt;
    };
    frame->runCommand(cmd::LockWindow);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(frame->locked());
}

TEST_F(Frame, ExitAsksAboutOpenTabsThenStoresEverything) {
    options.reopenTabsAtStart = 1;
    auto c = openConnected({"Moon"});
    openConnection(list, "", "doc", "", "");
    TermConnection* site = openConnection(list, "127.0.0.1", "Site", "23", paths.configDir + "BBS;Site");
    ASSERT_NE(site, nullptr);
    {
        // The inner block ends this driver before the next one is made, so the two answers cannot
        // get mixed up. Cancel must leave all three tabs open for the second attempt.
        ModalDriver driver({pressButton(QMessageBox::Cancel)});
        EXPECT_FALSE(frame->close());
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].text, QStringLiteral("還有連線分頁正在開啟中，您確定要結束本程式？"));
        EXPECT_EQ(driver.seen[0].title, QStringLiteral("確認"));
        EXPECT_EQ(frame->tabCount(), 3);
    }
    ModalDriver driver({pressButton(QMessageBox::Ok)});
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->exitDone());
    EXPECT_TRUE(list.connections.empty());
    EXPECT_FALSE(frame->isVisible());
    // The list is already empty here, so the records must have been taken from the connections
    // before these were destroyed. The document has no address to reopen and is skipped, which
    // leaves two records out of three tabs.
    const std::vector<ExitLogRecord> log = readExitLog(paths.configDir + kExitLogFileName);
    ASSERT_EQ(log.size(), 2u); // the document is not written
    EXPECT_EQ(log[0].name, "Moon");
    EXPECT_EQ(log[0].port, std::to_string(host.port()));
    EXPECT_EQ(log[1].settingsPath, paths.configDir + "BBS;Site");
    const std::string raw = readWholeFile(paths.configDir + kExitLogFileName).value_or("");
    EXPECT_NE(raw.find("sSite\t127.0.0.1\t"), std::string::npos); // port 23 is left out
    // Loaded into fresh options, so the values can only come from the file written on exit. The
    // width is compared as right minus left.
    AppOptions saved;
    loadOptions(saved, paths.configDir + kOptionsFileName);
    EXPECT_EQ(saved.reopenTabsAtStart, 1);
    EXPECT_EQ(saved.mainWindowPlacement.right - saved.mainWindowPlacement.left,
              frame->normalGeometry().width());
}

TEST_F(Frame, ExitWithoutReopeningLeavesTheOldExitLog) {
    options.reopenTabsAtStart = 0;
    options.confirmExitWithTabs = 0;
    // A marker in place of a real log: with reopening off, the exit must neither overwrite nor
    // delete the file.
    writeFileAtomically(paths.configDir + kExitLogFileName, "old");
    openConnected({"a"});
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(readWholeFile(paths.configDir + kExitLogFileName).value_or(""), "old");
    EXPECT_TRUE(list.connections.empty());
}

TEST_F(Frame, MinimizingWithoutATrayKeepsTheWindow) {
    options.minimizeToTray = 1;
    frame->showMinimized();
    test::runEventsFor(50ms);
    // Whether a tray exists depends on the desktop. Without an icon to click, a hidden window
    // could not be brought back, so it may only be minimized.
    if (!frame->trayIconShown()) {
        EXPECT_FALSE(frame->isHidden()); // offscreen has no tray
    }
    frame->restoreToFront();
    EXPECT_FALSE(frame->isMinimized());
}

// Leaves the folder without the UI file, the icons and the toolbar picture. It does not build the
// frame, because doing so opens the message and the test must have its driver ready before that.
struct FrameWithoutUi : FrameFixture {
    FrameWithoutUi() : FrameFixture(false) {}
};

TEST_F(FrameWithoutUi, MissingUiFileShowsTheMessageAndLeavesNoMenus) {
    ModalDriver driver({pressButton(QMessageBox::Ok)});
    makeFrame();
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("重要檔案遺失，請重新安裝!"));
    EXPECT_EQ(driver.seen[0].title, "Velmo");
    EXPECT_EQ(driver.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(frame->uiMenuBar(), nullptr);
    EXPECT_TRUE(frame->accelerators().empty());
    EXPECT_TRUE(frame->stateIcons().empty()); // no Icons.bmp either: tabs without icons
    // The frame must stay usable without menus, keys or icons: a connection still gets its tab.
    serve();
    open("a");
    EXPECT_EQ(frame->tabCount(), 1);
}

// A damaged file is treated differently from a missing one: no message appears and a menu bar
// exists, filled with whatever could be read. The rows go from a few bytes to files cut off near
// their end or in the middle.
TEST(FrameFiles, DamagedUiAndIconFilesGiveWhatTheyHold) {
    const std::string icons = readWholeFile(test::shippedDataFile(kIconsFileName)).value_or("");
    ASSERT_FALSE(icons.empty());
    struct Case {
        std::string ui, icons;
    };
    const Case cases[] = {
        {"\x05", "BM"},
        {std::string("\x01\x00\x13\x00\x53", 5), icons.substr(0, 100)},
        {std::string(3000, '\x03'), icons.substr(0, icons.size() - 7)},
        {readWholeFile(test::shippedDataFile(kUiFileName)).value_or("").substr(0, 1500),
         std::string(5000, '\xff')},
    };
    for (const Case& k : cases) {
        // Plain setup instead of a test fixture, so that each row gets its own folder and frame.
        // The damaged files must be written before makeFrame, which is when they are read.
        test::FrameSetup f(false);
        writeFileAtomically(f.paths.configDir + kUiFileName, k.ui);
        writeFileAtomically(f.paths.configDir + kIconsFileName, k.icons);
        ModalDriver driver;
        f.makeFrame();
        EXPECT_TRUE(driver.seen.empty()); // a readable file is no missing file
        EXPECT_NE(f.frame->uiMenuBar(), nullptr);
        EXPECT_LE(f.frame->stateIcons().size(), 9u);
    }
}

} // namespace
} // namespace velmo
