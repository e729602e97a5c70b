/*
 * Carries out window commands, most of which reach beyond the terminal: opening the help page,
 * starting companion programs, registering with the desktop, and backing up or importing settings.
 * They enter through one dispatcher, which can also be asked whether a command is available
 * without running it. Folder choice, opening URLs, starting programs, desktop registration and the
 * local address go to a hook if one is set and to the platform otherwise. The companions' command
 * lines are read once, at construction, and decide whether their commands are available.
 */
#include "app/shell_commands.h"

#include "app/command_ids.h"
#include "app/config_backup.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "dialogs/about_dialog.h"
#include "dialogs/message_box.h"
#include "platform/local_address.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace velmo {

// The frame is the QObject parent and so deletes this object. The file name is appended to
// configDir as it stands, so configDir must end with a separator.
ShellCommands::ShellCommands(MainFrame& frame) : QObject(&frame), frame_(frame) {
    setObjectName(QStringLiteral("shellCommands"));
    companions_ = readCompanionPrograms(frame.paths().configDir + kCompanionsFileName);
}

// The link schemes this program registers to open; both name hosts the open request reaches.
QStringList ShellCommands::linkSchemes() {
    return {QStringLiteral("telnet"), QStringLiteral("ssh")};
}

// With `run` false this is a query: the action is built but not called. False means an unknown
// command or a companion with no command line; true does not say that the action succeeded.
bool ShellCommands::command(int command, bool run) {
    std::function<void()> action;
    switch (command) {
    case cmd::Help:
        action = [this] { help(); };
        break;
    case cmd::Find:
        action = [this] { frame_.view()->startFind(); };
        break;
    case cmd::DbcsMenu:
        action = [this] { showDbcsMenu(); };
        break;
    case cmd::Punctel:
        if (companions_.punctel.empty()) return false; // nothing configured to start
        action = [this] { startPunctel(); };
        break;
    case cmd::Rovan:
        if (companions_.rovan.empty()) return false;
        action = [this] { startRovan(); };
        break;
    case cmd::ShellRegistration:
        action = [this] { registerWithDesktop(); };
        break;
    case cmd::Backup:
        action = [this] { backup(); };
        break;
    case cmd::Import:
        action = [this] { importSettings(); };
        break;
    case cmd::LocalAddress:
        action = [this] { showLocalAddress(); };
        break;
    case cmd::About:
        action = [this] { showAbout(); };
        break;
    default:
        return false;
    }
    if (run) action();
    return true;
}

// An empty result means the user cancelled, and both callers then stop without a message; a hook
// has to keep to that.
QString ShellCommands::chooseFolder(const QString& title) {
    if (hooks_.chooseFolder) return hooks_.chooseFolder(title);
    return QFileDialog::getExistingDirectory(&frame_, title, QString(), QFileDialog::ShowDirsOnly);
}

bool ShellCommands::openUrl(const QUrl& url) {
    if (hooks_.openUrl) return hooks_.openUrl(url);
    return QDesktopServices::openUrl(url);
}

bool ShellCommands::start(const std::vector<std::string>& commandLine, const QStringList& extra,
                          qint64* pid) {
    // Also keeps front() below from being called on an empty vector, which is undefined.
    if (commandLine.empty()) return false;
    const QString program = QString::fromStdString(commandLine.front());
    QStringList arguments;
    for (size_t i = 1; i < commandLine.size(); ++i) arguments << QString::fromStdString(commandLine[i]);
    // `extra` follows the configured arguments: a command line of {"prog", "-a"} with extra
    // {"file"} starts prog with -a, then file.
    arguments << extra;
    const QString folder = QString::fromStdString(frame_.paths().exeDir);
    if (hooks_.startProgram) return hooks_.startProgram(program, arguments, folder, pid);
    return startDetachedProgram(program, arguments, folder, pid);
}

void ShellCommands::help() {
    openUrl(helpPageUrl(frame_.paths().dataDir)); // a failure is not reported
}

