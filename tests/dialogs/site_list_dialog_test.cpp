/*
 * Drives the site list dialog through its buttons, its tree and raw mouse events, then checks the
 * tree in memory and the files on disk. A fixture writes a favourites file, a site list file and
 * per-site settings files into scratch directories, and opens the dialog with callbacks that
 * report back into fixture members. Answers to windows are queued before the click that opens
 * them, in sheetAnswers, dropChoice or a ModalDriver, because the click does not return until the
 * window is finished. The drag tests send press, move and release to the tree's viewport and read
 * the order of the nodes afterwards.
 */
#include "dialogs/site_list_dialog.h"

#include "dialogs/drag_tree.h"
#include "dialogs/keymap_dialog.h"
#include "dialogs/site_sheet.h"
#include "platform/qt_text.h"
#include "sites/site_tree_edit.h"
#include "tests/dialogs/keymap_ui_helpers.h"
#include "tests/sites/sites_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::ModalDriver;
using test::onDialog;
using test::ScratchDir;

// Held as a std::string so that tests can append steps with +, as in kFav + ";Games".
const std::string kFav(kFavouritesRootText);

// Two kinds of path are used with this fixture. Selections and node() name a site by its whole
// text, "Sun\tsun.org:3000", while fileOf(), contents() and exists() take the name alone, ";Sun",
// because the address is no part of a settings file's path.
struct SiteListDialogTest : ::testing::Test {
    ScratchDir exe;
    ScratchDir config;
    SiteSettings defaults;
    // Handed to the dialog by pointer, so a second dialog opened in the same test starts from what
    // the first one left here.
    SavedPlacement placement;
    std::vector<std::pair<std::string, std::string>> opened;
    std::vector<ConnectData> sheetAnswers; // what the next sheets are given, in order
    int saved = 0;
    // Read at the moment of each drop, so a test may change it between two drags; 0 stands for a
    // menu dismissed without a choice.
    int dropChoice = kDropIntoFolder;

    SiteListDialogTest() {
        // Favourites: folder Games with Moon, then Sun; the site list: a Moon of its own.
        test::writeRawFile(config.file("BBSFavorites"),
                           "dGames\r\nsMoon\tmoon.org\r\n\r\nsSun\tsun.org:3000\r\n\r\n");
        // Only the installed directory gets a BBSList. The config directory starts without one,
        // which lets a test see the user's copy being created.
        test::writeRawFile(exe.file("BBSList"), "sMoon\tother.org\r\n\r\n");
        // Plain marker texts rather than real settings: a test can tell by the contents which
        // site's file ended up under which name.
        test::writeRawFile(fileOf(kFav + ";Games;Moon"), "moon's settings");
        test::writeRawFile(fileOf(kFav + ";Sun"), "sun's settings");
    }
    std::string fileOf(const std::string& treePath) { return siteFilePathOf(config.path, treePath); }
    std::string contents(const std::string& treePath) { return test::readRawFile(fileOf(treePath)); }
    bool exists(const std::string& treePath) { return std::filesystem::exists(fileOf(treePath)); }

