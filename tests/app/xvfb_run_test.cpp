// The program itself on a virtual X display: it connects to the test host named on its command line,
// shows the host's Big5 screen, and sends typed keys. Skipped when Xvfb is not installed.
//
// Looking at the display and typing into it needs an X client: velmo-xvfb-client (tests/xvfb_client).
#include "app/paths.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Big5: a blue full-width line with "測試站台" in white, then a red one, cursor parked below.
std::string hostScreen() {
    const std::string test = "\xb4\xfa\xb8\xd5\xaf\xb8\xa5\x78"; // 測試站台
    return "\x1b[2J\x1b[1;1H\x1b[1;37;44m" + test + std::string(72, ' ') + "\x1b[0m\r\n" + "\x1b[41m" +
           std::string(80, ' ') + "\x1b[0m\x1b[5;1H";
}

// Counts pixels close to a colour.
int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 24 && std::abs(qGreen(p) - qGreen(colour)) < 24 &&
                std::abs(qBlue(p) - qBlue(colour)) < 24)
                ++n;
        }
    return n;
}

bool runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                int timeoutMs, QString* output = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XvfbRun, TheWindowShowsTheHostScreenAndTypedKeysReachTheHost) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";

    // The program in a folder of its own, so that its Config/ starts empty.
    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));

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
    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {QStringLiteral("telnet://127.0.0.1:%1").arg(host.port())});
    ASSERT_TRUE(velmo.waitForStarted(5000));

    EXPECT_TRUE(host.waitForConnections(1, 15s));
    test::runEventsFor(1500ms); // painted

    const QString shot = dir.filePath("shot.png");
    QString output;
    const bool ran = runProcess(test::xvfbClientPath(), {"type", shot, "hi"}, env, 30000, &output);
    EXPECT_TRUE(ran) << output.toStdString();

    const bool typed = test::waitFor([&] { return host.received(0).find("hi") != std::string::npos; }, 10s);

    velmo.terminate();
    if (!velmo.waitForFinished(5000)) velmo.kill();

    if (const QByteArray keep = qgetenv("VELMO_XVFB_KEEP_SHOT"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(shot, QString::fromLocal8Bit(keep));
    }
    QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    // The default colour table: blue 0x000080 behind the first line, red 0x800000 behind the second,
    // bright white glyphs on the blue.
    const int blue = countColour(image, qRgb(0, 0, 0x80));
    const int red = countColour(image, qRgb(0x80, 0, 0));
    const int white = countColour(image, qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_GT(blue, 80 * 8 * 8) << "the host's first line is not on the screen";
    EXPECT_GT(red, 80 * 8 * 8) << "the host's second line is not on the screen";
    EXPECT_GT(white, 4 * 20) << "no text in the first line";
    EXPECT_TRUE(typed) << "typed keys did not reach the host: " << host.received(0);
}

} // namespace
} // namespace velmo
