// The command line's options: read without a display, and the real program answering them.
#include "app/program_options.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// Each row is a command line without the program's name. Options that belong to Qt are let
// through, together with their values: in "-platform offscreen host" neither of the first two
// words is an error. After "--" a word with a dash is an address or file, as a lone "-" is
// anywhere.
TEST(ProgramOptions, HelpVersionUnknownAndQtsOwn) {
    struct Case {
        std::vector<std::string_view> args;
        ProgramAction action;
    } cases[] = {
        {{}, ProgramAction::Run},
        {{"ssh://bbs@ptt.cc"}, ProgramAction::Run},
        {{"ptt.cc", "23"}, ProgramAction::Run},
        {{"--help"}, ProgramAction::Help},
        {{"-h"}, ProgramAction::Help},
        {{"host", "--version"}, ProgramAction::Version},
        {{"--bogus"}, ProgramAction::Error},
        {{"-x", "--help"}, ProgramAction::Help}, // help wins wherever it stands
        {{"-platform", "offscreen", "host"}, ProgramAction::Run},
        {{"--style=fusion", "-reverse"}, ProgramAction::Run},
        {{"-platform"}, ProgramAction::Run}, // a missing value is Qt's to report
        {{"--", "-art.ans"}, ProgramAction::Run},
        {{"-"}, ProgramAction::Run},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view a : c.args) joined += std::string(a) + " ";
        const ProgramOptions o = parseProgramOptions(c.args);
        EXPECT_EQ(o.action, c.action) << joined;
        // The error text is set exactly when the action is Error.
        EXPECT_EQ(o.error.empty(), c.action != ProgramAction::Error) << joined;
    }
    // With two unknown options only the first is named.
    EXPECT_EQ(parseProgramOptions({"--bogus", "-y"}).error,
              "velmo: unknown option --bogus (see velmo --help)");
}

// What one run leaves behind: the exit code and both output streams, kept apart so that a test can
// tell an answer from a complaint.
struct ProgramRun {
    int status;
    QString out, err;
};

// The program with no display of any kind in its environment.
ProgramRun runWithoutDisplay(const QStringList& args) {
    // Starts from the test's own environment, so that library paths and the like stay, and takes
    // out only the variables that lead to a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    QProcess p;
    p.setProcessEnvironment(env);
    // VELMO_BIN_DIR has to be a string literal, since it is joined with "/velmo" at compile time.
    // The arguments go to the program as a list, without a shell.
    p.start(QStringLiteral(VELMO_BIN_DIR "/velmo"), args);
    // A program that waits for something fails here after 20 seconds instead of hanging the test.
    // The check does not return, so the output read so far is still handed back.
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(ProgramOptions, TheProgramAnswersWithoutADisplay) {
    const ProgramRun help = runWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: velmo [ADDRESS | FILE]\n")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ssh://bbs@ptt.cc")));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const ProgramRun version = runWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("Velmo "))) << version.out.toStdString();
    // One line break in all: the version is a single line.
    EXPECT_EQ(version.out.count(QLatin1Char('\n')), 1);

    // A valid address before the unknown option does not save the command line. The message goes
    // to the error stream and standard output stays empty.
    const ProgramRun bad = runWithoutDisplay({QStringLiteral("ptt.cc"), QStringLiteral("--colour")});
    EXPECT_EQ(bad.status, kUsageErrorStatus);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_EQ(bad.err, QStringLiteral("velmo: unknown option --colour (see velmo --help)\n"));
}

} // namespace
} // namespace velmo
