#include "dialogs/password_dialog.h"
#include "tests/app/modal_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

void typeText(QWidget* w, const QString& text) {
    // One key event per character as the user types it (a surrogate pair arrives as one event).
    for (int i = 0; i < text.size(); ++i) {
        int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &ev);
        i += n - 1;
    }
}

void pressKey(QWidget* w, int key) {
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

using test::ModalDriver;
using Seen = test::SeenModal;

ModalDriver::Action enter(const QString& text) {
    return [text](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        ASSERT_NE(edit, nullptr);
        typeText(edit, text);
        pressKey(edit, Qt::Key_Return);
    };
}

ModalDriver::Action escape() {
    return [](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        ASSERT_NE(edit, nullptr);
        pressKey(edit, Qt::Key_Escape);
    };
}

ModalDriver::Action closeMessageBox() {
    return [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Ok)->click();
    };
}

std::vector<QString> titles(const std::vector<Seen>& seen) {
    std::vector<QString> t;
    for (const Seen& s : seen) t.push_back(s.title);
    return t;
}

TEST(PasswordDialog, TextsAndCaption) {
    CPasswordDlg plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("輸入密碼"));
    auto* label = plain.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("請輸入Velmo密碼：\n輸入後請按Enter確定，或按Esc取消"));
    ASSERT_NE(plain.passwordEdit(), nullptr);
    EXPECT_EQ(plain.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(plain.passwordEdit()->property("controlId").toInt(), 1057);

    CPasswordDlg titled(QStringLiteral("輸入舊密碼"));
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("輸入舊密碼"));
}

TEST(PasswordDialog, LimitIsSixteenBig5Bytes) {
    struct Case {
        QString typed;
        QString kept;
        std::string bytes;
    } cases[] = {
        {QString(17, 'a'), QString(16, 'a'), std::string(16, 'a')},
        {QStringLiteral("密碼密碼密碼密碼密"), QStringLiteral("密碼密碼密碼密碼"),
         "\xb1\x4b\xbd\x58\xb1\x4b\xbd\x58\xb1\x4b\xbd\x58\xb1\x4b\xbd\x58"},
        {QString(15, 'a') + QStringLiteral("密b"), QString(15, 'a') + "b", std::string(15, 'a') + "b"},
        {QStringLiteral("密碼"), QStringLiteral("密碼"), "\xb1\x4b\xbd\x58"},
        // No Big5 form: refused rather than stored as "?".
        {QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + "c", QStringLiteral("abc"), "abc"},
        {QStringLiteral("a") + QChar(0x0101) + "b", QStringLiteral("ab"), "ab"},
    };
    for (const Case& k : cases) {
        CPasswordDlg dlg;
        dlg.show();
        typeText(dlg.passwordEdit(), k.typed);
        EXPECT_EQ(dlg.passwordEdit()->text(), k.kept) << k.typed.toStdString();
        EXPECT_EQ(dlg.password(), k.bytes) << k.typed.toStdString();
    }
}

TEST(PasswordDialog, OkNeedsText) {
    CPasswordDlg dlg;
    dlg.show();
    QPushButton* ok = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("確定")) ok = b;
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_TRUE(dlg.isVisible());
    pressKey(dlg.passwordEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    typeText(dlg.passwordEdit(), QStringLiteral("x"));
    pressKey(dlg.passwordEdit(), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(PasswordDialog, EnterConfirmsEscapeCancels) {
    {
        ModalDriver driver({enter(QStringLiteral("pw"))});
        EXPECT_EQ(enterPassword(), std::optional<std::string>("pw"));
    }
    {
        ModalDriver driver({escape()});
        EXPECT_EQ(enterPassword(), std::nullopt);
    }
}

TEST(AskPassword, Flows) {
    const QString kAsk = QStringLiteral("輸入密碼"), kAgain = QStringLiteral("再次確認密碼");
    struct Case {
        const char* name;
        std::string known;
        bool confirm;
        QString caption;
        std::vector<ModalDriver::Action> actions;
        bool ok;
        std::string password;
        std::vector<QString> titles;
    } cases[] = {
        {"known password: no dialog", "old", false, {}, {}, true, "old", {}},
        {"entered", "", false, {}, {enter("pw")}, true, "pw", {kAsk}},
        {"caller's caption",
         "",
         false,
         QStringLiteral("輸入舊密碼"),
         {enter("pw")},
         true,
         "pw",
         {QStringLiteral("輸入舊密碼")}},
        {"cancelled", "", false, {}, {escape()}, false, "", {kAsk}},
        {"confirmed",
         "",
         true,
         QStringLiteral("輸入新密碼"),
         {enter("pw"), enter("pw")},
         true,
         "pw",
         {QStringLiteral("輸入新密碼"), kAgain}},
        {"confirmation cancelled", "", true, {}, {enter("pw"), escape()}, false, "", {kAsk, kAgain}},
        {"entries differ: again under the default caption",
         "",
         true,
         QStringLiteral("輸入新密碼"),
         {enter("pw"), enter("px"), closeMessageBox(), enter("ok"), enter("ok")},
         true,
         "ok",
         {QStringLiteral("輸入新密碼"), kAgain, QStringLiteral("錯誤"), kAsk, kAgain}},
    };
    for (Case& k : cases) {
        std::string password = k.known;
        ModalDriver driver(k.actions);
        EXPECT_EQ(askPassword(password, k.confirm, k.caption), k.ok) << k.name;
        EXPECT_EQ(password, k.password) << k.name;
        EXPECT_EQ(titles(driver.seen), k.titles) << k.name;
        EXPECT_EQ(driver.unanswered, 0u) << k.name;
        for (const Seen& s : driver.seen) {
            if (!s.isMessageBox) continue;
            EXPECT_EQ(s.text, QStringLiteral("兩次密碼不同!")) << k.name;
            EXPECT_EQ(s.icon, QMessageBox::Critical) << k.name;
        }
    }
}

TEST(AskPassword, PromptForTheStoredForm) {
    // The prompt the app hands to the reader: one dialog for a protected list, then decryption.
    AutoReplyList list = {{"a", "*secret", 1, 0}, {"b", "*more", 1, 0}};
    std::string password = "pw";
    ByteWriter out;
    ASSERT_TRUE(writeAutoReplies(out, list, password, {}));

    password.clear();
    ModalDriver driver({enter("pw")});
    ByteReader in(out.bytes);
    AutoReplyList back;
    EXPECT_TRUE(readAutoReplies(in, back, password, passwordPrompt()));
    EXPECT_EQ(back, list);
    EXPECT_EQ(driver.seen.size(), 1u);
}

} // namespace
} // namespace velmo
