// Desktop notifications through the freedesktop notification service (org.freedesktop.Notifications on
// the session bus, QtDBus). Each caller key (a tab) has at most one notification on the desktop: a new
// one replaces it. Clicking a notification (its default action) reports its key. Calls never wait for the
// service: the id of a replaced notification comes back later, and what is shown meanwhile waits for it.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

namespace velmo {

inline const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // The session bus by default; tests give a private one.
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Whether a notification service is there (registered now, or one the bus can start).
    bool available() const;
    // Shows title and body for key, replacing key's earlier notification.
    void notify(quintptr key, const QString& title, const QString& body);
    // A notification whose key is gone (its tab closed) no longer reports clicks.
    void forget(quintptr key);

signals:
    void activated(quintptr key);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    struct Slot {
        uint id = 0;                                     // the service's id of what is shown, 0 for none
        bool waiting = false;                            // a call is out; its answer brings the id
        std::optional<std::pair<QString, QString>> next; // shown once the answer is in
    };
    void send(quintptr key, const QString& title, const QString& body);

    QDBusConnection bus_;
    QHash<quintptr, Slot> slots_;
};

} // namespace velmo
