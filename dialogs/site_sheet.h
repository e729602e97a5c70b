// The sheet "站台設定" that edits one site: its page "連線" (CConnectPage: host, port and name, and for an
// SSH address the button that forgets its kept password) and the pages other parts add after it (the
// site options and the automatic replies).
#pragma once

#include "dialogs/property_sheet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmo {

inline constexpr int kSiteSheetHostId = 1000, kSiteSheetPortId = 1001, kSiteSheetNameId = 1019;

struct ConnectData {
    QString host;
    QString port;
    QString name;
};

class CConnectPage : public QWidget {
    Q_OBJECT
public:
    // `hosts`: the address history, each entry without its port.
    CConnectPage(const ConnectData& data, const QStringList& hosts, QWidget* parent = nullptr);
    QComboBox* hostBox() const { return host_; }  // 1000
    QLineEdit* portEdit() const { return port_; } // 1001
    QLineEdit* nameEdit() const { return name_; } // 1019
    // "忘記記住的密碼": enabled for an SSH address while the program has a password store.
    QPushButton* forgetPasswordButton() const { return forget_; }
    QLabel* forgetPasswordNote() const { return forgetNote_; }
    // The page's data: an empty name becomes the host, an empty port "23".
    ConnectData data() const;
    // The name the address's kept password goes under; empty for an address that is not SSH.
    std::string keptPasswordAddress() const;

private:
    void updateForgetButton();
    void forgetPassword();

    QComboBox* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* forget_ = nullptr;
    QLabel* forgetNote_ = nullptr;
};

class CSiteSheet : public CPropertySheet {
    Q_OBJECT
public:
    CSiteSheet(const ConnectData& data, const QStringList& hosts, QWidget* parent = nullptr);

    CConnectPage* connectPage() const { return connect_; }
    // Steps of the pages after "連線", run on OK in the order added once the connect page's data was
    // accepted; one that returns false keeps the sheet open and the steps after it do not run.
    void addConfirmStep(std::function<bool()> step);
    void addCancelStep(std::function<void()> step);
    // Asked on OK with the connect page's data: an empty text accepts it, any other text is shown and
    // the sheet stays open.
    std::function<QString(const ConnectData&)> check;

private:
    bool confirm();

    CConnectPage* connect_ = nullptr;
    std::vector<std::function<bool()>> confirmSteps_;
    std::vector<std::function<void()>> cancelSteps_;
};

} // namespace velmo
