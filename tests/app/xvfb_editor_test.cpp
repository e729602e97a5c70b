// The program on a virtual X display as a person would use the editor: "velmo art.ans" opens the BBS
// art file as a document, typing and the document menu's save write it back, and the close-connection
// toolbar's button closes the tab. Skipped when Xvfb or xdotool is not installed.
#include "sites/file_io.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

TEST(XvfbEditor, OpensTypesSavesAndClosesAnArtFile) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool missing";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";

    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));
    const std::string art = dir.filePath("art.ans").toStdString();
    const std::string original = "\x1b[1;33;44m\xa1\xb9 BBS \xa1\xb9\x1b[m\r\n\x1b[31mred line\x1b[m\r\n";
    ASSERT_TRUE(writeFileAtomically(art, original));

    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    const QProcessEnvironment env = server.clientEnvironment(dir.path());
    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {QString::fromStdString(art)});
    ASSERT_TRUE(velmo.waitForStarted(5000));
    test::runEventsFor(2000ms);

    const QStringList windows =
        test::runClient(xdotool, {"search", "--onlyvisible", "--name", "art.ans - Velmo"}, env)
            .split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(windows.isEmpty()) << "no document window";
    const QString window = windows.front();
    auto xdo = [&](const QStringList& args) {
        test::runClient(xdotool, args, env);
        test::runEventsFor(500ms);
    };
    xdo({"windowfocus", "--sync", window});
    xdo({"type", "--delay", "40", "Hi "});
    xdo({"key", "alt+n"});
    xdo({"key", "s"});
    EXPECT_TRUE(test::waitFor([&] { return readWholeFile(art).value_or(original) != original; }, 5000ms));
    // The typed text went in at the top left, before the art, which is kept with its colours.
    EXPECT_EQ(readWholeFile(art).value_or(""),
              "\x1b[mHi \x1b[1;33;44m\xa1\xb9 BBS \xa1\xb9\x1b[m\r\n\x1b[31mred line\x1b[m");

    // The close button stands at the right end of the band row; it asks, and Return answers OK.
    const QStringList geometry =
        test::runClient(xdotool, {"getwindowgeometry", "--shell", window}, env).split('\n');
    int width = 0;
    for (const QString& g : geometry)
        if (g.startsWith("WIDTH=")) width = g.mid(6).toInt();
    ASSERT_GT(width, 100);
    xdo({"mousemove", "--window", window, QString::number(width - 18), "40", "click", "1"});
    xdo({"key", "Return"});
    EXPECT_TRUE(test::waitFor(
        [&] {
            return !test::runClient(xdotool, {"search", "--onlyvisible", "--name", "^Velmo$"}, env).isEmpty();
        },
        5000ms));

    velmo.terminate();
    if (!velmo.waitForFinished(5000)) velmo.kill();
}

} // namespace
} // namespace velmo
