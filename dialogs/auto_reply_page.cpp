/*
 * Edits a site's automatic replies on a working copy. load() sorts the entries into entries_,
 * save() changes them there, and store() writes them into the settings. The mode decides which
 * fields are open and turns the add, modify and delete buttons into save and cancel. A protected
 * reply is kept in hiddenReply_ while the box shows a mask, so the text has to be read through
 * replyText(). Rows are selected through selectEntry(), which keeps the list, selected_ and the
 * fields in step.
 */
#include "dialogs/auto_reply_page.h"

#include "common/big5_text.h"
#include "dialogs/page_controls.h"
#include "dialogs/password_dialog.h"
#include "platform/qt_text.h"
#include "sites/site_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {

// Object names that the buttons take on while they act as save and cancel.
constexpr int kSaveId = 112, kCancelId = 113;
// The same eight characters whatever the reply's length, so the mask does not show how long it is.
const QString kMask = QStringLiteral("********");

uint8_t lowerAscii(uint8_t b) {
    return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b;
}

// The list box's order: ASCII letters without regard to case, then byte order.
bool triggerLess(const AutoReply& a, const AutoReply& b) {
    const size_t n = std::min(a.trigger.size(), b.trigger.size());
    for (size_t i = 0; i < n; ++i) {
        // Every byte is folded, trail bytes included, so this only orders entries: A4 41 and A4 61
        // tie although they are different characters.
        const uint8_t x = lowerAscii(static_cast<uint8_t>(a.trigger[i]));
        const uint8_t y = lowerAscii(static_cast<uint8_t>(b.trigger[i]));
        if (x != y) return x < y;
    }
    // When one trigger begins the other, the shorter comes first: "ab" before "abc".
    return a.trigger.size() < b.trigger.size();
}

void wipe(std::string& s) {
    // The fill must come before clear(), which leaves an empty range with nothing to overwrite.
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

void showError(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("Velmo")) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    // Keeps Qt from guessing that a message is rich text and interpreting markup in it.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

bool readRepliesForEditing(const SiteSettings& s, AutoReplyList& list, std::string& masterPassword,
                           const PasswordPrompt& prompt) {
    ByteReader in(s.autoReplyBytes);
    return readAutoReplies(in, list, masterPassword, prompt, TriggerForm::Notation);
}

uint16_t parseReplyCount(const QString& text) {
    uint32_t value = 0;
    // Seven digits reach at most 9999999, so value cannot overflow before it is capped. Reading
    // stops at the first other character: "12a4" gives 12, and text without leading digits gives
    // 0.
    for (QChar ch : text.left(7)) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) break;
        value = value * 10 + static_cast<uint32_t>(ch.unicode() - '0');
    }
    return static_cast<uint16_t>(std::min<uint32_t>(value, kMaxReplyCount));
}

// The test runs one way: with "abc" in the list, "ab" is refused, but with "ab" in the list, "abc"
// is accepted. An equal trigger counts as a prefix, so duplicates are refused too. An empty
// trigger would match any entry, so save() rejects it first. An except of -1 compares against the
// whole list.
bool triggerIsPrefixOfEntry(const AutoReplyList& list, std::string_view trigger, int except) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (static_cast<int>(i) == except) continue;
        std::string_view other = list[i].trigger;
        // The cut must fall between characters of the entry. A lone A4 is no prefix of A4 40,
        // because big5PrefixLength() returns 0 there, not 1.
        if (other.size() < trigger.size() || big5PrefixLength(other, trigger.size()) != trigger.size())
            continue;
        if (big5EqualsIgnoringCase(other.substr(0, trigger.size()), trigger)) return true;
    }
    return false;
}

