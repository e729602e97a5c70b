// The key map controls of the page "站台選項": combo box 1118 with the key maps of keyboardDir and the
// buttons that add, edit, rename and delete them. The page places the widget and reads the name back.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QComboBox;
class QPushButton;

namespace velmo {

// What the name dialog lets the user type for a key map: a valid key map name (at most 11 Big5 bytes,
// nothing that leaves keyboardDir) made only of characters Big5 can hold.
bool isTypableKeyMapName(const QString& text);

// Characters the map choice always has room for.
inline constexpr int kKeyMapComboCharacters = 12;

class KeyMapControls : public QWidget {
    Q_OBJECT
public:
    explicit KeyMapControls(std::string keyboardDir, QWidget* parent = nullptr);

    // Lists the folder again and selects `name` (Big5); a name without a file leaves no selection.
    void setSelectedName(const std::string& name);
    // Big5, at most 11 bytes; empty with no selection.
    std::string selectedName() const;

    QComboBox* combo() const { return combo_; }           // 1118
    QPushButton* addButton() const { return add_; }       // 4
    QPushButton* editButton() const { return edit_; }     // 1120
    QPushButton* renameButton() const { return rename_; } // 1007
    QPushButton* deleteButton() const { return delete_; } // 1073

private:
    void refill();
    void updateButtons();
    void selectName(const QString& name);
    void onAdd();
    void onEdit();
    void onRename();
    void onDelete();

    std::string keyboardDir_;
    QComboBox* combo_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace velmo
