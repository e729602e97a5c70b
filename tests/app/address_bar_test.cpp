// The address box driven as a person does: keys and clicks go through the window system to whatever
// has the focus or sits under the pointer, and a stand-in view takes the focus the way a new tab does.
#include "app/address_bar.h"

#include "tests/app/modal_driver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// A shown window with a menu bar, the address bar and a focusable view below it. The bar's
// callbacks only record what they were asked for and move the focus, so tests check opened,
// commands and viewFocused.
struct AddressBarTest : ::testing::Test {
    // The bar gets the address of this, not a copy, so it has to live as long as the bar.
    int limit = 40;
    QTemporaryDir dir; // of its own: tests of other builds may run at the same time
    std::string path = dir.filePath("History").toStdString();
    std::vector<QString> opened;
    std::vector<int> commands;
    QString current;
    bool viewFocused = false;
    std::vector<QPixmap> icons = std::vector<QPixmap>(5, QPixmap(16, 16));
    // Qt parent of the menu bar, the address bar and the view, which it deletes. It is declared
    // after the data the bar points to and its callbacks write to, so it is destroyed while those
    // still exist.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QMenuBar* menuBar = new QMenuBar(window.get());
    AddressBar* bar = nullptr;
    QWidget* view = new QWidget(window.get());

    AddressBarTest() {
        AddressBarActions a;
        // As in the frame: the new tab takes the focus from the box.
        a.openRequest = [this](const QString& t) {
            opened.push_back(t);
            view->setFocus();
        };
        a.focusView = [this] {
            viewFocused = true;
            view->setFocus();
        };
        a.currentAddress = [this] { return current; };
        a.runCommand = [this](int c) { commands.push_back(c); };
        bar = new AddressBar(&limit, path, std::move(a), &icons, window.get());
        // A plain QWidget takes no focus from a click by default; without this, clicking the view
        // would not make the box lose it.
        view->setFocusPolicy(Qt::StrongFocus);
        // An empty widget has no size hint; the minimum gives clicks an area to hit.
        view->setMinimumSize(300, 200);
        auto* column = new QVBoxLayout(window.get());
        column->setMenuBar(menuBar);
        column->addWidget(bar);
        column->addWidget(view);
        window->show();
        window->activateWindow();
        // Keys are sent to whatever has the focus, and there is no focus widget until the window
        // is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents(); // the layout places the menu bar
        // Tests start with the focus outside the box, as after opening a tab.
        view->setFocus();
    }
    // Keys go where the window system sends them: an open popup, else the focus widget.
    void key(int k) { QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(k)); }
    // The cast picks the QWidget overload; a bare nullptr would fit the QWindow one as well.
    void type(const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); }
    // A click through the window of `w`, as a pointer would give it.
    static void click(QWidget* w, QPoint at) {
        // Sent to the native window rather than to the widget, so that Qt itself finds the target
        // and changes the focus. The point therefore has to be in window coordinates.
        QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          w->mapTo(w->window(), at));
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w) { click(w, w->rect().center()); }
    // Two remembered addresses, newest first in the box's list, which stands on the first; the current
    // tab is the second.
    void rememberTwo() {
        for (const char* a : {"moon.org", "sun.org:4000"}) bar->addressConnected(a);
        // Set before the refresh, because the bar learns the current address only through the
        // currentAddress callback.
        current = QStringLiteral("moon.org");
        bar->refreshAddressText();
    }
};

// Enter passes on the text as typed, port included. Escape drops what is in the box, shows the
// current tab's address again and gives the focus to the view.
TEST_F(AddressBarTest, EnterOpensTheTypedTextAndEscGoesBackToTheView) {
    bar->focusBox();
    type(QStringLiteral("127.0.0.1:4000"));
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("127.0.0.1:4000"));
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("127.0.0.1:4000"));
    // Differs from the address typed above, so the last check can tell a restored address from
    // leftover typing.
    current = QStringLiteral("moon.org");
    click(bar->edit()); // the new tab took the focus
    key(Qt::Key_Escape);
    EXPECT_TRUE(viewFocused);
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("moon.org"));
}

// Matching ignores case and looks anywhere in the address: BBS finds bbs1:222 and mybbs but not
// alpha. The newest address comes first, so bbs1:222, connected last, is row 0.
TEST_F(AddressBarTest, TypingListsMatchesArrowsPickAndDeletingAllHides) {
    for (const char* a : {"alpha", "mybbs", "bbs1:222"}) bar->addressConnected(a);
    bar->focusBox();
    type(QStringLiteral("BBS"));
    ASSERT_TRUE(bar->popup()->isVisible());
    ASSERT_EQ(bar->popup()->count(), 2);
    EXPECT_EQ(bar->popup()->item(0)->text(), QStringLiteral("bbs1:222"));
    EXPECT_EQ(bar->popup()->item(1)->text(), QStringLiteral("mybbs"));
    // The first Down lands on row 0 and the second on row 1; the field follows the selection, so
    // Enter opens mybbs rather than the typed BBS.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("mybbs"));
    key(Qt::Key_Return);
    EXPECT_FALSE(bar->popup()->isVisible());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("mybbs"));

    bar->focusBox();
    // Emptied by a call, not by keys, so the popup is tested on typing alone: m matches mybbs and
    // opens it, and Backspace empties the field and hides it.
    bar->edit()->clear();
    type(QStringLiteral("m"));
    EXPECT_TRUE(bar->popup()->isVisible());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(bar->popup()->isVisible());
}