    // The dialog keeps callbacks that point into this fixture, so it must not outlive the test
    // body; the returned unique_ptr sees to that.
    std::unique_ptr<SiteListDialog> open(const std::string& selection = {}) {
        SiteListContext c;
        c.exeDir = exe.path;
        c.configDir = config.path;
        c.defaults = &defaults;
        c.hosts = {QStringLiteral("127.0.0.1")};
        c.placement = &placement;
        c.openSite = [this](const std::string& line, const std::string& prefix) {
            opened.push_back({line, prefix});
        };
        c.treeSaved = [this] { ++saved; };
        c.chooseDropPlace = [this](const QPoint&) { return dropChoice; };
        // Takes the place of running the sheet modally. With no answer queued the sheet counts as
        // cancelled. Otherwise the first answer is taken off the queue, typed into the connect
        // page and confirmed. The sheet's own result is returned, not a fixed Accepted, because
        // accept() may refuse the name and leave the sheet rejected.
        c.runSheet = [this](CSiteSheet& sheet) {
            if (sheetAnswers.empty()) return int(QDialog::Rejected);
            const ConnectData d = sheetAnswers.front();
            sheetAnswers.erase(sheetAnswers.begin());
            sheet.connectPage()->hostBox()->setEditText(d.host);
            sheet.connectPage()->portEdit()->setText(d.port);
            sheet.connectPage()->nameEdit()->setText(d.name);
            sheet.accept();
            return sheet.result();
        };
        auto d = std::make_unique<SiteListDialog>(std::move(c), selection);
        // Shown without exec(), so control comes back to the test; the drag tests also need
        // laid-out rows to aim at.
        d->show();
        return d;
    }
    SiteNode* node(SiteListDialog& d, const std::string& path) { return findByTreePath(d.tree(), path); }
    // Joins the names of the direct children in tree order, without addresses: the fixture's
    // favourites give "Games,Sun". Comparing this one string checks order, count and names
    // together.
    static std::string names(const SiteNode& parent) {
        std::string out;
        for (const auto& c : parent.children) out += (out.empty() ? "" : ",") + std::string(nodeName(*c));
        return out;
    }
    // A disabled QPushButton ignores click() silently, so that is checked first. The ASSERTs leave
    // only this helper: after a failure here the calling test still runs on.
    void click(SiteListDialog& d, int id) {
        QPushButton* b = d.button(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
};

TEST_F(SiteListDialogTest, OpensOnTheRememberedSelectionAndHandsItBack) {
    auto d = open(kFav + ";Games;Moon\tmoon.org");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("站台列表"));
    ASSERT_NE(d->selectedNode(), nullptr);
    EXPECT_EQ(d->selectedNode()->text, "Moon\tmoon.org");
    d->selectNode(node(*d, kFav + ";Sun\tsun.org:3000"));
    d->move(40, 50);
    // Moved and resized before closing, since the placement is checked after the close button has
    // been clicked.
    d->resize(700, 500);
    d->button(2)->click(); // 關閉
    EXPECT_EQ(d->closingSelection(), kFav + ";Sun\tsun.org:3000");
    EXPECT_EQ(saved, 0); // nothing changed: nothing written
    // The placement's right edge is exclusive: right minus left is the full width, with no 1 to
    // add as for QRect::right().
    EXPECT_EQ(placement.right - placement.left, d->width());

    auto again = open("not there");
    EXPECT_TRUE(isRoot(*again->selectedNode())); // the favourites root when the path is not found
    EXPECT_EQ(again->size(), QSize(700, 500));
}

TEST_F(SiteListDialogTest, EnablingFollowsTheSelection) {
    auto d = open();
    struct Case {
        std::string path;
        std::vector<int> enabled, disabled;
    };
    const std::string home(kHomepageRootText);
    // What the ids do can be seen in the tests below: 100 adds a site, 102 a folder, 103 edits,
    // 101 deletes, 109 copies, 111 cuts, 122 pastes, 104 and 110 copy to the favourites and the
    // homepage, 1127 connects and 1097 searches. A site already in the favourites has 104
    // disabled, and the homepage root takes sites but no folders. Paste is off at the favourites
    // root because nothing has been copied yet.
    const std::vector<Case> cases = {
        {kFav, {100, 102, 1097}, {1127, 104, 110, 103, 101, 111, 109, 122}},
        {kFav + ";Games", {102, 103, 101, 111, 109}, {1127, 104, 110}},
        {kFav + ";Sun\tsun.org:3000", {1127, 110, 103}, {104}},
        {home, {100}, {102, 1127}},
    };
    for (const Case& k : cases) {
        d->selectNode(node(*d, k.path));
        // Ids in neither list are not checked for that node, for example 100 on the folder Games.
        for (int id : k.enabled) EXPECT_TRUE(d->button(id)->isEnabled()) << k.path << " " << id;
        for (int id : k.disabled) EXPECT_FALSE(d->button(id)->isEnabled()) << k.path << " " << id;
    }
}

TEST_F(SiteListDialogTest, NoFolderIsAddedPastTheDepthTheReaderKeeps) {
    std::string file, path = kFav;
    // Each turn adds one folder line to the file and the matching step to the path. No blank line
    // closes a folder in between, so every L lies inside the one before, and the site Bottom lands
    // in the innermost.
    for (size_t i = 0; i < kMaxTreeDepth; ++i) file += "dL\r\n", path += ";L";
    test::writeRawFile(config.file("BBSFavorites"), file + "sBottom\th\r\n");
    auto d = open();
    SiteNode* deepest = node(*d, path);
    // Finding the node shows that the reader kept all kMaxTreeDepth levels, so the disabled button
    // below is about adding one more.
    ASSERT_NE(deepest, nullptr);
    d->selectNode(deepest);
    EXPECT_FALSE(d->button(102)->isEnabled());
    d->selectNode(deepest->children[0].get()); // its site: the new folder would go beside it
    EXPECT_FALSE(d->button(102)->isEnabled());
    // One level up there is still room for exactly one folder below, so the button must come back.
    d->selectNode(deepest->parent);
    EXPECT_TRUE(d->button(102)->isEnabled());
}

TEST_F(SiteListDialogTest, AddedSiteIsWrittenAndConnectsWithItsFolderPrefix) {
    auto d = open();
    d->selectNode(node(*d, kFav + ";Games"));
    // Queued before the click, because the click itself runs the sheet.
    sheetAnswers = {{"127.0.0.1", "4000", "Local"}};
    click(*d, 100);
    // The new site becomes the selected node, which is why the connect button further down acts on
    // it without another selectNode().
    const SiteNode* added = d->selectedNode();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text, "Local\t127.0.0.1:4000");
    EXPECT_EQ(names(*node(*d, kFav + ";Games")), "Moon,Local");

