// Implements `app/message_notices.h`.
#include "app/message_notices.h"

#include "app/main_frame.h"
#include "platform/desktop_notifications.h"
#include "platform/qt_text.h"
#include "sites/program_switches.h"
#include "term/bell_message.h"
#include "term/connection_list.h"

#include <QSystemTrayIcon>

namespace velmo {

// The frame is the QObject parent, so this object is destroyed with it.
MessageNotices::MessageNotices(MainFrame& frame, DesktopNotifier* notifier) : QObject(&frame), frame_(frame) {
    if (notifier) useNotifier(notifier);
}

// A notifier that already has a parent stays with that owner; one without is adopted here.
void MessageNotices::useNotifier(DesktopNotifier* notifier) {
    notifier_ = notifier;
    if (!notifier_->parent()) notifier_->setParent(this);
    connect(notifier_, &DesktopNotifier::activated, this, &MessageNotices::open);
}

// The switch is read at each bell, so a changed setting counts from the next one. The connection's
// address serves as the notification's key.
void MessageNotices::bell(TermConnection& c) {
    if (!programSwitch(frame_.options(), kDesktopNotifyKey)) return;
    if (!notifier_) useNotifier(new DesktopNotifier()); // the session bus only once it is needed
    const auto key = reinterpret_cast<quintptr>(&c);
    const QString title = big5ToQString(c.name);
    const QString body = big5ToQString(bellMessageLine(c.screen), connectionTable(c));
    if (notifier_->available()) {
        notifier_->notify(key, title, body);
        return;
    }
    auto* tray = frame_.findChild<QSystemTrayIcon*>();
    if (!tray || !tray->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
    // trayKey_ is 0 only before the first tray message, so the click is connected once. The lambda
    // reads the member at click time and thus opens the tab of the latest message.
    if (!trayKey_) connect(tray, &QSystemTrayIcon::messageClicked, this, [this] { open(trayKey_); });
    trayKey_ = key;
    tray->showMessage(title, body);
}

// The key is only handed to the frame as a pointer to look up and is not dereferenced here.
void MessageNotices::open(quintptr key) {
    const int position = frame_.positionOf(reinterpret_cast<const TermConnection*>(key));
    if (position < 0) return;
    frame_.restoreToFront();
    frame_.switchToTab(position);
}

void installMessageNotices(MainFrame& frame) {
    auto* notices = new MessageNotices(frame);
    frame.features().bellInBackground = [notices](TermConnection& c) { notices->bell(c); };
}

} // namespace velmo
