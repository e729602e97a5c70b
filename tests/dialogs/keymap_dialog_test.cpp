/*
 * Tests CKeyMapDlg, the editor of one keyboard map, and CNameDlg, a prompt for a name.
 * EditorFixture writes four entries to a file, acquires them as a KeyMap and opens the editor on
 * it. The editor changes only its own rows until the save button writes both the file and the
 * KeyMap, which other holders see too. Add and modify enter an edit mode in which the clicked
 * button stores the row and the delete button cancels, so tests often click one button twice.
 * Mappings are shown as notation text but compared as bytes.
 */
#include "dialogs/keymap_dialog.h"

#include "platform/virtual_keys.h"
#include "sites/file_io.h"
#include "tests/dialogs/keymap_ui_helpers.h"
#include "widgets/hotkey_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// static gives each test file its own copy, so several of them can define this function and still
// link into one program.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

using test::ModalDriver;
using test::pressButton;
using test::sendKey;
using test::typeText;

// A std::string and not a literal, so that kEsc + "[15~" joins the two.
const std::string kEsc = "\x1b";

struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-keymap-ui-XXXXXX").string();
        // The trailing "/" lets callers append a file name directly.
        path = std::string(::mkdtemp(tmpl.data())) + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A map "bbs" of four entries, in file order: Enter, keypad Del, Ctrl+F5, and F1 with bytes that no
// notation text gives back unchanged.
struct EditorFixture {
    // Declared first and so destroyed last, after the dialog and the map are gone.
    TempDir dir;
    // The indexes serve as names in the tests: original[2] is Ctrl+F5. Function keys have
    // consecutive codes, so F1 + 4 is F5. Modifier 0x08 is Ctrl and 0x40 the keypad.
    std::vector<KeyMapEntry> original = {
        makeKeyMapEntry(vk::Return, 0, "\r"),
        makeKeyMapEntry(vk::Delete, 0x40, "\x7f"),
        makeKeyMapEntry(vk::F1 + 4, 0x08, kEsc + "[15~"),
        makeKeyMapEntry(vk::F1, 0, "\xff\x1e"),
    };
    KeyMap* map = nullptr;
    std::unique_ptr<CKeyMapDlg> dlg;

    EditorFixture() {
        // The file has to exist before acquireKeyMap loads it.
        writeFileAtomically(dir.path + "bbs", serializeKeyMap(original));
        map = acquireKeyMap(dir.path, "bbs");
        dlg = std::make_unique<CKeyMapDlg>(*map);
        dlg->show();
    }
    ~EditorFixture() {
        // The dialog was built on a reference to *map, so it must be gone before the hold is given
        // back.
        dlg.reset();
        releaseKeyMap(map);
    }
    QTreeWidget* list() const { return dlg->list(); }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) out << list()->topLevelItem(i)->text(c);
        return out;
    }
    // Gives -1 when no row is selected.
    int selectedIndex() const {
        auto sel = list()->selectedItems();
        return sel.isEmpty() ? -1 : list()->indexOfTopLevelItem(sel.first());
    }
    void select(int i) { list()->setCurrentItem(list()->topLevelItem(i)); }
    void keys(std::initializer_list<std::pair<int, Qt::KeyboardModifiers>> presses) {
        // Only presses are sent, so a modifier counts as held until the end of the list.
        for (auto [k, m] : presses) sendKey(dlg->keyField(), QEvent::KeyPress, k, m);
    }
    std::string file() const { return readWholeFile(dir.path + "bbs").value_or("<none>"); }
};

// Which of the editor's controls are enabled, in one string: list, key, mapping, add, modify, delete,
// save, cancel.
std::string enabledStates(const CKeyMapDlg& d) {
    // "10011111" is the resting state: list and buttons on, both fields off. "01110100" is adding:
    // fields, add and delete on. "01101100" is modifying: fields, modify and delete on.
    std::string s;
    for (QWidget* w : std::initializer_list<QWidget*>{d.list(), d.keyField(), d.mappingField(), d.addButton(),
                                                      d.modifyButton(), d.deleteButton(), d.saveButton(),
                                                      d.cancelButton()})
        s += w->isEnabled() ? '1' : '0';
    return s;
}

