// The program on a virtual X display, used as a person would with xdotool and xclip: select the screen
// and copy, paste another program's text, drag a selection with the mouse, click a link. Skipped when
// Xvfb, xdotool or xclip is not installed.
//
// Screenshots come from velmo-xvfb-client (tests/xvfb_client) run on the display. The desktop's opener is a
// recording stand-in: an "xdg-open" script first on the program's PATH.
#include "app/paths.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

const std::string kTest = "\xb4\xfa\xb8\xd5\xaf\xb8\xa5\x78"; // 測試站台
const std::string kPasted = "\xb6\x4b\xa4\x57";               // 貼上

std::string hostScreen() {
    return "\x1b[2J\x1b[1;1H\x1b[44m" + kTest + " copy me" + std::string(64, ' ') + "\x1b[m" +
           "\x1b[3;1H see http://example.tw/page now\x1b[10;1H";
}

bool near(QRgb p, QRgb c) {
    return std::abs(qRed(p) - qRed(c)) < 24 && std::abs(qGreen(p) - qGreen(c)) < 24 &&
           std::abs(qBlue(p) - qBlue(c)) < 24;
}

QRect boundsOf(const QImage& image, QRgb colour) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), colour)) r |= QRect(x, y, 1, 1);
    return r;
}

int countIn(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && near(image.pixel(x, y), colour)) ++n;
    return n;
}

TEST(XvfbSelection, CopyPasteDragAndLinkClickInTheRealProgram) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xvfb.isEmpty() || xdotool.isEmpty() || xclip.isEmpty())
        GTEST_SKIP() << "Xvfb, xdotool or xclip missing";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";

    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));
    // The stand-in for the desktop's opener records its arguments.
    QDir(dir.path()).mkdir("opener");
    const QString opened = dir.filePath("opened.txt");
    {
        QFile script(dir.filePath("opener/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(opened).toUtf8());
        script.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(
        testhost::Script{
            false, {{testhost::StepKind::Send, hostScreen(), 0}, {testhost::StepKind::Pause, {}, 120000}}},
        0, &error))
        << error;

    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    const QProcessEnvironment env = server.clientEnvironment(dir.path());
    QProcessEnvironment program = env;
    program.insert("PATH", dir.filePath("opener") + ":" + env.value("PATH"));
    program.remove("BROWSER");
    program.remove("DEFAULT_BROWSER");
    QProcess velmo;
    velmo.setProcessEnvironment(program);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {QStringLiteral("telnet://127.0.0.1:%1").arg(host.port())});
    ASSERT_TRUE(velmo.waitForStarted(5000));
    EXPECT_TRUE(host.waitForConnections(1, 15s));
    test::runEventsFor(1500ms);

    auto shot = [&](const QString& name) {
        test::grabDisplay(env, dir.filePath(name));
        return QImage(dir.filePath(name));
    };
    auto xdo = [&](const QStringList& args) {
        test::runClient(xdotool, args, env);
        test::runEventsFor(400ms);
    };

    // Without a window manager nobody focuses the window: xdotool does.
    const QStringList windows = test::runClient(xdotool, {"search", "--onlyvisible", "--name", "Velmo"}, env)
                                    .split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(windows.isEmpty()) << "no Velmo window";
    const QString window = windows.back();
    xdo({"windowfocus", "--sync", window});

    // Alt+A, Alt+C: the host's Big5 screen as Unicode text on the clipboard.
    xdo({"key", "alt+a", "alt+c"});
    const QString copied = test::runClient(xclip, {"-o", "-selection", "clipboard"}, env);
    EXPECT_TRUE(copied.startsWith(QString::fromUtf8("測試站台 copy me\n\n see http://example.tw/page now")))
        << copied.left(200).toStdString();

    // Another program's text, pasted with Alt+P, reaches the host as Big5.
    QProcess owner;
    owner.setProcessEnvironment(env);
    owner.start(xclip, {"-i", "-selection", "clipboard", "-quiet"});
    ASSERT_TRUE(owner.waitForStarted(5000));
    owner.write(QString::fromUtf8("貼上").toUtf8());
    owner.closeWriteChannel();
    test::runEventsFor(500ms);
    xdo({"key", "alt+p"});
    EXPECT_TRUE(test::waitFor([&] { return host.received(0).find(kPasted) != std::string::npos; }, 5s))
        << host.received(0);
    owner.kill();
    owner.waitForFinished();

    // Where the text is: the blue first line gives the left edge, the top and the cell size.
    const QImage before = shot("before.png");
    ASSERT_FALSE(before.isNull());
    const QRect blue = boundsOf(before, qRgb(0, 0, 0x80));
    ASSERT_GT(blue.width(), 80 * 4) << "the host's first line is not on the screen";
    const double cw = blue.width() / 80.0;
    const int ch = blue.height();
    auto at = [&](double column, double row) {
        return QPoint(static_cast<int>(blue.left() + column * cw), static_cast<int>(blue.top() + row * ch));
    };
    // The screenshot is of the whole display; xdotool moves in display coordinates too.
    const QRect rows3to5(at(0, 3), at(40, 6) - QPoint(1, 1));
    EXPECT_LT(countIn(before, rows3to5, qRgb(255, 255, 255)), rows3to5.width() * rows3to5.height() / 10);

    // A mouse drag from row 3 to row 6 selects; the blank rows between show inverted.
    const QPoint from = at(0.2, 3.5), to = at(40.2, 6.5);
    xdo({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    xdo({"mousemove", QString::number(to.x()), QString::number(to.y())});
    xdo({"mouseup", "1"});
    const QImage selected = shot("selected.png");
    const QRect middle(at(0, 4), at(80, 6) - QPoint(1, 1));
    EXPECT_GT(countIn(selected, middle, qRgb(255, 255, 255)), middle.width() * middle.height() * 9 / 10)
        << "the selection does not show inverted";
    const QString primary = test::runClient(xclip, {"-o", "-selection", "primary"}, env);
    EXPECT_EQ(primary, QString("\n\n\n")) << primary.toStdString();

    // A selection of only blanks leaves the primary selection empty, not holding the text above.
    const QPoint blankFrom = at(10.2, 8.5), blankTo = at(30.2, 8.5);
    xdo({"mousemove", QString::number(blankFrom.x()), QString::number(blankFrom.y()), "mousedown", "1"});
    xdo({"mousemove", QString::number(blankTo.x()), QString::number(blankTo.y())});
    xdo({"mouseup", "1"});
    const QString afterBlanks = test::runClient(xclip, {"-o", "-selection", "primary"}, env);
    EXPECT_EQ(afterBlanks, QString()) << afterBlanks.toStdString();

    // The link is underlined; a click on it hands it to the desktop's opener.
    const QRect underline = boundsOf(selected, qRgb(0xFF, 0x66, 0x00));
    EXPECT_TRUE(underline.isValid() && underline.top() > at(0, 2).y() &&
                underline.bottom() < at(0, 3).y() + 1)
        << "no underline under the link";
    const QPoint link = at(12.5, 2.5);
    xdo({"mousemove", QString::number(link.x()), QString::number(link.y()), "click", "1"});
    EXPECT_TRUE(test::waitFor(
        [&] {
            QFile f(opened);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("http://example.tw/page");
        },
        5s))
        << "the opener was not asked";

    if (const QByteArray keep = qgetenv("VELMO_XVFB_KEEP_SHOT"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(dir.filePath("selected.png"), QString::fromLocal8Bit(keep));
    }
    velmo.terminate();
    if (!velmo.waitForFinished(5000)) velmo.kill();
}

} // namespace
} // namespace velmo
