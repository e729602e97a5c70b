// The option pages and sheets: what each page stores, the clamping of numbers, OK against Cancel, and
// the link-type page's editing.
#include "dialogs/general_page.h"
#include "dialogs/hyperlink_page.h"
#include "dialogs/options_sheet.h"
#include "dialogs/other_bbs_page.h"
#include "dialogs/page_controls.h"
#include "dialogs/site_page.h"
#include "sites/notation.h"
#include "sites/options.h"
#include "tests/app/modal_driver.h"
#include "widgets/hotkey_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {

AppOptions resetOptionsRecord() {
    AppOptions o;
    applyResetOptions(o);
    return o;
}

template <class W> W* child(QWidget* parent, int id) {
    W* w = parent->findChild<W*>(controlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The spin box as the user leaves it after typing: out-of-range text becomes the nearest bound.
void typeNumber(QSpinBox* spin, const QString& text) {
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    spin->interpretText();
}

TEST(SitePage, NumbersAreClampedWhenTypedOutOfRange) {
    struct Case {
        int id;
        const char* typed;
        int32_t SiteSettings::*field32;
        uint16_t SiteSettings::*field16;
        int expected;
    };
    const Case cases[] = {
        {1004, "200", nullptr, &SiteSettings::columns, 160},
        {1005, "10", nullptr, &SiteSettings::rows, 24},
        {1005, "99", nullptr, &SiteSettings::rows, 64},
        {1002, "5", &SiteSettings::scrollbackLines, nullptr, 24},
        {1002, "99999", &SiteSettings::scrollbackLines, nullptr, 32767},
    };
    for (const Case& c : cases) {
        QTemporaryDir keyboard;
        CSitePage page(keyboard.path().toStdString() + "/");
        SiteSettings s;
        page.load(s);
        typeNumber(page.number(c.id), QString::fromLatin1(c.typed));
        page.store(s);
        const int stored = c.field32 ? s.*c.field32 : s.*c.field16;
        EXPECT_EQ(stored, c.expected) << c.id << " typed " << c.typed;
    }
    // pasteWrapColumn 40-160 as its up-down control has it, whatever the record held.
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    SiteSettings s;
    s.pasteWrapColumn = 5000;
    page.load(s);
    page.store(s);
    EXPECT_EQ(s.pasteWrapColumn, 160u);
}

TEST(SitePage, EscReplacementIsStoredAsBytesAndShownAsNotation) {
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    SiteSettings s;
    page.load(s);
    EXPECT_EQ(page.escCombo()->currentText(), QStringLiteral("^U"));
    page.escCombo()->setCurrentText(QStringLiteral("^[^["));
    page.idleStringEdit()->setText(QStringLiteral("^[OA"));
    page.store(s);
    EXPECT_EQ(s.escReplacement, "\x1b\x1b");
    EXPECT_EQ(s.idleString, "^[OA") << "the idle string stays in notation";
    CSitePage again(keyboard.path().toStdString() + "/");
    again.load(s);
    EXPECT_EQ(again.escCombo()->currentText(), QStringLiteral("^[^["));
}

TEST(SitePage, KeyMapNameWithoutFileIsKeptAndCutOnCharacterBoundary) {
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    SiteSettings s;
    // Ten ASCII bytes then a Big5 character: 12 bytes, cut to 10 (not through the character).
    std::memcpy(s.keyMapName, "abcdefghij\xa4\x40", 13);
    page.load(s);
    page.store(s);
    EXPECT_EQ(keyMapNameOf(s), "abcdefghij");
}

TEST(SitePage, EncodingIsChosenAmongTheSiteFields) {
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    EXPECT_FALSE(page.siteFieldGroup()->isHidden());
    for (TextEncoding from : {TextEncoding::Big5, TextEncoding::Big5Uao}) {
        const TextEncoding to = from == TextEncoding::Big5 ? TextEncoding::Big5Uao : TextEncoding::Big5;
        SiteSettings s;
        s.encoding = from;
        page.load(s);
        EXPECT_EQ(page.encodingCombo()->currentText().toStdString(), encodingName(from));
        page.store(s);
        EXPECT_EQ(s.encoding, from) << "storing unchanged keeps the encoding";
        page.encodingCombo()->setCurrentText(QString::fromLatin1(encodingName(to).data()));
        page.store(s);
        EXPECT_EQ(s.encoding, to);
    }
}

TEST(SitePage, WebSocketOriginIsKeptInTheSideFields) {
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    SiteSettings s;
    setExtra(s.extras, "other.key", "kept");
    page.load(s);
    EXPECT_TRUE(page.originEdit()->text().isEmpty());
    page.originEdit()->setText(QStringLiteral(" https://term.example.tw "));
    page.store(s);
    EXPECT_EQ(findExtra(s.extras, kWebSocketOriginKey),
              std::optional<std::string_view>("https://term.example.tw"));
    CSitePage again(keyboard.path().toStdString() + "/");
    again.load(s);
    EXPECT_EQ(again.originEdit()->text(), QStringLiteral("https://term.example.tw"));
    again.originEdit()->clear();
    again.store(s);
    EXPECT_FALSE(findExtra(s.extras, kWebSocketOriginKey)) << "empty: no Origin is sent";
    EXPECT_EQ(findExtra(s.extras, "other.key"), std::optional<std::string_view>("kept"));
}

TEST(SitePage, MouseBrowsingIsOnUnlessTheSideFileTurnsItOff) {
    QTemporaryDir keyboard;
    CSitePage page(keyboard.path().toStdString() + "/");
    SiteSettings s;
    page.load(s);
    EXPECT_TRUE(page.mouseBrowseCheck()->isChecked()) << "a new site browses with the mouse";
    page.mouseBrowseCheck()->setChecked(false);
    page.store(s);
    EXPECT_EQ(findExtra(s.extras, kMouseBrowseKey), std::optional<std::string_view>("0"));
    EXPECT_EQ(storedMouseBrowsing(parseSiteExtras(siteExtrasBytes(s.extras))), false)
        << "kept through the file";
    CSitePage again(keyboard.path().toStdString() + "/");
    again.load(s);
    EXPECT_FALSE(again.mouseBrowseCheck()->isChecked());
    again.mouseBrowseCheck()->setChecked(true);
    again.store(s);
    EXPECT_EQ(storedMouseBrowsing(s.extras), true);
    SiteSettings untouched;
    page.load(untouched);
    page.store(untouched);
    EXPECT_EQ(storedMouseBrowsing(untouched.extras), std::nullopt) << "it still follows the default site";
}

TEST(GeneralPage, HotkeyModifiersConvertBothWays) {
    struct Case {
        uint16_t stored;
        uint8_t field;
    };
    const Case cases[] = {{1, 0x10}, {2, 0x08}, {4, 0x04}, {7, 0x1C}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(hotkeyFieldModifiers(c.stored), c.field) << c.stored;
        EXPECT_EQ(storedHotkeyModifiers(c.field), c.stored) << c.stored;
    }
    CGeneralPage page;
    AppOptions o = resetOptionsRecord();
    page.load(o);
    EXPECT_EQ(page.hotkeyEdit()->key(), 192);
    page.hotkeyEdit()->setCombination(0x08, 192); // Ctrl+`
    page.store(o);
    EXPECT_EQ(o.hotkeyModifiers, 2);
    EXPECT_EQ(o.hotkeyKey, 192);
}

// The site list at start is on unless turned off; off, it is kept in the default site's side file and
// the fixed record stays as it was.
TEST(GeneralPage, SiteListAtStartIsKeptBesideTheFixedRecord) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Config")).toStdString();
    AppOptions o = resetOptionsRecord();
    const std::string fixed = optionsFileBytes(o);
    CGeneralPage page;
    page.load(o);
    QCheckBox* box = child<QCheckBox>(&page, kSiteListAtStartId);
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    page.store(o);
    EXPECT_EQ(optionsFileBytes(o), fixed);
    ASSERT_TRUE(saveOptions(o, path));
    AppOptions loaded;
    loadOptions(loaded, path);
    EXPECT_FALSE(siteListAtStart(loaded));
    page.load(loaded);
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    page.store(loaded);
    EXPECT_TRUE(siteListAtStart(loaded));
    EXPECT_FALSE(findExtra(loaded.defaultSite.extras, kSiteListAtStartKey)); // on is the default: no field
}

TEST(OtherBbsPage, EditorSizeClampedAndSoundModeFromRadios) {
    COtherBbsPage page;
    AppOptions o = resetOptionsRecord();
    o.ansiEditorColumns = 5000;
    page.load(o);
    typeNumber(child<QSpinBox>(&page, 1005), QStringLiteral("3"));
    child<QRadioButton>(&page, 1065)->setChecked(true);
    page.soundFileEdit()->setText(QStringLiteral("/tmp/ding.wav"));
    child<QCheckBox>(&page, 1054)->setChecked(true);
    page.store(o);
    EXPECT_EQ(o.ansiEditorColumns, 200);
    EXPECT_EQ(o.ansiEditorRows, 24);
    EXPECT_EQ(o.soundMode, 2);
    EXPECT_EQ(o.soundFilePath, "/tmp/ding.wav");
    EXPECT_EQ(o.switchToMessageTab, 1);
}

// OK stores every page, Cancel none: the link page's check boxes included.
TEST(OptionsSheet, OkStoresThePagesAndCancelNothing) {
    QTemporaryDir keyboard;
    for (bool ok : {true, false}) {
        AppOptions o = resetOptionsRecord();
        const std::string before = optionsFileBytes(o);
        COptionsSheet sheet(o, keyboard.path().toStdString() + "/");
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Velmo 所有選項設定"));
        ASSERT_EQ(sheet.tabs()->count(), 4);
        EXPECT_EQ(sheet.tabs()->tabText(0), QStringLiteral("一般"));
        EXPECT_EQ(sheet.tabs()->tabText(3), QStringLiteral("超連結"));
        child<QCheckBox>(sheet.generalPage(), 1099)->setChecked(true);
        typeNumber(child<QSpinBox>(sheet.generalPage(), 1006), QStringLiteral("99999"));
        typeNumber(sheet.sitePage()->number(1004), QStringLiteral("100"));
        child<QCheckBox>(sheet.otherPage(), 1051)->setChecked(false);
        sheet.tabs()->setCurrentIndex(3);
        child<QCheckBox>(sheet.hyperLinkPage(), 1095)->setChecked(false);
        sheet.tabs()->setCurrentIndex(0); // leaving the link page stores nothing by itself
        QTimer::singleShot(0, &sheet, [&] { ok ? sheet.accept() : sheet.reject(); });
        sheet.exec();
        if (!ok) {
            EXPECT_EQ(optionsFileBytes(o), before);
            continue;
        }
        EXPECT_EQ(o.allowMultipleInstances, 1);
        EXPECT_EQ(o.historyLimit, 32767);
        EXPECT_EQ(o.defaultSite.columns, 100);
        EXPECT_EQ(o.fontFollowsWindow, 0);
        EXPECT_EQ(o.underlineLinks, 0);
        const std::string bytes = optionsFileBytes(o);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8, 32767);
        EXPECT_EQ(bytes[160], 0);
        EXPECT_EQ(bytes[173], 0);
        EXPECT_EQ(static_cast<uint8_t>(bytes[324 + 20]), 100) << "defaultSite columns";
    }
}

