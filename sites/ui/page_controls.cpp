/*
 * Helpers for settings pages: check boxes that stand for flag bytes, number fields with a range,
 * and a file chooser.
 */
#include "sites/ui/page_controls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>

namespace velmo {

QString controlName(int id) {
    return QString::number(id);
}

QCheckBox* makeCheck(QWidget* parent, int id, const QString& text) {
    return named(new QCheckBox(text, parent), id);
}

void setFlag(QCheckBox* box, uint8_t flag) {
    box->setChecked(flag != 0);
}

// Gives only 0 or 1: a byte of 4 put in through setFlag comes back as 1.
uint8_t flagOf(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

QSpinBox* makeNumber(QWidget* parent, int id, int minimum, int maximum) {
    auto* spin = named(new QSpinBox(parent), id);
    spin->setRange(minimum, maximum);
    // With a range of 1 to 10, a typed 50 becomes 10 instead of falling back to the previous
    // value.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Holds back valueChanged while digits are being typed.
    spin->setKeyboardTracking(false);
    return spin;
}

QString chooseOpenFile(QWidget* parent, const QString& filter, const QString& suffix,
                       const QString& current) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (!current.isEmpty()) dialog.setDirectory(QFileInfo(current).absolutePath());
    // Cancelling gives an empty string, which callers must tell from a path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

} // namespace velmo
