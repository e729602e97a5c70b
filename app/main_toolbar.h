// The main toolbar (control 117): buttons from the fixed 21-entry table in the order of
// AppOptions.toolbarLayout, the images of Toolbar.bmp, the customisation dialog (cmd::CustomizeToolbar, or
// 1000 from the toolbar's own menu), and the one-button close-connection toolbar (control 145).
#pragma once

#include "sites/options.h"

#include <QDialog>
#include <QPixmap>
#include <QToolBar>
#include <functional>
#include <vector>

class QListWidget;

namespace velmo {

struct ToolbarEntry {
    int image;   // index into Toolbar.bmp; -1 for a separator
    int command; // 0 for a separator
    const char* tooltip;
};
inline constexpr int kSeparatorEntry = 6;
const ToolbarEntry (&toolbarTable())[kMainToolbarButtonCount];

// The table index of the first entry whose command is `command` (a separator: 6), 255 when none is.
uint8_t toolbarIndexOf(int command);

class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    // `run` runs a command; `enabled` tells whether it may run now.
    MainToolbar(std::vector<QPixmap> images, std::function<void(int)> run, std::function<bool(int)> enabled,
                QWidget* parent = nullptr);

    // Buttons for each byte of the layout, in order; bytes that are no table index are skipped.
    void setButtons(const ToolbarLayout& layout);
    // One byte per button: the index of its entry, or 255.
    ToolbarLayout captureLayout() const;
    // The commands of the buttons in order (0 for separators).
    std::vector<int> commands() const;
    void updateEnabled();

    // Customisation: the dialog edits the buttons; at its end the layout is captured into `stored`.
    void customize(ToolbarLayout& stored);
    // Where the toolbar's own menu item (1000) keeps the layout it captures.
    void setStoredLayout(ToolbarLayout* stored) { stored_ = stored; }
    // The picture of a table entry; none for separators and missing images.
    QIcon entryIcon(int index) const;
    // The toolbar's own menu with its one item "自訂工具列", at a point of the screen.
    void showCustomizeMenu(const QPoint& globalPos);

signals:
    void changed();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A greyed button takes no events of its own: its right click is seen here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPixmap> images_;
    std::function<void(int)> run_;
    std::function<bool(int)> enabled_;
    ToolbarLayout* stored_ = nullptr;
};

// The customisation dialog: the buttons on the toolbar and the table's entries that can be added. Every
// insertion and deletion is allowed; "重設" goes back to the layout captured last.
class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizeDialog(MainToolbar& bar, const ToolbarLayout& lastCaptured, QWidget* parent = nullptr);
    QListWidget* available() const { return available_; }
    QListWidget* current() const { return current_; }
    void addSelected();
    void removeSelected();
    void moveSelected(int delta);
    void reset();

private:
    void fill(const ToolbarLayout& layout);
    void apply();
    MainToolbar& bar_;
    ToolbarLayout last_;
    QListWidget* available_ = nullptr;
    QListWidget* current_ = nullptr;
};

// The close-connection toolbar: one 16 x 15 button for cmd::CloseTab.
QToolBar* makeCloseToolbar(std::function<void(int)> run, QWidget* parent = nullptr);

} // namespace velmo
