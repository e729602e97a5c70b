#include "dialogs/site_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmo {

CConnectPage::CConnectPage(const ConnectData& data, const QStringList& hosts, QWidget* parent)
    : QWidget(parent) {
    host_ = new QComboBox(this);
    host_->setObjectName(QString::number(kSiteSheetHostId));
    host_->setEditable(true);
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->addItems(hosts);
    host_->setEditText(data.host);
    port_ = new QLineEdit(data.port, this);
    port_->setObjectName(QString::number(kSiteSheetPortId));
    name_ = new QLineEdit(data.name, this);
    name_->setObjectName(QString::number(kSiteSheetNameId));
    // The fields grow with the sheet; what an address may be is said under them.
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("站台"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("站台名稱："), name_);
    form->addRow(QStringLiteral("位址："), host_);
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    form->addRow(QStringLiteral("連接埠："), port_);
    layout->addWidget(group);
    auto* hint = new QLabel(
        QStringLiteral("位址可以是主機名稱或 IP 位址，也可以加上 telnet://、ssh://、ws:// 或 wss:// "
                       "指定連線方式；沒有指定時以 telnet 連線。"),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch(1);
}

ConnectData CConnectPage::data() const {
    ConnectData d{host_->currentText().trimmed(), port_->text().trimmed(), name_->text().trimmed()};
    if (d.name.isEmpty()) d.name = d.host;
    if (d.port.isEmpty()) d.port = QStringLiteral("23");
    return d;
}

CSiteSheet::CSiteSheet(const ConnectData& data, const QStringList& hosts, QWidget* parent)
    : CPropertySheet(QStringLiteral("站台設定"), parent) {
    connect_ = new CConnectPage(data, hosts, tabs());
    addPage(connect_, QStringLiteral("連線"));
    onConfirm = [this] { return confirm(); };
    onCancel = [this] {
        for (const auto& step : cancelSteps_) step();
    };
}

void CSiteSheet::addConfirmStep(std::function<bool()> step) {
    if (step) confirmSteps_.push_back(std::move(step));
}

void CSiteSheet::addCancelStep(std::function<void()> step) {
    if (step) cancelSteps_.push_back(std::move(step));
}

bool CSiteSheet::confirm() {
    if (check) {
        const QString problem = check(connect_->data());
        if (!problem.isEmpty()) {
            tabs()->setCurrentWidget(connect_);
            QMessageBox::warning(this, QStringLiteral("Velmo"), problem);
            return false;
        }
    }
    for (const auto& step : confirmSteps_)
        if (!step()) return false;
    return true;
}

} // namespace velmo