TEST(HyperLinkPage, AddCancelRemovesTheNewRowAndEditingLocksTheSheet) {
    QTemporaryDir keyboard;
    AppOptions o = resetOptionsRecord();
    COptionsSheet sheet(o, keyboard.path().toStdString() + "/");
    CHyperLinkPage* page = sheet.hyperLinkPage();
    const size_t rows = page->rows().size();
    page->addButton()->click();
    EXPECT_TRUE(page->editing());
    EXPECT_EQ(page->rows().size(), rows + 1);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    EXPECT_FALSE(page->list()->isEnabled());
    EXPECT_EQ(page->modifyButton()->text(), QStringLiteral("儲存 (&S)"));
    sheet.reject(); // the Close command does nothing while editing
    EXPECT_TRUE(page->editing());
    page->deleteButton()->click(); // "取消 (&C)"
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(page->rows().size(), rows);
    EXPECT_TRUE(sheet.okButton()->isEnabled());
}

TEST(HyperLinkPage, NoSwitchForTheLaunchedProgramsWindowAndItsFlagIsKept) {
    // Which window a desktop's browser opens in is the desktop's business: a switch here would do
    // nothing, so the page has none, and the record's flag passes through untouched.
    CHyperLinkPage page;
    EXPECT_EQ(page.findChild<QWidget*>(controlName(1058)), nullptr);
    for (const int32_t flag : {0, 1}) {
        AppOptions o = resetOptionsRecord();
        o.activateLaunchedProgram = flag;
        page.load(o);
        AppOptions out = resetOptionsRecord();
        out.activateLaunchedProgram = flag;
        page.store(out);
        EXPECT_EQ(out.activateLaunchedProgram, flag);
    }
}

