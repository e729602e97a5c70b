// MainFrame: the top-level window. It owns the menu bar and accelerators of the UI file, the place of the
// rebar bands, the connection tab strip, the one terminal view and the status text; it implements the
// connection list's ListEvents, gives the list the screen events of its connections (the view's, with the
// bell of app/bell_effects.h), and has the frame commands, the tray icon, the window lock and the exit
// sequence. What features provide comes in through FrameFeatures.
#pragma once

#include "app/open_request.h"
#include "app/paths.h"
#include "dialogs/message_box.h"
#include "sites/ui_file.h"
#include "term/list_events.h"
#include "term/screen_events.h"

#include <QMainWindow>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QTimer;

namespace velmo {

class BellSound;
struct FrameScreenEvents;
class SettingsCommands;
struct AppOptions;
struct SiteSettings;
struct ConnectionList;
class ConnectionTabs;
class Rebar;
class GlobalHotkey;
class StatusText;
class TermView;

inline constexpr int kViewTimerMs = 1000;
inline constexpr int kStatusNoticeSeconds = 15;

// What the features provide to the frame, filled in one place at start-up (wireFeatures,
// app/wire_features.h). The engine's events (bell, connects, recent connections) reach the frame through
// ScreenEvents and ListEvents, not here. The frame never calls an empty slot.
struct FrameFeatures {
    // The features' commands (site, view, phrase, shell, document, bar), asked in this order before the
    // frame's own table: a handler is true when `command` is its, and runs it only when `run`.
    std::vector<std::function<bool(int command, bool run)>> commandHandlers;
    // The open request's ANSI file opener (false: no file it takes) and the address box's drop-down list.
    std::function<bool(const QString& path)> openAnsiFile;
    std::function<void(const QString& text)> addToAddressList;
    // The address bar: its text follows the current tab; cmd::FocusAddress focuses it.
    std::function<void()> refreshAddressText;
    std::function<void()> focusAddressBox;
    // A bell while the main window is not active, when it arrives (the screen shows what rang).
    std::function<void(TermConnection& c)> bellInBackground;
    // The frame hands on the two connect events of ListEvents: a connected address for the
    // address history, and the changed recent-connections list for the history menu.
    std::function<void(const std::string& address)> addressConnected;
    std::function<void(const std::vector<std::string>& entries)> recentConnectionsChanged;
    // The menu that replaces top-level popup 4, and the favourites rebuild of popup 3.
    std::function<QMenu*(QMenuBar* bar)> buildHistoryMenu;
    std::function<void()> rebuildFavouritesMenu;
    // Phrase accelerators, tried after the UI table: true when the key is a phrase's, which is sent
    // only when `run` (false for the pass that claims keys before menu mnemonics see them).
    std::function<bool(uint8_t modifiers, uint16_t key, bool run)> phraseAccelerator;
    // Exit steps of the parts that store something: History, the address popup, the bar layout.
    std::function<void()> writeHistory;
    std::function<void()> destroyAddressPopup;
    std::function<void()> captureBarLayout;
    // The hotkey dialog over the UI file; true when it ended with OK.
    std::function<bool(const std::string& uiPath)> runHotkeyDialog;
    // Chooses the program password when none is set (the lock needs one); true when one is set.
    std::function<bool(std::string& password)> choosePassword;
    // One unlocking attempt; nothing on Cancel.
    std::function<std::optional<std::string>()> enterPassword;
};

// Every slot of FrameFeatures by name and whether it is filled, so the wiring can be checked.
struct FeatureSlot {
    const char* name;
    bool filled;
};
std::vector<FeatureSlot> featureSlots(const FrameFeatures& f);

class MainFrame : public QMainWindow, public ListEvents {
    Q_OBJECT
public:
    MainFrame(AppOptions& options, const AppPaths& paths, ConnectionList& list, QWidget* parent = nullptr);
    ~MainFrame() override;

    FrameFeatures& features() { return features_; }
    TermView* view() const { return view_; }
    ConnectionTabs* tabStrip() const { return tabs_; }
    StatusText* statusText() const { return status_; }
    Rebar* rebar() const { return rebar_; }
    const std::vector<QPixmap>& stateIcons() const { return icons_; }
    AppOptions& options() { return options_; }
    const AppPaths& paths() const { return paths_; }
    ConnectionList& connections() { return list_; }

    // The view's start-up duties: the one-second timer, then the UI file (the message when it is
    // missing); false when the UI file was missing.
    bool startViewDuties();

    // UI file: menu bar and accelerator table (false when the file cannot be read).
    bool loadUiFile();
    QMenuBar* uiMenuBar() const { return uiMenuBar_; }
    QMenu* uiPopup(int position) const;
    // A popup put into the menu bar after it was built: its items are greyed by the rules like the rest,
    // now and each time it opens.
    void adoptMenu(QMenu* menu);
    const std::vector<AcceleratorRecord>& accelerators() const { return accelerators_; }

    // Commands from menus, toolbars, accelerators and the tab menu: the features' handlers first, then
    // the frame's table.
    void runCommand(int command);
    // Whether anything runs the command: a feature's handler or the frame's table. A command nothing
    // runs is disabled and its accelerator is left to the terminal.
    bool commandBuilt(int command) const;
    // commandBuilt and the enabling rule of the current connection's state.
    bool commandEnabled(int command) const;
    bool commandEnabledByState(int command) const;
    // The check mark of a switch; nothing for a command that is not one.
    std::optional<bool> commandChecked(int command) const;
    // Applies the enabling and check marks to a menu's items.
    void updateMenu(QMenu* menu);

