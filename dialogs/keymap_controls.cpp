/*
 * Offers the keyboard maps of a folder in a combo box, with buttons to add, edit, rename and
 * delete them. Names are Big5 bytes towards the map functions and QString towards the widgets, and
 * are converted at each crossing. The combo is filled from the folder by refill, which leaves
 * nothing selected, so selectName follows it where a choice is wanted. Adding and editing acquire
 * a map, let the dialog work on it and release it again.
 */
#include "dialogs/keymap_controls.h"

#include "dialogs/keymap_dialog.h"
#include "platform/qt_text.h"
#include "sites/keymap.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace velmo {
namespace {

QString defaultName() {
    return big5ToQString(kDefaultKeyMapName);
}

std::string cutName(std::string name) {
    // The limit counts Big5 bytes, not characters.
    if (name.size() > static_cast<size_t>(kKeyMapNameMaxBytes)) name.resize(kKeyMapNameMaxBytes);
    return name;
}

} // namespace

bool isTypableKeyMapName(const QString& text) {
    std::string big5 = qStringToBig5(text);
    // A character that Big5 cannot hold does not survive the way there and back, so the comparison
    // refuses it before the name's own rules are tested.
    return big5ToQString(big5) == text && isValidKeyMapName(big5);
}

KeyMapControls::KeyMapControls(std::string keyboardDir, QWidget* parent)
    : QWidget(parent), keyboardDir_(std::move(keyboardDir)) {
    combo_ = new QComboBox(this);
    // Wide enough for a usual map name whatever the buttons beside it take.
    combo_->setMinimumContentsLength(kKeyMapComboCharacters);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    add_ = new QPushButton(QStringLiteral("新增鍵盤對映"), this);
    edit_ = new QPushButton(QStringLiteral("編輯"), this);
    rename_ = new QPushButton(QStringLiteral("改名"), this);
    delete_ = new QPushButton(QStringLiteral("刪除"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(combo_, 1);
    layout->addWidget(add_);
    layout->addWidget(edit_);
    layout->addWidget(rename_);
    layout->addWidget(delete_);

    connect(combo_, &QComboBox::currentIndexChanged, this, &KeyMapControls::updateButtons);
    connect(add_, &QPushButton::clicked, this, &KeyMapControls::onAdd);
    connect(edit_, &QPushButton::clicked, this, &KeyMapControls::onEdit);
    connect(rename_, &QPushButton::clicked, this, &KeyMapControls::onRename);
    connect(delete_, &QPushButton::clicked, this, &KeyMapControls::onDelete);
    refill();
}

void KeyMapControls::refill() {
    combo_->clear();
    for (const std::string& name : listKeyMapNames(keyboardDir_)) combo_->addItem(big5ToQString(name));
    // A combo box selects its first item when it is filled from empty; this takes that choice
    // back.
    combo_->setCurrentIndex(-1);
    updateButtons();
}

void KeyMapControls::selectName(const QString& name) {
    // findText gives -1 for a name that is not listed, which leaves the combo without a selection.
    // The buttons are updated explicitly because an unchanged index emits no signal.
    combo_->setCurrentIndex(combo_->findText(name, Qt::MatchExactly));
    updateButtons();
}

void KeyMapControls::setSelectedName(const std::string& name) {
    refill();
    selectName(big5ToQString(cutName(name)));
}

std::string KeyMapControls::selectedName() const {
    return cutName(qStringToBig5(combo_->currentText()));
}

void KeyMapControls::updateButtons() {
    QString name = combo_->currentText();
    // The default map can be edited but neither renamed nor deleted: onAdd copies its entries into
    // a new map, and onDelete falls back to it.
    bool changeable = !name.isEmpty() && name != defaultName();
    rename_->setEnabled(changeable);
    delete_->setEnabled(changeable);
}

void KeyMapControls::onAdd() {
    std::optional<QString> typed = askName({}, kKeyMapNameMaxBytes, this, isTypableKeyMapName);
    if (!typed) return;
    std::string name = qStringToBig5(*typed);
    if (!isValidKeyMapName(name)) return;
    // A map of that name would be overwritten, and a held one changed where Cancel cannot undo it.
    if (keyMapNameTaken(keyboardDir_, name)) {
        QMessageBox::critical(this, QStringLiteral("錯誤"), QStringLiteral("此名稱已經存在，無法重複指定!"));
        return;
    }
    // The new map starts with the default map's entries. The defaults are needed only for the copy
    // and are released at once, while the new map is held until the dialog is done.
    KeyMap* map = acquireKeyMap(keyboardDir_, name);
    KeyMap* defaults = acquireKeyMap(keyboardDir_, kDefaultKeyMapName);
    map->entries = defaults->entries;
    releaseKeyMap(defaults);
    bool saved = false;
    {
        // The dialog is given the map itself, so the inner block destroys it before the map is
        // released.
        CKeyMapDlg dlg(*map, this);
        saved = dlg.exec() == QDialog::Accepted;
    }
    releaseKeyMap(map);
    if (!saved) return;
    // Listed from the folder, so the name shows only when its file was written.
    refill();
    selectName(*typed);
}

void KeyMapControls::onEdit() {
    std::string name = selectedName();
    if (name.empty()) return;
    KeyMap* map = acquireKeyMap(keyboardDir_, name);
    {
        CKeyMapDlg dlg(*map, this);
        // The result does not matter here: editing changes no name, so the list stays as it is.
        dlg.exec();
    }
    releaseKeyMap(map);
}

void KeyMapControls::onRename() {
    std::string oldName = selectedName();
    if (oldName.empty()) return;
    std::optional<QString> typed =
        askName(combo_->currentText(), kKeyMapNameMaxBytes, this, isTypableKeyMapName);
    // If the user cancels or the rename fails, the combo keeps the old name.
    if (!typed || !renameKeyMap(keyboardDir_, oldName, qStringToBig5(*typed))) return;
    combo_->setItemText(combo_->currentIndex(), *typed);
    // Changing an item's text leaves the index alone, so currentIndexChanged does not fire and the
    // buttons need this call.
    updateButtons();
}

void KeyMapControls::onDelete() {
    std::string name = selectedName();
    if (name.empty()) return;
    if (QMessageBox::question(this, QStringLiteral("確認"), QStringLiteral("確定要刪除?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return;
    // The entry is removed from the combo only after the map itself could be deleted; on failure
    // it stays listed and selected.
    if (!deleteKeyMap(keyboardDir_, name)) {
        QMessageBox::critical(this, QStringLiteral("錯誤"),
                              QStringLiteral("無法刪除，可能此鍵盤對映正在使用中"));
        return;
    }
    combo_->removeItem(combo_->currentIndex());
    // Removing the current item makes the combo pick a neighbour, which this replaces with the
    // default map, or with no selection if that is not listed.
    selectName(defaultName());
}

} // namespace velmo
