// The everyday path of the real program on a virtual X display, driven with xdotool: started without an
// address, Alt+D and a typed address connect to the test host, Alt+S shows the site list, and leaving
// through the menu writes the address into Config/History; a remembered address typed again opens one
// connection, not two. Skipped when Xvfb or xdotool is missing.
#include "app/paths.h"
#include "sites/history_file.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace velmo {
namespace {

using namespace std::chrono_literals;

TEST(XvfbAddress, TypedAddressConnectsSiteListShowsAndTheMenuExitKeepsTheHistory) {
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool missing";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(testhost::Script{false,
                                            {{testhost::StepKind::Send, "\x1b[2J\x1b[1;1Hwelcome", 0},
                                             {testhost::StepKind::Pause, {}, 120000}}},
                           0, &error))
        << error;

    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    const QProcessEnvironment env = server.clientEnvironment(dir.path());
    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {});
    ASSERT_TRUE(velmo.waitForStarted(5000));

    auto xdo = [&](const QStringList& args) {
        const QString out = test::runClient(xdotool, args, env);
        test::runEventsFor(300ms);
        return out;
    };
    auto windowsNamed = [&](const QString& name) {
        return test::runClient(xdotool, {"search", "--onlyvisible", "--name", name}, env)
            .split('\n', Qt::SkipEmptyParts);
    };
    QStringList windows;
    ASSERT_TRUE(test::waitFor([&] { return !(windows = windowsNamed("Velmo")).isEmpty(); }, 15s))
        << "no Velmo window";
    const QString window = windows.back();
    test::runEventsFor(800ms);
    EXPECT_EQ(host.connectionCount(), 0u) << "started without an address";

    // A first start that opened nothing shows the site list over the window; Esc closes it.
    QStringList lists;
    ASSERT_TRUE(
        test::waitFor([&] { return !(lists = windowsNamed(QStringLiteral("站台列表"))).isEmpty(); }, 10s))
        << "no site list at the first start";
    xdo({"windowfocus", "--sync", lists.back()});
    xdo({"key", "Escape"});
    EXPECT_TRUE(test::waitFor([&] { return windowsNamed(QStringLiteral("站台列表")).isEmpty(); }, 5s));

    // Without a window manager nobody focuses the window: xdotool does.
    xdo({"windowfocus", "--sync", window});
    const QString address = QStringLiteral("127.0.0.1:%1").arg(host.port());
    xdo({"key", "alt+d"});
    xdo({"type", "--delay", "20", address});
    xdo({"key", "Return"});
    EXPECT_TRUE(host.waitForConnections(1, 10s)) << "the typed address did not connect";

    // Alt+S: the site list, a window of its own.
    xdo({"windowfocus", "--sync", window});
    xdo({"key", "alt+s"});
    EXPECT_TRUE(
        test::waitFor([&] { return !(lists = windowsNamed(QStringLiteral("站台列表"))).isEmpty(); }, 5s))
        << "no window titled 站台列表";
    {
        const QString shot = qEnvironmentVariable("VELMO_XVFB_KEEP_SHOT", dir.filePath("sitelist.png"));
        EXPECT_TRUE(test::grabDisplay(env, shot));
        EXPECT_FALSE(QImage(shot).isNull());
    }
    if (!lists.isEmpty()) {
        xdo({"windowfocus", "--sync", lists.back()});
        xdo({"key", "Escape"});
        EXPECT_TRUE(test::waitFor([&] { return windowsNamed(QStringLiteral("站台列表")).isEmpty(); }, 5s));
    }

    // Leaving through the menu: "連線 (&L)" opened by its letter, its "結束 (&X)" by its letter, and the
    // question about the open tab answered with Enter. Should the letter not open the menu (it did here),
    // a click on the menu bar does.
    auto confirmed = [&] {
        QStringList confirm;
        if (!test::waitFor([&] { return !(confirm = windowsNamed(QStringLiteral("確認"))).isEmpty(); }, 3s))
            return false;
        xdo({"windowfocus", "--sync", confirm.back()});
        xdo({"key", "Return"});
        return true;
    };
    xdo({"windowfocus", "--sync", window});
    xdo({"key", "alt+l"});
    xdo({"key", "x"});
    if (!confirmed()) {
        std::cerr << "Alt+L did not open the menu; clicking the menu bar\n";
        xdo({"key", "Escape"});
        int x = 0, y = 0;
        for (const QString& line : xdo({"getwindowgeometry", "--shell", window}).split('\n')) {
            if (line.startsWith("X=")) x = line.mid(2).toInt();
            if (line.startsWith("Y=")) y = line.mid(2).toInt();
        }
        xdo({"mousemove", QString::number(x + 20), QString::number(y + 10), "click", "1"});
        xdo({"key", "x"});
        EXPECT_TRUE(confirmed()) << "no question about the open tab";
    }
    // The events run between the keys may already have seen the end, which waitForFinished then denies.
    const bool exited = velmo.state() == QProcess::NotRunning || velmo.waitForFinished(10000);
    EXPECT_TRUE(exited) << "the menu's exit did not end the program";
    if (!exited) velmo.kill(), velmo.waitForFinished();
    EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit);

    AddressHistories written;
    readHistoryFile(dir.filePath("Config/History").toStdString(), written);
    const std::string typed = address.toStdString();
    EXPECT_NE(std::find(written.addresses.begin(), written.addresses.end(), typed), written.addresses.end())
        << "the connected address is not in Config/History";
}