    click(*d, 1127);
    ASSERT_EQ(opened.size(), 1u);
    // The line handed over is the one from the file, type letter "s" included. The prefix ends in
    // ";" so that appending the name gives the site's tree path: the favourites root, then
    // ";Games;Local".
    EXPECT_EQ(opened[0].first, "sLocal\t127.0.0.1:4000");
    EXPECT_EQ(opened[0].second, kFav + ";Games;");
    // Connecting has written the tree: one save for the added site, although the dialog is still
    // open.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(test::readRawFile(config.file("BBSFavorites")),
              "dGames\r\nsMoon\tmoon.org\r\nsLocal\t127.0.0.1:4000\r\n\r\nsSun\tsun.org:3000\r\n\r\n");
    // The site list is written to the user's copy; the installed one is left alone.
    EXPECT_EQ(test::readRawFile(exe.file("BBSList")), "sMoon\tother.org\r\n\r\n");
    EXPECT_EQ(test::readRawFile(config.file("BBSList")), "sMoon\tother.org\r\n\r\n");
}

TEST_F(SiteListDialogTest, CancelledOrEmptyNewSiteLeavesTheTreeAsItWas) {
    auto d = open(kFav + ";Sun\tsun.org:3000");
    click(*d, 100); // no answer: the sheet is cancelled
    sheetAnswers = {{"", "", ""}};
    click(*d, 100); // confirmed with everything empty
    EXPECT_EQ(names(*d->tree().roots[kFavouritesRoot]), "Games,Sun");
    EXPECT_EQ(d->selectedNode()->text, "Sun\tsun.org:3000");
    // Neither way out may mark the tree as changed, or closing the dialog would write files for
    // nothing.
    EXPECT_FALSE(d->treeModified());
}

TEST_F(SiteListDialogTest, RefusedNamesAndNameClashesAreToldAndNothingIsOverwritten) {
    auto d = open(kFav + ";Sun\tsun.org:3000");
    {
        // Renaming Sun to a name the folder already has, then to one with a path separator: both are
        // refused with a message, and the sheet stays open (its runner sees it rejected).
        ModalDriver driver({test::pressButton(QMessageBox::Ok), test::pressButton(QMessageBox::Ok)});
        // "games" differs from the folder Games only in case, and Games is a folder while Sun is a
        // site: the clash is found regardless of both.
        sheetAnswers = {{"sun.org", "3000", "games"}};
        click(*d, 103);
        sheetAnswers = {{"sun.org", "3000", "a/b"}};
        click(*d, 103);
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_TRUE(driver.seen[0].text.contains(QStringLiteral("games")));
        EXPECT_TRUE(driver.seen[1].text.contains(QStringLiteral("/")));
        // A refused rename leaves the node's text and its settings file as they were.
        EXPECT_EQ(d->selectedNode()->text, "Sun\tsun.org:3000");
        EXPECT_EQ(contents(kFav + ";Sun"), "sun's settings");
    }

    // A folder name typed with ";" is refused and asked again.
    ModalDriver folders({onDialog<CNameDlg>([](CNameDlg* n) {
                             // ";" separates the steps of a tree path, so a name containing it
                             // would read as two steps.
                             n->nameEdit()->setText(QStringLiteral("x;y"));
                             n->accept();
                         }),
                         test::pressButton(QMessageBox::Ok), onDialog<CNameDlg>([](CNameDlg* n) {
                             n->nameEdit()->setText(QStringLiteral("Tools"));
                             n->accept();
                         })});
    d->selectNode(d->tree().roots[kFavouritesRoot].get());
    click(*d, 102);
    // Three windows in order: the name dialog, the refusal, then the name dialog again.
    ASSERT_EQ(folders.seen.size(), 3u);
    EXPECT_TRUE(folders.seen[1].isMessageBox);
    EXPECT_EQ(names(*d->tree().roots[kFavouritesRoot]), "Games,Sun,Tools");
}

