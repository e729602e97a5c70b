/*
 * Runs KeyMapControls, a combo box of keyboard maps with buttons to add, edit, rename and delete
 * them, against real files in a temporary folder. ControlsFixture fills the folder and selects
 * "bbs"; a test then clicks a button while a ModalDriver answers the dialogs in the order listed,
 * and compares the combo box with the folder. The dialogs run inside click(), so the driver is
 * created first. Some tests also hold a map with acquireKeyMap, as a connection would, and have to
 * hand it back with releaseKeyMap.
 */
#include "dialogs/keymap_controls.h"

#include "dialogs/keymap_dialog.h"
#include "platform/virtual_keys.h"
#include "sites/file_io.h"
#include "sites/keymap.h"
#include "tests/dialogs/keymap_ui_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// GoogleTest finds PrintTo by argument-dependent lookup. QString lives in the global namespace, so
// this has to stand outside velmo to be used in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::ModalDriver;
using test::onDialog;
using test::pressButton;
using test::typeText;

const QString kDefault = QStringLiteral("預設");
const std::string kDefaultFile = "\xe9\xa0\x90\xe8\xa8\xad"; // "預設" in UTF-8

// A keyboard folder holding the installed "預設", a map "bbs", a hidden file and a folder.
struct ControlsFixture {
    // Ends with "/", so file names are simply appended.
    std::string dir;
    std::string defaults;
    std::unique_ptr<KeyMapControls> controls;

    ControlsFixture() {
        // mkdtemp overwrites the six X in place, so it needs the writable buffer of a string and
        // not a literal.
        std::string tmpl = (fs::temp_directory_path() / "velmo-keymap-controls-XXXXXX").string();
        dir = std::string(::mkdtemp(tmpl.data())) + "/";
        // value() throws when the installed map cannot be read, which stops the test here and not
        // at a confusing later check.
        defaults = readWholeFile(std::string(VELMO_BIN_DIR) + "/keyboard/" + kDefaultFile).value();
        writeFileAtomically(dir + kDefaultFile, defaults);
        writeFileAtomically(dir + "bbs", serializeKeyMap({makeKeyMapEntry(vk::Return, 0, "\r\n")}));
        // This file and the folder below must not turn up in the list; items() is compared as a
        // whole, so either would fail the first test.
        writeFileAtomically(dir + ".hidden", "");
        fs::create_directory(dir + "folder");
        controls = std::make_unique<KeyMapControls>(dir);
        controls->setSelectedName("bbs");
        controls->show();
    }
    ~ControlsFixture() {
        // The controls go before the folder they work on. The error_code form of remove_all
        // reports failure without throwing out of the destructor.
        controls.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < controls->combo()->count(); ++i) out << controls->combo()->itemText(i);
        return out;
    }
    QString current() const { return controls->combo()->currentText(); }
    std::string file(const std::string& name) const { return readWholeFile(dir + name).value_or("<none>"); }
    bool has(const std::string& name) const { return fs::exists(dir + name); }
};

// The action runs later, inside a click, so it holds its own copy of the name. The field is
// cleared first because the rename dialog opens with the old name in it.
ModalDriver::Action typeName(const QString& name) {
    return onDialog<CNameDlg>([name](CNameDlg* d) {
        d->nameEdit()->clear();
        typeText(d->nameEdit(), name);
        d->accept();
    });
}
ModalDriver::Action saveEditor() {
    return onDialog<CKeyMapDlg>([](CKeyMapDlg* d) { d->saveButton()->click(); });
}
ModalDriver::Action cancelEditor() {
    return onDialog<CKeyMapDlg>([](CKeyMapDlg* d) { d->cancelButton()->click(); });
}

TEST(KeyMapControls, ListsTheFolderAndGuardsTheDefault) {
    ControlsFixture f;
    EXPECT_EQ(f.items(), QStringList({"bbs", kDefault}));
    EXPECT_EQ(f.current(), "bbs");
    EXPECT_EQ(f.controls->selectedName(), "bbs");
    EXPECT_TRUE(f.controls->renameButton()->isEnabled());
    EXPECT_TRUE(f.controls->deleteButton()->isEnabled());
    f.controls->combo()->setCurrentIndex(1);
    // The list shows the Unicode name, while selectedName() is compared with the constant for the
    // stored name.
    EXPECT_EQ(f.controls->selectedName(), kDefaultKeyMapName);
    EXPECT_FALSE(f.controls->renameButton()->isEnabled());
    EXPECT_FALSE(f.controls->deleteButton()->isEnabled());
    EXPECT_TRUE(f.controls->editButton()->isEnabled());
    EXPECT_EQ(f.controls->addButton()->text(), QStringLiteral("新增鍵盤對映"));
    // No layout squeezes the choice below a usual name.
    const QComboBox* combo = f.controls->combo();
    EXPECT_GE(combo->minimumSizeHint().width(), combo->fontMetrics().horizontalAdvance("audit2-long1"));

    f.controls->setSelectedName("gone"); // a site naming a map without a file
    EXPECT_EQ(f.current(), "");
    EXPECT_EQ(f.controls->selectedName(), "");
    EXPECT_FALSE(f.controls->deleteButton()->isEnabled());
}