// The popup whose items switch the double-byte settings, found by the commands it holds.
void ShellCommands::showDbcsMenu() {
    QMenuBar* bar = frame_.uiMenuBar();
    if (!bar) return;
    QMenu* found = nullptr;
    std::vector<QMenu*> pending;
    for (QAction* a : bar->actions())
        if (a->menu()) pending.push_back(a->menu());
    // Walks the menus with an explicit stack, so the popup is found at whatever depth it sits.
    // Submenus are pushed for later, and other items are tested for the command that marks the
    // wanted menu.
    while (!pending.empty() && !found) {
        QMenu* m = pending.back();
        pending.pop_back();
        for (QAction* a : m->actions()) {
            if (a->menu())
                pending.push_back(a->menu());
            else if (commandOf(a) == cmd::DbcsMouse)
                found = m;
        }
    }
    if (!found) return;
    frame_.updateMenu(found);
    // Under its toolbar button where the toolbar shows one, else under the pointer.
    QPoint at = QCursor::pos();
    // The button is looked up by its object name, the command number in decimal; a hidden button
    // does not count, as its position would mean nothing to the user.
    if (QWidget* button = frame_.findChild<QWidget*>(QString::number(cmd::DbcsMenu));
        button && button->isVisible())
        at = button->mapToGlobal(QPoint(0, button->height()));
    found->popup(at);
}

void ShellCommands::startPunctel() {
    if (programStillRunning(punctelPid_)) return; // one copy is enough
    qint64 pid = 0;
    // The pid is kept only after a successful start, so a failed attempt does not overwrite the
    // earlier one.
    if (start(companions_.punctel, {}, &pid)) punctelPid_ = pid;
}

void ShellCommands::startRovan() {
    qint64 pid = 0;
    // Unlike startPunctel this does not look for a running copy, so each call starts another. The
    // path is joined without a separator, so exeDir must end with one.
    start(companions_.rovan, {QString::fromStdString(frame_.paths().exeDir + "sites.dat")}, &pid);
}

void ShellCommands::registerWithDesktop() {
    DesktopAssociations a;
    a.executable = QCoreApplication::applicationFilePath();
    a.linkSchemes = linkSchemes();
    a.links = askYesNo(&frame_, QStringLiteral("是否將 Velmo 設為預設的Telnet程式?"));
    a.ansFiles = askYesNo(&frame_, QStringLiteral("是否預設使用 Velmo 來開啟ANSI彩色檔(*.ans)?"));
    // Applied even if both answers are no; the associations then carry two false flags.
    if (hooks_.applyAssociations)
        hooks_.applyAssociations(a);
    else
        applyDesktopAssociations(a); // failures are not reported
}

void ShellCommands::backup() {
    const QString folder = chooseFolder(QStringLiteral("請選擇要把Velmo設定值備份到哪裡?"));
    if (folder.isEmpty()) return;
    const BackupResult r = backupConfigFolder(frame_.paths().configDir, folder.toStdString());
    if (r.failed.empty()) return;
    QString names;
    for (const std::string& n : r.failed) names += QStringLiteral("\n") + QString::fromStdString(n);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the destination path
    // is not taken for a place marker. Each name brings its own leading line break, which puts the
    // list below the sentence.
    showErrorMessage(
        &frame_,
        QStringLiteral("下列檔案無法備份到 %1 :%2").arg(QString::fromStdString(r.destination), names));
}

void ShellCommands::importSettings() {
    const QString folder = chooseFolder(QStringLiteral("請選擇Velmo 2003設定值所在資料夾"));
    if (folder.isEmpty()) return;
    AppOptions& o = frame_.options();
    // The lock's state and the password are this run's, not settings.
    const bool locked = o.windowLocked;
    const std::string password = o.masterPassword;
    const ImportOutcome outcome = importPreviousVersion(folder.toStdString(), o, frame_.paths().configDir);
    // The import writes into the live options, so both values are put back straight after it,
    // before the outcome is looked at and on every path out.
    o.windowLocked = locked;
    o.masterPassword = password;
    if (outcome == ImportOutcome::NothingThere) {
        showErrorMessage(&frame_,
                         QStringLiteral("這個資料夾裡沒有 Velmo 2003 的設定檔 (Config 或 favorites.dat)。"));
        return;
    }
    if (frame_.features().rebuildFavouritesMenu) frame_.features().rebuildFavouritesMenu();
}

void ShellCommands::showLocalAddress() {
    const QString address =
        hooks_.localAddress ? hooks_.localAddress() : QString::fromStdString(localHostAddress());
    // An empty address, from the hook or the platform, stands for failure and is shown as a
    // message instead.
    showInformationMessage(&frame_, address.isEmpty() ? QStringLiteral("無法取得本機IP位址") : address,
                           QStringLiteral("本機IP位址"));
}

void ShellCommands::showAbout() {
    // Links in the dialog go through openUrl, so a hook set there applies to them too. The dialog
    // lives on the stack and is modal, so the captured `this` is used only during this call.
    AboutDialog dialog(
        frame_.paths().dataDir, [this](const QUrl& url) { return openUrl(url); }, &frame_);
    dialog.exec();
}

} // namespace velmo
