/*
 * Drives a HotkeyDialog through its own widgets and checks both what it shows and the UI file it
 * leaves behind. Each test writes sample() to a temporary file through Fixture, opens a dialog,
 * selects records by their index in ui.records and sends key events or button clicks. Applied
 * changes stay in the dialog until button 1 is clicked; only then does written() return them. A
 * question box blocks inside click(), so its ModalDriver has to exist before that click.
 */
#include "dialogs/hotkey_dialog.h"

#include "tests/app/modal_driver.h"
#include "widgets/hotkey_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// parent is the index of the enclosing popup in ui.records, or -1 at the top level. value is the
// command of an item but the number of children of a popup, so "&Edit" carries 3 for records 1 to
// 3.
MenuRecord rec(uint8_t flags, uint16_t value, const char* text, int parent) {
    MenuRecord r;
    r.flags = flags;
    r.value = value;
    r.text = text;
    r.parent = parent;
    return r;
}

// 0 "&Edit": 1 copy (Ctrl+Insert), 2 separator, 3 paste; 4 hidden popup: 5 hidden item (Alt+1)
UiDefinition sample() {
    UiDefinition ui;
    // 0x0B is Ctrl (0x08) plus 0x03, 0x13 is Alt (0x10) plus 0x03, and 0x2D is Insert. The last
    // number ties each key to a record with the same value: 32776 to record 1, 8001 to record 5.
    ui.accelerators = {{0x0B, 0, 0x2D, 32776}, {0x13, 0, '1', 8001}};
    ui.records = {
        rec(0x03, 3, "&Edit", -1), rec(0x01, 32776, "Copy (&C)\tCtrl+Insert", 0),
        rec(0x00, 0, "", 0),       rec(0x01, 32777, "Paste (&P)", 0),
        rec(0x02, 1, "Keys", -1),  rec(0x04, 8001, "Tab 1\tAlt+1", 4),
    };
    return ui;
}

// The object name of a control is its id in decimal. findChild gives null if the name or the type
// T does not match, so ask with the widget's real type.
template <class T> T* control(QWidget& dialog, int id) {
    return dialog.findChild<T*>(QString::number(id));
}

// sendEvent delivers before it returns, so the caller can check the result at once and the event
// may live on the stack.
void key(QWidget* w, QEvent::Type type, int k, Qt::KeyboardModifiers m) {
    QKeyEvent e(type, k, m);
    QApplication::sendEvent(w, &e);
}

