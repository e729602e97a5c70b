/*
 * Drives the phrase dialog through its widgets and compares the phrase file it leaves behind, then
 * runs the same dialog from the frame's command and checks what reaches the host. The dialog tests
 * share one path and one placement, so a second dialog sees what the first one stored. Modal
 * windows block the call that opens them, so a ModalDriver with the answers has to exist before
 * the click or command. The frame tests also check that the phrase shortcuts come from the file
 * and follow a change to it.
 */
#include "app/command_ids.h"
#include "app/phrase_commands.h"
#include "dialogs/keymap_dialog.h"
#include "dialogs/phrase_dialog.h"
#include "sites/file_io.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "tests/sites/sites_fixture.h"
#include "view/term_view.h"
#include "widgets/hotkey_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::ModalDriver;
using test::pressButton;
using test::waitFor;

std::string fixture(const char* name) {
    return test::readHexFixture(std::string("../../term/fixtures/") + name);
}

// ASSERT_TRUE returns only from this helper, so a failed write marks the test as failed but the
// caller runs on.
void writeFixture(const std::string& path, const char* name) {
    ASSERT_TRUE(writeFileAtomically(path, fixture(name)));
}

// Sends the event straight to the widget and returns once it is handled, so neither focus nor a
// running event loop is needed.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, m);
    QApplication::sendEvent(w, &e);
}

// path is built from dir, so dir has to be declared first. The file does not exist until a test
// writes it.
struct PhraseDialog : ::testing::Test {
    test::ScratchDir dir;
    std::string path = dir.path + kPhraseFileName;
    SavedPlacement placement;
};

TEST_F(PhraseDialog, EditsAndSavesTheFileByteForByte) {
    writeFixture(path, "phrases.hex");
    CPhraseDlg d(path, placement);
    d.show();
    ASSERT_EQ(d.pageTabs()->count(), 2);
    EXPECT_EQ(d.pageTabs()->tabText(1), QString::fromUtf8("常用"));
    ASSERT_EQ(d.phraseList()->topLevelItemCount(), 3);
    EXPECT_EQ(d.selectedPhrase(), 0);
    EXPECT_EQ(d.textEdit()->toPlainText(), "hello");
    EXPECT_EQ(d.phraseList()->topLevelItem(0)->text(1), QString::fromUtf8("無"));
    EXPECT_EQ(d.phraseList()->topLevelItem(1)->text(1), "Ctrl+F1");
    d.phraseList()->setCurrentItem(d.phraseList()->topLevelItem(1));
    EXPECT_TRUE(d.ansiBox()->isChecked());
    EXPECT_FALSE(d.notationBox()->isChecked());
    EXPECT_TRUE(d.textEdit()->isReadOnly()); // browsing: nothing editable
    EXPECT_FALSE(d.ansiBox()->isEnabled());

    // Right in the list: the second page, empty. Add with an empty text is refused.
    press(d.phraseList(), Qt::Key_Right);
    EXPECT_EQ(d.currentPage(), 1);
    EXPECT_EQ(d.phraseList()->topLevelItemCount(), 0);
    EXPECT_FALSE(d.modifyButton()->isEnabled());
    // One button has two roles: the first click starts an edit, the next one saves it. Its label
    // changes, its object name "112" does not.
    d.addButton()->click();
    ASSERT_TRUE(d.editing());
    EXPECT_EQ(d.addButton()->text(), QString::fromUtf8("儲存 (&S)"));
    EXPECT_EQ(d.addButton()->objectName(), "112");
    EXPECT_EQ(d.deleteButton()->text(), QString::fromUtf8("取消 (&N)"));
    EXPECT_FALSE(d.sendButton()->isEnabled());
    EXPECT_FALSE(d.phraseList()->isEnabled());
    {
        // The click returns only after the message box has closed. The driver's timer fires in the
        // box's own event loop and presses Ok.
        ModalDriver driver({pressButton(QMessageBox::Ok)});
        d.addButton()->click();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].text, QString::fromUtf8("尚未輸入資料!"));
        EXPECT_EQ(driver.seen[0].icon, QMessageBox::Critical);
    }
    // A refused save keeps the edit open, so the text can be added without starting again.
    EXPECT_TRUE(d.editing());
    d.textEdit()->setPlainText("good night");
    // Shown in the list as Ctrl+F2, as checked below.
    d.keyField()->setCombination(0x08, 0x71);
    d.addButton()->click();
    EXPECT_FALSE(d.editing());
    ASSERT_EQ(d.phraseList()->topLevelItemCount(), 1);
    EXPECT_EQ(d.phraseList()->topLevelItem(0)->text(1), "Ctrl+F2");

    {
        ModalDriver driver({[](QWidget* w) {
            auto* name = qobject_cast<CNameDlg*>(w);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->nameEdit()->text(), QString::fromUtf8("常用"));
            name->nameEdit()->setText("Yo");
            // Closes the name dialog, which lets the click on the rename button return.
            name->accept();
        }});
        d.renamePageButton()->click();
    }
    EXPECT_EQ(d.pageTabs()->tabText(1), "Yo");

    // Back on the first page: delete "hello" after the question.
    press(d.phraseList(), Qt::Key_Left);
    d.phraseList()->setCurrentItem(d.phraseList()->topLevelItem(0));
    {
        // One driver answers both questions in order: Cancel leaves three phrases, Ok leaves two.
        ModalDriver driver({pressButton(QMessageBox::Cancel), pressButton(QMessageBox::Ok)});
        d.deleteButton()->click();
        EXPECT_EQ(d.phraseList()->topLevelItemCount(), 3);
        d.deleteButton()->click();
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_EQ(driver.seen[0].text, QString::fromUtf8("確定刪除?"));
        EXPECT_EQ(driver.seen[0].title, QString::fromUtf8("確認"));
    }
    EXPECT_EQ(d.phraseList()->topLevelItemCount(), 2);
    EXPECT_EQ(d.selectedPhrase(), 0); // the same position
    d.move(40, 50);
    // Given just before closing; the placement then holds edges, so the width is right minus left,
    // 600.
    d.resize(600, 450);
    d.closeButton()->click();
    EXPECT_TRUE(d.changed());
    EXPECT_FALSE(d.chosen());
    EXPECT_EQ(test::readRawFile(path), fixture("phrases_edited.hex"));
    EXPECT_EQ(placement.right - placement.left, 600);
    EXPECT_EQ(placement.bottom - placement.top, 450);

    // Opened again: the placement comes back.
    CPhraseDlg again(path, placement);
    // This dialog is not shown: the constructor alone restores the size.
    EXPECT_EQ(again.width(), 600);
}

