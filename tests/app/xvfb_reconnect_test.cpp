// The real program on a virtual X display, driven with xdotool: after an SSH and after a WebSocket
// connection, Alt+D and Enter in the address box reach the same host again over the same transport; a
// host that refuses shows why on the screen (copied out with Alt+A, Alt+C and read with xclip) and is not
// tried again at once. Skipped when Xvfb, xdotool or xclip is missing.
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"
#include "tools/testhost/websocket_front.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velmo {
namespace {

using namespace std::chrono_literals;

testhost::Script quietScript() {
    return testhost::Script{
        false,
        {{testhost::StepKind::Send, "\x1b[2J\x1b[1;1Hwelcome", 0}, {testhost::StepKind::Pause, {}, 120000}}};
}

// The program copied into a folder of its own, started on a display of its own with `address`.
struct RealProgram {
    QString xdotool = QStandardPaths::findExecutable("xdotool");
    QString xclip = QStandardPaths::findExecutable("xclip");
    QTemporaryDir dir;
    std::unique_ptr<test::XvfbServer> server;
    QProcessEnvironment env;
    QProcess velmo;
    QString window;

    // Empty when the test can go on; otherwise why it is skipped. A program that runs but shows no window
    // is a failure, and leaves `window` empty.
    std::string start(const QString& address, const std::function<void(const QTemporaryDir&)>& prepare) {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || xdotool.isEmpty() || xclip.isEmpty())
            return "Xvfb, xdotool or xclip missing";
        const QString bin = QStringLiteral(VELMO_BIN_DIR);
        if (!QFileInfo(bin + "/velmo").isExecutable()) return "velmo is not built";
        if (!test::copyProgramInto(dir, bin) || !QDir().mkpath(dir.filePath("Config"))) {
            ADD_FAILURE() << "the program could not be copied";
            return {};
        }
        // The site list a first start shows would take the keys meant for the window.
        QFile side(dir.filePath(QStringLiteral("Config/Config\\ext")));
        if (!side.open(QIODevice::WriteOnly) || side.write("start.site-list=0\n") <= 0) {
            ADD_FAILURE() << "Config\\ext could not be written";
            return {};
        }
        side.close();
        if (prepare) prepare(dir);
        server = std::make_unique<test::XvfbServer>();
        if (server->display().isEmpty()) return "Xvfb did not start";
        env = server->clientEnvironment(dir.path());
        velmo.setProcessEnvironment(env);
        velmo.setProcessChannelMode(QProcess::ForwardedChannels);
        velmo.start(dir.filePath("velmo"), {address});
        if (!velmo.waitForStarted(5000)) {
            ADD_FAILURE() << "velmo did not start";
            return {};
        }
        QStringList windows;
        if (!test::waitFor(
                [&] {
                    return !(windows =
                                 test::runClient(xdotool, {"search", "--onlyvisible", "--name", "Velmo"}, env)
                                     .split('\n', Qt::SkipEmptyParts))
                                .isEmpty();
                },
                15s)) {
            ADD_FAILURE() << "no Velmo window";
            return {};
        }
        window = windows.back();
        test::runEventsFor(800ms);
        return {};
    }
    ~RealProgram() {
        if (velmo.state() == QProcess::NotRunning) return;
        velmo.terminate();
        if (!velmo.waitForFinished(10000)) velmo.kill(), velmo.waitForFinished();
    }

    // Without a window manager nobody focuses the window: xdotool does.
    void keys(const QStringList& names) {
        test::runClient(xdotool, QStringList{"windowfocus", "--sync", window} + QStringList{"key"} + names,
                        env);
        test::runEventsFor(300ms);
    }
    QString clipboard() { return test::runClient(xclip, {"-o", "-selection", "clipboard"}, env); }
    // The screen's text, as the view copies it.
    QString screenText() {
        keys({"alt+a", "alt+c"});
        return clipboard();
    }
};

struct Transport {
    const char* name;
    std::function<std::shared_ptr<testhost::Front>()> makeFront;
    std::function<QString(uint16_t port)> address;
    std::function<bool(const testhost::Session&)> sameRequest; // what the second session must show
};

