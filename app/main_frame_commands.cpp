// MainFrame: command routing, the frame's commands, and the enabling and check marks of menu items.
#include "app/command_ids.h"
#include "app/connection_tabs.h"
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
    if (features_.viewCommand && features_.viewCommand(command, true)) return;
    if (features_.documentCommand && features_.documentCommand(command, true)) return;
    if (features_.barCommand && features_.barCommand(command, true)) return;
    if (std::function<void()> action = frameAction(command)) action();
}

bool MainFrame::commandBuilt(int command) const {
    if (features_.viewCommand && features_.viewCommand(command, false)) return true;
    if (features_.documentCommand && features_.documentCommand(command, false)) return true;
    if (features_.barCommand && features_.barCommand(command, false)) return true;
    // Only asks whether there is an action; nothing runs.
    return static_cast<bool>(const_cast<MainFrame*>(this)->frameAction(command));
}

std::function<void()> MainFrame::frameAction(int command) {
    if (command >= cmd::TabByNumberFirst && command <= cmd::TabByNumberLast)
        return [this, command] { tabByNumber(command - cmd::TabByNumberFirst); };
    if (barFlag(options_, command)) return [this, command] { toggleBar(command); };
    if (dbcsFlag(options_.defaultSite, command)) return [this, command] { toggleDbcs(command); };
    if (settings_->handles(command)) return [this, command] { settings_->run(command); };
    switch (command) {
    case cmd::CloseTab:
        return [this] { closeCurrentTab(); };
    case cmd::BackToPreviousTab:
        return [this] { backToPreviousTab(); };
    case cmd::PreviousTab:
        return [this] { previousTab(); };
    case cmd::NextTab:
        return [this] { nextTab(); };
    case cmd::LastTab:
        return [this] { lastTab(); };
    case cmd::PageUp:
        return [this] {
            if (list_.currentConnection)
                QTimer::singleShot(0, view_, [this] { view_->scrollView(ScrollCode::PageUp); });
        };
    case cmd::PageDown:
        return [this] { QTimer::singleShot(0, view_, [this] { view_->scrollView(ScrollCode::PageDown); }); };
    case cmd::FocusAddress:
        if (!features_.focusAddressBox) return {}; // the address bar is not built
        return [this] { features_.focusAddressBox(); };
    case cmd::TabsAtBottom:
        return [this] { toggleTabsAtBottom(); };
    case cmd::FullScreen:
        return [this] { toggleFullScreen(); };
    case cmd::ScrollBar:
        return [this] { toggleScrollBar(); };
    case cmd::BellJumps:
        return [this] { bellJumps_ = !bellJumps_; };
    case cmd::ReopenTabsAtStart:
        return [this] { options_.reopenTabsAtStart = !options_.reopenTabsAtStart; };
    case cmd::LockWindow:
        return [this] { lockWindow(); };
    case cmd::Disconnect:
        return [this] { disconnectCurrent(list_); };
    case cmd::Reconnect:
        return [this] {
            if (TermConnection* c = list_.currentConnection) reconnect(list_, *c);
        };
    case cmd::Exit:
        return [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    case cmd::Hotkeys:
        return [this] { runHotkeyDialog(); };
    case cmd::AddToHomepage:
        return [this] { addToHomepage(list_, paths_.configDir); };
    case cmd::CursorRight:
        return [this] { view_->sendCursorRight(); };
    case cmd::CursorLeft:
        return [this] { view_->sendCursorLeft(); };
    case cmd::Backspace:
        return [this] { view_->sendMappedBackspace(); };
    case cmd::Font:
        return [this] { view_->chooseFont(); };
    case cmd::SmoothDrawing:
        return [this] { view_->toggleSmoothDrawing(); };
    default:
        return {};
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
    if (features_.runHotkeyDialog(path)) loadUiFile();
}

bool MainFrame::commandEnabled(int command) const {
    return commandBuilt(command) && commandEnabledByState(command);
}

bool MainFrame::commandEnabledByState(int command) const {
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
    case cmd::ColourSendForeground:
    case cmd::ColourSendBackground:
    case cmd::ColourSendReset:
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
    case cmd::SaveDocument: // a connection's address would name the file
    case cmd::SaveDocumentAs:
    case cmd::ClearDocument:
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
    case cmd::FullScreen:
        return options_.fullScreen != 0;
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