TEST(KeyMapControls, NewMapStartsAsACopyOfTheDefaultAndIsListedOnceSaved) {
    ControlsFixture f;
    QString typedName = QStringLiteral("新站");
    // Names on disk are UTF-8, while held maps are looked up by Big5 bytes, as the last check of
    // this test does for the same two characters.
    std::string fileName = "\xe6\x96\xb0\xe7\xab\x99"; // "新站" in UTF-8
    {
        ModalDriver answers({typeName(typedName), cancelEditor()});
        f.controls->addButton()->click();
        // The name dialog and then the editor, which names the new map in its title.
        ASSERT_EQ(answers.seen.size(), 2u);
        EXPECT_EQ(answers.seen[1].title, QStringLiteral("編輯鍵盤按鍵對映：") + typedName);
    }
    // Cancelling the editor leaves neither a file nor a list entry, so the same name can be used
    // again below.
    EXPECT_FALSE(f.has(fileName));
    EXPECT_EQ(f.items(), QStringList({"bbs", kDefault}));
    {
        ModalDriver answers({typeName(typedName), saveEditor()});
        f.controls->addButton()->click();
        EXPECT_EQ(answers.unanswered, 0u);
    }
    // Rows were sorted in the editor, so compare what they send rather than their order.
    std::vector<KeyMapEntry> copied = parseKeyMapFile(f.file(fileName));
    std::vector<KeyMapEntry> original = parseKeyMapFile(f.defaults);
    ASSERT_EQ(copied.size(), original.size());
    // Built by hand and not acquired, so there is nothing to release; it only gives findKeyMapping
    // something to search.
    KeyMap copy{f.dir, "x", copied, 1};
    for (const KeyMapEntry& e : original)
        EXPECT_EQ(findKeyMapping(&copy, e.keyCode, e.keyModifiers).value_or("none"), mappedBytesOf(e));
    EXPECT_EQ(f.items(), QStringList({"bbs", typedName, kDefault})); // by Big5 bytes
    EXPECT_EQ(f.current(), typedName);
    EXPECT_EQ(findHeldKeyMap(f.dir, "\xb7\x73\xaf\xb8"), nullptr); // released again
}

TEST(KeyMapControls, NewMapUnderATakenNameIsRefused) {
    ControlsFixture f;
    std::string before = f.file("bbs");
    // A name can be taken in two ways: by a file, as "bbs" is, or by a held map alone, as here.
    KeyMap* ghost = acquireKeyMap(f.dir, "ghost"); // held by a connection, no file
    for (QString name : {QStringLiteral("bbs"), QStringLiteral("ghost")}) {
        SCOPED_TRACE(name.toStdString());
        ModalDriver answers({typeName(name), pressButton(QMessageBox::Ok)});
        f.controls->addButton()->click();
        ASSERT_EQ(answers.seen.size(), 2u); // no editor
        EXPECT_EQ(answers.seen[1].title, QStringLiteral("錯誤"));
        EXPECT_EQ(answers.seen[1].text, QStringLiteral("此名稱已經存在，無法重複指定!"));
        EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
    }
    EXPECT_EQ(f.file("bbs"), before);
    // Still empty, so the entries of the default were not copied into the map in use.
    EXPECT_TRUE(ghost->entries.empty());
    releaseKeyMap(ghost);
}

TEST(KeyMapControls, NameDialogTakesOnlyNamesThatStayInTheFolder) {
    struct Case {
        QString text;
        bool typable;
    };
    // The limit is 11 bytes in Big5, where each of these Chinese characters takes two: five of
    // them and "x" make 11, six make 12 although they are only 6 characters.
    const Case cases[] = {
        {QStringLiteral("預設"), true},
        {"vt100", true},
        {"abcdefghijk", true},
        {"abcdefghijkl", false},
        {QStringLiteral("五個中文字x"), true},   // 11 Big5 bytes
        {QStringLiteral("六個中文字元"), false}, // 12 Big5 bytes in 6 characters
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {".x", false},
        {"a\tb", false},
        {QStringLiteral("😀"), false}, // no Big5 form; it would be saved as "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isTypableKeyMapName(c.text), c.typable);
    }
    ModalDriver answers({onDialog<CNameDlg>([](CNameDlg* d) {
        // The rule is applied key by key. The leading dots and both slashes are dropped, "a" to
        // "k" fill the 11 bytes, and "l", "m" and "n" no longer fit.
        typeText(d->nameEdit(), "../a/bcdefghijklmn");
        EXPECT_EQ(d->nameEdit()->text(), "abcdefghijk");
        d->reject();
    })});
    ControlsFixture f;
    f.controls->addButton()->click();
    EXPECT_EQ(answers.seen.size(), 1u);
}

