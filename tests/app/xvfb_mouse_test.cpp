// Mouse browsing in the real program on a virtual X display, against the test host: clicks on a board
// list move the host's cursor mark and enter, the wheel pages the reader, Shift+wheel scrolls back,
// the back button leaves; with the site's switch off the host gets none of it. Skipped when Xvfb or
// xdotool is not installed. Screenshots come from velmo-xvfb-client (tests/xvfb_client).
#include "common/big5_codec.h"
#include "sites/file_io.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/script.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// A page fixture's bytes, as the host sends them.
std::string pageBytes(const std::string& name) {
    const std::optional<std::string> utf8 =
        readWholeFile(std::string(VELMO_TEST_DATA_DIR) + "/term/fixtures/pages/" + name + ".script");
    testhost::Script script;
    std::string error, bytes;
    if (!utf8 || !testhost::parseScript(utf8ToBig5(*utf8), script, error)) return {};
    for (const testhost::Step& step : script.steps)
        if (step.kind == testhost::StepKind::Send) bytes += step.bytes;
    return bytes;
}

// A blue last row shows where the grid is; the cursor goes back to the mark.
const std::string kBlueLastRow = "\x1b[24;1H\x1b[44m" + std::string(80, ' ') + "\x1b[m";

testhost::Script hostScript() {
    using testhost::StepKind;
    return testhost::Script{false,
                            {
                                {StepKind::Send, pageBytes("board_list") + kBlueLastRow + "\x1b[5;1H", 0},
                                {StepKind::Expect, "\x1b[B\x1b[B\x1b[B", 0},
                                // The mark moves down three boards.
                                {StepKind::Send, "\x1b[5;1H \x1b[8;1H>\x1b[8;1H", 0},
                                {StepKind::Expect, "\r", 0},
                                {StepKind::Send, pageBytes("reader"), 0},
                                {StepKind::Pause, {}, 120000},
                            }};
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

struct Program {
    QTemporaryDir dir;
    QProcess velmo;
    QProcessEnvironment env;
    QString window;
};

// Starts the program on the display with its own Config/, the shipped key map, and the given side file
// of the default site (addresses typed or given on the command line use the default site).
bool startProgram(Program& p, const test::XvfbServer& server, uint16_t port, const std::string& sideFile) {
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!test::copyProgramInto(p.dir, bin)) return false;
    QDir(p.dir.path()).mkpath("keyboard");
    QDir(p.dir.path()).mkpath("Config");
    for (const QString& map : QDir(bin + "/keyboard").entryList(QDir::Files))
        QFile::copy(bin + "/keyboard/" + map, p.dir.filePath("keyboard/" + map));
    if (!sideFile.empty() &&
        !writeFileAtomically(p.dir.filePath("Config/Config\\ext").toStdString(), sideFile))
        return false;
    p.env = server.clientEnvironment(p.dir.path());
    p.velmo.setProcessEnvironment(p.env);
    p.velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    p.velmo.start(p.dir.filePath("velmo"), {QStringLiteral("telnet://127.0.0.1:%1").arg(port)});
    return p.velmo.waitForStarted(5000);
}

void stopProgram(Program& p) {
    p.velmo.terminate();
    if (!p.velmo.waitForFinished(5000)) p.velmo.kill();
}