TEST(KeyMapEditor, OpensWithSortedRowsAndTheFirstSelected) {
    EditorFixture f;
    EXPECT_EQ(f.dlg->windowTitle(), QStringLiteral("編輯鍵盤按鍵對映：bbs"));
    EXPECT_EQ(f.list()->headerItem()->text(0), QStringLiteral("鍵盤按鍵"));
    EXPECT_EQ(f.list()->headerItem()->text(1), QStringLiteral("對映的設定值"));
    EXPECT_EQ(f.list()->columnWidth(0), 200);
    // Sorted by the shown text of the key, not by file order; by index in original the rows are 2,
    // 0, 3, 1.
    EXPECT_EQ(f.column(0), QStringList({"Ctrl+F5", "Enter", "F1", "Num Del"}));
    // A control byte is shown as "^" and the character 0x40 above it: 0x1b gives "^[" and 0x0d
    // gives "^M". 0x7f and 0xff are written as hex.
    EXPECT_EQ(f.column(1), QStringList({"^[[15~", "^M", "\\xff^^", "\\x7f"}));
    EXPECT_EQ(f.selectedIndex(), 0);
    EXPECT_EQ(f.dlg->keyField()->text(), "Ctrl+F5");
    EXPECT_EQ(f.dlg->mappingField()->text(), "^[[15~");
    EXPECT_EQ(enabledStates(*f.dlg), "10011111");
    EXPECT_EQ(f.dlg->keyField()->acceptedKeys(), 0xCC);
    EXPECT_EQ(f.dlg->mappingField()->maxLength(), 14);
    // The help label is recognised by its full text among all labels of the dialog.
    bool helpShown = false;
    for (QLabel* l : f.dlg->findChildren<QLabel*>())
        helpShown |= l->text() ==
                     QStringLiteral("說明：\n有些站台按下Enter不是送出CR而是CRLF，則請將鍵盤Enter對映為^M^J，"
                                    "也有少數特殊站台，Del不使用ESC[3~，而要改用\\x7f，請自行設定。");
    EXPECT_TRUE(helpShown);

    f.select(3);
    EXPECT_EQ(f.dlg->keyField()->text(), "Num Del");
    EXPECT_EQ(f.dlg->mappingField()->text(), "\\x7f");
}

