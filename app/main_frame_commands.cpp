// MainFrame: command routing, the frame's commands, and the enabling and check marks of menu items.
#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/hotkey_dialog.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "app/settings_commands.h"
#include "app/site_lines.h"
#include "app/status_text.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace velmo {

namespace {

bool hasSelection(const TermConnection& c) {
    return c.selStartX != c.selEndX || c.selStartY != c.selEndY;
}

// The visibility flag of a bar in the present mode (full screen or normal).
template <class Options> auto barFlag(Options& o, int command) -> decltype(&o.showStatusBar) {
    const bool full = o.fullScreen != 0;
    switch (command) {
    case cmd::MainToolbar:
        return full ? &o.fullScreenMainToolbar : &o.showMainToolbar;
    case cmd::StatusBar:
        return full ? &o.fullScreenStatusBar : &o.showStatusBar;
    case cmd::TabBar:
        return full ? &o.fullScreenTabBar : &o.showTabBar;
    case cmd::AddressBar:
        return full ? &o.fullScreenAddressBar : &o.showAddressBar;
    case cmd::CloseButton:
        return full ? &o.fullScreenCloseButton : &o.showCloseButton;
    case cmd::AnsiToolbar:
        return full ? &o.fullScreenAnsiToolbar : &o.showAnsiToolbar;
    default:
        return nullptr;
    }
}

template <class Site> auto dbcsFlag(Site& s, int command) -> decltype(&s.dbcsMouse) {
    switch (command) {
    case cmd::DbcsArrowKeys:
        return &s.dbcsArrowKeys;
    case cmd::DbcsMouse:
        return &s.dbcsMouse;
    case cmd::DbcsBackspace:
        return &s.dbcsBackspace;
    case cmd::DbcsDelete:
        return &s.dbcsDelete;
    default:
        return nullptr;
    }
}

} // namespace

void MainFrame::runCommand(int command) {
    if (locked() || exitDone_ || command == 0) return;
    if (hooks_.viewCommand && hooks_.viewCommand(command)) return;
    frameCommand(command);
}

bool MainFrame::frameCommand(int command) {
    TermConnection* current = list_.currentConnection;
    if (command >= cmd::TabByNumberFirst && command <= cmd::TabByNumberLast) {
        tabByNumber(command - cmd::TabByNumberFirst);
        return true;
    }
    if (barFlag(options_, command)) {
        toggleBar(command);
        return true;
    }
    if (dbcsFlag(options_.defaultSite, command)) {
        toggleDbcs(command);
        return true;
    }
    if (settings_->run(command)) return true;
    switch (command) {
    case cmd::CloseTab:
        closeCurrentTab();
        return true;
    case cmd::BackToPreviousTab:
        backToPreviousTab();
        return true;
    case cmd::PreviousTab:
        previousTab();
        return true;
    case cmd::NextTab:
        nextTab();
        return true;
    case cmd::LastTab:
        lastTab();
        return true;
    case cmd::PageUp:
        if (current) QTimer::singleShot(0, view_, [this] { view_->scrollView(ScrollCode::PageUp); });
        return true;
    case cmd::PageDown:
        QTimer::singleShot(0, view_, [this] { view_->scrollView(ScrollCode::PageDown); });
        return true;
    case cmd::FocusAddress:
        if (hooks_.focusAddressBox) hooks_.focusAddressBox();
        return true;
    case cmd::TabsAtBottom:
        toggleTabsAtBottom();
        return true;
    case cmd::ScrollBar:
        toggleScrollBar();
        return true;
    case cmd::BellJumps:
        bellJumps_ = !bellJumps_;
        return true;
    case cmd::ReopenTabsAtStart:
        options_.reopenTabsAtStart = !options_.reopenTabsAtStart;
        return true;
    case cmd::LockWindow:
        lockWindow();
        return true;
    case cmd::Disconnect:
        disconnectCurrent(list_);
        return true;
    case cmd::Reconnect:
        if (current) reconnect(list_, *current);
        return true;
    case cmd::Exit:
        QTimer::singleShot(0, this, [this] { close(); });
        return true;
    case cmd::Hotkeys:
        runHotkeyDialog();
        return true;
    case cmd::AddToHomepage:
        addToHomepage(list_, paths_.configDir);
        return true;
    case cmd::CursorRight:
        view_->sendCursorRight();
        return true;
    case cmd::CursorLeft:
        view_->sendCursorLeft();
        return true;
    case cmd::Backspace:
        view_->sendMappedBackspace();
        return true;
    case cmd::Font:
        view_->chooseFont();
        return true;
    case cmd::SmoothDrawing:
        view_->toggleSmoothDrawing();
        return true;
    default:
        return false;
    }
}