TEST(KeyMapControls, EditHoldsTheMapWhileTheEditorIsOpen) {
    ControlsFixture f;
    // Starts at 0, so the check for 1 fails if the map was not held at all. The action may capture
    // by reference because it runs before click() returns.
    int heldWhileOpen = 0;
    ModalDriver answers({onDialog<CKeyMapDlg>([&](CKeyMapDlg* d) {
        if (KeyMap* m = findHeldKeyMap(f.dir, "bbs")) heldWhileOpen = m->refCount;
        d->saveButton()->click();
    })});
    f.controls->editButton()->click();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, QStringLiteral("編輯鍵盤按鍵對映：bbs"));
    EXPECT_EQ(heldWhileOpen, 1);
    // The editor's hold was the only one, so the map is no longer found once it closes.
    EXPECT_EQ(findHeldKeyMap(f.dir, "bbs"), nullptr);
}

TEST(KeyMapControls, RenameReplacesTheEntryOrChangesNothing) {
    ControlsFixture f;
    std::string bytes = f.file("bbs");
    {
        ModalDriver answers({onDialog<CNameDlg>([](CNameDlg* d) {
            EXPECT_EQ(d->nameEdit()->text(), "bbs");
            d->nameEdit()->clear();
            // This name belongs to an existing file, so the rename has to fail without touching
            // either of the two.
            typeText(d->nameEdit(), QStringLiteral("預設"));
            d->accept();
        })});
        f.controls->renameButton()->click();
        EXPECT_EQ(answers.seen.size(), 1u); // a failed rename shows nothing
    }
    EXPECT_EQ(f.file("bbs"), bytes);
    EXPECT_EQ(f.file(kDefaultFile), f.defaults);
    EXPECT_EQ(f.items(), QStringList({"bbs", kDefault}));
    {
        ModalDriver answers({typeName("ptt")});
        f.controls->renameButton()->click();
    }
    EXPECT_FALSE(f.has("bbs"));
    // A rename carries the bytes over unchanged.
    EXPECT_EQ(f.file("ptt"), bytes);
    EXPECT_EQ(f.items(), QStringList({"ptt", kDefault}));
    EXPECT_EQ(f.current(), "ptt");
}

TEST(KeyMapControls, DeleteAsksAndIsRefusedWhileTheMapIsHeld) {
    ControlsFixture f;
    {
        ModalDriver answers({pressButton(QMessageBox::Cancel)});
        f.controls->deleteButton()->click();
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].title, QStringLiteral("確認"));
        EXPECT_EQ(answers.seen[0].text, QStringLiteral("確定要刪除?"));
        EXPECT_EQ(answers.seen[0].icon, QMessageBox::Question);
        EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    EXPECT_TRUE(f.has("bbs"));
    KeyMap* held = acquireKeyMap(f.dir, "bbs");
    {
        // The first OK confirms the deletion, the second closes the error box that follows because
        // the map is held.
        ModalDriver answers({pressButton(QMessageBox::Ok), pressButton(QMessageBox::Ok)});
        f.controls->deleteButton()->click();
        ASSERT_EQ(answers.seen.size(), 2u);
        EXPECT_EQ(answers.seen[1].title, QStringLiteral("錯誤"));
        EXPECT_EQ(answers.seen[1].text, QStringLiteral("無法刪除，可能此鍵盤對映正在使用中"));
        EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(f.has("bbs"));
    // Without this release the next deletion would be refused too.
    releaseKeyMap(held);
    {
        ModalDriver answers({pressButton(QMessageBox::Ok)});
        f.controls->deleteButton()->click();
        EXPECT_EQ(answers.seen.size(), 1u);
    }
    EXPECT_FALSE(f.has("bbs"));
    EXPECT_EQ(f.items(), QStringList({kDefault}));
    // The selection falls to the one map left, the default, which cannot be deleted.
    EXPECT_EQ(f.current(), kDefault);
    EXPECT_FALSE(f.controls->deleteButton()->isEnabled());
}

} // namespace
} // namespace velmo
