/*
 * Asks for the program password in a modal dialog and returns it as Big5 bytes. askPassword calls
 * enterPassword once, or twice to confirm, and each call builds a fresh CPasswordDlg. Two
 * file-wide variables record that a dialog is open or that askPassword is still running, and
 * passwordDialogOpen combines them. They have no locking, so calls belong on the GUI thread.
 */
#include "dialogs/password_dialog.h"

#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace velmo {

namespace {

// The password is the cipher key: limit it in Big5 bytes, and refuse characters Big5 cannot hold
// (they would all encode as "?").
class Big5PasswordValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // The text is encoded and decoded again; a character lost on the way makes the two differ,
        // and QLineEdit refuses the edit. Empty text passes here, so accept() has to test for it.
        std::string bytes = qStringToBig5(input);
        if (bytes.size() > kMasterPasswordMaxBytes || big5ToQString(bytes) != input) return Invalid;
        return Acceptable;
    }
};

bool dialogShown = false;
int askingDepth = 0; // askPassword runs (its error box shows between two dialogs)

// Counts by scope, so every return from askPassword lowers the depth again. A copy would lower it
// twice, hence the deleted copy operations.
struct Asking {
    Asking() { ++askingDepth; }
    ~Asking() { --askingDepth; }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;
};

} // namespace

bool passwordDialogOpen() {
    return dialogShown || askingDepth > 0;
}

QString defaultPasswordCaption() {
    return QStringLiteral("輸入密碼");
}

CPasswordDlg::CPasswordDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption.isEmpty() ? defaultPasswordCaption() : caption);
    setModal(true);

    auto* text = new QLabel(QStringLiteral("請輸入Velmo密碼：\n輸入後請按Enter確定，或按Esc取消"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("passwordEdit"));
    edit_->setProperty("controlId", kPasswordEditId);
    edit_->setEchoMode(QLineEdit::Password);
    // This limit counts UTF-16 units while the validator counts bytes: Chinese characters take two
    // Big5 bytes each, so a text of them stops at half this length.
    edit_->setMaxLength(static_cast<int>(kMasterPasswordMaxBytes));
    // setValidator takes no ownership; the edit is passed as parent so that it deletes the
    // validator.
    edit_->setValidator(new Big5PasswordValidator(edit_));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDlg::reject);

    // The protected replies' format is fixed (the password bytes are the AES key, with no salt and no
    // slow derivation), so the user is told what it is worth.
    auto* note = new QLabel(QStringLiteral("注意：這個密碼只防他人隨手翻看設定檔。它直接當作加密金鑰，"
                                           "沒有加鹽，拿到設定檔的人每秒可猜數百萬次。"
                                           "重要的密碼請不要存在自動回訊裡。"),
                            this);
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(edit_);
    layout->addWidget(note);
    layout->addWidget(buttons);
    edit_->setFocus();
}

std::string CPasswordDlg::password() const {
    return qStringToBig5(edit_->text());
}

void CPasswordDlg::accept() {
    if (edit_->text().isEmpty()) return;
    QDialog::accept();
}

std::optional<std::string> enterPassword(const QString& caption, QWidget* parent) {
    if (dialogShown) return std::nullopt;
    CPasswordDlg dlg(caption, parent);
    dialogShown = true;
    // exec() runs a nested event loop in which timers can call enterPassword again, so the flag
    // must be set before it.
    const int result = dlg.exec();
    dialogShown = false;
    if (result != QDialog::Accepted) return std::nullopt;
    return dlg.password();
}

bool askPassword(std::string& masterPassword, bool confirm, const QString& caption, QWidget* parent) {
    if (!masterPassword.empty()) return true;
    if (dialogShown) return false;
    const Asking asking;
    QString prompt = caption;
    // The caller's string is written only on success; Cancel in either dialog leaves it empty.
    for (;;) {
        std::optional<std::string> first = enterPassword(prompt, parent);
        if (!first) return false;
        if (!confirm) {
            masterPassword = *first;
            return true;
        }
        std::optional<std::string> second = enterPassword(QStringLiteral("再次確認密碼"), parent);
        if (!second) return false;
        if (*first == *second) {
            masterPassword = *first;
            return true;
        }
        QMessageBox::critical(parent, QStringLiteral("錯誤"), QStringLiteral("兩次密碼不同!"));
        // An empty caption makes the next round open under the default title.
        prompt.clear();
    }
}

// `parent` is captured as a raw pointer, so the widget must outlive the returned function.
PasswordPrompt passwordPrompt(QWidget* parent) {
    return
        [parent](std::string& password, bool confirm) { return askPassword(password, confirm, {}, parent); };
}

} // namespace velmo