TEST_F(SiteListDialogTest, EditingASiteMovesItsFileAndRenamingAFolderMovesTheFilesBelow) {
    // A real settings file replaces the marker text here, so that a value can be loaded back under
    // the new name.
    SiteSettings own;
    own.columns = 100;
    ASSERT_TRUE(saveSiteSettings(own, fileOf(kFav + ";Sun"), defaults));
    auto d = open(kFav + ";Sun\tsun.org:3000");
    sheetAnswers = {{"sun.org", "23", "Star"}};
    click(*d, 103);
    EXPECT_EQ(d->selectedNode()->text, "Star\tsun.org");
    SiteSettings back;
    ASSERT_TRUE(loadSiteSettings(back, fileOf(kFav + ";Star"), defaults));
    EXPECT_EQ(back.columns, 100);
    EXPECT_FALSE(exists(kFav + ";Sun"));

    // For a folder button 103 opens the name dialog and not the site sheet, so a ModalDriver gives
    // the answer instead of sheetAnswers.
    ModalDriver driver({onDialog<CNameDlg>([](CNameDlg* n) {
        n->nameEdit()->setText(QStringLiteral("Play"));
        n->accept();
    })});
    d->selectNode(node(*d, kFav + ";Games"));
    click(*d, 103);
    EXPECT_EQ(d->selectedNode()->text, "Play");
    // A folder's name is a step in the path of each site below it, so the rename has to carry
    // Moon's file along, or Moon would lose its settings.
    EXPECT_EQ(contents(kFav + ";Play;Moon"), "moon's settings");
    EXPECT_FALSE(exists(kFav + ";Games;Moon"));
}

TEST_F(SiteListDialogTest, CopyPasteGetsAFreeNameCutPasteMovesTheFile) {
    auto d = open();
    // Copying favourites' Moon into the site list, which has a Moon of its own.
    d->selectNode(node(*d, kFav + ";Games;Moon\tmoon.org"));
    click(*d, 109);
    d->selectNode(d->tree().roots[kSiteListRoot].get());
    // The site list's own Moon gets a settings file before the paste, so that an overwrite would
    // show.
    test::writeRawFile(fileOf(std::string(kSiteListRootText) + ";Moon"), "other's settings");
    click(*d, 122);
    const std::string list(kSiteListRootText);
    // The first free name is made by appending 2; the copied settings go to Moon2's file and the
    // old Moon keeps its own.
    EXPECT_EQ(names(*d->tree().roots[kSiteListRoot]), "Moon,Moon2");
    EXPECT_EQ(contents(list + ";Moon"), "other's settings");
    EXPECT_EQ(contents(list + ";Moon2"), "moon's settings");
    // One paste uses the clipboard up, even after a copy.
    EXPECT_EQ(d->clipboardNode(), nullptr);

    // Cut and paste moves the file: nothing is left for a later site of the old name.
    d->selectNode(node(*d, kFav + ";Sun\tsun.org:3000"));
    click(*d, 111);
    d->selectNode(node(*d, kFav + ";Games"));
    // With a folder selected, this call puts the node inside that folder, as its last child.
    d->paste(true);
    EXPECT_EQ(names(*node(*d, kFav + ";Games")), "Moon,Sun");
    EXPECT_EQ(contents(kFav + ";Games;Sun"), "sun's settings");
    // A file left behind would be picked up by the next site named Sun at this place.
    EXPECT_FALSE(exists(kFav + ";Sun"));

    // Pasting a folder into itself is refused.
    ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    d->selectNode(node(*d, kFav + ";Games"));
    click(*d, 109);
    d->paste(true);
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(names(*node(*d, kFav + ";Games")), "Moon,Sun");
}

