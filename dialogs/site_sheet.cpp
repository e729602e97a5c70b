/*
 * Edits a site's address, port and name on the first tab and decides whether the whole sheet may
 * close. Edits to the host or port re-evaluate whether a kept SSH password can be forgotten for
 * that address. On OK the sheet first has the connect page's data checked and then runs the steps
 * registered for other pages, stopping at the first refusal; on cancel it runs the cancel steps.
 */
#include "dialogs/site_sheet.h"

#include "platform/ssh_password_store.h"
#include "term/endpoint.h"
#include "term/kept_passwords.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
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
    // Set after addItems(), because filling an empty combo box selects its first entry and would
    // put that host in the edit.
    host_->setEditText(data.host);
    port_ = new QLineEdit(data.port, this);
    port_->setObjectName(QString::number(kSiteSheetPortId));
    name_ = new QLineEdit(data.name, this);
    name_->setObjectName(QString::number(kSiteSheetNameId));
    forget_ = new QPushButton(QStringLiteral("忘記記住的密碼"), this);
    forgetNote_ = new QLabel(this);
    // The fields grow with the sheet; what an address may be is said under them.
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("站台"), this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("站台名稱："), name_);
    form->addRow(QStringLiteral("位址："), host_);
    // Room for six digits and a margin; without this limit the growth policy above would stretch
    // the port across the form.
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    form->addRow(QStringLiteral("連接埠："), port_);
    form->addRow(forget_, forgetNote_);
    layout->addWidget(group);
    auto* hint = new QLabel(
        QStringLiteral("位址可以是主機名稱或 IP 位址，也可以加上 telnet://、ssh://、ws:// 或 wss:// "
                       "指定連線方式；沒有指定時以 telnet 連線。"),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch(1);
    connect(host_, &QComboBox::editTextChanged, this, &CConnectPage::updateForgetButton);
    connect(port_, &QLineEdit::textChanged, this, &CConnectPage::updateForgetButton);
    connect(forget_, &QPushButton::clicked, this, &CConnectPage::forgetPassword);
    // The signals were connected after the fields were filled, so the button's first state has to
    // be worked out here.
    updateForgetButton();
}

std::string CConnectPage::keptPasswordAddress() const {
    const ConnectData d = data();
    // The port comes from the edit and not from d.port, because data() turns an empty port into 23
    // and an SSH address without a port would be passed on with the telnet one.
    const std::string text =
        addressFromFields(d.host.toUtf8().toStdString(), port_->text().trimmed().toUtf8().toStdString());
    const KindAddress k = parseAddress(text);
    if (k.kind != TransportKind::Ssh) return {};
    std::optional<Endpoint> e = makeEndpoint(k.kind, k.address, k.port);
    if (!e || e->host.empty()) return {};
    // The qualifier is needed: inside the class the plain name means this member function, which
    // takes no arguments.
    return velmo::keptPasswordAddress(e->user, e->host, e->port);
}

void CConnectPage::updateForgetButton() {
    // Runs on each edit of host or port. The note is cleared too, since it speaks of the address
    // that stood there before.
    forget_->setEnabled(programPasswordStore() && !keptPasswordAddress().empty());
    forgetNote_->clear();
}

void CConnectPage::forgetPassword() {
    std::shared_ptr<SshPasswordStore> store = programPasswordStore();
    const std::string address = keptPasswordAddress();
    if (!store || address.empty()) return;
    forget_->setEnabled(false);
    // The callback may run after the sheet was closed and the page deleted; the guarded pointer is
    // null by then and the note is skipped.
    QPointer<CConnectPage> page(this);
    forgetSshPassword(store, address, [page] {
        if (page) page->forgetNote_->setText(QStringLiteral("已忘記這個站台記住的密碼。"));
    });
}

ConnectData CConnectPage::data() const {
    ConnectData d{host_->currentText().trimmed(), port_->text().trimmed(), name_->text().trimmed()};
    // The host is already trimmed at this point, so a host of " bbs " with the other fields empty
    // gives host bbs, name bbs and port 23.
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
    // Empty functions are dropped here because calling one later would throw.
    if (step) confirmSteps_.push_back(std::move(step));
}

void CSiteSheet::addCancelStep(std::function<void()> step) {
    if (step) cancelSteps_.push_back(std::move(step));
}

bool CSiteSheet::confirm() {
    if (check) {
        const QString problem = check(connect_->data());
        if (!problem.isEmpty()) {
            // The connect page is brought to the front first, so the fields the message speaks of
            // are visible behind it.
            tabs()->setCurrentWidget(connect_);
            QMessageBox::warning(this, QStringLiteral("Velmo"), problem);
            return false;
        }
    }
    // Nothing is rolled back: if the second step refuses, the first has already run and runs again
    // on the next OK. A step must therefore tolerate being repeated.
    for (const auto& step : confirmSteps_)
        if (!step()) return false;
    return true;
}

} // namespace velmo
