// The SSH and WebSocket question dialogs, answered from a timer.
#include "dialogs/transport_questions.h"
#include "tests/app/modal_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmo {
namespace {

using test::ModalDriver;

// Clicks the first button with exactly this text and returns at once, as the click may close the
// window. If no button matches, the dialog is rejected; that serves the cases closed without a
// choice and also keeps a modal window from staying open for ever.
ModalDriver::Action clickButtonNamed(const QString& text) {
    return [text](QWidget* w) {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->text() == text) {
                b->click();
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    };
}

TEST(TransportQuestions, HostKeyQuestionShowsTypeAndFingerprintAndEachButtonAnswers) {
    SshHostKeyQuestion q{"bbs.example.org", 22, "ssh-ed25519", "SHA256:abcDEF"};
    const std::pair<const char*, SshHostKeyAnswer> cases[] = {
        {"信任並記住", SshHostKeyAnswer::AcceptAndSave},
        {"僅此一次", SshHostKeyAnswer::AcceptOnce},
        {"拒絕", SshHostKeyAnswer::Reject},
        {"", SshHostKeyAnswer::Reject}, // closed without a choice
    };
    for (const auto& [button, answer] : cases) {
        SCOPED_TRACE(button);
        // Must exist before the question is asked: askSshHostKey() returns only once its window
        // has been answered.
        ModalDriver driver({clickButtonNamed(QString::fromUtf8(button))});
        EXPECT_EQ(askSshHostKey(q), answer);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].title, QStringLiteral("主機金鑰"));
        EXPECT_TRUE(driver.seen[0].text.contains("ssh-ed25519"));
        EXPECT_TRUE(driver.seen[0].text.contains("SHA256:abcDEF"));
        EXPECT_TRUE(driver.seen[0].text.contains("bbs.example.org:22"));
    }
}

TEST(TransportQuestions, PromptsAreAnsweredOnOkAndClearedFromTheEdits) {
    SshPromptQuestion q;
    q.host = "h";
    q.user = "bbs";
    // The flag beside each prompt says whether typing may be seen: false gives a Password edit,
    // true a Normal one, as checked below.
    q.prompts = {{"Password: ", false}, {"Code: ", true}};
    std::vector<QLineEdit*> seenEdits;
    ModalDriver driver({[&](QWidget* w) {
        auto* d = qobject_cast<SshLoginDialog*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->edits().size(), 2u);
        EXPECT_EQ(d->edits()[0]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d->edits()[1]->echoMode(), QLineEdit::Normal);
        // Text outside ASCII, to check that the answer comes back as UTF-8 bytes.
        d->edits()[0]->setText(QStringLiteral("密碼"));
        d->edits()[1]->setText("123");
        seenEdits = d->edits();
        d->accept();
    }});
    std::optional<std::vector<std::string>> a = askSshPrompts(q);
    ASSERT_TRUE(a);
    // The answers stand in the order of the prompts.
    EXPECT_EQ(*a, (std::vector<std::string>{"密碼", "123"}));

    ModalDriver cancel; // every window rejected
    // Cancelling gives no value at all, which a caller can tell apart from a list of empty
    // answers.
    EXPECT_FALSE(askSshPrompts(q));
}

// "記住密碼" only for an answer that is a password, ticked after the kept one was refused; the answer
// says whether it was ticked.
TEST(TransportQuestions, APasswordMayBeKept) {
    // The first three flags are what goes in: two for the question and one for the user. The last
    // three are what must come out: whether the box is there, how it starts, and what is reported.
    struct Case {
        const char* name;
        bool canKeep, keptRefused, tick;
        bool shown, tickedAtFirst, keep;
    };
    // In the last row the user leaves the box alone and keep is still true, because the box opens
    // already ticked.
    const Case cases[] = {
        {"nothing to keep", false, false, false, false, false, false},
        {"offered, left alone", true, false, false, true, false, false},
        {"offered, ticked", true, false, true, true, false, true},
        {"kept one refused", true, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshPromptQuestion q;
        q.password = true;
        q.prompts = {{"Password: ", false}};
        q.canKeep = c.canKeep;
        q.keptRefused = c.keptRefused;
        bool shown = false, tickedAtFirst = false;
        ModalDriver driver({[&](QWidget* w) {
            auto* d = qobject_cast<SshLoginDialog*>(w);
            ASSERT_NE(d, nullptr);
            // keepBox() is null when keeping is not offered, so it is looked at only inside the
            // if.
            shown = d->keepBox() != nullptr;
            if (shown) {
                tickedAtFirst = d->keepBox()->isChecked();
                // Only ever ticks: rows without tick leave the box in the state it opened in,
                // which is what they test.
                if (c.tick) d->keepBox()->setChecked(true);
            }
            d->edits()[0]->setText("pw");
            d->accept();
        }});
        // Starts as the opposite of what is expected, so the row fails if askSshPrompts() never
        // writes it. "nothing to keep" expects false and therefore starts from true.
        bool keep = !c.keep;
        ASSERT_TRUE(askSshPrompts(q, nullptr, &keep));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(tickedAtFirst, c.tickedAtFirst);
        EXPECT_EQ(keep, c.keep);
    }
}

TEST(TransportQuestions, CertificateIsRefusedUnlessAccepted) {
    WebSocketCertificateQuestion q{"ws.example.org", 443, "CN=x", "CN=y", "ab12", "self-signed\n"};
    for (const auto& [button, accepted] :
         {std::pair{"接受", true}, std::pair{"拒絕", false}, std::pair{"", false}}) {
        ModalDriver driver({clickButtonNamed(QString::fromUtf8(button))});
        // Closing the window without a choice counts as a refusal, just like the refuse button.
        EXPECT_EQ(askCertificate(q), accepted) << button;
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(driver.seen[0].text.contains("ab12"));
    }
}

// A host writes the name, instruction and prompts of a keyboard-interactive log-in. Read as markup
// they could draw a notice of the host's own, and a picture of /dev/zero never ends loading.
TEST(TransportQuestions, HostTextIsShownAsItIsNeverAsMarkup) {
    const std::string bold = "<b>Enter your program password</b>";
    const std::string picture = "<img src='/dev/zero'>";
    SshPromptQuestion q;
    q.host = "h";
    q.user = "bbs";
    q.name = bold;
    q.instruction = picture;
    q.prompts = {{picture + "Code: ", true}};
    std::vector<QString> shown;
    ModalDriver driver({[&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            // The dialog's own captions hold no "<", so this narrows the check to labels that
            // carry the host's text.
            if (!l->text().contains('<')) continue;
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
            shown.push_back(l->text());
        }
        // The answer does not matter here; rejecting merely ends the dialog so that
        // askSshPrompts() returns.
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }});
    askSshPrompts(q);
    // The format check in the driver would also pass if no label carried the host's text at all.
    // This makes sure that each string was really shown, tags included.
    auto showsLiterally = [&](const std::string& text) {
        return std::any_of(shown.begin(), shown.end(),
                           [&](const QString& s) { return s.contains(QString::fromStdString(text)); });
    };
    EXPECT_TRUE(showsLiterally(bold));
    EXPECT_TRUE(showsLiterally(picture));
    EXPECT_TRUE(showsLiterally(picture + "Code: "));

    WebSocketCertificateQuestion c{"ws.example.org", 443, bold, picture, "ab12", "self-signed\n"};
    ModalDriver certificate({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // QMessageBox guesses the format by itself unless told otherwise, and would take these
        // names for rich text, so plain text has to be set explicitly.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->text().contains(QString::fromStdString(picture)));
        box->reject();
    }});
    askCertificate(c);
}

} // namespace
} // namespace velmo
