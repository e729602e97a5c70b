// Dialog 167 "快速連線": an address typed or picked from the address history (each entry shown without
// its port, which goes into the port field when the entry is picked), opened as the address bar would.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmo {

inline constexpr int kQuickConnectDialogId = 167;

class CQuickConnectDlg : public QDialog {
    Q_OBJECT
public:
    // `addresses`: the address history, newest first (Big5).
    explicit CQuickConnectDlg(const std::vector<std::string>& addresses, QWidget* parent = nullptr);

    QComboBox* hostBox() const { return host_; }  // 1000
    QLineEdit* portEdit() const { return port_; } // 1001
    QPushButton* connectButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The text for the open request: the host, with ":" + port unless the port is 23 or empty.
    QString address() const;

    void accept() override;

private:
    QComboBox* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace velmo
