// The site list and the options sheet joined in the real frame: a site edited in the site list shows the
// site options and automatic-reply pages after its connect page and OK writes its settings file (replies
// re-encoded, a protected one under the program password); Cancel writes nothing. A lowered history
// length trims the address box and the History file written at exit.
#include "app/address_bar.h"
#include "app/command_ids.h"
#include "dialogs/auto_reply_page.h"
#include "dialogs/general_page.h"
#include "dialogs/options_sheet.h"
#include "dialogs/page_controls.h"
#include "dialogs/site_list_dialog.h"
#include "dialogs/site_page.h"
#include "dialogs/site_sheet.h"
#include "sites/file_io.h"
#include "sites/history_file.h"
#include "sites/site_settings.h"
#include "sites/site_tree.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace velmo::test {
namespace {

const std::string kFav(kFavouritesRootText);
const std::string kMoonPath = kFav + ";Moon\tmoon.org";

ModalDriver::Action typePassword(const std::string& text) {
    return [text](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        ASSERT_NE(edit, nullptr) << w->windowTitle().toStdString();
        edit->setText(QString::fromStdString(text));
        qobject_cast<QDialog*>(w)->accept();
    };
}

struct SiteListSheet : FrameFixture {
    std::string sitePath;

    void SetUp() override {
        writeFavourites();
        makeFrame();
        sitePath = siteFilePathOf(paths.configDir, kFav + ";Moon");
    }
    void writeFavourites() {
        ASSERT_TRUE(writeFileAtomically(paths.configDir + kFavouritesFileName, "sMoon\tmoon.org\r\n\r\n"));
    }
    // Moon's file: its own block (80 columns) and one reply, plain or protected under `password`.
    void writeMoon(bool protectedReply, std::string password) {
        SiteSettings s;
        copySettingsFrom(s, options.defaultSite);
        s.columns = 80;
        ByteWriter w;
        const AutoReply login{"login:", std::string(1, protectedReply ? '*' : ' ') + "guest^M", 1, 0};
        ASSERT_TRUE(writeAutoReplies(w, {login}, password, {}));
        s.autoReplyBytes = w.bytes;
        ASSERT_TRUE(saveSiteSettings(s, sitePath, options.defaultSite));
    }
    std::string moonBytes() const { return readWholeFile(sitePath).value_or(""); }

    // 32771, then "設定" on Moon and "關閉"; `actions` answer the windows that come after the list.
    std::vector<SeenModal> editMoon(std::vector<ModalDriver::Action> actions) {
        actions.insert(actions.begin(), [](QWidget* w) {
            auto* d = qobject_cast<SiteListDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->selectNode(findByTreePath(d->tree(), kMoonPath));
            // Later: the driver answers from its timer, which does not fire again while this action runs.
            QTimer::singleShot(0, d, [d] {
                d->button(103)->click();
                d->button(2)->click();
            });
        });
        ModalDriver driver(std::move(actions));
        frame->runCommand(cmd::SiteList);
        EXPECT_EQ(driver.unanswered, 0u);
        return driver.seen;
    }
};

// The edits both cases make: 120 columns on page 390; on page 200 the plain reply changed and a new one
// protected, which asks for the program password (twice: it is a new one).
void editPages(CSiteSheet& sheet) {
    ASSERT_EQ(sheet.tabs()->count(), 3);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("站台設定"));
    EXPECT_EQ(sheet.tabs()->tabText(0), QStringLiteral("連線"));
    EXPECT_EQ(sheet.tabs()->tabText(1), QStringLiteral("站台選項"));
    EXPECT_EQ(sheet.tabs()->tabText(2), QStringLiteral("BBS自動回訊"));
    auto* site = qobject_cast<CSitePage*>(sheet.tabs()->widget(1));
    auto* replies = qobject_cast<CAutoReplyPage*>(sheet.tabs()->widget(2));
    ASSERT_TRUE(site && replies);
    auto* columns = site->findChild<QSpinBox*>(controlName(1004));
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->value(), 80) << "the site's own value, not the default";
    columns->setValue(120);

    ASSERT_EQ(replies->entries().size(), 1u);
    replies->selectEntry(0);
    replies->modifyButton()->click();
    EXPECT_TRUE(sheet.locked()) << "a row being edited holds the sheet";
    replies->replyEdit()->setPlainText(QStringLiteral("visitor^M"));
    replies->modifyButton()->click();

    replies->addButton()->click();
    replies->triggerEdit()->setText(QStringLiteral("pass:"));
    replies->replyEdit()->setPlainText(QStringLiteral("secret^M"));
    replies->startEdit()->setText(QStringLiteral("2"));
    replies->stopEdit()->setText(QStringLiteral("0"));
    {
        ModalDriver password({typePassword("pw"), typePassword("pw")});
        replies->protectCheck()->click();
        EXPECT_EQ(password.seen.size(), 2u);
    }
    replies->addButton()->click();
    EXPECT_FALSE(sheet.locked());
    ASSERT_EQ(replies->entries().size(), 2u);
}