TEST(XvfbMouse, ClicksAndTheWheelBrowseTheHostUnlessTheSiteTurnsItOff) {
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool missing";
    if (!QFileInfo(QStringLiteral(VELMO_BIN_DIR "/velmo")).isExecutable())
        GTEST_SKIP() << "velmo is not built";
    ASSERT_FALSE(pageBytes("board_list").empty());

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(hostScript(), 0, &error)) << error;
    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";

    Program on;
    ASSERT_TRUE(startProgram(on, server, host.port(), {}));
    ASSERT_TRUE(host.waitForConnections(1, 15s));
    test::runEventsFor(1500ms);
    auto xdo = [&](const Program& p, const QStringList& args) {
        test::runClient(xdotool, args, p.env);
        test::runEventsFor(400ms);
    };
    auto shot = [&](const Program& p, const QString& name) {
        test::grabDisplay(p.env, p.dir.filePath(name));
        return QImage(p.dir.filePath(name));
    };
    auto focus = [&](Program& p) {
        const QStringList windows =
            test::runClient(xdotool, {"search", "--onlyvisible", "--name", "Velmo"}, p.env)
                .split('\n', Qt::SkipEmptyParts);
        if (windows.isEmpty()) return false;
        p.window = windows.back();
        xdo(p, {"windowfocus", "--sync", p.window});
        return true;
    };
    ASSERT_TRUE(focus(on)) << "no Velmo window";

    // The grid from the blue last row: its left edge, the cell size, and row 23's top.
    const QImage board = shot(on, "board.png");
    const QRect blue = boundsOf(board, qRgb(0, 0, 0x80));
    ASSERT_GT(blue.width(), 80 * 4) << "the host's last row is not on the screen";
    const double cw = blue.width() / 80.0;
    const int ch = blue.height();
    auto at = [&](double column, double row) {
        return QStringList{QString::number(static_cast<int>(blue.left() + column * cw)),
                           QString::number(static_cast<int>(blue.top() - (23 - row) * ch))};
    };
    auto received = [&](size_t connection) { return host.received(connection); };
    const size_t start = received(0).size();

    // The mark is on row 4; row 7 holds the third board below it.
    xdo(on, QStringList{"mousemove"} + at(20.5, 7.5) + QStringList{"click", "1"});
    EXPECT_TRUE(
        test::waitFor([&] { return received(0).find("\x1b[B\x1b[B\x1b[B", start) != std::string::npos; }, 5s))
        << received(0).substr(start);
    test::runEventsFor(500ms);
    const size_t afterDowns = received(0).size();
    xdo(on, {"click", "1"});
    EXPECT_TRUE(test::waitFor([&] { return received(0).find('\r', afterDowns) != std::string::npos; }, 5s))
        << "a click on the mark's row sends Enter: " << received(0).substr(afterDowns);
    test::runEventsFor(800ms);

    // The reader: a wheel notch down pages on.
    const size_t reading = received(0).size();
    xdo(on, QStringList{"mousemove"} + at(20.5, 12.5) + QStringList{"click", "5"});
    EXPECT_TRUE(test::waitFor([&] { return received(0).find("\x1b[6~", reading) != std::string::npos; }, 5s))
        << received(0).substr(reading);
    test::runEventsFor(300ms);

    // Shift+wheel moves through the scroll-back and sends nothing: the reader's blue title moves down.
    const size_t beforeShift = received(0).size();
    const QImage live = shot(on, "live.png");
    xdo(on, {"keydown", "shift", "click", "4", "keyup", "shift"});
    const QImage scrolled = shot(on, "scrolled.png");
    EXPECT_EQ(received(0).size(), beforeShift) << received(0).substr(beforeShift);
    const QRect status = boundsOf(live, qRgb(0, 0x80, 0x80)),
                statusAfter = boundsOf(scrolled, qRgb(0, 0x80, 0x80));
    ASSERT_TRUE(status.isValid()) << "the reader's status row is not on the screen";
    EXPECT_TRUE(!statusAfter.isValid() || statusAfter.top() > status.top())
        << "Shift+wheel did not scroll back";

    // The back button leaves.
    xdo(on, {"click", "8"});
    EXPECT_TRUE(
        test::waitFor([&] { return received(0).find("\x1b[D", beforeShift) != std::string::npos; }, 5s))
        << received(0).substr(beforeShift);
    stopProgram(on);

    // The switch off: clicks, the wheel and the back button reach the host no more.
    Program off;
    ASSERT_TRUE(startProgram(off, server, host.port(), "mouse.browse=0\n"));
    ASSERT_TRUE(host.waitForConnections(2, 15s));
    test::runEventsFor(1500ms);
    ASSERT_TRUE(focus(off));
    const size_t quiet = received(1).size();
    xdo(off, QStringList{"mousemove"} + at(20.5, 7.5) + QStringList{"click", "1"});
    xdo(off, {"click", "1", "click", "5", "click", "8"});
    test::runEventsFor(1000ms);
    EXPECT_EQ(received(1).substr(quiet), std::string()) << "the switch is off";
    stopProgram(off);
}

} // namespace
} // namespace velmo