void MainFrame::toggleBar(int command) {
    uint8_t* flag = barFlag(options_, command);
    *flag = !*flag;
    if (command == cmd::StatusBar) status_->setVisible(*flag);
    layoutChildren();
}

// Only the strip and the view change places; neither is resized.
void MainFrame::toggleTabsAtBottom() {
    options_.tabsAtBottom = !options_.tabsAtBottom;
    const bool shown = options_.fullScreen ? options_.fullScreenTabBar : options_.showTabBar;
    if (!shown) return;
    if (!options_.buttonStyleTabs)
        tabs_->setShape(options_.tabsAtBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    const QRect v = view_->geometry();
    if (options_.tabsAtBottom) {
        view_->move(v.x(), v.y() - kTabStripHeight);
        tabs_->move(tabs_->x(), v.bottom() + 1 - kTabStripHeight);
    } else {
        tabs_->move(tabs_->x(), v.y());
        view_->move(v.x(), v.y() + kTabStripHeight);
    }
}

void MainFrame::toggleScrollBar() {
    if (TermConnection* c = list_.currentConnection) {
        c->settings.showScrollbar = !c->settings.showScrollbar;
        options_.defaultSite.showScrollbar = c->settings.showScrollbar;
    } else {
        options_.defaultSite.showScrollbar = !options_.defaultSite.showScrollbar;
    }
    view_->updateScrollBar();
}

void MainFrame::toggleDbcs(int command) {
    SiteSettings& s = list_.currentConnection ? list_.currentConnection->settings : options_.defaultSite;
    uint8_t* flag = dbcsFlag(s, command);
    *flag = !*flag;
}

void MainFrame::runHotkeyDialog() {
    const std::string path = paths_.configDir + kUiFileName;
    bool ok = false;
    if (hooks_.runHotkeyDialog) {
        ok = hooks_.runHotkeyDialog(path);
    } else {
        HotkeyDialog dialog(path, this);
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (ok) loadUiFile();
}

bool MainFrame::commandEnabled(int command) const {
    const TermConnection* c = list_.currentConnection;
    switch (command) {
    case cmd::Reconnect:
    case cmd::CloseTab:
    case cmd::Find:
    case cmd::AddToHomepage:
    case cmd::SelectScreen:
    case cmd::CopyLink:
    case cmd::SelectBuffer:
        return c != nullptr;
    case cmd::Disconnect:
    case cmd::ColourSend:
    case cmd::ColourSendMenu:
        return c && c->isConnected();
    case cmd::Paste:
    case cmd::SendTextFile:
        return c && (c->isConnected() || c->isDocument());
    case cmd::AddFavourite:
    case cmd::SiteSettings:
        return c && !c->isDocument();
    case cmd::Copy:
    case cmd::CopyPaste:
    case cmd::CopyAnsi:
        return c && hasSelection(*c);
    case cmd::InsertMode:
        return c && c->isDocument();
    default:
        return true;
    }
}

std::optional<bool> MainFrame::commandChecked(int command) const {
    if (const uint8_t* flag = barFlag(options_, command)) return *flag != 0;
    const TermConnection* c = list_.currentConnection;
    const SiteSettings& site = c ? c->settings : options_.defaultSite;
    if (const uint8_t* flag = dbcsFlag(site, command)) return *flag != 0;
    switch (command) {
    case cmd::TabsAtBottom:
        return options_.tabsAtBottom != 0;
    case cmd::ScrollBar:
        return site.showScrollbar != 0;
    case cmd::BellJumps:
        return bellJumps_;
    case cmd::SmoothDrawing:
        return options_.smoothDrawing != 0;
    case cmd::ReopenTabsAtStart:
        return options_.reopenTabsAtStart != 0;
    case cmd::InsertMode:
        return c && c->isDocument() && c->screen.insertMode;
    default:
        return std::nullopt;
    }
}

void MainFrame::updateMenu(QMenu* menu) {
    const TermConnection* c = list_.currentConnection;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            // A popup opened by 32888 is greyed unless there is a selection.
            const QList<QAction*> items = sub->actions();
            if (!items.isEmpty() && commandOf(items.front()) == cmd::OpenSelection)
                a->setEnabled(c && hasSelection(*c));
            continue;
        }
        const int command = commandOf(a);
        if (command == 0) continue;
        a->setEnabled(commandEnabled(command));
        if (std::optional<bool> checked = commandChecked(command)) {
            a->setCheckable(true);
            a->setChecked(*checked);
        }
    }
}

} // namespace velmo