TEST_F(PhraseDialog, AFirstStartOffersAnEmptyPageNamedCommon) {
    // Without FUS the dialog is not all grey: the first page is there to add to.
    {
        // The first dialog is closed without an edit, and its block ends before the file is looked
        // for.
        CPhraseDlg d(path, placement);
        d.show();
        ASSERT_EQ(d.pageTabs()->count(), 1);
        EXPECT_EQ(d.pageTabs()->tabText(0), QString::fromUtf8("常用"));
        EXPECT_TRUE(d.addButton()->isEnabled());
        EXPECT_FALSE(d.deletePageButton()->isEnabled()); // the only page stays
        d.reject();
        EXPECT_FALSE(d.changed());
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "an untouched page is not written";

    CPhraseDlg d(path, placement);
    d.show();
    // Esc while editing cancels the edit, not the dialog.
    d.addButton()->click();
    // Goes to the dialog itself, where Escape would otherwise reject it.
    press(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.editing());
    EXPECT_TRUE(d.isVisible());
    d.addButton()->click();
    d.textEdit()->setPlainText("hello");
    d.addButton()->click();
    // Reject drops only an unfinished edit. The phrase saved before it still reaches the file,
    // together with the page that had existed only on screen.
    d.reject();
    const std::vector<PhrasePage> pages = parsePhraseFile(test::readRawFile(path));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].name, "\xb1\x60\xa5\xce"); // 常用 in Big5
    ASSERT_EQ(pages[0].phrases.size(), 1u);
    EXPECT_EQ(pages[0].phrases[0].text, "hello");
}

TEST_F(PhraseDialog, SendReturnsTheSelectedPhraseAndDeletingAPageAsksFirst) {
    writeFixture(path, "phrases.hex");
    CPhraseDlg d(path, placement);
    d.show();
    // The third phrase; it has to stay selected through the refused page deletion, since Return
    // then chooses it.
    d.phraseList()->setCurrentItem(d.phraseList()->topLevelItem(2));
    {
        ModalDriver driver({pressButton(QMessageBox::No)});
        d.deletePageButton()->click();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].text, QString::fromUtf8("所有此頁下的字串會一併刪除，要繼續?"));
    }
    EXPECT_EQ(d.pageTabs()->count(), 2);
    press(d.phraseList(), Qt::Key_Return);
    ASSERT_TRUE(d.chosen());
    // The dialog hands on the text as written, with ^M still two characters. It becomes a carriage
    // return only when the frame sends it, as the frame test shows.
    EXPECT_EQ(d.chosen()->text, "bye^M");
    EXPECT_FALSE(d.changed());
    EXPECT_EQ(test::readRawFile(path), fixture("phrases.hex")); // unchanged: not written
}

