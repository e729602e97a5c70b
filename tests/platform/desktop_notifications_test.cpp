#include "platform/desktop_notifications.h"

#include "tests/platform/private_bus.h"
#include "tests/platform/wait_for.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::waitFor;

TEST(DesktopNotifications, CallsTheServiceReplacesPerKeyAndReportsClicks) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
    DesktopNotifier notifier(bus.connect(QStringLiteral("client")));
    EXPECT_FALSE(notifier.available()); // nobody serves notifications yet

    test::FakeNotifications service(bus.connect(QStringLiteral("service")));
    ASSERT_TRUE(service.registered);
    EXPECT_TRUE(notifier.available());

    notifier.notify(1, QStringLiteral("批踢踢"), QStringLiteral("★friend: 你好"));
    ASSERT_TRUE(waitFor([&] { return service.calls.size() == 1; }));
    const test::NotifyCall& first = service.calls[0];
    EXPECT_EQ(first.appName, QStringLiteral("Velmo"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("批踢踢"));
    EXPECT_EQ(first.body, QStringLiteral("★friend: 你好"));
    ASSERT_GE(first.actions.size(), 2);
    EXPECT_EQ(first.actions[0], QStringLiteral("default"));
    EXPECT_EQ(first.timeout, -1);
    test::runEventsFor(std::chrono::milliseconds(100)); // its id comes back

    // The same tab replaces its notification, also one sent before the earlier one's id is back;
    // another tab gets its own.
    notifier.notify(1, QStringLiteral("批踢踢"), QStringLiteral("second"));
    notifier.notify(1, QStringLiteral("批踢踢"), QStringLiteral("third")); // waits for second's answer
    notifier.notify(2, QStringLiteral("other"), QStringLiteral("hi"));
    ASSERT_TRUE(waitFor([&] { return service.calls.size() == 4; }));
    test::runEventsFor(std::chrono::milliseconds(100));
    ASSERT_EQ(service.calls.size(), 4u);
    EXPECT_EQ(service.calls[1].body, QStringLiteral("second"));
    EXPECT_EQ(service.calls[1].replacesId, 41u);
    EXPECT_EQ(service.calls[2].summary, QStringLiteral("other"));
    EXPECT_EQ(service.calls[2].replacesId, 0u);
    EXPECT_EQ(service.calls[3].body, QStringLiteral("third"));
    EXPECT_EQ(service.calls[3].replacesId, 41u);

    // Clicks: the default action reports its tab; another action or an unknown id nothing.
    QSignalSpy clicks(&notifier, &DesktopNotifier::activated);
    service.click(41, QStringLiteral("other-action"));
    service.click(999);
    service.click(41);
    ASSERT_TRUE(waitFor([&] { return clicks.size() >= 1; }));
    test::runEventsFor(std::chrono::milliseconds(50));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<quintptr>(), quintptr(1));
}

} // namespace
} // namespace velmo
