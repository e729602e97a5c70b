// Commands that reach outside the terminal: help (18), find (cmd::Find), the double-byte menu
// (cmd::DbcsMenu), the two companion programs (cmd::Punctel, cmd::Rovan), the desktop's link and file handler
// (cmd::ShellRegistration), backup (cmd::Backup), import (cmd::Import), the local address (cmd::LocalAddress)
// and the about box (cmd::About). One object per main frame, its child, found by tests with findChild.
#pragma once

#include "platform/desktop_integration.h"
#include "sites/companion_programs.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace velmo {

class MainFrame;

// What the commands ask of the desktop; tests replace them. Empty members use the real desktop.
struct ShellHooks {
    std::function<QString(const QString& title)> chooseFolder; // "" when cancelled
    std::function<bool(const QUrl& url)> openUrl;
    // Starts a program with an argument list in `folder`; the process id through `pid`.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder,
                       qint64* pid)>
        startProgram;
    std::function<bool(const DesktopAssociations& a)> applyAssociations;
    std::function<QString()> localAddress;
};

class ShellCommands : public QObject {
    Q_OBJECT
public:
    explicit ShellCommands(MainFrame& frame);

    ShellHooks& hooks() { return hooks_; }
    // The companion programs as configured (configDir + "Companions", read at start).
    CompanionPrograms& companions() { return companions_; }
    // True when `command` is one of these and can run now; it runs only when `run`.
    bool command(int command, bool run);

    // The link schemes the program opens and so registers for.
    static QStringList linkSchemes();

private:
    void help();
    void showDbcsMenu();
    void startPunctel();
    void startRovan();
    void registerWithDesktop();
    void backup();
    void importSettings();
    void showLocalAddress();
    void showAbout();
    QString chooseFolder(const QString& title);
    bool openUrl(const QUrl& url);
    bool start(const std::vector<std::string>& commandLine, const QStringList& extra, qint64* pid);

    MainFrame& frame_;
    ShellHooks hooks_;
    CompanionPrograms companions_;
    qint64 punctelPid_ = 0;
};

} // namespace velmo
