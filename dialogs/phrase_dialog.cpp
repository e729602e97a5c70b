/*
 * Shows the phrase pages, lets the user edit them in place and hands back the phrase to send.
 * pages_ holds the data; tab index and list row are used directly as indexes into it, so every
 * change to the vectors is matched in the tabs or followed by a refill through showPage. mode_
 * decides whether the controls browse or edit, and updateButtons applies it to them. Changes stay
 * in memory with changed_ set until done(), which both accept() and reject() reach, writes the
 * file.
 */
#include "dialogs/phrase_dialog.h"

#include "dialogs/keymap_dialog.h"
#include "dialogs/message_box.h"
#include "platform/qt_text.h"
#include "widgets/hotkey_edit.h"
#include "widgets/key_names.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmo {

namespace {

constexpr int kKeyColumnWidth = 150;
constexpr int32_t kShowNormalPlacement = 1;

template <class W> W* named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

// The edit shows line breaks; phrases keep the CR LF that hosts get.
QString phraseTextForEdit(const std::string& big5) {
    QString t = big5ToQString(big5);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// CR LF is first reduced to LF, so a pair already in the text does not turn into CR CR LF:
// "a\r\nb" goes to "a\nb" and back to "a\r\nb".
std::string phraseTextFromEdit(const QString& shown) {
    QString t = shown;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return qStringToBig5(t);
}

QToolButton* arrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRaise(false);
    return b;
}

} // namespace