TEST_F(SiteListDialogTest, DeletingTheCutNodeEmptiesTheClipboard) {
    auto d = open(kFav + ";Games");
    // Cutting leaves Games in the tree, still selected, so the delete button below hits the very
    // node that waits on the clipboard.
    click(*d, 111);
    ASSERT_NE(d->clipboardNode(), nullptr);
    ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    click(*d, 101);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("您是否確定要刪除此項目?\n(此動作無法復原!)"));
    // The clipboard must let go of the node with the delete, or a later paste would work on one
    // that no longer exists.
    EXPECT_EQ(d->clipboardNode(), nullptr);
    // Deleting a folder also removes the settings files of the sites inside it.
    EXPECT_FALSE(exists(kFav + ";Games;Moon"));
    d->selectNode(d->tree().roots[kSiteListRoot].get());
    EXPECT_FALSE(d->button(122)->isEnabled());
}

TEST_F(SiteListDialogTest, AddToFavouritesAndHomepageCopyWithFreeNames) {
    auto d = open(std::string(kSiteListRootText) + ";Moon\tother.org");
    click(*d, 104);
    click(*d, 110);
    EXPECT_EQ(names(*d->tree().roots[kFavouritesRoot]), "Games,Sun,Moon");
    EXPECT_EQ(names(*d->tree().roots[kHomepageRoot]), "Moon");
    // This works without selecting again: the earlier clicks left the selection on the site list's
    // Moon, and inside the favourites button 104 would be disabled.
    click(*d, 104); // again: a second copy, with a name of its own
    EXPECT_EQ(names(*d->tree().roots[kFavouritesRoot]), "Games,Sun,Moon,Moon2");
}

TEST_F(SiteListDialogTest, SearchSelectsTheNextMatchOrSaysNotFound) {
    auto d = open(kFav);
    // "org" occurs in the addresses only, so the matches show that the whole node text is
    // searched. Each search starts after the selected node and goes from the favourites on into
    // the site list.
    d->searchEdit()->setText(QStringLiteral("org"));
    click(*d, 1097);
    EXPECT_EQ(d->selectedNode()->text, "Moon\tmoon.org");
    click(*d, 1097);
    EXPECT_EQ(d->selectedNode()->text, "Sun\tsun.org:3000");
    click(*d, 1097);
    EXPECT_EQ(d->selectedNode()->text, "Moon\tother.org");
    // Set up only now, because the first three searches open no window. The fourth does not wrap
    // round to the top: it reports and keeps the selection.
    ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    click(*d, 1097);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].title, QStringLiteral("搜尋結果"));
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("找不到 org"));
    EXPECT_EQ(d->selectedNode()->text, "Moon\tother.org");
}

// Dragging with the mouse, as the tree sees it.
struct Dragger {
    DragTree* tree;
    void send(QEvent::Type type, QTreeWidgetItem* over, Qt::MouseButtons held, Qt::KeyboardModifiers m = {}) {
        // Aims just right of the icon and 5 pixels down the row, to land on the item's text. The
        // item must be visible: under a collapsed folder it has no rectangle to aim at.
        const QPoint at = tree->visualItemRect(over).topLeft() + QPoint(tree->iconSize().width() + 6, 5);
        QWidget* vp = tree->viewport();
        // As Qt does it, a move names no button as its cause and reports the pressed one only
        // among the held buttons.
        QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, m);
        QApplication::sendEvent(vp, &e);
    }
    // Leaves the button down, so a test can look at the cursor and the highlight in the middle of
    // a drag.
    void begin(QTreeWidgetItem* from, QTreeWidgetItem* to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
    }
    void drag(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ctrl = false) {
        begin(from, to);
        // Ctrl is passed with the release alone: the state at the drop decides between copying and
        // moving.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
};

