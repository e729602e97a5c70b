// MainFrame: where the view's links open, and the view's context menu with its copy-link item.
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "sites/options.h"
#include "view/term_view.h"

#include <QMenu>
#include <QMenuBar>

namespace velmo {

namespace {

constexpr int kViewMenuPosition = 1; // the second menu of the bar is the view's context menu

// The item of a command anywhere in the menu bar: the UI file is the user's, so positions mean nothing.
QAction* findCommandAction(QMenuBar* bar, int command) {
    if (!bar) return nullptr;
    for (QAction* top : bar->actions()) {
        if (commandOf(top) == command) return top;
        for (QAction* a : commandActions(top->menu()))
            if (commandOf(a) == command) return a;
    }
    return nullptr;
}

} // namespace

void MainFrame::wireViewSelection() {
    ViewHooks& h = view_->hooks();
    h.linkOpeners.openRequest = [this](const std::string& text) {
        openRequest(QString::fromStdString(text), OpenSource::Host);
    };
    h.contextMenu = [this](const QPoint& globalPos, const std::string& link) {
        showViewContextMenu(globalPos, link);
    };
}

void MainFrame::showViewContextMenu(const QPoint& globalPos, const std::string& link) {
    QMenu menu(this);
    // The items are the menu bar's own actions, so a chosen one runs its command as from the bar.
    if (QMenu* viewMenu = uiPopup(kViewMenuPosition)) menu.addActions(viewMenu->actions());
    if (QAction* fullScreen = findCommandAction(uiMenuBar_, cmd::FullScreen)) {
        menu.addSeparator();
        menu.addAction(fullScreen);
    }
    updateMenu(&menu);
    // Added after the enabling: it is no command of the bar, the link is this menu's own.
    QAction* copyLink = nullptr;
    if (!link.empty()) {
        QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().front();
        copyLink = new QAction(QStringLiteral("複製連結位址"), &menu);
        copyLink->setData(cmd::CopyLink);
        menu.insertAction(first, copyLink);
        menu.insertSeparator(first);
    }
    if (menu.isEmpty()) return;
    if (QAction* chosen = menu.exec(globalPos); chosen && chosen == copyLink) view_->copyText(link);
}

} // namespace velmo