// `placement` is kept as a reference and written in done(), so the caller's object must live until
// the dialog has closed.
CPhraseDlg::CPhraseDlg(std::string fusPath, SavedPlacement& placement, QWidget* parent)
    : QDialog(parent), path_(std::move(fusPath)), placement_(placement) {
    setObjectName(QString::number(kPhraseDialogId));
    setWindowTitle(QStringLiteral("按下Enter可送出選取的文字，按下ESC取消 ( 用方向鍵上下選字，左右換頁 )"));
    setSizeGripEnabled(true);

    tabs_ = named(new QTabBar(this), 1014);
    tabs_->setExpanding(false);
    list_ = named(new QTreeWidget(this), 1017);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("常用文字"), QStringLiteral("快速鍵")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    // The list handles arrow keys and Enter itself, so eventFilter has to see them first.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this); // the columns follow the list's width

    text_ = named(new QPlainTextEdit(this), 1116);
    text_->setReadOnly(true);
    // Tab moves on to the next control, so it cannot be typed into a phrase.
    text_->setTabChangesFocus(true);
    notation_ =
        named(new QCheckBox(QStringLiteral("文字內容包含控制字元，用^M表示Enter，^[表示ESC"), this), 1096);
    ansi_ = named(new QCheckBox(QStringLiteral("文字內容包含ANSI色彩碼，需做ESC轉換成其他字元"), this), 1095);
    key_ = named(new HotkeyEdit(this), 1090);
    auto* keyLabel = new QLabel(QStringLiteral("快速鍵 (&H)"), this);
    keyLabel->setBuddy(key_);

    add_ = named(new QPushButton(QStringLiteral("新增 (&A)"), this), 3);
    modify_ = named(new QPushButton(QStringLiteral("修改 (&M)"), this), 1100);
    delete_ = named(new QPushButton(QStringLiteral("刪除 (&D)"), this), 1072);
    newPage_ = named(new QPushButton(QStringLiteral("新"), this), 1099);
    renamePage_ = named(new QPushButton(QStringLiteral("改"), this), 1101);
    deletePage_ = named(new QPushButton(QStringLiteral("刪"), this), 1098);
    auto* pageSpin = named(new QWidget(this), 1109);
    pageLeft_ = arrowButton(Qt::LeftArrow, pageSpin);
    pageRight_ = arrowButton(Qt::RightArrow, pageSpin);
    auto* pageSpinLayout = new QHBoxLayout(pageSpin);
    pageSpinLayout->setContentsMargins(0, 0, 0, 0);
    pageSpinLayout->setSpacing(0);
    pageSpinLayout->addWidget(pageLeft_);
    pageSpinLayout->addWidget(pageRight_);
    auto* phraseSpin = named(new QWidget(this), 1135);
    phraseUp_ = arrowButton(Qt::UpArrow, phraseSpin);
    phraseDown_ = arrowButton(Qt::DownArrow, phraseSpin);
    auto* phraseSpinLayout = new QVBoxLayout(phraseSpin);
    phraseSpinLayout->setContentsMargins(0, 0, 0, 0);
    phraseSpinLayout->setSpacing(0);
    phraseSpinLayout->addWidget(phraseUp_);
    phraseSpinLayout->addWidget(phraseDown_);
    send_ = named(new QPushButton(QStringLiteral("送出 (&O)"), this), 1);
    close_ = named(new QPushButton(QStringLiteral("關閉 (&C)"), this), 2);
    // QDialog lets Enter click an auto-default button. With that off, Enter in the list is left to
    // eventFilter, and Enter elsewhere does not trigger a button by surprise.
    for (QPushButton* b : {add_, modify_, delete_, newPage_, renamePage_, deletePage_, send_, close_})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(tabs_, 1);
    top->addWidget(pageSpin);
    for (QPushButton* b : {newPage_, renamePage_, deletePage_}) {
        b->setFixedWidth(28);
        top->addWidget(b);
    }
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addWidget(phraseSpin);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keyLabel);
    keyRow->addWidget(key_, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, modify_, delete_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(send_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 3);
    layout->addWidget(text_, 1);
    layout->addWidget(notation_);
    layout->addWidget(ansi_);
    layout->addLayout(keyRow);
    layout->addLayout(buttons);

    // The index is -1 when the bar has no tabs. Code that changes tabs itself blocks this signal
    // and calls showPage afterwards.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && !editing()) showPage(i);
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!editing()) showSelected();
        updateButtons();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { sendSelected(); });
    connect(add_, &QPushButton::clicked, this, [this] { onAddOrSave(false); });
    connect(modify_, &QPushButton::clicked, this, [this] { onAddOrSave(true); });
    connect(delete_, &QPushButton::clicked, this, &CPhraseDlg::onDeleteOrCancel);
    connect(newPage_, &QPushButton::clicked, this, &CPhraseDlg::onNewPage);
    connect(renamePage_, &QPushButton::clicked, this, &CPhraseDlg::onRenamePage);
    connect(deletePage_, &QPushButton::clicked, this, &CPhraseDlg::onDeletePage);
    connect(pageLeft_, &QToolButton::clicked, this, [this] { movePage(-1); });
    connect(pageRight_, &QToolButton::clicked, this, [this] { movePage(1); });
    connect(phraseUp_, &QToolButton::clicked, this, [this] { movePhrase(-1); });
    connect(phraseDown_, &QToolButton::clicked, this, [this] { movePhrase(1); });
    connect(send_, &QPushButton::clicked, this, &CPhraseDlg::sendSelected);
    connect(close_, &QPushButton::clicked, this, &CPhraseDlg::reject);

    // The pages must be loaded before the tabs are added: the first addTab makes that tab current,
    // and the signal connected above already runs showPage on pages_.
    pages_ = readPhraseFile(path_);
    // Without a page nothing can be added, and a first start has none: offer the usual first page. It is
    // written only once something is added to it.
    if (pages_.empty()) pages_.push_back({qStringToBig5(QStringLiteral("常用")), {}});
    for (const PhrasePage& p : pages_) tabs_->addTab(big5ToQString(p.name));

    resize(560, 420);
    const SavedPlacement& r = placement_;
    // The subtraction is done in 64 bits because saved edges of any 32-bit value could overflow an
    // int. Left 100 and right 660 give a width of 560; a placement of all zeros gives 0, fails the
    // test and leaves the default size.
    const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
    if (w >= 200 && h >= 150 && w <= 16384 && h <= 16384)
        setGeometry(r.left, r.top, static_cast<int>(w), static_cast<int>(h));
    showPage(0);
    list_->setFocus();
}

// Tabs and pages_ share one order. The bounds check gives -1 instead of an index that pages_ does
// not have.
int CPhraseDlg::currentPage() const {
    const int i = tabs_->currentIndex();
    return i >= 0 && i < static_cast<int>(pages_.size()) ? i : -1;
}

