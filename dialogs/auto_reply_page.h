// Page "BBS自動回訊" (dialog 200, CAutoReplyPage): a site's automatic replies, edited on copies and
// written back as the site's stored bytes when the sheet is confirmed. Triggers are held and stored as
// typed (control-character notation); only a connection's copy holds their bytes.
#pragma once

#include "term/auto_reply.h"

#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velmo {

struct SiteSettings;

inline constexpr uint16_t kMaxReplyCount = 65535;

// The site's stored list as the page edits it (triggers in notation). False when the password was
// refused or cancelled; `masterPassword` is asked for through `prompt` when a reply is protected.
bool readRepliesForEditing(const SiteSettings& s, AutoReplyList& list, std::string& masterPassword,
                           const PasswordPrompt& prompt);

// The count fields: the first 7 characters as a decimal number, clamped to 0-65535 (never wrapped).
uint16_t parseReplyCount(const QString& text);

// True when `trigger` would shadow or repeat an entry: an entry other than `except` begins with it
// (ASCII letters compared without regard to case, Big5 characters kept whole).
bool triggerIsPrefixOfEntry(const AutoReplyList& list, std::string_view trigger, int except = -1);

class CAutoReplyPage : public QWidget {
    Q_OBJECT
public:
    // `masterPassword` is the program's; the page may change it and puts it back on cancel().
    explicit CAutoReplyPage(std::string& masterPassword, QWidget* parent = nullptr);

    void load(const AutoReplyList& list);
    // Re-encodes the list into s.autoReplyBytes. Protected replies without a password ask for one
    // first; false (nothing written) when that is refused.
    bool store(SiteSettings& s, const PasswordPrompt& prompt);
    // The sheet was cancelled: the program password is put back as it was when the page opened.
    void cancel();

    const AutoReplyList& entries() const { return entries_; }
    bool editing() const { return mode_ != Mode::Browsing; }
    int selectedEntry() const { return selected_; }
    void selectEntry(int index);
    // The reply edit holds no reply text while it is masked.
    bool replyMasked() const { return masked_; }

    QListWidget* list() const { return list_; }               // 1017
    QLineEdit* triggerEdit() const { return trigger_; }       // 1101
    QPlainTextEdit* replyEdit() const { return reply_; }      // 1102
    QLineEdit* startEdit() const { return start_; }           // 1103
    QLineEdit* stopEdit() const { return stop_; }             // 1104
    QCheckBox* protectCheck() const { return protect_; }      // 1095
    QPushButton* addButton() const { return add_; }           // 3, save (112) while adding
    QPushButton* modifyButton() const { return modify_; }     // 1100, save (112) while modifying
    QPushButton* deleteButton() const { return remove_; }     // 1072, cancel (113) while editing
    QPushButton* passwordButton() const { return password_; } // 1074

signals:
    void editingChanged(bool editing);

private:
    enum class Mode { Browsing, Adding, Modifying };

    void refill();
    void showSelected();
    void showReply(const std::string& text, bool masked);
    std::string replyText() const; // Big5, CR LF line ends
    void setMode(Mode mode);
    void onAdd();
    void onModify();
    void onDelete();
    void save();
    void protectClicked(bool checked);
    void changePassword();

    std::string& masterPassword_;
    std::string passwordAtOpen_;
    AutoReplyList entries_; // sorted by trigger
    int selected_ = -1;
    Mode mode_ = Mode::Browsing;
    bool masked_ = false;
    std::string hiddenReply_; // the shown reply while masked (Big5, without marker)

    QListWidget* list_ = nullptr;
    QLineEdit* trigger_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* stop_ = nullptr;
    QCheckBox* protect_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* password_ = nullptr;
};

} // namespace velmo