TEST(KeyMapEditor, AddedRowGoesOnTopAndIsSavedFirst) {
    EditorFixture f;
    f.dlg->addButton()->click();
    EXPECT_TRUE(f.dlg->inEditMode());
    EXPECT_EQ(enabledStates(*f.dlg), "01110100");
    EXPECT_EQ(f.dlg->addButton()->text(), QStringLiteral("儲存"));
    EXPECT_EQ(f.dlg->deleteButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(f.dlg->keyField()->text(), QStringLiteral("無"));
    EXPECT_EQ(f.dlg->mappingField()->text(), "");
    EXPECT_EQ(f.dlg->focusWidget(), f.dlg->keyField());

    // The keypad bit 0x40 and Shift 0x04 together make the 0x44 expected in the saved entry.
    f.keys({{Qt::Key_Shift, Qt::NoModifier}, {Qt::Key_Up, Qt::KeypadModifier | Qt::ShiftModifier}});
    typeText(f.dlg->mappingField(), "^[[1;2A");
    // In edit mode this same button stores the new row.
    f.dlg->addButton()->click();

    EXPECT_FALSE(f.dlg->inEditMode());
    EXPECT_EQ(enabledStates(*f.dlg), "10011111");
    EXPECT_EQ(f.dlg->addButton()->text(), QStringLiteral("新增"));
    EXPECT_EQ(f.dlg->deleteButton()->text(), QStringLiteral("刪除"));
    // The new row goes on top and the list is not sorted again; by its text "Shift+Num Up" would
    // come last.
    EXPECT_EQ(f.column(0), QStringList({"Shift+Num Up", "Ctrl+F5", "Enter", "F1", "Num Del"}));
    EXPECT_EQ(f.selectedIndex(), 0);

    // Taken before saving, so the checks below show that a holder sees the new entries without
    // loading the map again.
    KeyMap* other = acquireKeyMap(f.dir.path, "bbs"); // another holder of the same map
    f.dlg->saveButton()->click();
    EXPECT_EQ(f.dlg->result(), QDialog::Accepted);
    std::vector<KeyMapEntry> expected = {
        makeKeyMapEntry(vk::Up, 0x44, kEsc + "[1;2A"),
        f.original[2],
        f.original[0],
        f.original[3],
        f.original[1],
    };
    EXPECT_EQ(f.file(), serializeKeyMap(expected));
    EXPECT_EQ(serializeKeyMap(other->entries), serializeKeyMap(expected));
    // Looks the key up as well, since equal entries alone do not show that a lookup finds the new
    // one.
    EXPECT_EQ(findKeyMapping(other, vk::Up, 0x44).value_or("none"), kEsc + "[1;2A");
    releaseKeyMap(other);
}

TEST(KeyMapEditor, IncompleteOrDuplicateRowsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        QString mapping;
        QString message;
    };
    // Only the key decides whether a row is a duplicate: Enter is refused although "^M^J" differs
    // from its present "^M". Backspace is captured as a key, so the second case fails for its
    // empty mapping alone.
    const Case cases[] = {
        {"no key", {}, "x", QStringLiteral("設定不完整!")},
        {"Backspace alone is a key here, but no text",
         {{Qt::Key_Backspace, {}}},
         "",
         QStringLiteral("設定不完整!")},
        {"Enter is there already",
         {{Qt::Key_Return, {}}},
         "^M^J",
         QStringLiteral("指定的按鍵已經存在，無法重複指定!")},
        {"so is Ctrl+F5",
         {{Qt::Key_Control, {}}, {Qt::Key_F5, Qt::ControlModifier}},
         "x",
         QStringLiteral("指定的按鍵已經存在，無法重複指定!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused row leaves the editor in edit mode, so each case starts with a new one.
        EditorFixture f;
        f.dlg->addButton()->click();
        for (auto [k, m] : c.keys) sendKey(f.dlg->keyField(), QEvent::KeyPress, k, m);
        typeText(f.dlg->mappingField(), c.mapping);
        // Created just before the click that raises the error box.
        ModalDriver answers({pressButton(QMessageBox::Ok)});
        f.dlg->addButton()->click();
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].title, QStringLiteral("錯誤"));
        EXPECT_EQ(answers.seen[0].text, c.message);
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Ok);
        EXPECT_TRUE(f.dlg->inEditMode());
        EXPECT_EQ(f.list()->topLevelItemCount(), 4);
    }
}

TEST(KeyMapEditor, ModifiedRowKeepsItsPlaceAndTakesTheCapturedKey) {
    EditorFixture f;
    f.select(1); // Enter
    f.dlg->modifyButton()->click();
    EXPECT_EQ(enabledStates(*f.dlg), "01101100");
    EXPECT_EQ(f.dlg->modifyButton()->text(), QStringLiteral("儲存"));
    EXPECT_EQ(f.dlg->focusWidget(), f.dlg->mappingField());
    // The old mapping is selected, so typing replaces it and does not add to it.
    EXPECT_EQ(f.dlg->mappingField()->selectedText(), "^M");
    typeText(f.dlg->mappingField(), "^M^J");
    f.dlg->modifyButton()->click();
    EXPECT_FALSE(f.dlg->inEditMode());
    EXPECT_EQ(f.column(1)[1], "^M^J");
    EXPECT_EQ(f.selectedIndex(), 1);

    // No duplicate check when modifying: F1 becomes a second Ctrl+F5.
    ModalDriver answers;
    f.select(2);
    f.dlg->modifyButton()->click();
    f.keys({{Qt::Key_Control, Qt::NoModifier}, {Qt::Key_F5, Qt::ControlModifier}});
    f.dlg->modifyButton()->click();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(f.column(0), QStringList({"Ctrl+F5", "Enter", "Ctrl+F5", "Num Del"}));
    // Only the key was captured anew. The text was left alone, so the row keeps its bytes, which
    // this notation could not give back.
    EXPECT_EQ(f.column(1)[2], "\\xff^^");

    f.dlg->saveButton()->click();
    std::vector<KeyMapEntry> saved = parseKeyMapFile(f.file());
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(mappedBytesOf(saved[1]), "\r\n");
    EXPECT_EQ(saved[2].keyCode, vk::F1 + 4);
    EXPECT_EQ(saved[2].keyModifiers, 0x08);
    EXPECT_EQ(mappedBytesOf(saved[2]), "\xff\x1e"); // its key changed, its bytes did not
}

