/*
 * Shows the questions of the SSH and WebSocket transports as modal dialogs and hands back what the
 * user chose. The two functions at the end wrap the dialogs into callbacks: each finds its parent
 * window, blocks in the dialog and then calls the transport's answer function before returning.
 * Closing a dialog without a clear yes counts as a refusal. Texts that come from the host are
 * shown as plain text throughout.
 */
#include "dialogs/transport_questions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Text a host chose (prompts, names, instructions): never read as markup, which could draw a notice
// of its own or load a picture.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SshHostKeyAnswer askSshHostKey(const SshHostKeyQuestion& q, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("主機金鑰"));
    box.setTextFormat(Qt::PlainText);
    box.setText(
        QStringLiteral("第一次連到 %1:%2，無法確認這台主機的身分。\n\n金鑰類型：%3\nSHA-256 指紋：%4\n\n"
                       "要信任這台主機嗎？")
            .arg(fromUtf8(q.host))
            .arg(q.port)
            .arg(fromUtf8(q.keyType), fromUtf8(q.fingerprint)));
    QPushButton* remember = box.addButton(QStringLiteral("信任並記住"), QMessageBox::AcceptRole);
    QPushButton* once = box.addButton(QStringLiteral("僅此一次"), QMessageBox::YesRole);
    QPushButton* refuse = box.addButton(QStringLiteral("拒絕"), QMessageBox::RejectRole);
    // Refusing is what both Enter and Escape do, so trusting a host takes a deliberate click.
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    if (box.clickedButton() == remember) return SshHostKeyAnswer::AcceptAndSave;
    if (box.clickedButton() == once) return SshHostKeyAnswer::AcceptOnce;
    // Reached for the refuse button and for any other way the box can end, so only the two
    // explicit buttons accept the key.
    return SshHostKeyAnswer::Reject;
}

SshLoginDialog::SshLoginDialog(const SshPromptQuestion& q, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("SSH 登入"));
    auto* layout = new QVBoxLayout(this);
    QString intro = QStringLiteral("%1@%2").arg(fromUtf8(q.user), fromUtf8(q.host));
    // A refused kept password takes precedence over a plain retry: with both set, only the first
    // message appears, because the user may not have typed anything wrong.
    if (q.keptRefused) {
        intro += QStringLiteral("\n記住的密碼被拒絕，請重新輸入。");
    } else if (q.retry) {
        intro += QStringLiteral("\n輸入錯誤，請再試一次。");
    }
    if (!q.name.empty()) intro += "\n" + fromUtf8(q.name);
    if (!q.instruction.empty()) intro += "\n" + fromUtf8(q.instruction);
    auto* label = plainLabel(intro, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout;
    // The edits are stored in prompt order, and takeAnswers() returns the answers in that same
    // order, which is how they are matched to the prompts. Without prompts the dialog shows just
    // the text and its buttons.
    for (const SshPromptQuestion::Prompt& p : q.prompts) {
        auto* edit = new QLineEdit(this);
        edit->setEchoMode(p.echo ? QLineEdit::Normal : QLineEdit::Password);
        // For a password question the host's own prompt text is replaced by a fixed label.
        QString text = q.password ? QStringLiteral("密碼：") : fromUtf8(p.text);
        form->addRow(plainLabel(text, this), edit);
        edits_.push_back(edit);
    }
    layout->addLayout(form);
    // Offered for a single prompt only, so that the tick refers to one definite answer. Otherwise
    // keep_ stays null and keep() reports false.
    if (q.canKeep && q.prompts.size() == 1) {
        keep_ = new QCheckBox(QStringLiteral("記住密碼"), this);
        keep_->setChecked(q.keptRefused); // the user kept one before: keep the new one too
        layout->addWidget(keep_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool SshLoginDialog::keep() const {
    return keep_ && keep_->isChecked();
}

// Empties the edits as it reads them, so it yields the typed text just once; a second call returns
// the same number of empty strings.
std::vector<std::string> SshLoginDialog::takeAnswers() {
    std::vector<std::string> answers;
    for (QLineEdit* e : edits_) {
        QByteArray bytes = e->text().toUtf8();
        answers.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
        // The answer has its own copy by now, so overwriting this temporary buffer does not touch
        // it. Done before the copy, it would hand on zeros.
        bytes.fill('\0');
        e->clear();
    }
    return answers;
}

std::optional<std::vector<std::string>> askSshPrompts(const SshPromptQuestion& q, QWidget* parent,
                                                      bool* keep) {
    SshLoginDialog dialog(q, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // A tick counts only together with OK; after a cancel the caller hears false even if the box
    // was ticked.
    if (keep) *keep = ok && dialog.keep();
    std::vector<std::string> answers = dialog.takeAnswers(); // cleared from the edits either way
    // No value means the user cancelled. That differs from OK with nothing typed, which for one
    // prompt returns a list holding one empty string.
    if (!ok) {
        for (std::string& a : answers) wipeSecret(a);
        return std::nullopt;
    }
    return answers;
}

bool askCertificate(const WebSocketCertificateQuestion& q, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("憑證錯誤"));
    box.setTextFormat(Qt::PlainText); // the subject and issuer are the host's
    // Errors, subject, issuer and fingerprint are filled in by a single arg() call. It does not
    // rescan inserted text, so a subject containing %6 is shown as written instead of receiving
    // the fingerprint.
    box.setText(
        QStringLiteral("%1:%2 的憑證無法驗證：\n%3\n主體：%4\n簽發者：%5\nSHA-256：%6\n\n"
                       "仍要接受這個憑證並連線嗎？")
            .arg(fromUtf8(q.host))
            .arg(q.port)
            .arg(fromUtf8(q.errors), fromUtf8(q.subject), fromUtf8(q.issuer), fromUtf8(q.fingerprint)));
    QPushButton* accept = box.addButton(QStringLiteral("接受"), QMessageBox::AcceptRole);
    QPushButton* refuse = box.addButton(QStringLiteral("拒絕"), QMessageBox::RejectRole);
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    // Only a click on the accept button gives true; Enter, Escape and closing the window end as a
    // refusal.
    return box.clickedButton() == accept;
}

SshQuestions sshDialogQuestions(std::function<QWidget*()> parent) {
    SshQuestions q;
    // The parent is captured as a function and called when the question arrives, so the dialog
    // opens over the window that is current then. An empty function gives a dialog without a
    // parent.
    q.hostKey = [parent](const SshHostKeyQuestion& question, std::function<void(SshHostKeyAnswer)> answer) {
        answer(askSshHostKey(question, parent ? parent() : nullptr));
    };
    q.prompts = [parent](const SshPromptQuestion& question,
                         std::function<void(std::optional<std::vector<std::string>>, bool)> answer) {
        bool keep = false;
        // The answers are moved on, so this callback keeps no second copy of them, and the keep
        // flag travels beside them as its own argument.
        std::optional<std::vector<std::string>> answers =
            askSshPrompts(question, parent ? parent() : nullptr, &keep);
        answer(std::move(answers), keep);
    };
    return q;
}

WebSocketQuestions
webSocketDialogQuestions(std::function<QWidget*()> parent,
                         std::function<void(const WebSocketCertificateQuestion&)> accepted) {
    WebSocketQuestions q;
    q.certificate = [parent, accepted](const WebSocketCertificateQuestion& question,
                                       std::function<void(bool)> answer) {
        const bool yes = askCertificate(question, parent ? parent() : nullptr);
        // Called before answer(), so the certificate has been reported by the time the connection
        // hears yes. A refused certificate is not reported.
        if (yes && accepted) accepted(question);
        answer(yes);
    };
    return q;
}

} // namespace velmo
