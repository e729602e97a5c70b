// A private D-Bus session bus for a test (dbus-daemon started by the test, stopped with it) and a fake
// freedesktop notification service on it that records every Notify call and can click a notification.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <vector>

namespace velmo::test {

struct PrivateBus {
    QProcess daemon;
    QString address;

    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000)) return;
        while (address.isEmpty() && daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    bool ready() const { return !address.isEmpty(); }
    // A connection of its own on the bus; each name is one client.
    // Named after the bus too: Qt hands out an open connection of the same name, even to another bus.
    QDBusConnection connect(const QString& name) {
        names.push_back(name + QLatin1Char('@') + address);
        return QDBusConnection::connectToBus(address, names.back());
    }
    QStringList names;
};

struct NotifyCall {
    QString appName;
    uint replacesId;
    QString icon, summary, body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
};

// Served as a virtual object, so the test needs no generated code.
class FakeNotifications : public QDBusVirtualObject {
public:
    std::vector<NotifyCall> calls;
    bool registered = false;

    explicit FakeNotifications(QDBusConnection bus) : bus_(bus) {
        registered = bus_.registerVirtualObject(kPath, this) &&
                     bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~FakeNotifications() override { bus_.unregisterObject(kPath); }

    void click(uint id, const QString& action = QStringLiteral("default")) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << action;
        bus_.send(signal);
    }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
        if (m.member() != QStringLiteral("Notify") || m.arguments().size() != 8) return false;
        const QList<QVariant> a = m.arguments();
        NotifyCall call{a[0].toString(),
                        a[1].toUInt(),
                        a[2].toString(),
                        a[3].toString(),
                        a[4].toString(),
                        a[5].toStringList(),
                        qdbus_cast<QVariantMap>(a[6]),
                        a[7].toInt()};
        calls.push_back(call);
        const uint id = call.replacesId ? call.replacesId : nextId_++;
        connection.send(m.createReply(QVariant::fromValue(id)));
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }

private:
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    QDBusConnection bus_;
    uint nextId_ = 41;
};

} // namespace velmo::test