TEST_F(SiteListDialogTest, DraggingMovesUpOrDownAndCtrlCopiesWithAFreeName) {
    // Replaces the fixture's favourites before the dialog reads them: sites A, B and C, then
    // folder F with another A and an empty folder In. The three blank lines close In, F and the
    // root.
    test::writeRawFile(config.file("BBSFavorites"),
                       "sA\ta\r\nsB\tb\r\nsC\tc\r\ndF\r\nsA\tx\r\ndIn\r\n\r\n\r\n\r\n");
    test::writeRawFile(fileOf(kFav + ";C"), "c's settings");
    auto d = open();
    Dragger m{d->treeView()};
    SiteNode& fav = *d->tree().roots[kFavouritesRoot];
    // Looks the item up afresh on each call, since every successful drop changes the tree and the
    // paths in it.
    auto item = [&](const std::string& path) { return d->itemOf(node(*d, kFav + ";" + path)); };

    m.drag(item("C\tc"), item("A\ta")); // upward onto A: before it
    EXPECT_EQ(names(fav), "C,A,B,F");
    EXPECT_EQ(contents(kFav + ";C"), "c's settings"); // moving within the folder keeps the file
    m.drag(item("C\tc"), item("B\tb"));               // downward onto B: after it
    EXPECT_EQ(names(fav), "A,B,C,F");

    // Onto a folder, "into the folder": downward goes last; a moved site keeps its name...
    dropChoice = kDropIntoFolder;
    m.drag(item("C\tc"), item("F"));
    EXPECT_EQ(names(*node(*d, kFav + ";F")), "A,In,C");
    // Changing folder changes the path, so here the file has to move, unlike in the two drags
    // before.
    EXPECT_EQ(contents(kFav + ";F;C"), "c's settings");
    EXPECT_FALSE(exists(kFav + ";C"));
    // ...and Ctrl-dragging A into F, which holds an A already, gives "A2".
    m.drag(item("A\ta"), item("F"), true);
    EXPECT_EQ(names(*node(*d, kFav + ";F")), "A,In,C,A2");
    EXPECT_EQ(names(fav), "A,B,F");

    // Dismissing the folder menu cancels the drop.
    dropChoice = 0;
    m.drag(item("B\tb"), item("F"));
    EXPECT_EQ(names(fav), "A,B,F");
    // A folder dropped into its own child is refused.
    dropChoice = kDropIntoFolder;
    // In must be a visible row to be dropped on, so F is opened first.
    d->treeView()->expandAll();
    ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    m.drag(item("F"), item("F;In"));
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(names(fav), "A,B,F");
    // Roots cannot be dragged.
    m.drag(d->itemOf(&fav), item("A\ta"));
    EXPECT_EQ(names(fav), "A,B,F");
}

TEST_F(SiteListDialogTest, CursorsAndTheOneSecondExpandDelay) {
    auto d = open();
    DragTree* t = d->treeView();
    Dragger m{t};
    QTreeWidgetItem* games = d->itemOf(node(*d, kFav + ";Games"));
    QTreeWidgetItem* sun = d->itemOf(node(*d, kFav + ";Sun\tsun.org:3000"));
    // Closed at the start, so that the hover has something to open; Sun stays visible as it lies
    // beside Games.
    games->setExpanded(false);
    m.begin(sun, games);
    ASSERT_TRUE(t->dragging());
    EXPECT_EQ(t->dragCursor(), Qt::DragMoveCursor);
    EXPECT_EQ(t->dropHighlight(), games);
    // The cursor must follow the key at once, without a mouse move in between.
    test::sendKey(t, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(t->dragCursor(), Qt::DragCopyCursor);
    test::sendKey(t, QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(t->dragCursor(), Qt::DragMoveCursor);
    // The timer's slot is called by hand, so the test need not wait. Five ticks make 1000 ms, 200
    // ms each; the folder opens on the sixth, at 1200 ms.
    for (int tick = 1; tick <= 5; ++tick) t->hoverTick();
    EXPECT_FALSE(games->isExpanded()); // 1000 ms is not yet past the delay
    t->hoverTick();
    EXPECT_TRUE(games->isExpanded());
    test::sendKey(t, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(t->dragging());
    EXPECT_EQ(t->dropHighlight(), nullptr);
    // The button is still down after Esc, so its release arrives later and must not be taken for a
    // drop.
    m.send(QEvent::MouseButtonRelease, games, Qt::NoButton);
    EXPECT_EQ(names(*d->tree().roots[kFavouritesRoot]), "Games,Sun"); // Esc dropped nothing

    m.begin(d->itemOf(d->tree().roots[kFavouritesRoot].get()), sun);
    EXPECT_EQ(t->dragCursor(), Qt::ForbiddenCursor); // a root
}

} // namespace
} // namespace velmo