// The box and the menu have separate lists: addressConnected feeds the first,
// recentConnectionsChanged the second. Both have to come back from the one file.
TEST_F(AddressBarTest, HistoryMenuFollowsTheListAndTheFileKeepsItAll) {
    QMenu* menu = bar->buildHistoryMenu(window.get());
    bar->addressConnected("127.0.0.1:4000");
    bar->recentConnectionsChanged({"sLocal\t127.0.0.1:4000\t", "sMoon\tmoon.org\t/c/BBS;"});
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Local"));
    // Command numbers count up from 8023 by row, so the second entry carries 8024.
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 8024);
    menu->actions()[1]->trigger();
    EXPECT_EQ(commands, std::vector<int>{8024});
    ASSERT_TRUE(bar->writeHistory());

    AddressBarActions none;
    // A second bar on the same path reads what the first one wrote. It is a local with a parent:
    // it is destroyed before the window and takes itself off the window's children, so it is not
    // deleted twice.
    AddressBar again(&limit, path, none, &icons, window.get());
    again.readHistory();
    EXPECT_EQ(again.histories().addresses, std::vector<std::string>{"127.0.0.1:4000"});
    EXPECT_EQ(again.histories().connections.size(), 2u);
    // Reading the file also fills the drop-down list, not just the stored histories.
    EXPECT_EQ(again.box()->count(), 1);
}

// Qt's box reports an entry as chosen whenever its field loses the focus with an entry's text in it; only
// Enter and a choice in a list may open, and each opens once.
TEST_F(AddressBarTest, OnlyEnterOrAChoiceOpensAndOnlyOnce) {
    // The steps get the fixture as an argument because the lambdas capture nothing. The expected
    // list is compared whole, so a missing open fails as much as a second one.
    struct Case {
        const char* name;
        std::function<void(AddressBarTest&)> steps;
        std::vector<QString> opened;
    };
    const std::vector<Case> cases = {
        {"click into the box and back onto the view",
         [](AddressBarTest& t) {
             click(t.bar->edit());
             click(t.view);
         },
         {}},
        {"a typed remembered address left by a click",
         [](AddressBarTest& t) {
             click(t.bar->edit());
             // A click leaves the moon.org shown by rememberTwo in place, so it is cleared before
             // typing.
             t.bar->edit()->clear();
             t.type(QStringLiteral("moon.org"));
             click(t.view);
         },
         {}},
        {"a typed remembered address and Enter",
         [](AddressBarTest& t) {
             t.bar->focusBox();
             // Typing right after focusBox has to replace the moon.org already shown; otherwise
             // the request would be moon.orgmoon.org.
             t.type(QStringLiteral("moon.org"));
             t.key(Qt::Key_Return);
             click(t.bar->edit()); // and back: nothing more
             click(t.view);
         },
         {QStringLiteral("moon.org")}},
        {"Down to an entry, then Esc",
         [](AddressBarTest& t) {
             t.bar->focusBox();
             // The first Down opens the list and the second moves inside it. Likewise the first
             // Escape closes the list and the second leaves the box.
             t.key(Qt::Key_Down);
             t.key(Qt::Key_Down);
             t.key(Qt::Key_Escape);
             t.key(Qt::Key_Escape);
             click(t.view);
         },
         {}},
        {"Down to an entry, then Enter",
         [](AddressBarTest& t) {
             t.bar->focusBox();
             t.key(Qt::Key_Down);
             // A failed ASSERT returns from this lambda only; the loop still makes its own checks
             // and goes on.
             ASSERT_TRUE(t.bar->box()->view()->isVisible());
             // Home goes to the newest entry, sun.org:4000, which differs from the moon.org shown
             // before, so the result proves that the choice was taken.
             t.key(Qt::Key_Home);
             t.key(Qt::Key_Return);
             click(t.bar->edit());
             click(t.view);
         },
         {QStringLiteral("sun.org:4000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the requests of the case before have to go.
        opened.clear();
        rememberTwo();
        view->setFocus();
        c.steps(*this);
        // Runs the event loop for a while, so that a late or repeated request arrives before the
        // comparison.
        QTest::qWait(50);
        EXPECT_EQ(opened, c.opened);
        // A case that stopped halfway may leave the list open, where it would catch the next
        // case's keys.
        bar->box()->hidePopup();
    }
}

// Typing a prefix of a remembered host:port keeps what was typed: the popup offers the rest.
TEST_F(AddressBarTest, TypingDoesNotCompleteInline) {
    bar->addressConnected("127.0.0.1:8024");
    bar->focusBox();
    type(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("127.0.0.1"));
    // Inline completion would have added :8024 as selected text, and Enter would then open an
    // address nobody typed.
    EXPECT_FALSE(bar->edit()->hasSelectedText());
    ASSERT_TRUE(bar->popup()->isVisible());
    EXPECT_EQ(bar->popup()->item(0)->text(), QStringLiteral("127.0.0.1:8024"));
    // No row was picked, so Enter takes the typed text although the popup shows a match.
    key(Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("127.0.0.1")});
}

// With bbs typed the rows are bbs1:222 and mybbs, so the click on row 1 has to open mybbs.
TEST_F(AddressBarTest, ClickingAPopupRowOpensItsEntryOnce) {
    for (const char* a : {"alpha", "mybbs", "bbs1:222"}) bar->addressConnected(a);
    bar->focusBox();
    type(QStringLiteral("bbs"));
    QListWidget* popup = bar->popup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->count(), 2);
    // Item rectangles are in viewport coordinates, so the viewport is the widget to click, not the
    // list itself.
    click(popup->viewport(), popup->visualItemRect(popup->item(1)).center());
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("mybbs"));
    EXPECT_FALSE(popup->isVisible());
    // Makes the box gain and lose the focus with an entry's text in it, which must not open that
    // entry again.
    click(bar->edit());
    click(view);
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("mybbs")});
}