struct PhraseFrame : test::FrameFixture {};

TEST_F(PhraseFrame, AKeySendsItsPhraseAndTheDialogSendsTheChosenOne) {
    // The file has to be in place before makeFrame, because the shortcuts are expected right after
    // it.
    writeFixture(paths.configDir + kPhraseFileName, "phrases.hex");
    serve();
    makeFrame();
    auto* phrases = frame->findChild<PhraseCommands*>("phraseCommands");
    ASSERT_NE(phrases, nullptr);
    // Two shortcuts for the three phrases of the fixture: "hello" has no key.
    EXPECT_EQ(phrases->shortcuts().size(), 2u);
    EXPECT_TRUE(frame->commandBuilt(cmd::PhrasesFirst + 1));
    EXPECT_FALSE(frame->commandBuilt(cmd::PhrasesFirst + 2)); // only existing entries

    // No connection: the key is the phrase's but sends nothing.
    press(frame->view(), Qt::Key_F1, Qt::ControlModifier);
    auto c = openConnected({"a"});
    // Qt asks with a ShortcutOverride before it matches shortcuts. A widget that accepts it gets
    // the key as a normal press, so Alt+J does not go to a menu.
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_J, Qt::AltModifier);
    QApplication::sendEvent(frame->view(), &over);
    EXPECT_TRUE(over.isAccepted()); // claimed before menu mnemonics
    press(frame->view(), Qt::Key_F1, Qt::ControlModifier);
    press(frame->view(), Qt::Key_J, Qt::AltModifier);
    // Each escape character of the phrase arrives as \x15. The search joins this text with
    // "bye\r", so both phrases must arrive complete, in order and with nothing between them.
    const std::string colour = "\x15[1;33mhi\x15[m"; // the default escReplacement before "["
    EXPECT_TRUE(waitFor([&] { return host.received(0).find(colour + "bye\r") != std::string::npos; }))
        << host.received(0);

    // The dialog (Alt+M's command): choose "hello" and send it; nothing changed, nothing rebuilt.
    ModalDriver driver({[](QWidget* w) {
        auto* d = qobject_cast<CPhraseDlg*>(w);
        ASSERT_NE(d, nullptr);
        d->sendButton()->click();
    }});
    // Returns once the dialog has closed. "hello" has no key, so finding it at the host shows that
    // the dialog sent it; it is the phrase selected when the dialog opens.
    frame->runCommand(cmd::Phrases);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_TRUE(waitFor([&] { return host.received(0).find("hello") != std::string::npos; }));
    ASSERT_NE(c[0], nullptr);
}

TEST_F(PhraseFrame, ShortcutsFollowTheFileAfterTheDialogChangedIt) {
    makeFrame();
    auto* phrases = frame->findChild<PhraseCommands*>("phraseCommands");
    ASSERT_NE(phrases, nullptr);
    EXPECT_TRUE(phrases->shortcuts().empty());
    // Two answers for two windows: the phrase dialog, then the name dialog that its new page
    // button opens.
    ModalDriver driver({[](QWidget* w) {
                            auto* d = qobject_cast<CPhraseDlg*>(w);
                            ASSERT_NE(d, nullptr);
                            // Later: the driver answers no dialog while one of its answers runs.
                            QTimer::singleShot(0, d, [d] { d->newPageButton()->click(); });
                        },
                        [](QWidget* w) {
                            auto* name = qobject_cast<CNameDlg*>(w);
                            ASSERT_NE(name, nullptr);
                            name->nameEdit()->setText("P");
                            name->accept();
                            // The zero timer lets the name dialog finish closing, so the active
                            // modal window is the phrase dialog again. The driver has marked that
                            // one as seen and will not answer it a second time, so this step has
                            // to close it itself.
                            QTimer::singleShot(0, [] {
                                auto* d = qobject_cast<CPhraseDlg*>(QApplication::activeModalWidget());
                                ASSERT_NE(d, nullptr);
                                d->addButton()->click();
                                d->textEdit()->setPlainText("x");
                                d->keyField()->setCombination(0x08, 0x72);
                                d->addButton()->click();
                                d->closeButton()->click();
                            });
                        }});
    // Blocks through the whole chain above, so the shortcuts are read after the dialog has closed.
    frame->runCommand(cmd::Phrases);
    ASSERT_EQ(phrases->shortcuts().size(), 1u);
    // The second number given to setCombination comes back as the shortcut's key.
    EXPECT_EQ(phrases->shortcuts()[0].key, 0x72);
}

} // namespace
} // namespace velmo