// Types Ctrl+<letter> into the capture field.
void captureCtrl(HotkeyDialog& d, int letter) {
    auto* edit = control<HotkeyEdit>(d, kHotkeyEditId);
    key(edit, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(edit, QEvent::KeyPress, letter, Qt::ControlModifier);
    key(edit, QEvent::KeyRelease, letter, Qt::ControlModifier);
    // Ctrl is already up when its own release arrives, hence no modifier here.
    key(edit, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

struct Fixture {
    // Must stay declared before path, whose initializer reads it; members are built in declaration
    // order.
    QTemporaryDir dir;
    std::string path;
    Fixture() : path(dir.path().toStdString() + "/UI") { writeUiFile(path, sample()); }
    // Reads the disk on each call, so edits not yet saved by the dialog do not appear.
    UiDefinition written() const {
        UiDefinition ui;
        readUiFile(path, ui);
        return ui;
    }
};

// Returns the first match, or 0 when the key is unassigned; no command in sample() is 0.
int commandOfKey(const UiDefinition& ui, uint8_t flags, uint16_t k) {
    for (const AcceleratorRecord& a : ui.accelerators)
        if (a.flags == flags && a.key == k) return a.command;
    return 0;
}

TEST(HotkeyDialog, ShowsTheWholeTreeWithHiddenRecordsAndSeparators) {
    Fixture f;
    HotkeyDialog d(f.path);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("自訂操作熱鍵"));
    QTreeWidget* tree = d.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("──────────"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Keys");
    // The tab between text and key in the record is shown as four spaces.
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "Tab 1    Alt+1");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
}

TEST(HotkeyDialog, FieldsFollowTheKindOfTheSelectedRecord) {
    Fixture f;
    HotkeyDialog d(f.path);
    auto* mnemonic = control<QLineEdit>(d, kHotkeyMnemonicId);
    auto* edit = control<HotkeyEdit>(d, kHotkeyEditId);
    auto* list = control<QListWidget>(d, kHotkeyListId);
    struct Case {
        int node;
        bool mnemonicOn, keyOn;
        QString mnemonicText;
        int lines;
    };
    const Case cases[] = {
        {0, true, false, "E", 0}, // shown popup: a mnemonic, no keys
        {1, true, true, "C", 1},  // shown item
        {2, false, false, "", 0}, // separator
        {4, false, false, "", 0}, // hidden popup: neither
        {5, false, true, "", 1},  // hidden item: keys only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // The order of the cases matters: going from item 1 to separator 2 also shows that the old
        // "C" and its key line are cleared.
        d.tree()->setCurrentItem(d.itemOf(c.node));
        EXPECT_EQ(mnemonic->isEnabled(), c.mnemonicOn);
        EXPECT_EQ(edit->isEnabled(), c.keyOn);
        EXPECT_EQ(mnemonic->text(), c.mnemonicText);
        EXPECT_EQ(list->count(), c.lines);
    }
    d.tree()->setCurrentItem(d.itemOf(1));
    EXPECT_EQ(list->item(0)->text(), "Ctrl+Insert");
    // The first key is selected without a click; the delete test below relies on this.
    EXPECT_EQ(list->currentRow(), 0);
}

TEST(HotkeyDialog, AppliesAKeyAndMnemonicAndWritesTheFileOnOk) {
    Fixture f;
    HotkeyDialog d(f.path);
    d.tree()->setCurrentItem(d.itemOf(3));
    captureCtrl(d, Qt::Key_K);
    EXPECT_EQ(control<QLabel>(d, kHotkeyOwnerId)->text(), QStringLiteral("未指定"));
    auto* mnemonic = control<QLineEdit>(d, kHotkeyMnemonicId);
    {
        // QLineEdit inserts the event's text, so "t" has to be passed along with the key. It
        // replaces the "P" of "Paste (&P)" instead of joining it.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
        QApplication::sendEvent(mnemonic, &e);
    }
    EXPECT_EQ(mnemonic->text(), "t");
    control<QPushButton>(d, kHotkeyApplyId)->click();
    EXPECT_EQ(d.itemOf(3)->text(0), "Paste (&t)    Ctrl+K");
    EXPECT_EQ(control<QLabel>(d, kHotkeyOwnerId)->text(), "Paste (&t)    Ctrl+K");
    EXPECT_EQ(control<QListWidget>(d, kHotkeyListId)->item(0)->text(), "Ctrl+K");

    control<QPushButton>(d, 1)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const UiDefinition ui = f.written();
    EXPECT_EQ(commandOfKey(ui, 0x0B, 'K'), 32777);
    // The keys that were not touched, including that of the hidden item, survive the rewrite.
    EXPECT_EQ(commandOfKey(ui, 0x0B, 0x2D), 32776);
    EXPECT_EQ(commandOfKey(ui, 0x13, '1'), 8001);
    EXPECT_EQ(ui.records[3].text, "Paste (&t)\tCtrl+K");
    EXPECT_EQ(ui.records.size(), sample().records.size());
}

TEST(HotkeyDialog, TakingAnotherCommandsKeyAsksFirst) {
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        // A new file for each round, because OK rewrites it in both.
        Fixture f;
        HotkeyDialog d(f.path);
        d.tree()->setCurrentItem(d.itemOf(3));
        auto* edit = control<HotkeyEdit>(d, kHotkeyEditId);
        // No release is sent, so the owner label has to follow the press itself, before anything
        // is applied.
        key(edit, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        key(edit, QEvent::KeyPress, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(control<QLabel>(d, kHotkeyOwnerId)->text(), "Copy (&C)    Ctrl+Insert");

        test::ModalDriver driver({test::pressButton(agree ? QMessageBox::Ok : QMessageBox::Cancel)});
        control<QPushButton>(d, kHotkeyApplyId)->click();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].title, QStringLiteral("確認"));
        EXPECT_EQ(driver.seen[0].text,
                  QStringLiteral("此熱鍵原本指定給其他功能，若繼續則\n\n原功能的熱鍵會被取消，要繼續?"));
        EXPECT_EQ(driver.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(driver.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);

        control<QPushButton>(d, 1)->click();
        const UiDefinition ui = f.written();
        // After consent Ctrl+Insert moves from copy to paste, and copy loses the key part of its
        // text. After a refusal OK still writes the file, with both as before.
        EXPECT_EQ(commandOfKey(ui, 0x0B, 0x2D), agree ? 32777 : 32776);
        EXPECT_EQ(ui.records[1].text, agree ? "Copy (&C)" : "Copy (&C)\tCtrl+Insert");
    }
}

TEST(HotkeyDialog, DeletesTheSelectedKeyAfterAsking) {
    Fixture f;
    HotkeyDialog d(f.path);
    d.tree()->setCurrentItem(d.itemOf(1));
    test::ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    control<QPushButton>(d, kHotkeyDeleteId)->click();
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("確定要刪除?"));
    EXPECT_EQ(control<QListWidget>(d, kHotkeyListId)->count(), 0);
    EXPECT_EQ(d.itemOf(1)->text(0), "Copy (&C)");
    control<QPushButton>(d, 1)->click();
    EXPECT_EQ(commandOfKey(f.written(), 0x0B, 0x2D), 0);
}

TEST(HotkeyDialog, StaysOpenWhenTheFileCannotBeWritten) {
    Fixture f;
    // The folder "missing" does not exist, so the write on OK fails.
    HotkeyDialog d(f.dir.path().toStdString() + "/missing/UI");
    d.show();
    control<QPushButton>(d, 1)->click();
    EXPECT_TRUE(d.isVisible());
    d.reject();
}

TEST(HotkeyDialog, CancelWritesNothing) {
    Fixture f;
    // Read back through the same functions as the later result, so both sides of the final
    // comparison took the same path.
    const UiDefinition before = f.written();
    HotkeyDialog d(f.path);
    d.tree()->setCurrentItem(d.itemOf(3));
    captureCtrl(d, Qt::Key_K);
    control<QPushButton>(d, kHotkeyApplyId)->click();
    control<QPushButton>(d, 2)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(uiFileBytes(f.written()), uiFileBytes(before));
}

} // namespace
} // namespace velmo