TEST(HyperLinkPage, SavedRowsAreSortedAndMailRowComputed) {
    CHyperLinkPage page;
    AppOptions o = resetOptionsRecord();
    page.load(o);
    EXPECT_EQ(page.selectedRow(), 0);
    page.addButton()->click();
    page.modifyButton()->click(); // save with an empty scheme: stays in edit mode
    EXPECT_TRUE(page.editing());
    page.schemeEdit()->setText(QStringLiteral("gopher"));
    page.programEdit()->setText(QStringLiteral("/usr/bin/lynx"));
    page.modifyButton()->click();
    EXPECT_FALSE(page.editing());
    page.store(o);
    ASSERT_EQ(o.linkTypes.rows.size(), 9u);
    std::vector<std::string> schemes;
    for (const LinkType& t : o.linkTypes.rows) schemes.push_back(t.scheme);
    EXPECT_EQ(schemes, (std::vector<std::string>{"@", "ed2k", "ftp", "gopher", "http", "https", "mms", "rtsp",
                                                 "telnet"}));
    EXPECT_EQ(o.linkTypes.rows[3].underlineColor, kNewLinkColour);
    EXPECT_EQ(o.linkTypes.rows[3].program, "/usr/bin/lynx");
    EXPECT_EQ(o.linkTypes.mailRow, 0);

    // Deleting asks first; the row after it is selected.
    test::ModalDriver driver({test::pressButton(QMessageBox::Ok)});
    page.selectRow(3);
    page.deleteButton()->click();
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("確定刪除?"));
    EXPECT_EQ(driver.seen[0].title, QStringLiteral("確認"));
    EXPECT_EQ(page.rows().size(), 8u);
    EXPECT_EQ(page.rows()[static_cast<size_t>(page.selectedRow())].scheme, "http");
}

} // namespace
} // namespace velmo
