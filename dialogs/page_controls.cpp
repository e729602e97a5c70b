/*
 * Builds the check boxes and number fields of option pages, and runs their file chooser. Both
 * kinds of control get their decimal id as object name through named(). A number field accepts
 * unfinished or out-of-range digits while they are typed, and corrects them once editing ends.
 */
#include "dialogs/page_controls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>
#include <QValidator>
#include <algorithm>

namespace velmo {

namespace {

// An edit with an up-down control: any number may be typed, as into a plain edit; leaving the field
// (or confirming) turns one outside the range into the nearest bound.
class RangedNumber : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int&) const override {
        if (input.isEmpty()) return QValidator::Intermediate;
        for (int i = 0; i < input.size(); ++i)
            if (!input[i].isDigit() && !(i == 0 && input[i] == QLatin1Char('-') && minimum() < 0))
                return QValidator::Invalid;
        // At most ten characters pass, so the 64-bit conversion below cannot overflow.
        if (input.size() > 10) return QValidator::Invalid;
        const qlonglong v = input.toLongLong();
        // With a range of 40 to 200, "7" is Intermediate, so it can still grow into "75".
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    int valueFromText(const QString& text) const override {
        return static_cast<int>(std::clamp<qlonglong>(text.toLongLong(), minimum(), maximum()));
    }
    // Qt calls this when editing ends on Intermediate text: with 40 to 200, "7" becomes 40, and an
    // empty field converts to 0 and so becomes 40 too.
    void fixup(QString& input) const override { input = QString::number(valueFromText(input)); }
};

} // namespace

QString controlName(int id) {
    return QString::number(id);
}

QCheckBox* makeCheck(QWidget* parent, int id, const QString& text) {
    return named(new QCheckBox(text, parent), id);
}

void setFlag(QCheckBox* box, uint8_t flag) {
    box->setChecked(flag != 0);
}

// Normalises the byte: a flag loaded as 2 comes back as 1.
uint8_t flagOf(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

QSpinBox* makeNumber(QWidget* parent, int id, int minimum, int maximum) {
    auto* spin = named(new RangedNumber(parent), id);
    spin->setRange(minimum, maximum);
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The value change is signalled when editing ends, not after each digit.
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
    // Only the folder of `current` is used; the file itself is not preselected.
    if (!current.isEmpty()) dialog.setDirectory(QFileInfo(current).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

} // namespace velmo
