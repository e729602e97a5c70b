// MainFrame: command routing over the features' handlers and the frame's command table (each row a
// command's run, enabling rule and check mark), and the enabling and check marks of menu items.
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

// Start and end are compared by column and by row, so one differing coordinate is enough: (5,3) to
// (5,4) is a selection, while (5,3) to (5,3) is empty.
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
        // No bar has this id. toggleBar and barChecked dereference the result without a test, so a
        // table row may use them only if its id has a case here, and a new bar needs its case
        // before its row.
        return nullptr;
    }
}

// A template so that one switch serves both uses: toggleDbcs passes a mutable site and gets a
// pointer it can write through, while dbcsChecked passes the const site of currentSite and gets a
// pointer to const. As with barFlag, an id without a case gives null, which neither caller tests.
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

// Enabling rules by the current connection (null: no tab).
bool hasTab(const TermConnection* c) {
    return c != nullptr;
}
bool connected(const TermConnection* c) {
    return c && c->isConnected();
}
bool connectedOrDocument(const TermConnection* c) {
    return c && (c->isConnected() || c->isDocument());
}
// Not the plain opposite of document: with no tab both are false, so a row with this rule is
// greyed until a connection tab is current.
bool notDocument(const TermConnection* c) {
    return c && !c->isDocument();
}
bool selection(const TermConnection* c) {
    return c && hasSelection(*c);
}
bool document(const TermConnection* c) {
    return c && c->isDocument();
}

} // namespace

// The frame's command table: one row a command (or a range of them). `run` is empty where a feature's
// handler runs the command and the row only gives its enabling rule or check mark.
struct MainFrame::Command {
    int id;
    void (*run)(MainFrame& frame, int command) = nullptr;
    bool (*enabled)(const TermConnection* current) = nullptr;       // empty: always enabled
    bool (*checked)(const MainFrame& frame, int command) = nullptr; // empty: no check mark
    // The range test takes 0 as "no range", so rows that leave this out match their own id alone.
    int lastId = 0;                                                 // a range id..lastId; 0: the one id
};