CAutoReplyPage::CAutoReplyPage(std::string& masterPassword, QWidget* parent)
    : QWidget(parent), masterPassword_(masterPassword), passwordAtOpen_(masterPassword) {
    setObjectName(QStringLiteral("200"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("使用字串事件觸發，自動回覆主機送來的訊息\n"
                                            "可用來全自動登入BBS站，但是機密資料請務必記得勾選密碼保護"),
                             this);
    layout->addWidget(intro);

    auto* body = new QHBoxLayout;
    list_ = named(new QListWidget(this), 1017);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    body->addWidget(list_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("如果收到訊息"), this), 0, 0);
    trigger_ = named(new QLineEdit(this), 1101);
    fields->addWidget(trigger_, 0, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("就自動回覆"), this), 1, 0);
    reply_ = named(new QPlainTextEdit(this), 1102);
    // Tab moves to the next field, so it cannot be typed into the reply.
    reply_->setTabChangesFocus(true);
    fields->addWidget(reply_, 1, 1, 1, 3);
    // Both count fields share this validator. It allows an empty field and any number of digits;
    // parseReplyCount() applies the limit.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    fields->addWidget(new QLabel(QStringLiteral("從第"), this), 2, 0);
    start_ = named(new QLineEdit(this), 1103);
    start_->setValidator(digits);
    fields->addWidget(start_, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("次收到這個訊息開始，才自動回覆 (整數)"), this), 2, 2, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("在自動回覆"), this), 3, 0);
    stop_ = named(new QLineEdit(this), 1104);
    stop_->setValidator(digits);
    fields->addWidget(stop_, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("次之後，就不再自動回覆 (整數)\n"
                                                "本欄位空白則表示每次收到同樣訊息都要自動回覆。"),
                                 this),
                      3, 2, 1, 2);
    protect_ = makeCheck(this, 1095, QStringLiteral("用密碼保護自動回覆的文字內容。"));
    fields->addWidget(protect_, 4, 0, 1, 4);
    body->addLayout(fields, 2);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    add_ = named(new QPushButton(QStringLiteral("新增 (&A)"), this), 3);
    modify_ = named(new QPushButton(QStringLiteral("修改 (&M)"), this), 1100);
    remove_ = named(new QPushButton(QStringLiteral("刪除 (&D)"), this), 1072);
    help_ = named(new QPushButton(QStringLiteral("說明 (&H)"), this), 1073);
    password_ = named(new QPushButton(QStringLiteral("設定密碼 (&P)"), this), 1074);
    for (QPushButton* b : {add_, modify_, remove_, help_, password_}) buttons->addWidget(b);
    layout->addLayout(buttons);

    auto* pauses = new QLabel(
        QStringLiteral(
            "[ 自動回覆 ] 的文字內可使用Velmo自訂的特殊控制碼 #p：#p 後面接一個整數可以暫停送出文字，"
            "#p2表示暫停 2 秒，#p10表示暫停 10 秒...依此類推，遇到真的需要送出#p這兩個字的時候，"
            "就打成##p代替以免衝突，底下給個範例：\n[ 自動回覆 ] 設成 ABC#p3##p 會向主機送出ABC 後，"
            "暫停 3 秒然後送出#p"),
        this);
    pauses->setWordWrap(true);
    layout->addWidget(pauses);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignored during an edit, so a row change cannot overwrite what is being typed.
        if (mode_ != Mode::Browsing) return;
        selected_ = row;
        showSelected();
    });
    connect(add_, &QPushButton::clicked, this, &CAutoReplyPage::onAdd);
    connect(modify_, &QPushButton::clicked, this, &CAutoReplyPage::onModify);
    connect(remove_, &QPushButton::clicked, this, &CAutoReplyPage::onDelete);
    // Uses clicked and not toggled: protectClicked() and showSelected() call setChecked(), which
    // would otherwise start the password questions again.
    connect(protect_, &QCheckBox::clicked, this, &CAutoReplyPage::protectClicked);
    connect(password_, &QPushButton::clicked, this, &CAutoReplyPage::changePassword);
    connect(help_, &QPushButton::clicked, this, [this] {
        QMessageBox box(
            QMessageBox::Information, QStringLiteral("說明"),
            QStringLiteral("以上填入文字的地方，都可以使用像是Enter，方向鍵，等等的各種控制字元\n\n"
                           "使用本功能正確設定，可在登入BBS站的時候，完全免輸入帳號密碼自動登入\n\n"
                           "這是個非常方便的功能請多加利用，詳細設定方式請見教學文件。"),
            QMessageBox::Ok, this);
        box.exec();
    });
    setMode(Mode::Browsing);
}

void CAutoReplyPage::load(const AutoReplyList& list) {
    // cancel() goes back to the password as it stands at this call, not as it was at construction.
    passwordAtOpen_ = masterPassword_;
    entries_ = list;
    std::stable_sort(entries_.begin(), entries_.end(), triggerLess);
    refill();
    selectEntry(entries_.empty() ? -1 : 0);
}

bool CAutoReplyPage::store(SiteSettings& s, const PasswordPrompt& prompt) {
    ByteWriter out;
    // On failure the settings are left untouched. Only saved entries are written, not an edit
    // still open in the fields.
    if (!writeAutoReplies(out, entries_, masterPassword_, prompt)) return false;
    // An empty list is stored as no bytes at all, whatever the writer produced for it.
    s.autoReplyBytes = entries_.empty() ? std::string() : std::move(out.bytes);
    return true;
}

void CAutoReplyPage::cancel() {
    // Only the password is put back; entries_ keeps its changes until the next load().
    masterPassword_ = passwordAtOpen_;
}

void CAutoReplyPage::refill() {
    // Clearing the list would emit row changes and reset selected_, which onDelete() still needs
    // after this call. The caller must follow with selectEntry().
    const QSignalBlocker block(list_);
    list_->clear();
    for (const AutoReply& r : entries_) list_->addItem(big5ToQString(r.trigger));
}