// The current row counts only if it is also selected; a row that merely has the focus gives -1.
int CPhraseDlg::selectedPhrase() const {
    QTreeWidgetItem* item = list_->currentItem();
    return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

// Selects a tab, refills the list and then brings fields and buttons into line. A `select` outside
// the list, such as -1, leaves no row selected, and callers rely on that for empty pages.
void CPhraseDlg::showPage(int page, int select) {
    if (page >= 0 && page < tabs_->count() && tabs_->currentIndex() != page) {
        // Without the block, the tab change would call showPage again from inside this one and
        // select row 0.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(page);
    }
    fillList();
    if (select >= 0 && select < list_->topLevelItemCount()) {
        QTreeWidgetItem* item = list_->topLevelItem(select);
        list_->setCurrentItem(item);
        item->setSelected(true);
    }
    // Needed although selecting a row signals too: fillList clears the list with signals blocked,
    // so on an empty page nothing else would clear the fields.
    showSelected();
    updateButtons();
}

void CPhraseDlg::fillList() {
    // Clearing would otherwise signal a changed current row while the list is half rebuilt.
    const QSignalBlocker block(list_);
    list_->clear();
    const int page = currentPage();
    if (page < 0) return;
    for (const Phrase& p : pages_[static_cast<size_t>(page)].phrases) {
        QString shown = big5ToQString(p.text);
        // Only the list's copy is put on one line; the stored phrase keeps its line breaks.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        auto* item = new QTreeWidgetItem(list_, {shown, keyText(phraseModifiers(p.word), phraseKey(p.word))});
        // Rows get no edit or drag flags, since their order must stay that of the phrases.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    sizeColumns();
}

void CPhraseDlg::sizeColumns() {
    // The text column takes what the key column leaves: a viewport of 500 gives 350 and 150. At
    // 180 only 30 would be left, so the minimum of 50 applies.
    list_->setColumnWidth(0, std::max(list_->viewport()->width() - kKeyColumnWidth, 50));
    list_->setColumnWidth(1, kKeyColumnWidth);
}

void CPhraseDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    sizeColumns();
}

// Overwrites the edit fields from the stored phrase, so it must not run during an edit, where it
// would discard what was typed.
void CPhraseDlg::showSelected() {
    const int page = currentPage(), i = selectedPhrase();
    if (page < 0 || i < 0) {
        text_->clear();
        notation_->setChecked(false);
        ansi_->setChecked(false);
        key_->clearCombination();
        return;
    }
    const Phrase& p = pages_[static_cast<size_t>(page)].phrases[static_cast<size_t>(i)];
    text_->setPlainText(phraseTextForEdit(p.text));
    notation_->setChecked(p.word & kPhraseNotationBit);
    ansi_->setChecked(p.word & kPhraseAnsiBit);
    key_->setCombination(phraseModifiers(p.word), phraseKey(p.word));
}

// Has to run after each change of mode, page or selection. During an edit, the list, tabs and move
// buttons are disabled, which keeps page and row fixed until save() reads them.
void CPhraseDlg::updateButtons() {
    const bool browsing = !editing();
    const bool hasPage = currentPage() >= 0;
    const bool hasSelection = selectedPhrase() >= 0;
    add_->setEnabled(hasPage && (browsing || mode_ == Mode::Adding));
    modify_->setEnabled(hasPage && (browsing ? hasSelection : mode_ == Mode::Modifying));
    // During an edit this button is Cancel, so it is enabled even without a selection.
    delete_->setEnabled(!browsing || hasSelection);
    for (QWidget* w :
         {static_cast<QWidget*>(list_), static_cast<QWidget*>(send_), static_cast<QWidget*>(close_),
          static_cast<QWidget*>(tabs_), static_cast<QWidget*>(newPage_)})
        w->setEnabled(browsing);
    renamePage_->setEnabled(browsing && hasPage);
    // The last page cannot be deleted, because phrases need a page to be added to.
    deletePage_->setEnabled(browsing && pages_.size() > 1);
    pageLeft_->setEnabled(browsing && currentPage() > 0);
    pageRight_->setEnabled(browsing && hasPage && currentPage() + 1 < static_cast<int>(pages_.size()));
    phraseUp_->setEnabled(browsing && selectedPhrase() > 0);
    phraseDown_->setEnabled(browsing && hasSelection && selectedPhrase() + 1 < list_->topLevelItemCount());
    text_->setReadOnly(browsing);
    for (QWidget* w :
         {static_cast<QWidget*>(notation_), static_cast<QWidget*>(ansi_), static_cast<QWidget*>(key_)})
        w->setEnabled(!browsing);
}

// The button that started the edit becomes Save and the delete button becomes Cancel. Their object
// names change as well, so a lookup by name depends on the mode. Adding starts with empty fields,
// while modifying keeps those showSelected has filled in.
void CPhraseDlg::enterEditing(Mode mode) {
    mode_ = mode;
    QPushButton* saving = mode == Mode::Adding ? add_ : modify_;
    saving->setText(QStringLiteral("儲存 (&S)"));
    saving->setObjectName(QStringLiteral("112"));
    delete_->setText(QStringLiteral("取消 (&N)"));
    delete_->setObjectName(QStringLiteral("113"));
    if (mode == Mode::Adding) {
        text_->clear();
        notation_->setChecked(false);
        ansi_->setChecked(false);
        key_->clearCombination();
    }
    updateButtons();
    text_->setFocus();
}

// Serves both cancel and save: the fields are reloaded from pages_, so unsaved typing disappears
// and saved text stays.
void CPhraseDlg::leaveEditing() {
    mode_ = Mode::Browse;
    add_->setText(QStringLiteral("新增 (&A)"));
    add_->setObjectName(QStringLiteral("3"));
    modify_->setText(QStringLiteral("修改 (&M)"));
    modify_->setObjectName(QStringLiteral("1100"));
    delete_->setText(QStringLiteral("刪除 (&D)"));
    delete_->setObjectName(QStringLiteral("1072"));
    showSelected();
    updateButtons();
    // Must follow updateButtons, since the list was disabled during the edit and a disabled widget
    // cannot take the focus.
    list_->setFocus();
}

// Both buttons lead here. During an edit only the one showing Save is enabled, so `modifyButton`
// matters only when an edit starts.
void CPhraseDlg::onAddOrSave(bool modifyButton) {
    if (editing()) {
        save();
        return;
    }
    if (currentPage() < 0) return; // a page has to exist first
    if (modifyButton) {
        if (selectedPhrase() < 0) return;
        enterEditing(Mode::Modifying);
    } else {
        enterEditing(Mode::Adding);
    }
}

void CPhraseDlg::save() {
    const std::string text = phraseTextFromEdit(text_->toPlainText());
    // An empty text keeps the dialog in edit mode with the shortcut and boxes as set. A lone line
    // break is not empty, as it becomes CR LF.
    if (text.empty()) {
        showErrorMessage(this, QStringLiteral("尚未輸入資料!"));
        text_->setFocus();
        return;
    }
    const int page = currentPage();
    if (page < 0) return;
    uint8_t flags = 0;
    if (notation_->isChecked()) flags |= kPhraseNotation;
    if (ansi_->isChecked()) flags |= kPhraseAnsi;
    // Shortcut and flags share one word; fillList and showSelected take it apart again.
    Phrase phrase{text, makePhraseWord(key_->modifiers(), key_->key(), flags)};
    std::vector<Phrase>& phrases = pages_[static_cast<size_t>(page)].phrases;
    int at = selectedPhrase();
    if (mode_ == Mode::Modifying && at >= 0) {
        phrases[static_cast<size_t>(at)] = std::move(phrase);
    } else {
        // A new phrase goes in front of the selected one: with row 1 of three selected it becomes
        // row 1 and the old one moves to row 2. Without a selection it is appended, here as row 3.
        if (at < 0) at = static_cast<int>(phrases.size());
        phrases.insert(phrases.begin() + at, std::move(phrase));
    }
    changed_ = true;
    // Set before showPage, so that the buttons it updates are already those of browsing.
    mode_ = Mode::Browse;
    showPage(page, at);
    leaveEditing();
}

void CPhraseDlg::onDeleteOrCancel() {
    if (editing()) {
        leaveEditing();
        return;
    }
    const int page = currentPage(), i = selectedPhrase();
    if (page < 0 || i < 0) return;
    if (!askOkCancel(this, QStringLiteral("確定刪除?"))) return;
    std::vector<Phrase>& phrases = pages_[static_cast<size_t>(page)].phrases;
    phrases.erase(phrases.begin() + i);
    changed_ = true;
    // The row that moves up is selected. Deleting row 2 of three selects min(2, 1) = 1; deleting
    // the only row gives -1, no selection.
    showPage(page, std::min(i, static_cast<int>(phrases.size()) - 1));
}

void CPhraseDlg::onNewPage() {
    std::optional<QString> name = askName(QString(), kPhrasePageNameMaxChars, this);
    if (!name) return;
    // Page and tab are both appended, so their indexes stay equal. addTab does not switch to the
    // new tab; showPage does.
    pages_.push_back({qStringToBig5(*name), {}});
    tabs_->addTab(*name);
    changed_ = true;
    showPage(static_cast<int>(pages_.size()) - 1);
}

void CPhraseDlg::onRenamePage() {
    const int page = currentPage();
    if (page < 0) return;
    std::optional<QString> name = askName(tabs_->tabText(page), kPhrasePageNameMaxChars, this);
    if (!name) return;
    pages_[static_cast<size_t>(page)].name = qStringToBig5(*name);
    tabs_->setTabText(page, *name);
    // Any confirmed name counts as a change, even the same one.
    changed_ = true;
}

void CPhraseDlg::onDeletePage() {
    const int page = currentPage();
    if (page < 0 || pages_.size() <= 1) return;
    if (!askYesNo(this, QStringLiteral("所有此頁下的字串會一併刪除，要繼續?"))) return;
    pages_.erase(pages_.begin() + page);
    {
        // Removing the current tab makes a neighbour current, and its signal would run showPage
        // before this method picks the page.
        const QSignalBlocker block(tabs_);
        tabs_->removeTab(page);
    }
    changed_ = true;
    // The following page takes over the index; after deleting page 2 of three, min(2, 1) = 1 shows
    // the new last page.
    showPage(std::min(page, static_cast<int>(pages_.size()) - 1));
}

// `by` must be -1 or 1: pages_ is swapped while moveTab shifts, and the two give the same order
// only for neighbours.
void CPhraseDlg::movePage(int by) {
    const int page = currentPage(), to = page + by;
    if (page < 0 || to < 0 || to >= static_cast<int>(pages_.size())) return;
    std::swap(pages_[static_cast<size_t>(page)], pages_[static_cast<size_t>(to)]);
    {
        const QSignalBlocker block(tabs_);
        tabs_->moveTab(page, to);
        tabs_->setCurrentIndex(to);
    }
    changed_ = true;
    // The selected row is read before showPage refills the list, so the page keeps its selection
    // after the move.
    showPage(to, selectedPhrase());
}

void CPhraseDlg::movePhrase(int by) {
    const int page = currentPage(), i = selectedPhrase(), to = i + by;
    if (page < 0 || i < 0) return;
    std::vector<Phrase>& phrases = pages_[static_cast<size_t>(page)].phrases;
    if (to < 0 || to >= static_cast<int>(phrases.size())) return;
    std::swap(phrases[static_cast<size_t>(i)], phrases[static_cast<size_t>(to)]);
    changed_ = true;
    // Selecting the new row lets repeated clicks carry the same phrase further.
    showPage(page, to);
}

// chosen_ is set even without a selection, then to an empty phrase; after Close it stays without a
// value, so a caller can tell the two apart. The phrase is a copy, and accept() leads to done(),
// which also writes pending changes.
void CPhraseDlg::sendSelected() {
    if (editing()) return;
    const int page = currentPage(), i = selectedPhrase();
    chosen_ =
        page >= 0 && i >= 0 ? pages_[static_cast<size_t>(page)].phrases[static_cast<size_t>(i)] : Phrase{};
    accept();
}

bool CPhraseDlg::eventFilter(QObject* watched, QEvent* event) {
    // The viewport also changes width when a scroll bar appears, which resizeEvent of the dialog
    // does not report.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) sizeColumns();
    if (watched == list_ && event->type() == QEvent::KeyPress && !editing()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt go on to the list; Shift is not tested, so Shift+Left
        // still turns the page.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Left:
            if (currentPage() > 0) showPage(currentPage() - 1);
            // Consumed on the first page too, so that the list does not act on the key itself; the
            // right arrow does the same on the last page.
            return true;
        case Qt::Key_Right:
            if (currentPage() + 1 < static_cast<int>(pages_.size())) showPage(currentPage() + 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            sendSelected();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The window's close box arrives here too, so during an edit the first press only cancels the edit
// and the dialog stays open.
void CPhraseDlg::reject() {
    if (editing()) {
        leaveEditing();
        return;
    }
    QDialog::reject();
}

// Closing with Close or Esc also keeps the changes made to pages and phrases; there is no way to
// discard them.
void CPhraseDlg::done(int result) {
    if (changed_) writePhraseFile(path_, pages_); // a failed write loses the changes silently
    const QRect g = geometry();
    placement_.showState = kShowNormalPlacement;
    placement_.left = g.left();
    placement_.top = g.top();
    // The edge is left plus width, as the constructor expects. QRect::right() is one less and
    // would shrink the window by a pixel each time it is reopened.
    placement_.right = g.left() + g.width();
    placement_.bottom = g.top() + g.height();
    QDialog::done(result);
}

} // namespace velmo
