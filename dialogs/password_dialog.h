// Dialog 403 "輸入密碼" and askPassword: how the program password is obtained.
#pragma once

#include "term/auto_reply.h"

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QLineEdit;

namespace velmo {

inline constexpr int kPasswordDialogId = 403;
inline constexpr int kPasswordEditId = 1057;

QString defaultPasswordCaption(); // "輸入密碼"

// One password edit that takes at most kMasterPasswordMaxBytes Big5 bytes (and only characters that Big5
// can hold, so two different entries never become the same key). OK with an empty edit does nothing.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // An empty caption shows "輸入密碼".
    explicit CPasswordDlg(const QString& caption = {}, QWidget* parent = nullptr);

    QLineEdit* passwordEdit() const { return edit_; }
    std::string password() const; // Big5 bytes

    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
};

// Shows dialog 403 once; nothing on Cancel. Only one is shown at a time: asked while one is open, it
// answers as Cancel at once (a reply list being loaded from a timer must not stack a second dialog).
std::optional<std::string> enterPassword(const QString& caption = {}, QWidget* parent = nullptr);
// True while dialog 403 is open (automatic reconnects wait for it).
bool passwordDialogOpen();

// Succeeds at once when `masterPassword` is set. Otherwise asks (with `confirm`, a second time under
// "再次確認密碼"; differing entries show "兩次密碼不同!" and start again) and stores the text.
bool askPassword(std::string& masterPassword, bool confirm, const QString& caption = {},
                 QWidget* parent = nullptr);

// The prompt that readAutoReplies/writeAutoReplies take, shown over `parent`.
PasswordPrompt passwordPrompt(QWidget* parent = nullptr);

} // namespace velmo