void CAutoReplyPage::selectEntry(int index) {
    // Any index outside the list means no selection, so callers may pass -1 for an empty one.
    selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
    {
        const QSignalBlocker block(list_);
        list_->setCurrentRow(selected_);
    }
    // Called directly because the blocked signal will not do it.
    showSelected();
}

void CAutoReplyPage::showReply(const std::string& text, bool masked) {
    // Wiped before text is read, so text must not refer to hiddenReply_ itself; protectClicked()
    // passes a copy.
    wipe(hiddenReply_);
    masked_ = masked;
    if (masked) {
        hiddenReply_ = text;
        reply_->setPlainText(kMask);
    } else {
        QString shown = big5ToQString(text);
        // Replies are kept with CR LF but the edit box works with LF; replyText() converts back.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        reply_->setPlainText(shown);
    }
    // Depends on mode_, so setMode() has to run before the reply is shown.
    reply_->setReadOnly(masked || mode_ == Mode::Browsing);
}

std::string CAutoReplyPage::replyText() const {
    // Without this, saving a protected entry would store the asterisks as its reply.
    if (masked_) return hiddenReply_;
    QString text = reply_->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return qStringToBig5(text);
}

void CAutoReplyPage::showSelected() {
    if (selected_ < 0) {
        trigger_->clear();
        showReply(std::string(), false);
        start_->clear();
        stop_->clear();
        protect_->setChecked(false);
    } else {
        const AutoReply& r = entries_[static_cast<size_t>(selected_)];
        trigger_->setText(big5ToQString(r.trigger));
        // The first byte of a stored reply is the protection marker and is not shown. The empty
        // check matters because substr(1) on an empty string throws.
        showReply(r.reply.empty() ? std::string() : r.reply.substr(1), isProtected(r));
        protect_->setChecked(isProtected(r));
        start_->setText(QString::number(r.startAfter));
        // A stop count of 0 means no limit and appears as a blank field, which save() turns back
        // into 0.
        stop_->setText(r.stopAfter ? QString::number(r.stopAfter) : QString());
    }
    // During an edit these two buttons serve as save and cancel, and setMode() controls them.
    if (mode_ == Mode::Browsing) {
        modify_->setEnabled(selected_ >= 0);
        remove_->setEnabled(selected_ >= 0);
    }
}

void CAutoReplyPage::setMode(Mode mode) {
    // Read before mode_ changes, so that the signal at the end fires only when editing starts or
    // stops.
    const bool wasEditing = editing();
    mode_ = mode;
    const bool edit = editing();
    // The button that began the edit becomes its save button and the other is disabled. The click
    // connections stay as they are, so onAdd(), onModify() and onDelete() check the mode to know
    // their current role.
    QPushButton* save = mode == Mode::Adding ? add_ : mode == Mode::Modifying ? modify_ : nullptr;
    add_->setText(mode == Mode::Adding ? QStringLiteral("儲存 (&S)") : QStringLiteral("新增 (&A)"));
    add_->setObjectName(controlName(mode == Mode::Adding ? kSaveId : 3));
    modify_->setText(mode == Mode::Modifying ? QStringLiteral("儲存 (&S)") : QStringLiteral("修改 (&M)"));
    modify_->setObjectName(controlName(mode == Mode::Modifying ? kSaveId : 1100));
    remove_->setText(edit ? QStringLiteral("取消 (&N)") : QStringLiteral("刪除 (&D)"));
    remove_->setObjectName(controlName(edit ? kCancelId : 1072));
    add_->setEnabled(!edit || save == add_);
    modify_->setEnabled(edit ? save == modify_ : selected_ >= 0);
    remove_->setEnabled(edit || selected_ >= 0);
    list_->setEnabled(!edit);
    for (QWidget* w : std::initializer_list<QWidget*>{trigger_, start_, stop_, protect_}) w->setEnabled(edit);
    trigger_->setReadOnly(!edit);
    // A masked reply stays read-only even while editing; the protection has to be removed first.
    reply_->setReadOnly(!edit || masked_);
    if (edit) trigger_->setFocus();
    if (edit != wasEditing) emit editingChanged(edit);
}

void CAutoReplyPage::onAdd() {
    if (mode_ == Mode::Adding) {
        save();
        return;
    }
    if (editing()) return;
    // selected_ is left alone, so cancelling returns to the entry that was shown before.
    setMode(Mode::Adding);
    trigger_->clear();
    showReply(std::string(), false);
    protect_->setChecked(false);
    start_->setText(QStringLiteral("1"));
    stop_->setText(QStringLiteral("1"));
    reply_->setReadOnly(false);
}

void CAutoReplyPage::onModify() {
    if (mode_ == Mode::Modifying) {
        save();
        return;
    }
    if (editing() || selected_ < 0) return;
    setMode(Mode::Modifying);
}

