// Answers the modal windows a test opens (message boxes, nested dialogs), one action each, from a timer,
// so that no test hangs: a window without an action left is rejected, and so is everything after a few
// seconds.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace velmo::test {

struct SeenModal {
    QString title;
    QString text; // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool isMessageBox = false;
};

class ModalAnswers {
public:
    using Action = std::function<void(QWidget*)>;
    explicit ModalAnswers(std::vector<Action> actions = {}) : actions_(std::move(actions)) {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<SeenModal> seen;
    int unanswered = 0;

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (clock_.elapsed() > 5000) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        if (w->property("velmoAnswered").toBool()) return;
        w->setProperty("velmoAnswered", true);
        SeenModal s;
        s.title = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.isMessageBox = true;
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
        }
        seen.push_back(s);
        if (next_ < actions_.size()) {
            actions_[next_++](w);
        } else {
            ++unanswered;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    }

    std::vector<Action> actions_;
    size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

inline ModalAnswers::Action press(QMessageBox::StandardButton b) {
    return [b](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(b)->click();
    };
}

template <class Dialog> ModalAnswers::Action onDialog(std::function<void(Dialog*)> act) {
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