    // Tabs.
    int tabCount() const;
    TermConnection* connectionAt(int position) const;
    int positionOf(const TermConnection* c) const;
    int selectedTab() const;
    QString tabText(int position) const;
    void switchToTab(int position);
    void closeTabAt(int position);
    void closeCurrentTab();
    void backToPreviousTab();
    void previousTab();
    void nextTab();
    void tabByNumber(int index);
    void lastTab();
    void moveTab(int from, int onto);
    void renumberFrom(int position);
    // A document tab that got a file name: numbered "%d.%.12s", else the first 12 bytes.
    void setDocumentTabText(int position, const std::string& fileName);

    // The open request of the command line, a second start, the address bar and links.
    void openRequest(const QString& text, OpenSource source = OpenSource::Local);
    void restoreToFront();
    void lockWindow();
    bool locked() const;
    bool trayIconShown() const;

    // cmd::FullScreen: full-screen mode on or off. The bars follow the full-screen set of their options;
    // the menu bar keeps working (its keys) but takes no room.
    void toggleFullScreen();
    // Layout of rebar, tab strip, view and status text for the present mode.
    void layoutChildren();
    void refreshStatusText();
    // A message in the status text that holds for kStatusNoticeSeconds before the usual text returns.
    void showStatusNotice(const QString& text);
    // Options changed by the options dialog.
    void numberTabsChanged();
    // The strip takes the tab or button style at once.
    void buttonStyleTabsChanged();

    // The exit sequence (also run by a close request). `ask`: the question about open tabs. False when
    // the user cancelled.
    bool exitSequence(bool ask = true);
    bool exitDone() const { return exitDone_; }

    GlobalHotkey* globalHotkey() const { return hotkey_; }
    void registerGlobalHotkey();

    // What every connection of the list is given as its screen events.
    ScreenEvents& screenEvents();

    // ListEvents.
    void addTab(TermConnection& c) override;
    void addressConnected(const std::string& address) override;
    void recentConnectionsChanged(const std::vector<std::string>& entries) override;
    void tabSelected(TermConnection& c) override;
    void tabImageChanged(TermConnection& c) override;
    void closeTab(TermConnection& c) override;
    uint8_t shiftCtrlState() const override;

    // The in-memory flag of cmd::BellJumps; it starts as the stored switchToMessageTab.
    bool bellJumps() const { return bellJumps_; }
    void setBellJumps(bool on) { bellJumps_ = on; }
    // The bell's switch to the tab that rang, raising the window when `raise`. While a modal dialog is
    // open the switch waits for it to close (the last bell's tab wins).
    void switchToRungTab(TermConnection& c, bool raise);
    // cmd::Options, SiteSettings, Colours and Background, and the bell's sound.
    SettingsCommands& settingsCommands() { return *settings_; }
    BellSound& bellSound() { return *bellSound_; }

signals:
    // The exit sequence has run and the window closed.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChildren();
    void showNoTab();
    void frameSideOfSwitch(TermConnection& c, int position);
    QString tabLabel(int position, const TermConnection& c) const;
    void showTabMenu(int position, const QPoint& globalPos);
    void toggleBar(int command);
    void toggleTabsAtBottom();
    void toggleScrollBar();
    void toggleDbcs(int command);
    void runHotkeyDialog();
    void minimizeToTray();
    void onTimer();
    // The frame's row of a command (main_frame_commands.cpp), or null.
    struct Command;
    static const Command* findCommand(int command);
    // The current connection's settings, or the defaults while no tab is open.
    const SiteSettings& currentSite() const;
    // The view's link opener and context menu (main_frame_selection.cpp).
    void wireViewSelection();
    void showViewContextMenu(const QPoint& globalPos, const std::string& link);
    void attachMenuUpdates(QMenu* menu);
    void updateMenuTree(QMenu* menu);
    bool translateAccelerator(QKeyEvent* event, bool run);
    OpenRequestActions openRequestActions();

    AppOptions& options_;
    AppPaths paths_;
    ConnectionList& list_;
    FrameFeatures features_;

    QWidget* client_ = nullptr;
    Rebar* rebar_ = nullptr;
    ConnectionTabs* tabs_ = nullptr;
    TermView* view_ = nullptr;
    StatusText* status_ = nullptr;
    QMenu* tabMenu_ = nullptr;
    QTimer* timer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    GlobalHotkey* hotkey_ = nullptr;
    std::vector<QPixmap> icons_;

    QMenuBar* uiMenuBar_ = nullptr;
    std::vector<AcceleratorRecord> accelerators_;

    BellSound* bellSound_ = nullptr;
    std::unique_ptr<SettingsCommands> settings_;
    std::unique_ptr<FrameScreenEvents> screenEvents_;

    bool bellJumps_ = false;
    TermConnection* pendingBellTab_ = nullptr; // waiting for the modal dialog to close
    bool pendingBellRaise_ = false;
    QTimer* pendingBellTimer_ = nullptr;
    bool exitDone_ = false;
    int noticeSeconds_ = 0;             // while above 0 the status text holds a notice
    Qt::WindowStates beforeFullScreen_; // the show state full-screen mode returns to
    QRect normalBeforeFullScreen_;
};

} // namespace velmo