// Looks the command up by a linear search and returns the first matching row, or null. The lambdas
// stand inside this member function, which is what lets them reach the frame's private members,
// and they capture nothing, so they convert to the plain function pointers of Command.
const MainFrame::Command* MainFrame::findCommand(int command) {
    using F = MainFrame;
    constexpr auto toggleBarRow = [](F& f, int id) { f.toggleBar(id); };
    constexpr auto barChecked = [](const F& f, int id) { return *barFlag(f.options_, id) != 0; };
    constexpr auto toggleDbcsRow = [](F& f, int id) { f.toggleDbcs(id); };
    constexpr auto dbcsChecked = [](const F& f, int id) { return *dbcsFlag(f.currentSite(), id) != 0; };
    // Static, so the table is built on the first call and the returned row pointers stay valid
    // until the program ends.
    static const Command table[] = {
        // Tabs.
        {.id = cmd::CloseTab, .run = [](F& f, int) { f.closeCurrentTab(); }, .enabled = hasTab},
        {.id = cmd::BackToPreviousTab, .run = [](F& f, int) { f.backToPreviousTab(); }},
        {.id = cmd::PreviousTab, .run = [](F& f, int) { f.previousTab(); }},
        {.id = cmd::NextTab, .run = [](F& f, int) { f.nextTab(); }},
        {.id = cmd::LastTab, .run = [](F& f, int) { f.lastTab(); }},
        {.id = cmd::TabByNumberFirst,
         .run = [](F& f, int id) { f.tabByNumber(id - cmd::TabByNumberFirst); },
         .lastId = cmd::TabByNumberLast},
        {.id = cmd::TabsAtBottom,
         .run = [](F& f, int) { f.toggleTabsAtBottom(); },
         .checked = [](const F& f, int) { return f.options_.tabsAtBottom != 0; }},

        // Bars and the window.
        {.id = cmd::MainToolbar, .run = toggleBarRow, .checked = barChecked},
        {.id = cmd::StatusBar, .run = toggleBarRow, .checked = barChecked},
        {.id = cmd::TabBar, .run = toggleBarRow, .checked = barChecked},
        {.id = cmd::AddressBar, .run = toggleBarRow, .checked = barChecked}, // the site features' runs first
        {.id = cmd::CloseButton, .run = toggleBarRow, .checked = barChecked},
        {.id = cmd::AnsiToolbar, .run = toggleBarRow, .checked = barChecked},
        {.id = cmd::FullScreen,
         .run = [](F& f, int) { f.toggleFullScreen(); },
         .checked = [](const F& f, int) { return f.options_.fullScreen != 0; }},
        {.id = cmd::ScrollBar,
         .run = [](F& f, int) { f.toggleScrollBar(); },
         .checked = [](const F& f, int) { return f.currentSite().showScrollbar != 0; }},
        {.id = cmd::FocusAddress,
         .run =
             [](F& f, int) {
                 // The row has a run, so the command counts as built even while the slot is empty;
                 // the test makes it do nothing then, as calling an empty std::function throws.
                 if (f.features_.focusAddressBox) f.features_.focusAddressBox();
             }},
        {.id = cmd::LockWindow, .run = [](F& f, int) { f.lockWindow(); }},
        {.id = cmd::Exit,
         .run = [](F& f, int) { QTimer::singleShot(0, &f, [frame = &f] { frame->close(); }); }},
        {.id = cmd::Hotkeys, .run = [](F& f, int) { f.runHotkeyDialog(); }},
        {.id = cmd::PageUp,
         .run =
             [](F& f, int) {
                 // With no current connection nothing is posted. The zero timer lets the present
                 // event finish before the view scrolls, and naming the view as context object
                 // drops the call if the view is destroyed first.
                 if (f.list_.currentConnection)
                     QTimer::singleShot(0, f.view_, [v = f.view_] { v->scrollView(ScrollCode::PageUp); });
             }},
        {.id = cmd::PageDown,
         .run =
             [](F& f, int) {
                 QTimer::singleShot(0, f.view_, [v = f.view_] { v->scrollView(ScrollCode::PageDown); });
             }},
        {.id = cmd::SmoothDrawing, .checked = [](const F& f, int) { return f.options_.smoothDrawing != 0; }},

        // Switches.
        {.id = cmd::BellJumps,
         .run = [](F& f, int) { f.bellJumps_ = !f.bellJumps_; },
         .checked = [](const F& f, int) { return f.bellJumps_; }},
        {.id = cmd::ReopenTabsAtStart,
         .run = [](F& f, int) { f.options_.reopenTabsAtStart = !f.options_.reopenTabsAtStart; },
         .checked = [](const F& f, int) { return f.options_.reopenTabsAtStart != 0; }},
        {.id = cmd::DbcsArrowKeys, .run = toggleDbcsRow, .checked = dbcsChecked},
        {.id = cmd::DbcsMouse, .run = toggleDbcsRow, .checked = dbcsChecked},
        {.id = cmd::DbcsBackspace, .run = toggleDbcsRow, .checked = dbcsChecked},
        {.id = cmd::DbcsDelete, .run = toggleDbcsRow, .checked = dbcsChecked},

        // Connections.
        {.id = cmd::Disconnect, .run = [](F& f, int) { disconnectCurrent(f.list_); }, .enabled = connected},
        {.id = cmd::Reconnect,
         .run =
             [](F& f, int) {
                 // The enabling rule does not protect this call, because runCommand runs a row
                 // without asking it. The pointer is therefore tested here before it becomes a
                 // reference.
                 if (TermConnection* c = f.list_.currentConnection) reconnect(f.list_, *c);
             },
         .enabled = hasTab},
        {.id = cmd::AddToHomepage,
         .run = [](F& f, int) { addToHomepage(f.list_, f.paths_.configDir); },
         .enabled = hasTab},

        // Settings dialogs.
        {.id = cmd::Options, .run = [](F& f, int) { f.settings_->runOptionsSheet(); }},
        {.id = cmd::SiteSettings,
         .run = [](F& f, int) { f.settings_->runConnectionSettings(); },
         .enabled = notDocument},
        {.id = cmd::Colours, .run = [](F& f, int) { f.settings_->runColourDialog(); }},
        {.id = cmd::Background, .run = [](F& f, int) { f.settings_->runBackgroundDialog(); }},

        // Run by the features; the rows give the rules.
        {.id = cmd::Find, .enabled = hasTab},
        {.id = cmd::SelectScreen, .enabled = hasTab},
        {.id = cmd::SelectBuffer, .enabled = hasTab},
        {.id = cmd::CopyLink, .enabled = hasTab},
        {.id = cmd::Copy, .enabled = selection},
        {.id = cmd::CopyPaste, .enabled = selection},
        {.id = cmd::CopyAnsi, .enabled = selection},
        {.id = cmd::Paste, .enabled = connectedOrDocument},
        {.id = cmd::SendTextFile, .enabled = connectedOrDocument},
        {.id = cmd::AddFavourite, .enabled = notDocument},
        {.id = cmd::ColourSend, .enabled = connected},
        {.id = cmd::ColourSendMenu, .enabled = connected},
        {.id = cmd::ColourSendForeground, .enabled = connected},
        {.id = cmd::ColourSendBackground, .enabled = connected},
        {.id = cmd::ColourSendReset, .enabled = connected},
        {.id = cmd::SaveDocument, .enabled = document}, // a connection's address would name the file
        {.id = cmd::SaveDocumentAs, .enabled = document},
        {.id = cmd::ClearDocument, .enabled = document},
        {.id = cmd::InsertMode,
         .enabled = document,
         .checked =
             [](const F& f, int) {
                 // commandChecked asks for the mark even when the command is disabled, so no tab
                 // and a tab that is not a document must both be handled here; they give an
                 // unchecked mark.
                 const TermConnection* c = f.list_.currentConnection;
                 return c && c->isDocument() && c->screen.insertMode;
             }},
    };
    // For a row with id 100 and lastId 108, commands 100 to 108 match and 109 does not. The run
    // receives the command itself, not the row's id, which is how TabByNumber derives its index:
    // command 103 would give 3.
    for (const Command& row : table)
        if (command == row.id || (row.lastId && command > row.id && command <= row.lastId)) return &row;
    return nullptr;
}

