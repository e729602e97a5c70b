// The desktop's link handler on a virtual X display: after the program's entry is written for a private
// XDG_DATA_HOME and XDG_CONFIG_HOME, "xdg-open telnet://127.0.0.1:PORT" starts the program on that
// address: once through xdg-open's own launcher (no desktop running) and once through the GNOME one
// (gio), with the program in a folder whose name holds a space. Skipped without Xvfb or xdg-open.
#include "platform/desktop_integration.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Processes running the program copied to `exe` (a path inside the test's own folder).
std::vector<qint64> processesRunning(const QString& exe) {
    std::vector<qint64> pids;
    // The kernel's exe link holds the resolved path, so `exe` is resolved too before comparing.
    // The file must still exist: otherwise `wanted` is empty and would equal the empty target of a
    // process whose link cannot be read, and the caller sends signals to what is returned.
    const QString wanted = QFileInfo(exe).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        // Names such as "self" or "sys" fail the conversion and leave `number` false, so just the
        // process folders are looked at.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == wanted) pids.push_back(pid);
    }
    return pids;
}

// Redirects this process's own environment for as long as the object lives, because the
// associations are written from inside the test. `home` is declared first since `data` and
// `config` are built from it, and the old values are saved by the member initialisers before the
// constructor body overwrites them.
struct DesktopLaunch {
    QTemporaryDir home;
    QString data = home.filePath("data"), config = home.filePath("config");
    QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    DesktopLaunch() {
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    }
    ~DesktopLaunch() {
        restore("XDG_DATA_HOME", oldData);
        restore("XDG_CONFIG_HOME", oldConfig);
    }
    static void restore(const char* name, const QByteArray& value) {
        // Null means the variable was not set before, so it is removed instead of being left
        // behind as an empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

void runLinkThroughXdgOpen(const QString& folderName, const QString& desktop) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (xvfb.isEmpty() || xdgOpen.isEmpty()) GTEST_SKIP() << "Xvfb or xdg-open is not installed";
    if (!desktop.isEmpty() && QStandardPaths::findExecutable("gio").isEmpty()) GTEST_SKIP() << "no gio";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";

    DesktopLaunch launch;
    QTemporaryDir programDir;
    ASSERT_TRUE(QDir(programDir.path()).mkpath(folderName));
    // The random folder lies below `folderName`, so the program's path carries that name, space
    // included, and is unique to this run.
    QTemporaryDir dir(programDir.filePath(folderName + "/XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::copyProgramInto(dir, bin));
    const QString exe = dir.filePath("velmo");
    // Needs `launch` alive, so that the entry lands in the private folders.
    ASSERT_TRUE(applyDesktopAssociations({exe, true, {"telnet"}, true}));
    ASSERT_EQ(defaultHandlerOf("x-scheme-handler/telnet"), kLinkDesktopEntry);

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(
        testhost::Script{false,
                         {{testhost::StepKind::Send, "hello", 0}, {testhost::StepKind::Pause, {}, 60000}}},
        0, &error))
        << error;
    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    QProcessEnvironment env = server.clientEnvironment(dir.path());
    env.insert("XDG_DATA_HOME", launch.data);
    env.insert("XDG_CONFIG_HOME", launch.config);
    // The desktop variables inherited from the session running the tests would otherwise decide
    // which launcher xdg-open picks.
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DESKTOP_SESSION");
    env.remove("KDE_FULL_SESSION");
    env.remove("GNOME_DESKTOP_SESSION_ID");
    if (!desktop.isEmpty()) env.insert("XDG_CURRENT_DESKTOP", desktop);

    QProcess open;
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::ForwardedChannels);
    open.start(xdgOpen, {QStringLiteral("telnet://127.0.0.1:%1").arg(host.port())});
    ASSERT_TRUE(open.waitForStarted(5000));
    // The result is kept and checked only after the cleanup, so a failed connection leaves no
    // program running.
    const bool connected = host.waitForConnections(1, 20s);
    std::vector<qint64> started = processesRunning(exe);
    for (qint64 pid : started) ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The program is found by its path because xdg-open starts it, not this test; SIGTERM gets
    // five seconds, then SIGKILL follows.
    test::waitFor([&] { return processesRunning(exe).empty(); }, 5s);
    for (qint64 pid : processesRunning(exe)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    // xdg-open may stay until the program it launched ends, so it is waited for after that.
    if (!open.waitForFinished(5000)) open.kill(), open.waitForFinished();
    EXPECT_TRUE(connected) << "the program started by the link did not connect";
    // Counted before the signals went out: one link must start exactly one program.
    EXPECT_EQ(started.size(), 1u);
}

TEST(XvfbDesktop, XdgOpenStartsTheProgramOnTheLink) {
    runLinkThroughXdgOpen(QStringLiteral("plain"), QString());
}

TEST(XvfbDesktop, TheDesktopsLauncherTakesAQuotedPath) {
    runLinkThroughXdgOpen(QStringLiteral("with space"), QStringLiteral("GNOME"));
}

} // namespace
} // namespace velmo
