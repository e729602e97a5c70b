/*
 * Builds a modal dialog of tab pages and two buttons, and guards the ways out of it. Button
 * presses go to accept() or reject(), which check the lock flag, run the owner's callback and then
 * let QDialog finish. Closing the window meets the same flag in closeEvent.
 */
#include "dialogs/property_sheet.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmo {

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);
    tabs_ = new QTabWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("確定"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertySheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
}

void CPropertySheet::addPage(QWidget* page, const QString& title) {
    tabs_->addTab(page, title);
}

void CPropertySheet::setLocked(bool locked) {
    locked_ = locked;
    ok_->setEnabled(!locked);
    cancel_->setEnabled(!locked);
}

void CPropertySheet::accept() {
    if (locked_) return;
    if (onConfirm && !onConfirm()) return;
    QDialog::accept();
}

void CPropertySheet::reject() {
    // Escape comes here without the button, so a disabled button alone would not hold a locked
    // sheet.
    if (locked_) return;
    if (onCancel) onCancel();
    QDialog::reject();
}

void CPropertySheet::closeEvent(QCloseEvent* event) {
    if (locked_) {
        event->ignore();
        return;
    }
    // For a visible dialog the base handler calls reject(), so closing the window runs onCancel
    // too.
    QDialog::closeEvent(event);
}

} // namespace velmo