// The first handler that returns true ends the search, so a feature can take over a command that
// also has a run in the table. Enabling is not tested here; a caller that cares must ask
// commandEnabled first.
void MainFrame::runCommand(int command) {
    // Nothing runs while the window is locked or after the exit sequence. 0 means "no command",
    // the value updateMenu skips as well.
    if (locked() || exitDone_ || command == 0) return;
    for (const auto& handler : features_.commandHandlers)
        if (handler(command, true)) return;
    if (const Command* row = findCommand(command); row && row->run) row->run(*this, command);
}

// Asks the handlers with `run` false, so they only say whether the command is theirs. A row
// without a run does not count: Copy has a row for its rule, yet is built only if a handler claims
// it.
bool MainFrame::commandBuilt(int command) const {
    for (const auto& handler : features_.commandHandlers)
        if (handler(command, false)) return true;
    const Command* row = findCommand(command);
    return row && row->run;
}

void MainFrame::toggleBar(int command) {
    // The flag belongs to the present mode, so hiding a bar in full screen leaves its normal-mode
    // setting as it was.
    uint8_t* flag = barFlag(options_, command);
    *flag = !*flag;
    if (command == cmd::StatusBar) status_->setVisible(*flag);
    layoutChildren();
}

// Only the strip and the view change places; neither is resized.
void MainFrame::toggleTabsAtBottom() {
    options_.tabsAtBottom = !options_.tabsAtBottom;
    const bool shown = options_.fullScreen ? options_.fullScreenTabBar : options_.showTabBar;
    // A hidden strip has no place to swap with the view, so only the option changes.
    if (!shown) return;
    if (!options_.buttonStyleTabs)
        tabs_->setShape(options_.tabsAtBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    // Taken before either widget moves, since both new positions derive from the view's old place.
    // With a strip height of 20, the strip at y 30 and the view at y 50 with height 400, bottom()
    // is 449: the view goes to 30 and the strip to 449 + 1 - 20 = 430, directly below it. The + 1
    // is needed because QRect::bottom() is the last row inside the rectangle.
    const QRect v = view_->geometry();
    if (options_.tabsAtBottom) {
        view_->move(v.x(), v.y() - kTabStripHeight);
        tabs_->move(tabs_->x(), v.bottom() + 1 - kTabStripHeight);
    } else {
        // The way back: with the view at y 30 and a strip height of 20, the strip takes 30 and the
        // view moves down to 50.
        tabs_->move(tabs_->x(), v.y());
        view_->move(v.x(), v.y() + kTabStripHeight);
    }
}

void MainFrame::toggleScrollBar() {
    if (TermConnection* c = list_.currentConnection) {
        c->settings.showScrollbar = !c->settings.showScrollbar;
        // The default is set to the connection's new value, not flipped itself. If the tab had the
        // bar on and the default had it off, both end up off.
        options_.defaultSite.showScrollbar = c->settings.showScrollbar;
    } else {
        options_.defaultSite.showScrollbar = !options_.defaultSite.showScrollbar;
    }
    view_->updateScrollBar();
}

void MainFrame::toggleDbcs(int command) {
    // One set of settings changes: the current connection's, or the defaults when no tab is open.
    // Unlike toggleScrollBar, a change made in a tab is not copied to the defaults.
    SiteSettings& s = list_.currentConnection ? list_.currentConnection->settings : options_.defaultSite;
    uint8_t* flag = dbcsFlag(s, command);
    *flag = !*flag;
}

void MainFrame::runHotkeyDialog() {
    // The two strings are joined as they are, so the path separator has to be part of one of them.
    const std::string path = paths_.configDir + kUiFileName;
    // A true result reloads the UI file, so the menu bar and the accelerator table follow what the
    // dialog left in it; otherwise both stay as they are.
    if (features_.runHotkeyDialog(path)) loadUiFile();
}

bool MainFrame::commandEnabled(int command) const {
    return commandBuilt(command) && commandEnabledByState(command);
}

bool MainFrame::commandEnabledByState(int command) const {
    const Command* row = findCommand(command);
    // A command without a row, or with a row that has no rule, passes. This answers only for the
    // state; commandEnabled adds the question whether anything runs the command.
    return !row || !row->enabled || row->enabled(list_.currentConnection);
}

std::optional<bool> MainFrame::commandChecked(int command) const {
    const Command* row = findCommand(command);
    // Nothing is different from false here: false is a switch that is off, while nothing makes
    // updateMenu leave the item's checkable state alone.
    if (!row || !row->checked) return std::nullopt;
    return row->checked(*this, command);
}

const SiteSettings& MainFrame::currentSite() const {
    // The reference points into the current connection or the options, so it should not be kept
    // across a change of tab.
    return list_.currentConnection ? list_.currentConnection->settings : options_.defaultSite;
}

// Works on one level: an entry that opens a submenu is at most greyed itself, and the items inside
// it are not visited.
void MainFrame::updateMenu(QMenu* menu) {
    const TermConnection* c = list_.currentConnection;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            // A popup opened by cmd::OpenSelection is greyed unless there is a selection.
            const QList<QAction*> items = sub->actions();
            // The popup is recognised by the command of its first item, so that item has to stay
            // first. An empty submenu is left unchanged.
            if (!items.isEmpty() && commandOf(items.front()) == cmd::OpenSelection)
                a->setEnabled(c && hasSelection(*c));
            continue;
        }
        const int command = commandOf(a);
        if (command == 0) continue;
        a->setEnabled(commandEnabled(command));
        if (std::optional<bool> checked = commandChecked(command)) {
            // Must come before setChecked, because a QAction shows a check mark only when it is
            // checkable. Setting the mark emits toggled but not triggered, so it does not count as
            // the user choosing the item.
            a->setCheckable(true);
            a->setChecked(*checked);
        }
    }
}

} // namespace velmo