void CAutoReplyPage::onDelete() {
    if (editing()) { // cancel
        // The mode changes first so that showSelected() makes the reply read-only again. It
        // refills the fields from entries_, which drops the edit.
        setMode(Mode::Browsing);
        showSelected();
        return;
    }
    if (selected_ < 0) return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("確認"), QStringLiteral("確定刪除?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (box.exec() != QMessageBox::Ok) return;
    AutoReply& gone = entries_[static_cast<size_t>(selected_)];
    wipe(gone.reply);
    entries_.erase(entries_.begin() + selected_);
    refill();
    // The same index now names the following entry. Deleting index 2 of 3 gives min(2, 1) = 1, and
    // deleting the only entry gives -1.
    selectEntry(std::min(selected_, static_cast<int>(entries_.size()) - 1));
}

void CAutoReplyPage::save() {
    const std::string trigger = qStringToBig5(trigger_->text());
    if (trigger.empty()) {
        showError(this, QStringLiteral("設定不完整，必須輸入要自動回應的訊息!"));
        trigger_->setFocus();
        return;
    }
    // An entry being modified is not compared with itself, or saving it with its trigger unchanged
    // would be refused.
    const int self = mode_ == Mode::Modifying ? selected_ : -1;
    if (triggerIsPrefixOfEntry(entries_, trigger, self)) {
        showError(this, QStringLiteral("已經有以這段文字開頭的訊息，請換一個要自動回應的訊息!"));
        trigger_->setFocus();
        return;
    }
    AutoReply r;
    r.trigger = trigger;
    r.reply.assign(1, protect_->isChecked() ? kProtectedMarker : kPlainMarker);
    r.reply += replyText();
    // A blank field or 0 becomes 1, the first time the message arrives.
    r.startAfter = std::max<uint16_t>(parseReplyCount(start_->text()), 1);
    // Blank and a typed 0 both store 0, so both mean no limit.
    r.stopAfter = stop_->text().isEmpty() ? 0 : parseReplyCount(stop_->text());
    if (mode_ == Mode::Modifying) {
        AutoReply& old = entries_[static_cast<size_t>(selected_)];
        // Overwrites the old reply before the assignment replaces it.
        wipe(old.reply);
        old = r;
    } else {
        entries_.push_back(r);
    }
    std::stable_sort(entries_.begin(), entries_.end(), triggerLess);
    int index = 0;
    // Sorting may have moved the entry, so it is found again by value. r must keep its reply until
    // this is done, which is why it is wiped afterwards.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == r) index = static_cast<int>(i);
    wipe(r.reply);
    refill();
    // Leaves the edit before selecting, so that selectEntry() shows the entry read-only and
    // enables modify and delete for it.
    setMode(Mode::Browsing);
    selectEntry(index);
}

void CAutoReplyPage::protectClicked(bool checked) {
    if (!editing()) return;
    if (checked) {
        if (!askPassword(masterPassword_, true, {}, this)) {
            // The click has already ticked the box, so a refused password prompt must untick it.
            protect_->setChecked(false);
            return;
        }
        // Taken before masking, while the box still holds the typed text.
        const std::string text = replyText();
        showReply(text, true);
        return;
    }
    std::optional<std::string> typed = enterPassword({}, this);
    if (!typed) {
        protect_->setChecked(true);
        return;
    }
    // An empty master password never matches, so an empty answer cannot reveal the reply.
    const bool right = !masterPassword_.empty() && *typed == masterPassword_;
    wipe(*typed);
    if (!right) {
        protect_->setChecked(true);
        showError(this, QStringLiteral("密碼錯誤!"), QStringLiteral("錯誤"));
        return;
    }
    // A copy is needed because showReply() wipes hiddenReply_ before using its argument.
    const std::string text = hiddenReply_;
    showReply(text, false);
    reply_->setReadOnly(false);
}

void CAutoReplyPage::changePassword() {
    if (masterPassword_.empty()) {
        // With no password set there is no old one to ask for, so this goes straight to choosing
        // one.
        askPassword(masterPassword_, true, {}, this);
        return;
    }
    std::optional<std::string> old = enterPassword(QStringLiteral("輸入舊密碼"), this);
    if (!old) return;
    if (*old != masterPassword_) {
        wipe(*old);
        showError(this, QStringLiteral("密碼錯誤!"), QStringLiteral("錯誤"));
        return;
    }
    // No entry is rewritten here; store() later hands the writer whichever password is then in
    // force.
    masterPassword_.clear();
    // If no new password is set, the old one returns. The typed copy equals it, as checked above,
    // so it must not be wiped before this line.
    if (!askPassword(masterPassword_, true, QStringLiteral("輸入新密碼"), this)) masterPassword_ = *old;
    wipe(*old);
}

} // namespace velmo
