// velmo [ADDRESS | FILE]: the command line is one text, the arguments joined by spaces; --help and
// --version answer without a display (app/program_options.h).
#include "app/application.h"
#include "app/main_frame.h"
#include "app/paths.h"
#include "app/program_options.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Before QApplication, which needs a display.
    {
        std::vector<std::string_view> args(argv + 1, argv + argc);
        const velmo::ProgramOptions o = velmo::parseProgramOptions(args);
        switch (o.action) {
        case velmo::ProgramAction::Help:
            std::fputs(velmo::helpText("velmo").c_str(), stdout);
            return 0;
        case velmo::ProgramAction::Version:
            std::fputs(velmo::versionText().c_str(), stdout);
            return 0;
        case velmo::ProgramAction::Error:
            std::fprintf(stderr, "%s\n", o.error.c_str());
            return velmo::kUsageErrorStatus;
        case velmo::ProgramAction::Run:
            break;
        }
    }
    QApplication app(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    // The window may sit in the tray while a dialog of its own closes: only the exit sequence ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::string_view(argv[i]) == "--") {
            optionsEnded = true;
            continue;
        }
        arguments << QString::fromLocal8Bit(argv[i]);
    }

    velmo::Application velmo(velmo::currentAppPaths());
    if (!velmo.start(velmo::commandLineOf(arguments))) return 0;
    QObject::connect(velmo.frame(), &velmo::MainFrame::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::aboutToQuit, [&velmo] { velmo.frame()->exitSequence(false); });
    return app.exec();
}
