/*
 * Builds the site settings dialog from a connection page and the pages a caller adds with addPage.
 * OK passes the connection page's data to the optional `check`, then runs the apply callbacks in
 * the order they were added, then closes. Cancel runs none of them.
 */
#include "sites/ui/site_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmo {

CConnectPage::CConnectPage(const ConnectData& data, const QStringList& hosts, QWidget* parent)
    : QWidget(parent) {
    host_ = new QComboBox(this);
    host_->setObjectName(QString::number(kSiteSheetHostId));
    host_->setEditable(true);
    // Pressing Enter in the field must not add the typed text to the host list.
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->addItems(hosts);
    // Set after the items, because filling an empty combo box selects its first entry and would
    // overwrite this text.
    host_->setEditText(data.host);
    port_ = new QLineEdit(data.port, this);
    port_->setObjectName(QString::number(kSiteSheetPortId));
    name_ = new QLineEdit(data.name, this);
    name_->setObjectName(QString::number(kSiteSheetNameId));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("站台名稱："), name_);
    form->addRow(QStringLiteral("位址："), host_);
    form->addRow(QStringLiteral("連接埠："), port_);
}

ConnectData CConnectPage::data() const {
    ConnectData d{host_->currentText().trimmed(), port_->text().trimmed(), name_->text().trimmed()};
    // Uses the trimmed host, so a name of blanks also falls back to it; with both empty the name
    // stays empty.
    if (d.name.isEmpty()) d.name = d.host;
    // 23 is the standard Telnet port.
    if (d.port.isEmpty()) d.port = QStringLiteral("23");
    return d;
}

CSiteSheet::CSiteSheet(const ConnectData& data, const QStringList& hosts, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("站台設定"));
    tabs_ = new QTabWidget(this);
    connect_ = new CConnectPage(data, hosts, tabs_);
    tabs_->addTab(connect_, QStringLiteral("連線"));
    ok_ = new QPushButton(QStringLiteral("確定"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CSiteSheet::accept);
    connect(cancel_, &QPushButton::clicked, this, &CSiteSheet::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
}

void CSiteSheet::addPage(QWidget* page, const QString& title, std::function<void()> apply) {
    tabs_->addTab(page, title);
    // A page without a callback is shown but takes no part in accept.
    if (apply) applies_.push_back(std::move(apply));
}

void CSiteSheet::accept() {
    if (check) {
        const QString problem = check(connect_->data());
        if (!problem.isEmpty()) {
            // The message is about the connection fields, so their page is brought forward.
            // Returning here keeps the dialog open with no callback run.
            tabs_->setCurrentWidget(connect_);
            QMessageBox::warning(this, QStringLiteral("Velmo"), problem);
            return;
        }
    }
    // Runs before the dialog closes, so the pages' values are already applied when the caller sees
    // the accepted result.
    for (const auto& apply : applies_) apply();
    QDialog::accept();
}

} // namespace velmo
