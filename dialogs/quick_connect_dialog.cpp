/*
 * Asks for a host and port and joins them into one address string. The constructor fills the host
 * list from the history and keeps each entry's port as its item data, which goes to the port field
 * when the entry is picked. address() reads both fields at the moment of the call.
 */
#include "dialogs/quick_connect_dialog.h"

#include "platform/qt_text.h"
#include "sites/history_file.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

CQuickConnectDlg::CQuickConnectDlg(const std::vector<std::string>& addresses, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("快速連線"));
    setObjectName(QString::number(kQuickConnectDialogId));
    host_ = new QComboBox(this);
    host_->setObjectName(QStringLiteral("1000"));
    host_->setEditable(true);
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->setMinimumWidth(220);
    // One line per host; the port of its newest entry comes with it.
    for (const std::string& a : addresses) {
        // The history is newest first, so the first port met for a host wins: bbs.example:2323
        // followed by BBS.example:4000 gives one line with 2323. MatchFixedString ignores case.
        const HostAndPort hp = splitPort(a);
        const QString host = big5ToQString(hp.host);
        if (host_->findText(host, Qt::MatchFixedString) >= 0) continue;
        host_->addItem(host, big5ToQString(hp.port));
    }
    // An editable combo box shows its first item once one is added; this empties the field again.
    host_->setEditText(QString());
    port_ = new QLineEdit(QStringLiteral("23"), this);
    port_->setObjectName(QStringLiteral("1001"));
    connect(host_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { port_->setText(host_->itemData(index).toString()); });

    ok_ = new QPushButton(QStringLiteral("連線"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CQuickConnectDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CQuickConnectDlg::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("位址："), host_);
    form->addRow(QStringLiteral("連接埠："), port_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    host_->setFocus();
}

QString CQuickConnectDlg::address() const {
    const QString host = host_->currentText().trimmed();
    const QString port = port_->text().trimmed();
    // Port 2323 gives bbs.example:2323. The trimming above lets a 23 with spaces around it count
    // as 23.
    if (port.isEmpty() || port == QLatin1String("23")) return host;
    return host + QLatin1Char(':') + port;
}

void CQuickConnectDlg::accept() {
    // Spaces alone count as no host, and the dialog stays open.
    if (host_->currentText().trimmed().isEmpty()) return;
    QDialog::accept();
}

} // namespace velmo
