// MainFrame: the open request, restoring to the front, the tray icon, the window lock and the exit
// sequence.
#include "app/connection_tabs.h"
#include "app/main_frame.h"
#include "dialogs/message_box.h"
#include "platform/global_hotkey.h"
#include "platform/qt_text.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "term/exit_log.h"
#include "view/term_view.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>

namespace velmo {

namespace {

constexpr int32_t kShowNormalPlacement = 1, kShowMinimizedPlacement = 2;

} // namespace

// The callbacks capture this, so the returned set must not be used once the frame is gone.
OpenRequestActions MainFrame::openRequestActions() {
    OpenRequestActions a;
    a.addToAddressList = features_.addToAddressList;
    a.openAnsiFile = features_.openAnsiFile;
    a.openAddress = [this](const std::string& host, const std::string& port, TransportKind kind) {
        openConnection(list_, host, host, port, std::string(), Origin::User, kind);
    };
    a.bringToTop = [this] { raise(); };
    a.confirmFromHost = [this](const QString& address) {
        return askYesNo(this,
                        QStringLiteral("畫面上的連結要開啟新連線：\n%1\n\n要連到這個位址嗎？").arg(address));
    };
    return a;
}

// Once the exit sequence has run, the connections are destroyed and the timer is stopped, so a
// late request is dropped instead of opening a connection in a finished frame.
void MainFrame::openRequest(const QString& text, OpenSource source) {
    if (exitDone_) return;
    performOpenRequest(text, source, openRequestActions());
}

void MainFrame::restoreToFront() {
    if (isHidden()) {
        if (tray_) tray_->hide();
        show();
    }
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized. This follows show() because minimizeToTray hides a window that is still
    // minimized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

bool MainFrame::trayIconShown() const {
    return tray_ && tray_->isVisible();
}

// Without a system tray the window stays minimized: hiding it would leave no way back.
void MainFrame::minimizeToTray() {
    // A locked window must not get a tray icon: activating the icon calls restoreToFront, which
    // asks for no password.
    if (!options_.minimizeToTray || locked() || exitDone_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The icon is made once, owned by the frame, and reused; later calls only refresh its picture
    // and tooltip.
    if (!tray_) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context) restoreToFront();
        });
    }
    tray_->setIcon(windowIcon());
    tray_->setToolTip(plainToolTip(windowTitle().left(127)));
    tray_->show();
    // Hiding waits for the next pass of the event loop and tests the state again, so a window
    // restored in the meantime stays visible.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized()) hide();
    });
}

bool MainFrame::locked() const {
    return options_.windowLocked;
}

// The lock holds until the password, as it was when locking, is typed again. Connections keep running.
void MainFrame::lockWindow() {
    std::string& password = options_.masterPassword;
    // With no password set, the user must choose one first. Cancelling, or leaving it empty,
    // returns with the window unlocked.
    if (password.empty()) {
        if (!features_.choosePassword(password) || password.empty()) return;
    }
    const std::string expected = password;
    // Set before showMinimized, because minimizeToTray and closeEvent both consult this flag.
    options_.windowLocked = true;
    const QString title = windowTitle(); // the current tab's name
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    layoutChildren();
    showMinimized();
    if (uiMenuBar_) {
        uiMenuBar_->setEnabled(false);
        uiMenuBar_->hide();
    }
    // A cancelled prompt and a wrong password are treated alike: the question is asked again.
    for (;;) {
        const std::optional<std::string> entered = features_.enterPassword();
        if (entered && *entered == expected) break;
    }
    if (uiMenuBar_) {
        uiMenuBar_->setEnabled(true);
        uiMenuBar_->show();
    }
    options_.windowLocked = false;
    setWindowTitle(title);
    layoutChildren();
    restoreToFront();
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // A locked window does not close: the lock would otherwise be left without the exit sequence.
    if (locked()) {
        event->ignore();
        return;
    }
    if (!exitSequence(true)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

// Returns false only when the user declines the question, and at that point nothing has been
// changed. After a full run exitDone_ makes further calls return true at once.
bool MainFrame::exitSequence(bool ask) {
    if (exitDone_) return true;
    if (ask && list_.currentConnection && options_.confirmExitWithTabs &&
        !askOkCancel(this, QStringLiteral("還有連線分頁正在開啟中，您確定要結束本程式？")))
        return false;
    if (features_.writeHistory) features_.writeHistory();
    if (features_.destroyAddressPopup) features_.destroyAddressPopup();

    SavedPlacement& p = options_.mainWindowPlacement;
    // Maximized is tested first, so a window minimized from that state is stored as maximized. A
    // window hidden in the tray counts as minimized.
    p.showState = isMaximized()                 ? kShowMaximized
                  : isMinimized() || isHidden() ? kShowMinimizedPlacement
                                                : kShowNormalPlacement;
    // The normal geometry is the size to return to, not the maximized one; the current geometry
    // stands in when Qt has none to give.
    QRect normal = normalGeometry();
    if (!normal.isValid() || normal.isEmpty()) normal = geometry();
    p.left = normal.left();
    p.top = normal.top();
    // The right and bottom edges are exclusive: left 100 and width 800 store 900, where
    // QRect::right() would give 899.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    if (features_.captureBarLayout) features_.captureBarLayout();

    hotkey_->unregisterKey();
    // The options are written after the placement has been filled in; a later change to them would
    // not reach the file.
    saveOptions(options_, paths_.configDir + kOptionsFileName);
    hide();
    if (tray_) tray_->hide();
    timer_->stop();

    // The records are read from the tabs and their connections, so this must come before both are
    // torn down. They keep the tab order, and documents are left out.
    if (options_.reopenTabsAtStart) {
        std::vector<ExitLogRecord> records;
        for (int i = 0; i < tabs_->count(); ++i) {
            const TermConnection* c = connectionAt(i);
            if (!c || c->isDocument()) continue;
            records.push_back({c->name, c->address, c->port, c->settingsPath, c->kind});
        }
        writeExitLog(paths_.configDir + kExitLogFileName, records); // a failure leaves the old file
    }
    {
        // The tabs refer to the connections, so they go first. Blocked signals keep each removal
        // from being reported as a change of the current tab.
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
    }
    destroyAllConnections(list_);
    view_->currentChanged(); // nothing is current now
    exitDone_ = true;
    return true;
}

} // namespace velmo
