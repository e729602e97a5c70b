// Answers modal windows from a timer so that a test never hangs: each window that appears gets the next
// action; windows without an action left are rejected, and everything is rejected after a few seconds.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace velmo::test {

struct SeenModal {
    QString title;
    QString text; // message boxes only
    bool isMessageBox = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts; // message boxes only, in the box's order
};

class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;
    explicit ModalDriver(std::vector<Action> actions = {}) : actions_(std::move(actions)) {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    std::vector<SeenModal> seen;
    size_t unanswered = 0;

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (clock_.elapsed() > 5000) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        if (w->property("velmoTestSeen").toBool()) return;
        w->setProperty("velmoTestSeen", true);
        SeenModal s;
        s.title = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.isMessageBox = true;
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
            for (QAbstractButton* b : box->buttons()) s.buttonTexts << b->text();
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

inline ModalDriver::Action pressButton(QMessageBox::StandardButton which) {
    return [which](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (QAbstractButton* b = box->button(which)) {
                b->click();
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    };
}

} // namespace velmo::test
