/*
 * Checks that a bell from a connection raises a desktop notification when the main window is in
 * the background. Bytes fed to a connection pass through the terminal code, the frame's bell hook
 * calls the notifier, and the call crosses a private D-Bus to a fake service that records it.
 * Clicks travel the other way and select a tab.
 */
#include "app/message_notices.h"

#include "app/main_frame.h"
#include "platform/desktop_notifications.h"
#include "sites/program_switches.h"
#include "term/telnet.h"
#include "tests/app/frame_fixture.h"
#include "tests/platform/private_bus.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::waitFor;

struct MessageNoticesTest : test::FrameFixture {
    test::PrivateBus bus;
    std::unique_ptr<test::FakeNotifications> service;
    QWidget elsewhere; // another window in front: the main window is not active

    void SetUp() override {
        ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
        service = std::make_unique<test::FakeNotifications>(bus.connect(QStringLiteral("service")));
        serve();
        makeFrame();
        auto* notices = new MessageNotices(*frame, new DesktopNotifier(bus.connect(QStringLiteral("velmo"))));
        // The hook keeps a plain pointer, so notices must live as long as the frame can ring a
        // bell.
        frame->features().bellInBackground = [notices](TermConnection& c) { notices->bell(c); };
    }
    // The text is taken by value to give the parser a writable buffer. A literal passed here ends
    // at its first zero byte.
    void receive(TermConnection& c, std::string bytes) {
        processReceivedChunk(c, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    }
    void sendFrameToBack() {
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(waitFor([&] { return !frame->isActiveWindow(); }));
    }
};

TEST_F(MessageNoticesTest, ABellInTheBackgroundNotifiesAndAClickOpensTheTab) {
    std::vector<TermConnection*> tabs = openConnected({"first", "second"});
    // Starting on tab 0 makes the final check meaningful: only the click can bring tab 1 forward.
    frame->switchToTab(0);
    sendFrameToBack();
    // "你好" in Big5; the host writes a message line on the top row and puts the caret back.
    receive(*tabs[1], "\x1b[s\x1b[1;1H\xa1\xb9 sysop: \xa7\x41\xa6\x6e\x1b[u\a");
    ASSERT_TRUE(waitFor([&] { return service->calls.size() == 1; }));
    EXPECT_EQ(service->calls[0].summary, QStringLiteral("second"));
    EXPECT_EQ(service->calls[0].body, QStringLiteral("★ sysop: 你好"));

    // Gives the reply time to deliver id 41, which the next notification must name as the one it
    // replaces.
    test::runEventsFor(std::chrono::milliseconds(100));
    // ESC[K clears the rest of the row, so the longer first message leaves nothing behind "again".
    receive(*tabs[1], "\x1b[1;1H\x1b[Kagain\a");
    ASSERT_TRUE(waitFor([&] { return service->calls.size() == 2; }));
    EXPECT_EQ(service->calls[1].replacesId, 41u); // replaced, not stacked

    service->click(41);
    ASSERT_TRUE(waitFor([&] { return frame->selectedTab() == 1; }));
}

TEST_F(MessageNoticesTest, NothingWhileTheWindowIsInFrontOrWithTheSwitchOff) {
    std::vector<TermConnection*> tabs = openConnected({"first"});
    frame->activateWindow();
    // Some desktops never activate the window; this part is then skipped instead of failing.
    if (waitFor([&] { return frame->isActiveWindow(); }, std::chrono::seconds(2))) {
        receive(*tabs[0], "in front\a");
        test::runEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(service->calls.empty());
    }
    setProgramSwitch(options, kDesktopNotifyKey, false);
    sendFrameToBack();
    receive(*tabs[0], "\r\nswitched off\a");
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(service->calls.empty());
}

} // namespace
} // namespace velmo