TEST(KeyMapEditor, CancellingEditModeRestoresEverything) {
    // Both ways into edit mode must leave through the delete button in the same state.
    for (bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "adding" : "modifying");
        EditorFixture f;
        f.select(2);
        (adding ? f.dlg->addButton() : f.dlg->modifyButton())->click();
        f.keys({{Qt::Key_F9, Qt::NoModifier}});
        typeText(f.dlg->mappingField(), "zz");
        // Acts as cancel here, so no question appears and no ModalDriver is needed.
        f.dlg->deleteButton()->click();
        EXPECT_FALSE(f.dlg->inEditMode());
        EXPECT_EQ(enabledStates(*f.dlg), "10011111");
        EXPECT_EQ(f.dlg->addButton()->text(), QStringLiteral("新增"));
        EXPECT_EQ(f.dlg->modifyButton()->text(), QStringLiteral("修改"));
        EXPECT_EQ(f.dlg->deleteButton()->text(), QStringLiteral("刪除"));
        EXPECT_EQ(f.column(0), QStringList({"Ctrl+F5", "Enter", "F1", "Num Del"}));
        // Row 2 is still selected, and the fields show its stored values again in place of F9 and
        // "zz".
        EXPECT_EQ(f.dlg->keyField()->text(), "F1");
        EXPECT_EQ(f.dlg->mappingField()->text(), "\\xff^^");
    }
}

TEST(KeyMapEditor, DeleteAsksAndSelectsTheRowThatTakesThePlace) {
    EditorFixture f;
    f.select(1);
    {
        ModalDriver answers({pressButton(QMessageBox::Cancel)});
        f.dlg->deleteButton()->click();
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].title, QStringLiteral("確認"));
        EXPECT_EQ(answers.seen[0].text, QStringLiteral("確定刪除?"));
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    EXPECT_EQ(f.list()->topLevelItemCount(), 4);
    {
        ModalDriver answers({pressButton(QMessageBox::Ok)});
        f.dlg->deleteButton()->click();
    }
    EXPECT_EQ(f.column(0), QStringList({"Ctrl+F5", "F1", "Num Del"}));
    // "F1" moved up into index 1, the place of the deleted "Enter", and is selected.
    EXPECT_EQ(f.selectedIndex(), 1);
    EXPECT_EQ(f.dlg->keyField()->text(), "F1");
    // Now the last row is deleted. Nothing moves into its place, so the selection goes to the new
    // last row, index 1.
    f.select(2);
    {
        ModalDriver answers({pressButton(QMessageBox::Ok)});
        f.dlg->deleteButton()->click();
    }
    EXPECT_EQ(f.column(0), QStringList({"Ctrl+F5", "F1"}));
    EXPECT_EQ(f.selectedIndex(), 1);
}

TEST(KeyMapEditor, LongMappingIsCutToTwelveBytes) {
    EditorFixture f;
    f.dlg->addButton()->click();
    f.keys({{Qt::Key_F9, Qt::NoModifier}});
    // Two limits apply in turn: typing stops at 14 of these 17 characters, and storing the row
    // keeps 12 bytes.
    typeText(f.dlg->mappingField(), "0123456789ABCDEFG");
    EXPECT_EQ(f.dlg->mappingField()->text(), "0123456789ABCD"); // 14 characters
    f.dlg->addButton()->click();
    EXPECT_EQ(f.column(1)[0], "0123456789AB");
    f.dlg->saveButton()->click();
    std::vector<KeyMapEntry> saved = parseKeyMapFile(f.file());
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(mappedBytesOf(saved[0]), "0123456789AB");
}

