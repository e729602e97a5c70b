// Implements `platform/desktop_notifications.h`.
#include "platform/desktop_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace velmo {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

// Both signals are connected once, for the notifier's lifetime; the handlers match the id against
// slots_ and ignore one that no slot holds.
DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    bus_.connect(kNotificationsService, kNotificationsPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kNotificationsService, kNotificationsPath, kInterface, QStringLiteral("NotificationClosed"),
                 this, SLOT(onClosed(uint, uint)));
}

// A service that is not running still counts when the bus can start it on demand; the bus is asked
// for that list only if the first check fails.
bool DesktopNotifier::available() const {
    if (!bus_.isConnected() || !bus_.interface()) return false;
    if (bus_.interface()->isServiceRegistered(kNotificationsService)) return true;
    const QDBusReply<QStringList> startable = bus_.interface()->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(kNotificationsService);
}

void DesktopNotifier::notify(quintptr key, const QString& title, const QString& body) {
    Slot& slot = slots_[key];
    // Until the reply comes the popup's id is unknown, so a second call could not replace it. Only
    // the newest text waits: A, B and C in quick succession show A, then C.
    if (slot.waiting) {
        slot.next = {title, body};
        return;
    }
    send(key, title, body);
}

void DesktopNotifier::send(quintptr key, const QString& title, const QString& body) {
    Slot& slot = slots_[key];
    QDBusMessage call = QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath, kInterface,
                                                       QStringLiteral("Notify"));
    const QStringList actions = {kDefaultAction, QStringLiteral("開啟")};
    // An id of 0 asks for a new popup, another value replaces that one; the final -1 leaves the
    // expiry time to the server.
    call << QStringLiteral("Velmo") << slot.id << QStringLiteral("velmo") << title << body << actions
         << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")}} << -1;
    slot.waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // Captures the key and looks the slot up again, because forget() may have removed it before
    // the reply.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        auto it = slots_.find(key);
        if (it == slots_.end()) return; // forgotten meanwhile
        const QDBusPendingReply<uint> reply = *w;
        it->waiting = false;
        // An error reply leaves the id as it was, but waiting is already cleared, so later texts
        // still go out.
        if (reply.isValid()) it->id = reply.value();
        if (it->next) {
            // Copied out before the reset, which destroys the stored text.
            const auto [title, body] = *it->next;
            it->next.reset();
            send(key, title, body);
        }
    });
}

// Leaves a popup already on screen open; a click on it then matches no slot.
void DesktopNotifier::forget(quintptr key) {
    slots_.remove(key);
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    // 0 marks a slot without a known popup, so it must never match.
    if (id == 0 || action != kDefaultAction) return;
    for (auto it = slots_.cbegin(); it != slots_.cend(); ++it)
        if (it->id == id) {
            emit activated(it.key());
            return;
        }
}

void DesktopNotifier::onClosed(uint id, uint) {
    for (Slot& slot : slots_)
        if (slot.id == id) slot.id = 0; // the next one is new, not a replacement of a closed one
}

} // namespace velmo