// The box's list holds the address from an earlier session: typing it and Enter, then leaving the box by a
// click on the view, connects once.
TEST(XvfbAddress, ARememberedAddressTypedAndEnterConnectsOnce) {
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool missing";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(testhost::Script{false,
                                            {{testhost::StepKind::Send, "\x1b[2J\x1b[1;1Hwelcome", 0},
                                             {testhost::StepKind::Pause, {}, 120000}}},
                           0, &error))
        << error;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(host.port());
    // Two remembered addresses, so that the typed one is not the entry the box stands on.
    AddressHistories remembered;
    remembered.addresses = {"127.0.0.1:1", address.toStdString()};
    fillDropDownFromAddresses(remembered, 40);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Config")));
    ASSERT_TRUE(writeHistoryFile(dir.filePath("Config/History").toStdString(), remembered));
    // The site list a start without tabs shows would take the keys meant for the window.
    QFile side(dir.filePath(QStringLiteral("Config/Config\\ext")));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly) && side.write("start.site-list=0\n") > 0);
    side.close();

    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    const QProcessEnvironment env = server.clientEnvironment(dir.path());
    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {});
    ASSERT_TRUE(velmo.waitForStarted(5000));

    auto xdo = [&](const QStringList& args) {
        const QString out = test::runClient(xdotool, args, env);
        test::runEventsFor(300ms);
        return out;
    };
    QStringList windows;
    ASSERT_TRUE(test::waitFor(
        [&] {
            return !(windows = test::runClient(xdotool, {"search", "--onlyvisible", "--name", "Velmo"}, env)
                                   .split('\n', Qt::SkipEmptyParts))
                        .isEmpty();
        },
        15s))
        << "no Velmo window";
    const QString window = windows.back();
    test::runEventsFor(800ms);

    xdo({"windowfocus", "--sync", window});
    xdo({"key", "alt+d"});
    xdo({"type", "--delay", "20", address});
    xdo({"key", "Return"});
    EXPECT_TRUE(host.waitForConnections(1, 10s)) << "the typed address did not connect";
    // A click low in the window lands on the view and takes the focus from the box.
    int x = 0, y = 0, height = 0;
    for (const QString& line : xdo({"getwindowgeometry", "--shell", window}).split('\n')) {
        if (line.startsWith("X=")) x = line.mid(2).toInt();
        if (line.startsWith("Y=")) y = line.mid(2).toInt();
        if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
    }
    xdo({"mousemove", QString::number(x + 200), QString::number(y + height / 2), "click", "1"});
    test::runEventsFor(1500ms);
    EXPECT_EQ(host.connectionCount(), 1u) << "one Enter, one connection";

    velmo.terminate();
    if (!velmo.waitForFinished(10000)) velmo.kill(), velmo.waitForFinished();
}

} // namespace
} // namespace velmo