TEST(KeyMapEditor, MappingsLongerThanTheTypingLimitAreShownWholeAndKept) {
    // Twelve bytes may read as far more than 14 notation characters; the limit is for typing only.
    struct Case {
        std::string bytes;
        QString text;
    };
    // Four CR LF pairs are 8 bytes but 16 characters of notation, and four 0x7f are 4 bytes but
    // also 16 characters. The last case is 12 bytes and 14 characters.
    const Case cases[] = {
        {"\r\n\r\n\r\n\r\n", "^M^J^M^J^M^J^M^J"},
        {"\x7f\x7f\x7f\x7f", "\\x7f\\x7f\\x7f\\x7f"},
        {kEsc + "[1;5A" + kEsc + "[1;5B", "^[[1;5A^[[1;5B"}, // exactly 14: no change needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TempDir dir;
        writeFileAtomically(dir.path + "long", serializeKeyMap({makeKeyMapEntry(vk::Return, 0, c.bytes)}));
        KeyMap* map = acquireKeyMap(dir.path, "long");
        {
            // The inner block destroys the dialog before releaseKeyMap gives up the map it refers
            // to.
            CKeyMapDlg dlg(*map);
            dlg.show();
            EXPECT_EQ(dlg.mappingField()->text(), c.text);
            dlg.modifyButton()->click();
            // Entering edit mode must not cut the text to the 14 characters allowed for typing.
            EXPECT_EQ(dlg.mappingField()->text(), c.text);
            sendKey(dlg.keyField(), QEvent::KeyPress, Qt::Key_F9); // only the key changes
            dlg.modifyButton()->click();
            EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), c.text);
            dlg.saveButton()->click();
        }
        // Saving has replaced the entries of the held map, so they are checked here without
        // reading the file.
        ASSERT_EQ(map->entries.size(), 1u);
        EXPECT_EQ(map->entries[0].keyCode, vk::F1 + 8);
        EXPECT_EQ(mappedBytesOf(map->entries[0]), c.bytes);
        releaseKeyMap(map);
    }
    // A new row is typed under the limit again.
    EditorFixture f;
    f.dlg->addButton()->click();
    typeText(f.dlg->mappingField(), "0123456789ABCDEFG");
    EXPECT_EQ(f.dlg->mappingField()->text(), "0123456789ABCD");
}

TEST(KeyMapEditor, UnchangedRowsKeepTheirBytesAndCancelKeepsTheMap) {
    {
        EditorFixture f;
        f.dlg->saveButton()->click();
        // Saving without an edit still stores the rows in their sorted order. The bytes of F1 come
        // through because an untouched row is not converted back from its text.
        std::vector<KeyMapEntry> sorted = {f.original[2], f.original[0], f.original[3], f.original[1]};
        EXPECT_EQ(f.file(), serializeKeyMap(sorted));
    }
    {
        EditorFixture f;
        std::string before = f.file();
        // The deletion is confirmed, yet it removes only the editor's row; cancelling leaves both
        // the file and the held map as they were.
        ModalDriver answers({pressButton(QMessageBox::Ok)});
        f.dlg->deleteButton()->click();
        f.dlg->cancelButton()->click();
        EXPECT_EQ(f.dlg->result(), QDialog::Rejected);
        EXPECT_EQ(f.file(), before);
        EXPECT_EQ(serializeKeyMap(f.map->entries), serializeKeyMap(f.original));
    }
}

TEST(NameDialog, OkNeedsTextAndHandsItBack) {
    // The second argument limits the length. 0 sets no limit of zero characters, as "new" can be
    // typed below, while the 4 given to askName cuts "abcdef" to "abcd".
    CNameDlg dlg("old", 0);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("編輯"));
    EXPECT_EQ(dlg.nameEdit()->text(), "old");
    dlg.show();
    dlg.nameEdit()->clear();
    // With an empty field accept() does nothing, so the dialog stays open for the next try.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible()); // nothing shown, still open
    typeText(dlg.nameEdit(), "new");
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.name(), "new");

    // One action for each of the two askName calls, used in that order.
    ModalDriver answers({test::onDialog<CNameDlg>([](CNameDlg* d) {
                             typeText(d->nameEdit(), "abcdef");
                             d->accept();
                         }),
                         test::onDialog<CNameDlg>([](CNameDlg* d) { d->reject(); })});
    EXPECT_EQ(askName("", 4).value_or("<cancelled>"), "abcd");
    // Cancelling gives no value at all, not the "x" that was already in the field.
    EXPECT_FALSE(askName("x", 0).has_value());
}

TEST(NameDialog, RuleStopsWhatCannotBeTyped) {
    CNameDlg dlg;
    // The rule sees the text as it would be after each key: "a/" is refused, "ab" and "abc" pass,
    // and "abcd" is too long.
    dlg.setNameRule([](const QString& s) { return !s.contains('/') && s.size() <= 3; });
    typeText(dlg.nameEdit(), "a/bcd");
    EXPECT_EQ(dlg.nameEdit()->text(), "abc");
}

} // namespace
} // namespace velmo
