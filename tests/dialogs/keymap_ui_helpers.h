// Small helpers of the key map dialog tests, beside the shared modal driver.
#pragma once

#include "tests/app/modal_driver.h"

#include <QKeyEvent>

namespace velmo::test {

// An action for the next modal window when it is a `Dialog`; any other dialog is rejected.
template <class Dialog> test::ModalDriver::Action onDialog(std::function<void(Dialog*)> act) {
    return [act](QWidget* w) {
        if (auto* d = qobject_cast<Dialog*>(w)) {
            act(d);
        } else if (auto* other = qobject_cast<QDialog*>(w)) {
            other->reject();
        }
    };
}

// One key event per character, as typing does (validators see each step).
inline void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &e);
    }
}

inline void sendKey(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(type, key, m);
    QApplication::sendEvent(w, &e);
}

} // namespace velmo::test
