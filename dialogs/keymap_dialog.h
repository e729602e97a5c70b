// Dialog 161, the key map editor, and dialog 165, the name dialog that the key map controls and the
// site list ask names with.
#pragma once

#include "sites/keymap.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo {

class HotkeyEdit;

inline constexpr int kKeyMapDialogId = 161;
inline constexpr int kNameDialogId = 165;
// The editor's key field takes Shift, Ctrl, the keypad distinction and Backspace alone, not Alt.
inline constexpr uint8_t kKeyMapAcceptedKeys = 0xCC;
inline constexpr int kMappingTextMaxChars = 14;

class CKeyMapDlg : public QDialog {
    Q_OBJECT
public:
    // Edits `map` in place when "儲存" is pressed; every holder of the map sees the new entries.
    explicit CKeyMapDlg(KeyMap& map, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }           // 1109
    HotkeyEdit* keyField() const { return keyField_; }    // 100
    QLineEdit* mappingField() const { return mapping_; }  // 1003
    QPushButton* addButton() const { return add_; }       // 1121
    QPushButton* modifyButton() const { return modify_; } // 1123
    QPushButton* deleteButton() const { return delete_; } // 1122
    QPushButton* saveButton() const { return save_; }     // IDOK
    QPushButton* cancelButton() const { return cancel_; } // IDCANCEL
    bool inEditMode() const { return mode_ != Mode::Browse; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Mode { Browse, Adding, Modifying };

    void onAdd();
    void onModify();
    void onDelete();
    void enterEditMode(Mode mode);
    void leaveEditMode();
    void confirmEdit();
    void showSelectedRow();
    void showMapping(const QString& text);
    QTreeWidgetItem* selectedRow() const;
    void selectRow(QTreeWidgetItem* item);

    KeyMap& map_;
    Mode mode_ = Mode::Browse;
    bool columnsSized_ = false;
    QTreeWidget* list_ = nullptr;
    HotkeyEdit* keyField_ = nullptr;
    QLineEdit* mapping_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class CNameDlg : public QDialog {
    Q_OBJECT
public:
    // `maxChars` 0: no limit.
    explicit CNameDlg(const QString& text = {}, int maxChars = 0, QWidget* parent = nullptr);

    // A text failing `acceptable` cannot be typed or pasted; the edit keeps what it had.
    void setNameRule(std::function<bool(const QString&)> acceptable);
    QLineEdit* nameEdit() const { return edit_; } // 1019
    QString name() const;

    // Closes only with a non-empty edit (and nothing is shown otherwise).
    void accept() override;

private:
    QLineEdit* edit_ = nullptr;
};

// The name dialog shown once; nothing on Cancel.
std::optional<QString> askName(const QString& text, int maxChars, QWidget* parent = nullptr,
                               std::function<bool(const QString&)> acceptable = {});

} // namespace velmo
