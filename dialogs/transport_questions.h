// What the SSH and WebSocket transports ask the user, as dialogs: an unknown host key (its type and
// SHA-256 fingerprint; trust and remember, trust this once, or refuse), the password or the prompts of a
// keyboard-interactive log-in (offering to keep a password), and a certificate that does not verify. Each
// dialog is modal and answers when the user closes it; nothing answers for the user, so a connection waits as
// long as the dialog is open. Secrets typed here are handed on once and cleared from the edits.
#pragma once

#include "platform/ssh_transport.h"
#include "platform/websocket_transport.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace velmo {

// The host-key question as a message box: "信任並記住", "僅此一次", "拒絕" (Escape).
SshHostKeyAnswer askSshHostKey(const SshHostKeyQuestion& q, QWidget* parent = nullptr);

// One line edit per prompt (hidden unless the host asks for echo), and "記住密碼" when the answer is a
// password that may be kept (ticked when the kept one was just refused).
class SshLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit SshLoginDialog(const SshPromptQuestion& q, QWidget* parent = nullptr);
    const std::vector<QLineEdit*>& edits() const { return edits_; }
    QCheckBox* keepBox() const { return keep_; } // null when there is nothing to keep
    bool keep() const;
    // The answers as typed (UTF-8), the edits cleared.
    std::vector<std::string> takeAnswers();

private:
    std::vector<QLineEdit*> edits_;
    QCheckBox* keep_ = nullptr;
};

// `keep` (when given) hears whether the user ticked "記住密碼".
std::optional<std::vector<std::string>> askSshPrompts(const SshPromptQuestion& q, QWidget* parent = nullptr,
                                                      bool* keep = nullptr);

// "接受" or "拒絕" (the default) for a certificate that does not verify.
bool askCertificate(const WebSocketCertificateQuestion& q, QWidget* parent = nullptr);

// The transports' question callbacks, showing the dialogs above over `parent`.
SshQuestions sshDialogQuestions(std::function<QWidget*()> parent);
// `accepted` hears of every certificate the user accepts, to keep it for the host.
WebSocketQuestions
webSocketDialogQuestions(std::function<QWidget*()> parent,
                         std::function<void(const WebSocketCertificateQuestion&)> accepted);

} // namespace velmo
