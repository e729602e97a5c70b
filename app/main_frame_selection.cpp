// MainFrame: the view's selection, clipboard and link commands, the link test of the engine and the
// view's context menu.
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "term/link_finder.h"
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

bool MainFrame::lineHasLink(const uint8_t* chars, int columns) {
    return velmo::lineHasLink(chars, columns, options_.linkTypes);
}

void MainFrame::wireViewSelection() {
    ViewHooks& h = view_->hooks();
    h.linkOpeners.openRequest = [this](const std::string& text) {
        openRequest(QString::fromStdString(text), OpenSource::Host);
    };
    h.contextMenu = [this](const QPoint& globalPos, const std::string& link) {
        showViewContextMenu(globalPos, link);
    };
}

bool MainFrame::selectionCommand(int command) {
    switch (command) {
    case cmd::Copy:
        view_->copySelection();
        return true;
    case cmd::CopyAnsi:
        view_->copySelectionWithColours();
        return true;
    case cmd::Paste:
        view_->paste();
        return true;
    case cmd::CopyPaste:
        view_->copyThenPaste();
        return true;
    case cmd::SelectScreen:
        view_->selectScreen();
        return true;
    case cmd::SelectBuffer:
        view_->selectBuffer();
        return true;
    case cmd::SendTextFile:
        view_->sendTextFile();
        return true;
    case cmd::OpenSelection:
        view_->openSelection(OpenSelectionAs::Text);
        return true;
    case cmd::OpenSelectionHttp:
        view_->openSelection(OpenSelectionAs::Http);
        return true;
    case cmd::OpenSelectionBbs:
        view_->openSelection(OpenSelectionAs::Address);
        return true;
    case cmd::OpenSelectionFtp:
        view_->openSelection(OpenSelectionAs::Ftp);
        return true;
    default:
        return false;
    }
}

void MainFrame::showViewContextMenu(const QPoint& globalPos, const std::string& link) {
    QMenu menu(this);
    QAction* copyLink = nullptr;
    if (!link.empty()) {
        copyLink = menu.addAction(QStringLiteral("複製連結位址"));
        copyLink->setData(cmd::CopyLink);
        menu.addSeparator();
    }
    // The items are the menu bar's own actions, so a chosen one runs its command as from the bar.
    if (QMenu* viewMenu = uiPopup(kViewMenuPosition)) menu.addActions(viewMenu->actions());
    if (QAction* fullScreen = findCommandAction(uiMenuBar_, cmd::FullScreen)) {
        menu.addSeparator();
        menu.addAction(fullScreen);
    }
    if (menu.isEmpty()) return;
    updateMenu(&menu);
    if (QAction* chosen = menu.exec(globalPos); chosen && chosen == copyLink) view_->copyText(link);
}

} // namespace velmo
