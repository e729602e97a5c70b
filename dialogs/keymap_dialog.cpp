/*
 * Two dialogs: an editor for the keys of one key map with the bytes each is mapped to, and a small
 * prompt for a name. The editor works on the rows of a tree widget, which carry modifiers, key
 * code and bytes as item data; the map itself changes only in accept, which rebuilds its entries
 * from the rows and saves them. Until then mode_ decides what the buttons do: in Browse the fields
 * mirror the selected row, in Adding and Modifying they can be edited until confirmEdit or a
 * cancel goes back through leaveEditMode. askName runs the prompt and hands back its text.
 */
#include "dialogs/keymap_dialog.h"

#include "common/big5_codec.h"
#include "platform/qt_text.h"
#include "sites/notation.h"
#include "widgets/hotkey_edit.h"
#include "widgets/key_names.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cstdio>

namespace velmo {
namespace {

// Item data on column 0 of a row. Saving reads these values and not the displayed texts, which are
// for the user.
constexpr int kModifiersRole = Qt::UserRole;
constexpr int kKeyCodeRole = Qt::UserRole + 1;
// The row's bytes as they will be saved: rows that were never edited keep exactly what the file held,
// whatever their notation text would convert back to.
constexpr int kBytesRole = Qt::UserRole + 2;

const QString kAddText = QStringLiteral("新增");
const QString kModifyText = QStringLiteral("修改");
const QString kDeleteText = QStringLiteral("刪除");
const QString kConfirmText = QStringLiteral("儲存");
const QString kCancelText = QStringLiteral("取消");

// The notation of a mapping as the edit field shows it. Bytes that are no Big5 character would show as
// U+FFFD and come back as "?", so they are written as "\x" escapes, which read back as the same byte.
QString mappingText(std::string_view bytes) {
    std::string notation = bytesToNotation(bytes);
    std::string shown;
    for (size_t i = 0; i < notation.size(); ++i) {
        // Unsigned on purpose: where char is signed, 0xA4 would be negative and pass the test
        // below as ASCII.
        auto b = static_cast<uint8_t>(notation[i]);
        if (b < 0x80) {
            shown += notation[i];
        } else if (i + 1 < notation.size() &&
                   decodeBig5Pair(b, static_cast<uint8_t>(notation[i + 1])) != kReplacementChar) {
            shown.append(notation, i, 2);
            // Skips the trail byte just copied. It can look like ASCII: without this, 0xA4 0x40
            // would be followed by a stray "@".
            ++i;
        } else {
            // A high byte without a valid partner is escaped alone, and the next byte gets its own
            // chance to start a pair. 0xFF becomes the four characters \xff, which with the
            // closing zero fill the array.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            shown += hex;
        }
    }
    return big5ToQString(shown);
}

// Writes texts and data together so that the display and what accept saves agree. confirmEdit
// counts on column 1 being mappingText of the row's bytes when it tests whether the mapping was
// changed.
void setRow(QTreeWidgetItem* item, uint8_t modifiers, uint16_t keyCode, std::string_view bytes) {
    item->setText(0, keyText(modifiers, keyCode));
    item->setText(1, mappingText(bytes));
    item->setData(0, kModifiersRole, modifiers);
    item->setData(0, kKeyCodeRole, keyCode);
    item->setData(0, kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Meant for rows filled by setRow; a row without the data would read as 0.
uint8_t rowModifiers(const QTreeWidgetItem* item) {
    return static_cast<uint8_t>(item->data(0, kModifiersRole).toUInt());
}
uint16_t rowKeyCode(const QTreeWidgetItem* item) {
    return static_cast<uint16_t>(item->data(0, kKeyCodeRole).toUInt());
}

void showError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("錯誤"), text);
}

// Turns a yes/no rule into a filter for a QLineEdit, which refuses a change that validates as
// Invalid.
class RuleValidator : public QValidator {
public:
    RuleValidator(std::function<bool(const QString&)> rule, QObject* parent)
        : QValidator(parent), rule_(std::move(rule)) {}
    State validate(QString& input, int&) const override {
        // Empty is let through whatever the rule says, or the user could not clear the field to
        // type another name. CNameDlg::accept is what holds back an empty one.
        if (input.isEmpty()) return Intermediate;
        return rule_(input) ? Acceptable : Invalid;
    }

private:
    std::function<bool(const QString&)> rule_;
};

} // namespace

// Keeps a reference to the map, which therefore has to outlive the dialog.
CKeyMapDlg::CKeyMapDlg(KeyMap& map, QWidget* parent) : QDialog(parent), map_(map) {
    setWindowTitle(QStringLiteral("編輯鍵盤按鍵對映：") + big5ToQString(map.keyMapName));
    resize(460, 420);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("鍵盤按鍵"), QStringLiteral("對映的設定值")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setColumnWidth(0, 200);

    keyField_ = new HotkeyEdit(this);
    keyField_->setAcceptedKeys(kKeyMapAcceptedKeys);
    mapping_ = new QLineEdit(this);
    mapping_->setMaxLength(kMappingTextMaxChars);

    add_ = new QPushButton(kAddText, this);
    modify_ = new QPushButton(kModifyText, this);
    delete_ = new QPushButton(kDeleteText, this);
    save_ = new QPushButton(QStringLiteral("儲存"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    save_->setDefault(true);

    auto* help =
        new QLabel(QStringLiteral("說明：\n有些站台按下Enter不是送出CR而是CRLF，則請將鍵盤Enter對映為^M^J，"
                                  "也有少數特殊站台，Del不使用ESC[3~，而要改用\\x7f，請自行設定。"),
                   this);
    help->setWordWrap(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("在此輸入要定義的鍵盤按鍵  (直接按鍵)"), this), 0, 0, 1, 2);
    fields->addWidget(keyField_, 1, 0, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("對映"), this), 2, 0);
    fields->addWidget(mapping_, 2, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add_);
    rowButtons->addWidget(modify_);
    rowButtons->addWidget(delete_);
    fields->addLayout(rowButtons, 3, 0, 1, 2);
    auto* dialogButtons = new QHBoxLayout;
    dialogButtons->addStretch();
    dialogButtons->addWidget(save_);
    dialogButtons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(fields);
    layout->addWidget(help);
    layout->addLayout(dialogButtons);

    // Rows sorted by their key text; rows added later go to the top until the dialog is opened again.
    std::vector<const KeyMapEntry*> sorted;
    // Pointers into the map are enough here, as its entries do not change before accept.
    for (const KeyMapEntry& e : map.entries) sorted.push_back(&e);
    // The sort ignores case and is stable: entries with equal key texts keep the order they have
    // in the map.
    std::stable_sort(sorted.begin(), sorted.end(), [](const KeyMapEntry* a, const KeyMapEntry* b) {
        return keyText(a->keyModifiers, a->keyCode)
                   .compare(keyText(b->keyModifiers, b->keyCode), Qt::CaseInsensitive) < 0;
    });
    for (const KeyMapEntry* e : sorted)
        setRow(new QTreeWidgetItem(list_), e->keyModifiers, e->keyCode, mappedBytesOf(*e));

    // Selection changes during an edit are ignored, so that they cannot overwrite the fields;
    // leaveEditMode refreshes them afterwards.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (mode_ == Mode::Browse) showSelectedRow();
    });
    connect(add_, &QPushButton::clicked, this, &CKeyMapDlg::onAdd);
    connect(modify_, &QPushButton::clicked, this, &CKeyMapDlg::onModify);
    connect(delete_, &QPushButton::clicked, this, &CKeyMapDlg::onDelete);
    connect(save_, &QPushButton::clicked, this, &CKeyMapDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CKeyMapDlg::reject);

    // Sets the Browse state of buttons and fields. With an empty map topLevelItem(0) is null,
    // which selectRow takes as no selection, and the fields end up blank.
    leaveEditMode();
    selectRow(list_->topLevelItem(0));
    showSelectedRow();
}

void CKeyMapDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Done at the first show, when the layout has given the viewport its width, and not again, so
    // that widths the user dragged survive a later show. The 240 is the 200 of the first column
    // and 40 to spare: a viewport of 430 gives the second column 190, one of 300 the minimum of
    // 80.
    if (columnsSized_) return;
    columnsSized_ = true;
    list_->setColumnWidth(1, std::max(80, list_->viewport()->width() - 240));
}

QTreeWidgetItem* CKeyMapDlg::selectedRow() const {
    QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Null clears the selection and leaves it empty. In Browse mode the selection signal also updates
// the fields.
void CKeyMapDlg::selectRow(QTreeWidgetItem* item) {
    list_->clearSelection();
    if (!item) return;
    item->setSelected(true);
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
}

// Has to raise the limit before setting the text, because QLineEdit cuts at the limit in force.
// Four escaped bytes already take 16 characters, so the limit becomes 16 for that row; an empty
// text brings it back to 14.
void CKeyMapDlg::showMapping(const QString& text) {
    // The limit is for typing: a row read from a file may show longer, and must not lose its end.
    mapping_->setMaxLength(std::max<int>(kMappingTextMaxChars, static_cast<int>(text.size())));
    mapping_->setText(text);
}

void CKeyMapDlg::showSelectedRow() {
    QTreeWidgetItem* item = selectedRow();
    if (!item) {
        keyField_->clearCombination();
        showMapping({});
        return;
    }
    keyField_->setCombination(rowModifiers(item), rowKeyCode(item));
    showMapping(item->text(1));
}

void CKeyMapDlg::onAdd() {
    if (mode_ == Mode::Browse) {
        enterEditMode(Mode::Adding);
    } else if (mode_ == Mode::Adding) {
        confirmEdit();
    }
}

void CKeyMapDlg::onModify() {
    if (mode_ == Mode::Browse) {
        // With no row selected there is nothing to modify and the click does nothing.
        if (selectedRow()) enterEditMode(Mode::Modifying);
    } else if (mode_ == Mode::Modifying) {
        confirmEdit();
    }
}

// In an edit this button is the cancel: what was typed is dropped, since leaveEditMode loads the
// fields from the selected row again.
void CKeyMapDlg::onDelete() {
    if (mode_ != Mode::Browse) {
        leaveEditMode();
        return;
    }
    QTreeWidgetItem* item = selectedRow();
    if (!item) return;
    if (QMessageBox::question(this, QStringLiteral("確認"), QStringLiteral("確定刪除?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return;
    // The position is taken before the delete, which also removes the row from the tree. The row
    // that moves up is selected next, or the new last one: deleting index 2 of three rows leaves
    // two, and min(2, 1) selects index 1.
    int index = list_->indexOfTopLevelItem(item);
    delete item;
    int count = list_->topLevelItemCount();
    selectRow(count ? list_->topLevelItem(std::min(index, count - 1)) : nullptr);
    showSelectedRow();
}

// The list is locked so that the row being modified stays selected, and save and cancel so that
// the dialog's own buttons cannot close it halfway through an edit. The button that started the
// edit becomes its confirm button and the delete button its cancel.
void CKeyMapDlg::enterEditMode(Mode mode) {
    mode_ = mode;
    list_->setEnabled(false);
    save_->setEnabled(false);
    cancel_->setEnabled(false);
    keyField_->setEnabled(true);
    mapping_->setEnabled(true);
    QPushButton* starter = mode == Mode::Adding ? add_ : modify_;
    QPushButton* other = mode == Mode::Adding ? modify_ : add_;
    starter->setText(kConfirmText);
    delete_->setText(kCancelText);
    other->setEnabled(false);
    if (mode == Mode::Adding) {
        // A new row starts from blank fields, at the key; modifying keeps the row's values and
        // starts at the mapping, with the key still open to change.
        keyField_->clearCombination();
        showMapping({});
        keyField_->setFocus();
    } else {
        mapping_->setFocus();
        mapping_->selectAll();
    }
}

// The one way back to Browse, used by the constructor, by cancel and by confirmEdit. It resets
// every button without asking which edit was running, and mode_ comes first so that the rest runs
// as Browse.
void CKeyMapDlg::leaveEditMode() {
    mode_ = Mode::Browse;
    add_->setText(kAddText);
    modify_->setText(kModifyText);
    delete_->setText(kDeleteText);
    add_->setEnabled(true);
    modify_->setEnabled(true);
    delete_->setEnabled(true);
    list_->setEnabled(true);
    save_->setEnabled(true);
    cancel_->setEnabled(true);
    keyField_->setEnabled(false);
    mapping_->setEnabled(false);
    showSelectedRow();
}

// Moves the fields into a row. Each refusal returns without leaving edit mode, so the user can
// correct the input and confirm again.
void CKeyMapDlg::confirmEdit() {
    QString text = mapping_->text();
    if (text.isEmpty() || !keyField_->hasKey()) {
        showError(this, QStringLiteral("設定不完整!"));
        return;
    }
    uint8_t modifiers = keyField_->modifiers();
    uint16_t keyCode = keyField_->key();
    QTreeWidgetItem* item = nullptr;
    if (mode_ == Mode::Adding) {
        // Checked before the row is created, so a refused key leaves the list as it was. Both
        // modifiers and key code must match to count as the same key.
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list_->topLevelItem(i);
            if (rowModifiers(row) == modifiers && rowKeyCode(row) == keyCode) {
                showError(this, QStringLiteral("指定的按鍵已經存在，無法重複指定!"));
                return;
            }
        }
        item = new QTreeWidgetItem;
        list_->insertTopLevelItem(0, item);
    } else {
        // The list was disabled for the edit, so this is still the row it began with.
        item = selectedRow();
        if (!item) return;
    }
    std::string bytes;
    if (mode_ == Mode::Modifying && text == item->text(1)) {
        // Only the key changed: the row keeps its bytes.
        QByteArray kept = item->data(0, kBytesRole).toByteArray();
        bytes.assign(kept.constData(), static_cast<size_t>(kept.size()));
    } else {
        bytes = notationToBytes(qStringToBig5(text));
    }
    // The row shows what will be saved: cut to 12 bytes, up to a 0 byte.
    setRow(item, modifiers, keyCode, mappedBytesOf(makeKeyMapEntry(keyCode, modifiers, bytes)));
    // Still in edit mode here, so the selection signal is ignored; leaveEditMode then shows the
    // row as it was stored, perhaps shorter than typed.
    selectRow(item);
    leaveEditMode();
}

// Builds the full list first and only then replaces the map's entries, in the order of the rows,
// before the map is saved.
void CKeyMapDlg::accept() {
    std::vector<KeyMapEntry> entries;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list_->topLevelItem(i);
        QByteArray bytes = row->data(0, kBytesRole).toByteArray();
        entries.push_back(
            makeKeyMapEntry(rowKeyCode(row), rowModifiers(row),
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    }
    map_.entries = std::move(entries);
    saveKeyMap(map_);
    QDialog::accept();
}

CNameDlg::CNameDlg(const QString& text, int maxChars, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("編輯"));
    edit_ = new QLineEdit(text, this);
    // Also cuts a starting text that is too long: with a limit of 11, a text of 15 characters
    // keeps its first 11.
    if (maxChars > 0) edit_->setMaxLength(maxChars);
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CNameDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNameDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("請輸入名稱："), this));
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    edit_->selectAll();
}

// An empty function removes the rule. The edit is made the validator's parent because setValidator
// does not take ownership.
void CNameDlg::setNameRule(std::function<bool(const QString&)> acceptable) {
    edit_->setValidator(acceptable ? new RuleValidator(std::move(acceptable), edit_) : nullptr);
}

QString CNameDlg::name() const {
    return edit_->text();
}

// Refusing here keeps the dialog open and means that an accepted name has at least one character.
void CNameDlg::accept() {
    if (edit_->text().isEmpty()) return;
    QDialog::accept();
}

// Blocks until the dialog is closed. A returned value is never empty text; Cancel gives nullopt
// instead.
std::optional<QString> askName(const QString& text, int maxChars, QWidget* parent,
                               std::function<bool(const QString&)> acceptable) {
    CNameDlg dlg(text, maxChars, parent);
    if (acceptable) dlg.setNameRule(std::move(acceptable));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.name();
}

} // namespace velmo
