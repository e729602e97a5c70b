/*
 * Edits the hotkeys and mnemonics of menu entries on a model in memory and writes the UI file when
 * OK is pressed. The constructor reads the file, builds model_ and fills the tree; selecting an
 * entry then refreshes the right-hand side, and apply() and deleteKey() change the model before
 * redrawing the texts and the key list. Tree items and model nodes are tied together by index
 * through items_ and the item data, so nodes must not be added, removed or reordered once the tree
 * is filled.
 */
#include "dialogs/hotkey_dialog.h"

#include "dialogs/message_box.h"
#include "platform/qt_text.h"
#include "widgets/hotkey_edit.h"
#include "widgets/key_names.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Holds an item's index in model_.nodes; nodeOf() reads it back.
constexpr int kNodeRole = Qt::UserRole;

// A menu text may hold a tab before its key names; four spaces keep that gap visible in a label or
// tree row.
QString displayText(const std::string& big5) {
    QString t = big5ToQString(big5);
    t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return t;
}

QString nameOf(int id) {
    return QString::number(id);
}

} // namespace

HotkeyDialog::HotkeyDialog(const std::string& uiPath, QWidget* parent) : QDialog(parent), uiPath_(uiPath) {
    setWindowTitle(QStringLiteral("自訂操作熱鍵"));
    setObjectName(QStringLiteral("154"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(nameOf(kHotkeyTreeId));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumWidth(300);
    // Kept hidden while it is empty; fillTree() shows it once the items are in place.
    tree_->hide();

    auto* help =
        new QLabel(QStringLiteral("從左邊項目中選出要設定熱鍵的功能，然後在右邊輸入熱鍵處按下想要的熱鍵，完成"
                                  "後按下按鈕即可將熱鍵套用到該功能"
                                  "表項目，請注意不要將同一熱鍵重複指定給不同功能，全部完成後按確定即可。"));
    help->setWordWrap(true);
    keyList_ = new QListWidget(this);
    keyList_->setObjectName(nameOf(kHotkeyListId));
    deleteButton_ = new QPushButton(QStringLiteral("刪除選取的熱鍵"), this);
    deleteButton_->setObjectName(nameOf(kHotkeyDeleteId));
    // Buttons in a QDialog are auto-default, so Enter could click one of them. This is switched
    // off for all four buttons of this dialog.
    deleteButton_->setAutoDefault(false);
    keyEdit_ = new HotkeyEdit(this);
    keyEdit_->setObjectName(nameOf(kHotkeyEditId));
    mnemonicEdit_ = new QLineEdit(this);
    mnemonicEdit_->setObjectName(nameOf(kHotkeyMnemonicId));
    mnemonicEdit_->setMaxLength(1);
    mnemonicEdit_->setFixedWidth(40);
    mnemonicEdit_->installEventFilter(this);
    applyButton_ = new QPushButton(QStringLiteral("套用這個熱鍵"), this);
    applyButton_->setObjectName(nameOf(kHotkeyApplyId));
    applyButton_->setAutoDefault(false);
    owner_ = new QLabel(this);
    owner_->setTextFormat(Qt::PlainText); // a menu text of the UI file
    owner_->setObjectName(nameOf(kHotkeyOwnerId));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("確定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* right = new QGridLayout;
    int row = 0;
    right->addWidget(help, row++, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("本功能目前使用的熱鍵："), this), row++, 0, 1, 2);
    right->addWidget(keyList_, row++, 0, 1, 2);
    right->addWidget(deleteButton_, row++, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("請在此輸入新的熱鍵："), this), row++, 0, 1, 2);
    right->addWidget(keyEdit_, row, 0);
    right->addWidget(mnemonicEdit_, row++, 1);
    right->addWidget(applyButton_, row++, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("此熱鍵目前指定給："), this), row++, 0, 1, 2);
    right->addWidget(owner_, row++, 0, 1, 2);
    right->setRowStretch(row, 1);

    auto* columns = new QHBoxLayout;
    columns->addWidget(tree_, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(keyEdit_, &HotkeyEdit::keyCaptured, this, [this] { keyCaptured(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { apply(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteKey(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &HotkeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HotkeyDialog::reject);

    UiDefinition ui;
    readUiFile(uiPath_, ui); // a missing file shows an empty tree
    model_ = makeHotkeyModel(ui);
    fillTree();
    // Run once by hand so that the right-hand side matches the selection before any change signal
    // arrives.
    selectionChanged();
}

void HotkeyDialog::fillTree() {
    items_.assign(model_.nodes.size(), nullptr);
    for (size_t i = 0; i < model_.nodes.size(); ++i) {
        const HotkeyNode& n = model_.nodes[i];
        // Relies on parents coming before their children in model_.nodes. A parent further down
        // would still be nullptr here, and its child would end up at the top level.
        QTreeWidgetItem* parent = n.record.parent >= 0 ? items_[n.record.parent] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, n.isSeparator() ? QStringLiteral("──────────") : displayText(n.record.text));
        item->setData(0, kNodeRole, static_cast<int>(i));
        items_[i] = item;
    }
    tree_->expandAll();
    if (tree_->topLevelItemCount() > 0)
        tree_->scrollToItem(tree_->topLevelItem(0), QAbstractItemView::PositionAtTop);
    tree_->show();
}

QTreeWidgetItem* HotkeyDialog::itemOf(int node) const {
    return node >= 0 && node < static_cast<int>(items_.size()) ? items_[node] : nullptr;
}

// Gives -1 without an item, which the callers test for before they index model_.nodes.
int HotkeyDialog::nodeOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, kNodeRole).toInt() : -1;
}

int HotkeyDialog::selectedNode() const {
    return nodeOf(tree_->currentItem());
}

HotkeySelection HotkeyDialog::selection() const {
    HotkeySelection s;
    s.node = selectedNode();
    const QString m = mnemonicEdit_->text();
    // Just a single ASCII character counts as a mnemonic; with an empty field or a wide character,
    // s.mnemonic keeps its default.
    if (m.size() == 1 && m[0].unicode() < 0x80) s.mnemonic = static_cast<char>(m[0].unicode());
    return s;
}

void HotkeyDialog::fillKeyList() {
    keyList_->clear();
    const int node = selectedNode();
    // Separators and popups have no keys of their own, so the list stays empty for them.
    if (node < 0 || !model_.nodes[node].isItem()) return;
    const std::vector<HotkeyKey>& keys = model_.keysOf(node);
    for (size_t e = 0; e < keys.size(); ++e) {
        if (keys[e].key == 0) continue;
        auto* line = new QListWidgetItem(keyText(keys[e].modifiers, keys[e].key), keyList_);
        // Empty slots are skipped, so a row number is not a slot number. With slots 0, 1 and 2 and
        // slot 1 empty, rows 0 and 1 carry 0 and 2; deleteKey() needs the slot.
        line->setData(Qt::UserRole, static_cast<int>(e));
    }
    if (keyList_->count() > 0) keyList_->setCurrentRow(0);
}

// Keys are added and removed by command number rather than by node, so a change can reach entries
// other than the selected one. All texts are therefore written again, except for separators, which
// keep their drawn line.
void HotkeyDialog::refreshTexts() {
    for (size_t i = 0; i < model_.nodes.size(); ++i)
        if (!model_.nodes[i].isSeparator()) items_[i]->setText(0, displayText(model_.nodes[i].record.text));
}

// Everything belonging to the previous entry is cleared first, so a key captured for it cannot be
// applied to the new one by mistake. What may be edited then depends on the kind of entry: nothing
// for a separator, no key for a popup.
void HotkeyDialog::selectionChanged() {
    keyList_->clear();
    owner_->clear();
    keyEdit_->clearCombination();
    const int node = selectedNode();
    if (node < 0 || model_.nodes[node].isSeparator()) {
        mnemonicEdit_->clear();
        mnemonicEdit_->setEnabled(false);
        keyEdit_->setEnabled(false);
        return;
    }
    const HotkeyNode& n = model_.nodes[node];
    const bool popup = n.record.isPopup();
    if (n.record.isShown()) {
        // The search stops at the tab, so the key names behind it cannot supply the mnemonic. A
        // result of 0 means there is none and leaves the field empty.
        const char m = mnemonicOf(textBeforeTab(n.record.text));
        mnemonicEdit_->setText(m ? QString(QChar(static_cast<uchar>(m))) : QString());
        mnemonicEdit_->setEnabled(true);
        keyEdit_->setEnabled(!popup);
    } else {
        mnemonicEdit_->clear();
        mnemonicEdit_->setEnabled(false);
        keyEdit_->setEnabled(!popup);
    }
    if (!popup) fillKeyList();
}

void HotkeyDialog::keyCaptured() {
    // Looks up who holds the captured key before anything is changed; a negative result means that
    // no entry uses it.
    const int owner = findKeyOwner(model_, {keyEdit_->modifiers(), keyEdit_->key()});
    owner_->setText(owner >= 0 ? displayText(model_.nodes[owner].record.text) : QStringLiteral("未指定"));
}

void HotkeyDialog::apply() {
    const int node = selectedNode();
    if (node < 0 || model_.nodes[node].isSeparator()) return;
    const HotkeySelection sel = selection();
    // With no key captured, or on a popup, there is just the mnemonic to apply: the entry's text
    // is rebuilt and its keys stay as they are.
    if (!keyEdit_->hasKey() || !model_.nodes[node].isItem()) {
        rebuildText(model_, node, sel);
        refreshTexts();
        return;
    }
    const HotkeyKey k{keyEdit_->modifiers(), keyEdit_->key()};
    const uint16_t command = model_.nodes[node].record.value;
    const int owner = findKeyOwner(model_, k);
    if (owner >= 0) {
        const uint16_t ownerCommand = model_.nodes[owner].record.value;
        // The question is asked when the key belongs to a different command. Refusing returns
        // before the model is touched.
        if (ownerCommand != command &&
            !askOkCancel(
                this, QStringLiteral("此熱鍵原本指定給其他功能，若繼續則\n\n原功能的熱鍵會被取消，要繼續?")))
            return;
        // Also runs when the key already belongs to this command; taking it out before adding it
        // again keeps it from being listed twice.
        removeKeyFromCommand(model_, ownerCommand, k, sel);
    }
    addKeyToCommand(model_, command, k, sel);
    refreshTexts();
    fillKeyList();
    // The key now belongs to the selected entry, so the owner label is set directly instead of
    // being looked up again.
    owner_->setText(displayText(model_.nodes[node].record.text));
}

void HotkeyDialog::deleteKey() {
    const int node = selectedNode();
    QListWidgetItem* line = keyList_->currentItem();
    if (node < 0 || !line || !model_.nodes[node].isItem()) return;
    if (!askOkCancel(this, QStringLiteral("確定要刪除?"))) return;
    keyEdit_->clearCombination();
    // The slot number stored by fillKeyList(), not the row; it is checked against the present list
    // before use.
    const size_t e = static_cast<size_t>(line->data(Qt::UserRole).toInt());
    const std::vector<HotkeyKey>& keys = model_.keysOf(node);
    if (e >= keys.size()) return;
    // Copied because keys may refer to the very list that the removal changes.
    const HotkeyKey k = keys[e];
    removeKeyFromCommand(model_, model_.nodes[node].record.value, k, selection());
    refreshTexts();
    fillKeyList();
}

// The one place where the file is written, so Cancel drops all edits. If writing fails, the edits
// are still in model_ and OK can be pressed again.
void HotkeyDialog::accept() {
    if (!writeUiFile(uiPath_, uiDefinitionOf(model_))) return; // stays open
    QDialog::accept();
}

// The field holds one character and would refuse a second. An ASCII letter or digit therefore
// replaces the content directly: typing B over A gives B. Other keys, such as Backspace, go on to
// the field as usual.
bool HotkeyDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mnemonicEdit_ && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (t.size() == 1 && t[0].unicode() < 0x80 && t[0].isLetterOrNumber()) {
            mnemonicEdit_->setText(t);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velmo