TEST(XvfbReconnect, AddressBoxEnterReconnectsOverTheSameTransport) {
    const Transport transports[] = {
        {"SSH", [] { return std::make_shared<testhost::SshFront>(); },
         [](uint16_t port) { return QStringLiteral("ssh://bbs@127.0.0.1:%1").arg(port); },
         [](const testhost::Session& s) { return s.user == "bbs"; }},
        {"WebSocket", [] { return std::make_shared<testhost::WebSocketFront>(); },
         [](uint16_t port) { return QStringLiteral("ws://127.0.0.1:%1/bbs").arg(port); },
         [](const testhost::Session& s) { return s.path == "/bbs"; }},
    };
    for (const Transport& t : transports) {
        SCOPED_TRACE(t.name);
        std::shared_ptr<testhost::Front> front = t.makeFront();
        testhost::TestHost host;
        std::string error;
        ASSERT_TRUE(host.start(quietScript(), 0, &error, nullptr, testhost::Loopback::Ipv4, front)) << error;
        const QString address = t.address(host.port());
        auto* ssh = dynamic_cast<testhost::SshFront*>(front.get());

        RealProgram program;
        const std::string why = program.start(address, [&](const QTemporaryDir& dir) {
            // The host key known beforehand, so no question stands between the keys and the address box.
            if (!ssh) return;
            QFile known(dir.filePath("Config/known_hosts"));
            if (known.open(QIODevice::WriteOnly))
                known.write((ssh->knownHostsLine(host.port()) + "\n").c_str());
        });
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_FALSE(program.window.isEmpty());
        auto established = [&](size_t i) {
            return host.waitForSession(
                i, [](const testhost::Session& s) { return s.established; }, 15s);
        };
        ASSERT_TRUE(established(0)) << "the command line's address did not connect: "
                                    << host.session(0).failure;

        // Alt+D selects the box's text: the address in its written form, which Enter opens.
        program.keys({"alt+d", "ctrl+c"});
        EXPECT_EQ(program.clipboard(), address);
        program.keys({"Return"});
        ASSERT_TRUE(host.waitForConnections(2, 10s)) << "Enter in the address box reached nothing here";
        EXPECT_TRUE(established(1)) << "the second connection is not " << t.name << ": "
                                    << host.session(1).failure;
        EXPECT_TRUE(t.sameRequest(host.session(1)));
        test::runEventsFor(1s);
        EXPECT_EQ(host.connectionCount(), 2u) << "one Enter, one connection";
    }
}

// The refusal shows on the screen, once; the reconnect command (Alt+R) tries once more at once, and the next
// try waits for the back-off: the port listens from half a second after Alt+R on, nothing arrives before
// 1.5 s have passed, but the try after the back-off does.
TEST(XvfbReconnect, RefusedHostShowsWhyAndBacksOff) {
    testhost::TestHost refusing;
    std::string error;
    testhost::Script refuse;
    refuse.refuse = true;
    ASSERT_TRUE(refusing.start(refuse, 0, &error)) << error;
    const uint16_t port = refusing.port();

    RealProgram program;
    const std::string why = program.start(QStringLiteral("127.0.0.1:%1").arg(port), nullptr);
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_FALSE(program.window.isEmpty());

    QString screen;
    EXPECT_TRUE(test::waitFor(
        [&] { return (screen = program.screenText()).contains(QString::fromUtf8("主機拒絕連線")); }, 10s))
        << "no reason on the screen: " << screen.toStdString();
    EXPECT_EQ(screen.count(QString::fromUtf8("連線失敗!")), 1) << screen.toStdString();

    test::runClient(program.xdotool, {"key", "alt+r"}, program.env);
    const auto reconnected = std::chrono::steady_clock::now();
    test::runEventsFor(500ms);
    refusing.stop();
    testhost::TestHost listening;
    ASSERT_TRUE(listening.start(quietScript(), port, &error)) << error;
    const auto left = 1500ms - (std::chrono::steady_clock::now() - reconnected);
    if (left > 0ms) test::runEventsFor(std::chrono::duration_cast<std::chrono::milliseconds>(left));
    EXPECT_EQ(listening.connectionCount(), 0u) << "tried again within 1.5 s of a refusal";
    EXPECT_TRUE(listening.waitForConnections(1, 20s)) << "never tried again";
}

} // namespace
} // namespace velmo
