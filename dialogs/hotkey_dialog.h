// Dialog 154 "自訂操作熱鍵": the whole menu tree of the UI file, the keys of each command, and the file
// written back on OK.
#pragma once

#include "dialogs/hotkey_model.h"

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo {

class HotkeyEdit;

// Control ids, also the controls' object names.
inline constexpr int kHotkeyTreeId = 1088, kHotkeyListId = 1017, kHotkeyDeleteId = 1072, kHotkeyEditId = 1090,
                     kHotkeyMnemonicId = 1001, kHotkeyApplyId = 1089, kHotkeyOwnerId = 1094;

class HotkeyDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the UI file at `uiPath`; OK writes it there.
    explicit HotkeyDialog(const std::string& uiPath, QWidget* parent = nullptr);

    const HotkeyModel& model() const { return model_; }
    QTreeWidget* tree() const { return tree_; }
    // The tree item of a node, and back.
    QTreeWidgetItem* itemOf(int node) const;
    int nodeOf(const QTreeWidgetItem* item) const;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree();
    void selectionChanged();
    void keyCaptured();
    void apply();
    void deleteKey();
    void refreshTexts();
    void fillKeyList();
    int selectedNode() const;
    HotkeySelection selection() const;

    std::string uiPath_;
    HotkeyModel model_;
    std::vector<QTreeWidgetItem*> items_;
    QTreeWidget* tree_ = nullptr;
    QListWidget* keyList_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    HotkeyEdit* keyEdit_ = nullptr;
    QLineEdit* mnemonicEdit_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QLabel* owner_ = nullptr;
};

} // namespace velmo
