// Controls shared by the option pages and dialogs: controls named by their dialog ids (tests and the
// pages find them so), numbers with the ranges of their up-down controls, and the file chooser.
#pragma once

#include <QString>
#include <cstdint>

class QCheckBox;
class QSpinBox;
class QWidget;

namespace velmo {

// The object name of control `id`.
QString controlName(int id);
template <class W> W* named(W* w, int id) {
    w->setObjectName(controlName(id));
    return w;
}

QCheckBox* makeCheck(QWidget* parent, int id, const QString& text);
void setFlag(QCheckBox* box, uint8_t flag);
uint8_t flagOf(const QCheckBox* box);

// A number edit with its up-down control; typed values outside the range become the nearest bound.
QSpinBox* makeNumber(QWidget* parent, int id, int minimum, int maximum);

// The file-open dialog of the pages: `filter` in Qt's form, `suffix` the default extension. Empty on
// Cancel.
QString chooseOpenFile(QWidget* parent, const QString& filter, const QString& suffix,
                       const QString& current = {});

} // namespace velmo
