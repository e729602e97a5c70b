// The address bar band (the address box, control 140, labelled "位址：") with its autocomplete popup,
// the connection history menu and the History file behind them. The frame gives it the open request and
// the address text of the current tab; everything else is kept here.
#pragma once

#include "sites/history_file.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QMenuBar;

namespace velmo {

inline constexpr int kAddressBoxId = 140;

struct AddressBarActions {
    std::function<void(const QString& text)> openRequest;
    std::function<void()> focusView;
    // The current tab's address text (with ":" + port when it is not 23), empty without a tab.
    std::function<QString()> currentAddress;
    // A connection history menu item was chosen: its command id.
    std::function<void(int command)> runCommand;
};

class AddressBar : public QWidget {
    Q_OBJECT
public:
    // `historyLimit` is read at every use, so a changed option takes effect at once.
    AddressBar(const int* historyLimit, std::string historyPath, AddressBarActions actions,
               const std::vector<QPixmap>* icons, QWidget* parent = nullptr);
    ~AddressBar() override;

    QComboBox* box() const { return box_; }
    QLineEdit* edit() const;
    QListWidget* popup() const { return popup_; }
    AddressHistories& histories() { return histories_; }

    // History: read at creation of the frame (the drop-down list filled from it), written at exit.
    void readHistory();
    bool writeHistory() const;
    void addToDropDown(const QString& text);
    void addressConnected(const std::string& address);
    void recentConnectionsChanged(const std::vector<std::string>& entries);
    void refreshAddressText();
    void focusBox();
    // cmd::ClearHistory: the two questions, then the file is written.
    void clearHistories();
    void historyLimitChanged();
    void destroyPopup();

    // The connection history menu (ids 8023 + i, the site icon), filled whenever the list changes and
    // as it opens; a greyed line stands in for an empty list.
    QMenu* buildHistoryMenu(QWidget* parent);
    QMenu* historyMenu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int limit() const;
    void syncDropDown();
    void fillHistoryMenu();
    void searchAndShow();
    void showPopup();
    void hidePopup();
    void moveSelection(int delta);
    void choosePopupRow(int row);
    bool editKey(QKeyEvent* e);
    bool inPopup(const QObject* o) const;

    const int* historyLimit_;
    std::string historyPath_;
    AddressBarActions actions_;
    const std::vector<QPixmap>* icons_;
    AddressHistories histories_;
    QComboBox* box_ = nullptr;
    QListWidget* popup_ = nullptr;
    QPointer<QMenu> menu_;
    bool watchingMouse_ = false;
    // Set while the drop-down list has just closed (a choice there closes it, then the box reports it);
    // cleared when the field loses the focus, where the box reports an entry nobody chose.
    bool listChoice_ = false;
};

} // namespace velmo
