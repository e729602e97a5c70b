// Page "BBS自動回訊": editing, the refused triggers, protection and masking, the stored bytes and the
// program password on Cancel.
#include "dialogs/auto_reply_page.h"
#include "sites/site_settings.h"
#include "tests/app/modal_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::ModalDriver;

// Builds an answer for a password prompt. The text is captured by value because the driver runs
// the action later, once the dialog is up. If the dialog has no passwordEdit, the assertion
// records a failure and leaves only this lambda, not the test.
ModalDriver::Action enter(const QString& text) {
    return [text](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &ev);
    };
}

ModalDriver::Action ok() {
    return test::pressButton(QMessageBox::Ok);
}

// Adds an entry through the page as the user does.
void addEntry(CAutoReplyPage& page, const QString& trigger, const QString& reply, const QString& start = "1",
              const QString& stop = "") {
    // The same button opens the edit and saves it, so the fields have to be filled between the two
    // clicks.
    page.addButton()->click();
    page.triggerEdit()->setText(trigger);
    page.replyEdit()->setPlainText(reply);
    page.startEdit()->setText(start);
    page.stopEdit()->setText(stop);
    page.addButton()->click(); // "儲存 (&S)"
}

TEST(AutoReplyCount, FirstSevenDigitsClampedNeverWrapped) {
    struct Case {
        const char* text;
        uint16_t value;
    };
    // "99999999" is cut to 9999999 and then clamped. "65536" would become 0 if it wrapped in 16
    // bits. Leading zeros use up the seven digits: "00000123" is read as 0000012, giving 12.
    const Case cases[] = {
        {"", 0},          {"1", 1},   {"65535", 65535}, {"65536", 65535}, {"99999999", 65535},
        {"00000123", 12}, {"12x", 12}};
    for (const Case& c : cases) EXPECT_EQ(parseReplyCount(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(AutoReplyPage, EditsAreSortedAndRefusedTriggersKeepTheEditOpen) {
    // The page takes this string by reference and changes it in place, so it is declared first and
    // outlives the page.
    std::string password;
    CAutoReplyPage page(password);
    page.load({});
    // Added first but expected at index 1, because "Abcdef" sorts before "login:". Adding them in
    // sorted order would prove nothing.
    addEntry(page, QStringLiteral("login:"), QStringLiteral("guest\n"), QStringLiteral("0"),
             QStringLiteral(""));
    addEntry(page, QStringLiteral("Abcdef"), QStringLiteral("x"), QStringLiteral("70000"),
             QStringLiteral("3"));
    ASSERT_EQ(page.entries().size(), 2u);
    EXPECT_EQ(page.entries()[0].trigger, "Abcdef");
    // 70000 is clamped; wrapping to 16 bits would have left 4464.
    EXPECT_EQ(page.entries()[0].startAfter, 65535);
    EXPECT_EQ(page.entries()[0].stopAfter, 3);
    // The first character of a stored reply is its protection mark: a space for a plain reply, '*'
    // for a protected one.
    EXPECT_EQ(page.entries()[1].reply, " guest\r\n") << "typed lines end in CR LF";
    EXPECT_EQ(page.entries()[1].startAfter, 1) << "0 counts as 1";
    EXPECT_EQ(page.entries()[1].stopAfter, 0);

    struct Refusal {
        const char* trigger;
        const char* message;
    };
    // "abc" collides with the stored "Abcdef", so the comparison ignores case and looks at the
    // beginning of the trigger.
    const Refusal refusals[] = {
        {"", "設定不完整，必須輸入要自動回應的訊息!"},
        {"abc", "已經有以這段文字開頭的訊息，請換一個要自動回應的訊息!"},
    };
    for (const Refusal& r : refusals) {
        // The driver has to exist before the click that raises the message box, since that click
        // does not return until the box is answered.
        ModalDriver driver({ok()});
        page.addButton()->click();
        page.triggerEdit()->setText(QString::fromUtf8(r.trigger));
        page.addButton()->click();
        ASSERT_EQ(driver.seen.size(), 1u) << r.trigger;
        EXPECT_EQ(driver.seen[0].text, QString::fromUtf8(r.message));
        EXPECT_EQ(driver.seen[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(page.editing()) << "the edit stays open";
        EXPECT_FALSE(page.list()->isEnabled());
        // While an edit is open this button cancels it instead of deleting. Without the cancel,
        // the next round's first click would save rather than open a new edit.
        page.deleteButton()->click(); // "取消 (&N)"
        EXPECT_FALSE(page.editing());
        EXPECT_EQ(page.entries().size(), 2u);
    }

    // Modifying keeps its own trigger without calling it a conflict.
    page.selectEntry(0);
    page.modifyButton()->click();
    page.startEdit()->setText(QStringLiteral("2"));
    page.modifyButton()->click();
    EXPECT_FALSE(page.editing());
    EXPECT_EQ(page.entries()[0].startAfter, 2);
}

TEST(AutoReplyPage, ProtectedReplyIsMaskedOutOfTheWidgetAndStoredEncrypted) {
    std::string password;
    CAutoReplyPage page(password);
    page.load({});
    page.addButton()->click();
    page.triggerEdit()->setText(QStringLiteral("^[[1m"));
    page.replyEdit()->setPlainText(QStringLiteral("secret"));
    {
        // No password is set yet, so ticking the box asks for a new one twice.
        ModalDriver driver({enter(QStringLiteral("pw")), enter(QStringLiteral("pw"))});
        page.protectCheck()->click();
        EXPECT_EQ(driver.seen.size(), 2u);
    }
    EXPECT_EQ(password, "pw");
    EXPECT_TRUE(page.replyMasked());
    EXPECT_FALSE(page.replyEdit()->toPlainText().contains(QStringLiteral("secret")));
    page.addButton()->click();
    ASSERT_EQ(page.entries().size(), 1u);
    EXPECT_EQ(page.entries()[0].reply, "*secret");
    EXPECT_FALSE(page.replyEdit()->toPlainText().contains(QStringLiteral("secret")));

    // Unticking needs the password: a wrong one keeps the mask.
    page.modifyButton()->click();
    {
        ModalDriver driver({enter(QStringLiteral("nope")), ok()});
        page.protectCheck()->click();
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_EQ(driver.seen[1].text, QStringLiteral("密碼錯誤!"));
    }
    EXPECT_TRUE(page.protectCheck()->isChecked());
    EXPECT_TRUE(page.replyMasked());
    // Cancels the open edit, so the saved entry stays and is the one stored below.
    page.deleteButton()->click();

    SiteSettings s;
    ASSERT_TRUE(page.store(s, {}));
    EXPECT_EQ(s.autoReplyBytes.find("secret"), std::string::npos);
    // The trigger is stored as typed; a connection reads its bytes.
    ByteReader in(s.autoReplyBytes);
    AutoReplyList read;
    std::string key = "pw";
    ASSERT_TRUE(readAutoReplies(in, read, key, {}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].trigger, "\x1b[1m");
    EXPECT_EQ(read[0].reply, "*secret");
    AutoReplyList typed;
    // Reading for editing keeps the typed "^[[1m", while readAutoReplies above already turned "^["
    // into the ESC byte. withTriggerBytes does that same conversion on the editable list.
    ASSERT_TRUE(readRepliesForEditing(s, typed, key, {}));
    EXPECT_EQ(typed[0].trigger, "^[[1m");
    EXPECT_EQ(withTriggerBytes(typed)[0].trigger, "\x1b[1m");
}

TEST(AutoReplyPage, StoringProtectedRepliesWithoutPasswordAsksFirst) {
    std::string password;
    CAutoReplyPage page(password);
    page.load({{"login:", "*guest", 1, 0}});
    SiteSettings s;
    // A callback returning false means no password was given: store fails and leaves the settings
    // untouched.
    EXPECT_FALSE(page.store(s, [](std::string&, bool) { return false; }));
    EXPECT_TRUE(s.autoReplyBytes.empty());
    // With no password so far, the callback is told to confirm, and what it writes ends up in the
    // caller's string.
    EXPECT_TRUE(page.store(s, [](std::string& p, bool confirm) {
        EXPECT_TRUE(confirm);
        p = "new";
        return true;
    }));
    EXPECT_EQ(password, "new");
}

TEST(AutoReplyPage, CancelPutsBackThePasswordThatSetPasswordChanged) {
    std::string password = "old";
    CAutoReplyPage page(password);
    page.load({});
    {
        // Three prompts answered in order: the old password, the new one, and the new one
        // repeated.
        ModalDriver driver(
            {enter(QStringLiteral("old")), enter(QStringLiteral("new")), enter(QStringLiteral("new"))});
        page.passwordButton()->click();
        ASSERT_EQ(driver.seen.size(), 3u);
        EXPECT_EQ(driver.seen[0].title, QStringLiteral("輸入舊密碼"));
        EXPECT_EQ(driver.seen[1].title, QStringLiteral("輸入新密碼"));
    }
    EXPECT_EQ(password, "new");
    // The change has already reached the caller's string, so cancelling must write the earlier
    // value back.
    page.cancel();
    EXPECT_EQ(password, "old");
}

} // namespace
} // namespace velmo