TEST_F(SiteListSheet, OkWritesTheSitePagesIntoTheSiteFileAndCancelWritesNothing) {
    writeMoon(false, "");
    const std::string before = moonBytes();
    const std::string treeBefore = readWholeFile(paths.configDir + kFavouritesFileName).value_or("");

    struct Case {
        bool ok;
    };
    for (const Case k : {Case{false}, Case{true}}) {
        SCOPED_TRACE(k.ok ? "OK" : "Cancel");
        options.masterPassword.clear();
        const auto seen = editMoon({[&](QWidget* w) {
            auto* sheet = qobject_cast<CSiteSheet*>(w);
            ASSERT_NE(sheet, nullptr);
            editPages(*sheet);
            (k.ok ? sheet->okButton() : sheet->cancelButton())->click();
        }});
        ASSERT_EQ(seen.size(), 2u); // the list and the sheet; the password dialogs were the inner driver's
        if (!k.ok) {
            EXPECT_EQ(moonBytes(), before);
            EXPECT_EQ(options.masterPassword, "") << "the password chosen on the page goes back";
            continue;
        }
        EXPECT_EQ(options.masterPassword, "pw");
        // The file as the sheet should have written it: the block with 120 columns, the replies sorted by
        // trigger and stored as typed, the new one encrypted.
        SiteSettings expected;
        ASSERT_TRUE(parseSiteSettingsFile(expected, before, options.defaultSite));
        expected.columns = 120;
        ByteWriter w;
        std::string key = "pw";
        ASSERT_TRUE(
            writeAutoReplies(w, {{"login:", " visitor^M", 1, 0}, {"pass:", "*secret^M", 2, 0}}, key, {}));
        expected.autoReplyBytes = w.bytes;
        EXPECT_EQ(moonBytes(), siteSettingsFileBytes(expected, options.defaultSite));
        EXPECT_EQ(moonBytes().find("secret"), std::string::npos);
    }
    // Editing a site's settings leaves its place in the tree as it was.
    EXPECT_EQ(readWholeFile(paths.configDir + kFavouritesFileName).value_or(""), treeBefore);
}

TEST_F(SiteListSheet, AProtectedReplyAsksForThePasswordBeforeTheSheetOpens) {
    struct Case {
        const char* name;
        std::string typed; // empty: Cancel
        bool sheetShown;
    };
    const std::vector<Case> cases = {
        {"right password", "pw", true},
        {"wrong password", "nope", false},
        {"cancelled", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeMoon(true, "pw");
        const std::string before = moonBytes();
        options.masterPassword.clear();
        bool masked = false;
        std::vector<ModalDriver::Action> actions;
        actions.push_back(k.typed.empty()
                              ? ModalDriver::Action([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); })
                              : typePassword(k.typed));
        actions.push_back([&](QWidget* w) { // the sheet, when it opens
            auto* sheet = qobject_cast<CSiteSheet*>(w);
            ASSERT_NE(sheet, nullptr);
            auto* replies = qobject_cast<CAutoReplyPage*>(sheet->tabs()->widget(2));
            ASSERT_NE(replies, nullptr);
            masked = replies->replyMasked();
            sheet->okButton()->click();
        });
        if (!k.sheetShown) actions.pop_back();
        const auto seen = editMoon(actions);
        ASSERT_EQ(seen.size(), k.sheetShown ? 3u : 2u);
        EXPECT_EQ(seen[1].title, QStringLiteral("輸入密碼"));
        EXPECT_EQ(masked, k.sheetShown);
        // OK re-encodes under the same password: the same bytes.
        EXPECT_EQ(moonBytes(), before);
    }
}

TEST_F(SiteListSheet, ALoweredHistoryLengthTrimsTheAddressBoxAndTheHistoryWrittenAtExit) {
    options.historyLimit = 40;
    AddressBar& bar = *site.addressBar;
    for (const char* a : {"e.org", "d.org", "c.org", "b.org", "a.org"}) bar.addressConnected(a);
    ASSERT_EQ(bar.box()->count(), 5);

    ModalDriver driver({[](QWidget* w) {
        auto* sheet = qobject_cast<COptionsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        auto* limit = sheet->generalPage()->findChild<QSpinBox*>(controlName(1006));
        ASSERT_NE(limit, nullptr);
        limit->setValue(2);
        sheet->okButton()->click();
    }});
    frame->runCommand(cmd::Options);
    ASSERT_EQ(driver.seen.size(), 1u);
    ASSERT_EQ(options.historyLimit, 2);
    ASSERT_EQ(bar.box()->count(), 2) << "trimmed at once";
    EXPECT_EQ(bar.box()->itemText(0), QStringLiteral("a.org"));
    EXPECT_EQ(bar.box()->itemText(1), QStringLiteral("b.org"));

    options.confirmExitWithTabs = 0;
    ASSERT_TRUE(frame->close());
    AddressHistories written;
    readHistoryFile(paths.configDir + kHistoryFileName, written);
    EXPECT_EQ(written.addresses, (std::vector<std::string>{"a.org", "b.org"}));
}

} // namespace
} // namespace velmo::test
