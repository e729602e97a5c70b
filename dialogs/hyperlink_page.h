// Page "超連結" (dialog 404, CHyperLinkPage): the underline switch and the link-type table, edited on a
// copy held in the list and written back when the sheet is confirmed.
#pragma once

#include "sites/options.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace velmo {

class ColorButton;

inline constexpr uint32_t kNewLinkColour = 0x0066FF;

class CHyperLinkPage : public QWidget {
    Q_OBJECT
public:
    explicit CHyperLinkPage(QWidget* parent = nullptr);

    void load(const AppOptions& o);
    // linkTypes becomes the rows in list order; mailRow is computed again.
    void store(AppOptions& o) const;
    bool editing() const { return editing_; }

    QTreeWidget* list() const { return list_; }           // 1017
    QLineEdit* schemeEdit() const { return scheme_; }     // 100
    QLineEdit* programEdit() const { return program_; }   // 1111
    ColorButton* colourButton() const { return colour_; } // 1097
    QPushButton* addButton() const { return add_; }       // 3
    QPushButton* modifyButton() const { return modify_; } // 1001: "儲存 (&S)" while editing
    QPushButton* deleteButton() const { return remove_; } // 1072: "取消 (&C)" while editing
    const std::vector<LinkType>& rows() const { return rows_; }
    int selectedRow() const { return selected_; }
    void selectRow(int row);

signals:
    // The sheet's OK and Cancel and the Close command are off while a row is being edited.
    void editingChanged(bool editing);

private:
    void refill();
    void showSelected();
    void beginEdit();
    void endEdit();
    void onAdd();
    void onModify();
    void onDelete();
    void removeSelected();
    void sortRows(const LinkType* keep);

    QCheckBox* underline_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* scheme_ = nullptr;
    QLineEdit* program_ = nullptr;
    QPushButton* browse_ = nullptr;
    ColorButton* colour_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* remove_ = nullptr;

    std::vector<LinkType> rows_; // in list order
    int selected_ = -1;
    bool editing_ = false;
};

} // namespace velmo