// The menu shows what the list holds when it opens, however often it was opened before.
TEST_F(AddressBarTest, HistoryMenuShowsTheCurrentEntriesEachTimeItOpens) {
    QMenu* menu = bar->buildHistoryMenu(menuBar);
    menu->setTitle(QStringLiteral("連線紀錄"));
    menuBar->addMenu(menu);
    int opens = 0;
    auto openMenu = [&] {
        // Numbers the opening, so that a failure in this shared helper tells which of the three it
        // was.
        SCOPED_TRACE(++opens);
        const QRect title = menuBar->actionGeometry(menu->menuAction());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuBar->rect().contains(title); }, 2000)); // laid out
        // Asked for again after the wait, since laying out the bar may have moved the title.
        click(menuBar, menuBar->actionGeometry(menu->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    };
    auto closeMenu = [&] {
        key(Qt::Key_Escape);
        // Once the menu is closed, the menu bar can still hold the keyboard with its title
        // highlighted; the second Escape releases it.
        key(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    };

    openMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "the placeholder of an empty list";
    closeMenu();

    bar->recentConnectionsChanged({"sLocal\t127.0.0.1:4000\t", "sMoon\tmoon.org\t/c/BBS;"});
    openMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(menu->actions()[i]->isEnabled());
        EXPECT_FALSE(menu->actions()[i]->icon().isNull()) << "the site icon";
        EXPECT_EQ(menu->actions()[i]->data().toInt(), 8023 + i);
    }
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Moon"));
    // Nothing is selected in a freshly opened menu, so two Downs reach the second entry, command
    // 8024.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(commands, std::vector<int>{8024});

    // Going back to an empty list checks that old entries are removed and the placeholder returns.
    bar->recentConnectionsChanged({});
    openMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    closeMenu();
}

TEST_F(AddressBarTest, ClearingAsksTwiceAndWritesTheFileEitherWay) {
    QMenu* menu = bar->buildHistoryMenu(window.get());
    bar->addressConnected("a");
    bar->recentConnectionsChanged({"sA\ta\t"});
    // Set up before the call, which asks its questions in modal boxes. The answers are used in
    // order: No keeps the addresses, Yes empties the menu.
    test::ModalDriver driver({test::pressButton(QMessageBox::No), test::pressButton(QMessageBox::Yes)});
    bar->clearHistories();
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("清除位址列所有紀錄?"));
    EXPECT_EQ(driver.seen[1].text, QStringLiteral("清除連線紀錄選單?"));
    EXPECT_EQ(driver.seen[1].title, QStringLiteral("確認"));
    EXPECT_EQ(bar->histories().addresses, std::vector<std::string>{"a"});
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "only the placeholder of an empty list";
    AddressHistories file;
    // Nothing here calls writeHistory, so the file's content shows that clearHistories saved both
    // the kept and the cleared list.
    readHistoryFile(path, file);
    EXPECT_EQ(file.addresses, std::vector<std::string>{"a"});
    EXPECT_TRUE(file.connections.empty());
}

} // namespace
} // namespace velmo
