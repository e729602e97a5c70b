// velmo [ADDRESS | FILE]: the command line is one text, the arguments joined by spaces.
#include "app/application.h"
#include "app/main_frame.h"
#include "app/paths.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    // The window may sit in the tray while a dialog of its own closes: only the exit sequence ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    velmo::Application velmo(velmo::currentAppPaths());
    if (!velmo.start(velmo::commandLineOf(arguments))) return 0;
    QObject::connect(velmo.frame(), &velmo::MainFrame::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::aboutToQuit, [&velmo] { velmo.frame()->exitSequence(false); });
    return app.exec();
}
