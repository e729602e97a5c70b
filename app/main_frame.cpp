/*
 * Builds the main window's widgets, lays them out, loads menus and accelerators from the UI file,
 * and turns keys, menu choices and double-clicked tabs into calls of runCommand(). Other parts
 * plug in through the function slots of features_, which are tested before the calls here, so an
 * empty slot simply does nothing. The constructor creates the widgets; startViewDuties() comes
 * afterwards, starts the timer and loads the menu bar. layoutChildren() works out which bars show
 * from the options, the lock state and the current connection, and has to run again when one of
 * these changes.
 */
#include "app/main_frame.h"

#include "app/bell_effects.h"
#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/menus.h"
#include "app/rebar.h"
#include "app/settings_commands.h"
#include "app/state_icons.h"
#include "app/status_text.h"
#include "dialogs/message_box.h"
#include "platform/bell_sound.h"
#include "platform/global_hotkey.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QTimer>

namespace velmo {

namespace {

// The client area lays its children out by the frame's rules rather than through a layout.
class FrameClient : public QWidget {
public:
    FrameClient(MainFrame* frame) : QWidget(frame), frame_(frame) {}

protected:
    void resizeEvent(QResizeEvent*) override { frame_->layoutChildren(); }

private:
    MainFrame* frame_;
};

} // namespace

// Reports by name which slots are filled; commandHandlers counts as filled once it holds at least
// one handler. The 16 is the number of function members listed after it and goes up with each new
// one. The check relies on std::function having one size whatever its signature.
std::vector<FeatureSlot> featureSlots(const FrameFeatures& f) {
    // One line per member; the size check keeps this list complete when a slot is added.
    static_assert(sizeof(FrameFeatures) == sizeof(f.commandHandlers) + 16 * sizeof(std::function<void()>),
                  "list the new slot here");
    return {
        {"commandHandlers", !f.commandHandlers.empty()},
        {"openAnsiFile", bool(f.openAnsiFile)},
        {"addToAddressList", bool(f.addToAddressList)},
        {"refreshAddressText", bool(f.refreshAddressText)},
        {"focusAddressBox", bool(f.focusAddressBox)},
        {"bellInBackground", bool(f.bellInBackground)},
        {"addressConnected", bool(f.addressConnected)},
        {"recentConnectionsChanged", bool(f.recentConnectionsChanged)},
        {"buildHistoryMenu", bool(f.buildHistoryMenu)},
        {"rebuildFavouritesMenu", bool(f.rebuildFavouritesMenu)},
        {"phraseAccelerator", bool(f.phraseAccelerator)},
        {"writeHistory", bool(f.writeHistory)},
        {"destroyAddressPopup", bool(f.destroyAddressPopup)},
        {"captureBarLayout", bool(f.captureBarLayout)},
        {"runHotkeyDialog", bool(f.runHotkeyDialog)},
        {"choosePassword", bool(f.choosePassword)},
        {"enterPassword", bool(f.enterPassword)},
    };
}

MainFrame::MainFrame(AppOptions& options, const AppPaths& paths, ConnectionList& list, QWidget* parent)
    : QMainWindow(parent), options_(options), paths_(paths), list_(list),
      bellJumps_(options.switchToMessageTab != 0) {
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    list_.events = this;
    buildChildren();
    // The filter sees the events of the whole application, so it is installed last, when the
    // children it leads to exist.
    qApp->installEventFilter(this);
}

// The filter goes first so that no event reaches a half-destroyed frame. Connections are destroyed
// here unless the exit sequence has already run. The list is not owned by the frame, so its
// pointers to the frame and to screenEvents_ are cleared, but only where they are still this
// frame's own.
MainFrame::~MainFrame() {
    qApp->removeEventFilter(this);
    if (!exitDone_) destroyAllConnections(list_);
    if (list_.events == this) list_.events = nullptr;
    if (list_.screenEvents == screenEvents_.get()) list_.screenEvents = nullptr;
}

void MainFrame::buildChildren() {
    // Icons.bmp: the state icons of tabs (and of the site tree and favourites menu).
    icons_ = loadStateIcons(paths_.configDir + kIconsFileName);
    if (!icons_.empty()) setWindowIcon(QIcon(icons_.front()));

    client_ = new FrameClient(this);
    setCentralWidget(client_);

    // The rebar: the features put the toolbar, address bar, colour bar and close button into its bands.
    rebar_ = new Rebar(client_);
    rebar_->hide();

    tabs_ = new ConnectionTabs(client_);
    tabs_->setStateIcons(&icons_);
    // The option holds red in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const uint32_t c = options_.activeTabTextColor;
    tabs_->setActiveTextColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    tabs_->setShape(options_.tabsAtBottom && !options_.buttonStyleTabs ? QTabBar::RoundedSouth
                                                                       : QTabBar::RoundedNorth);
    tabs_->setButtonStyle(options_.buttonStyleTabs != 0);
    QFont ui = tabs_->font();
    ui.setPixelSize(12);
    tabs_->setFont(ui);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        // Qt reports -1 when the last tab has gone, and there is nothing to switch to.
        if (i != -1) switchToTab(i);
    });
    connect(tabs_, &ConnectionTabs::moveRequested, this, &MainFrame::moveTab);
    connect(tabs_, &ConnectionTabs::doubleClickedTab, this, [this](int) {
        // Queued so that the tab is closed from the event loop and not in the middle of the
        // strip's own mouse handling.
        if (options_.dblClickClosesTab)
            QMetaObject::invokeMethod(
                this, [this] { runCommand(cmd::CloseTab); }, Qt::QueuedConnection);
    });
    connect(tabs_, &ConnectionTabs::menuRequested, this, &MainFrame::showTabMenu);

    tabMenu_ = new QMenu(this);
    auto addTabItem = [this](const QString& text, int command) {
        QAction* a = tabMenu_->addAction(text);
        // The command id is kept on the action as well as in the lambda, so the action can be
        // identified by its data.
        a->setData(command);
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    };
    addTabItem(QStringLiteral("重新連線 (&R)"), cmd::Reconnect);
    addTabItem(QStringLiteral("中斷這個連線 (&D)"), cmd::Disconnect);

    view_ = new TermView(options_, client_);
    view_->setObjectName(QStringLiteral("1"));
    view_->setConnectionList(&list_);
    // Focus given to the frame lands in the terminal view.
    setFocusProxy(view_);
    view_->hooks().refreshConnectionTime = [this] { refreshStatusText(); };
    view_->hooks().keys.openLastConnection = [this] { runCommand(cmd::HistoryFirst); };
    view_->hooks().keys.toggleInsertMode = [this] { runCommand(cmd::InsertMode); };
    wireViewSelection();

    status_ = new StatusText(client_);
    status_->setFont(ui);

    timer_ = new QTimer(this);
    timer_->setInterval(kViewTimerMs);
    connect(timer_, &QTimer::timeout, this, &MainFrame::onTimer);

    bellSound_ = new BellSound(this);
    // Takes a reference to the view, so the view has to be made before it. The list keeps just a
    // plain pointer to it, which the destructor clears.
    screenEvents_ = std::make_unique<FrameScreenEvents>(*this, *view_);
    list_.screenEvents = screenEvents_.get();
    settings_ = std::make_unique<SettingsCommands>(*this, *bellSound_);

    hotkey_ = new GlobalHotkey(this);
    connect(hotkey_, &GlobalHotkey::activated, this, &MainFrame::restoreToFront);

    resize(800, 600);
    layoutChildren();
}

// False when the UI file cannot be read, after the user has been told; the window then has no menu
// from it.
bool MainFrame::startViewDuties() {
    view_->updateScrollBar();
    view_->prepareBackground();
    timer_->start();
    if (!loadUiFile()) {
        showErrorMessage(this, QStringLiteral("重要檔案遺失，請重新安裝!"));
        return false;
    }
    return true;
}

// The view's one-second timer: the view's part (caption flash, connection time, blinking), then the
// connections' upkeep. It runs on while the window is locked.
void MainFrame::onTimer() {
    // Counts a notice down by one per tick. The refresh happens at exactly 0, because
    // refreshStatusText() returns early while the count is above it.
    if (noticeSeconds_ > 0 && --noticeSeconds_ == 0) refreshStatusText();
    view_->blinkTick();
    tick(list_);
}

// Reads into a local first, so a failed read leaves the present menus and accelerators untouched.
// It can be called again to load a changed file.
bool MainFrame::loadUiFile() {
    UiDefinition ui;
    if (!readUiFile(paths_.configDir + kUiFileName, ui)) return false;
    accelerators_ = std::move(ui.accelerators);
    QMenuBar* bar = buildMenuBar(
        ui, [this](int command) { runCommand(command); }, this);
    setMenuBar(bar); // the old bar, with the history menu in it, goes
    if (options_.fullScreen) bar->setMaximumHeight(0);
    uiMenuBar_ = bar;
    // Done before the loop below, so that the history popup gets its update connections along with
    // the others.
    if (features_.buildHistoryMenu)
        if (QMenu* history = features_.buildHistoryMenu(bar))
            replaceTopLevelPopup(bar, kHistoryMenuPosition, history);
    for (QAction* a : bar->actions())
        if (a->menu()) attachMenuUpdates(a->menu());
    if (features_.rebuildFavouritesMenu) features_.rebuildFavouritesMenu();
    // Items of commands not built yet are grey from the start, not only once their menu opens.
    for (QAction* a : bar->actions())
        if (a->menu()) updateMenuTree(a->menu());
    return true;
}

// Gives a popup added later what loadUiFile() gives those of the bar: a refresh whenever it opens,
// and one right now.
void MainFrame::adoptMenu(QMenu* menu) {
    attachMenuUpdates(menu);
    updateMenuTree(menu);
}

QMenu* MainFrame::uiPopup(int position) const {
    return topLevelPopup(uiMenuBar_, position);
}

// Brings a menu and all its submenus up to date at once, without waiting for them to open.
void MainFrame::updateMenuTree(QMenu* menu) {
    std::vector<QMenu*> pending{menu};
    while (!pending.empty()) {
        QMenu* m = pending.back();
        pending.pop_back();
        updateMenu(m);
        for (QAction* a : m->actions())
            if (a->menu()) pending.push_back(a->menu());
    }
}

void MainFrame::attachMenuUpdates(QMenu* menu) {
    std::vector<QMenu*> pending{menu};
    while (!pending.empty()) {
        QMenu* m = pending.back();
        pending.pop_back();
        // The mark prevents a second connection when a menu is visited again. Its submenus are
        // still walked, as new ones may have been added since.
        if (!m->property("velmoUpdated").toBool()) {
            m->setProperty("velmoUpdated", true);
            connect(m, &QMenu::aboutToShow, this, [this, m] { updateMenu(m); });
        }
        for (QAction* a : m->actions())
            if (a->menu()) pending.push_back(a->menu());
    }
}

// Places the children from the top down: rebar, tabs if they are at the top, view, then tabs at
// the bottom and the status text. `top` is where the view starts and `rest` the height left for
// it. Anything at the bottom lowers `rest` alone, while a shown tab strip at the top also moves
// `top` down. Does nothing until the client area and the tab strip exist.
void MainFrame::layoutChildren() {
    if (!client_ || !tabs_) return;
    const bool full = options_.fullScreen != 0;
    const int w = client_->width(), h = client_->height();
    // A locked window shows nothing of its connections, also when the window manager restores it.
    const bool open = !locked();
    const bool statusShown = open && (full ? options_.fullScreenStatusBar : options_.showStatusBar);
    // An empty strip would only be a blank band under the bars.
    const bool tabsShown =
        open && tabs_->count() > 0 && (full ? options_.fullScreenTabBar : options_.showTabBar);

    // The bands by the flags of the present mode; the colour bar also whenever a document is current.
    const TermConnection* c = list_.currentConnection;
    rebar_->setBandShown(kMainToolbarBand, full ? options_.fullScreenMainToolbar : options_.showMainToolbar);
    rebar_->setBandShown(kAddressBand, full ? options_.fullScreenAddressBar : options_.showAddressBar);
    rebar_->setBandShown(kColourBarBand, (full ? options_.fullScreenAnsiToolbar : options_.showAnsiToolbar) ||
                                             (c && c->isDocument()));
    rebar_->setBandShown(kCloseButtonBand, full ? options_.fullScreenCloseButton : options_.showCloseButton);
    const bool anyBand = open && rebar_->anyBandShown();
    rebar_->setVisible(anyBand);
    const int reported = anyBand ? rebar_->sizeHint().height() : 0;
    // The rebar gets 4 pixels more than it asks for, so a hint of 26 gives 30. Without a visible
    // band the height is 0 and leaves no gap.
    const int rebarHeight = reported > 0 ? reported + 4 : 0;
    rebar_->setGeometry(0, 0, w, rebarHeight);
    int top = rebarHeight;
    int rest = h - top;

    if (statusShown) {
        status_->setGeometry(0, h - kStatusTextHeight, w, kStatusTextHeight);
        status_->show();
        rest -= kStatusTextHeight;
    } else {
        status_->hide();
    }
    if (options_.tabsAtBottom) {
        // Sits directly above the status text when that is shown, else at the lower edge.
        tabs_->setGeometry(0, h - kTabStripHeight - (statusShown ? kStatusTextHeight : 0), w,
                           kTabStripHeight);
    } else {
        tabs_->setGeometry(0, top, w, kTabStripHeight);
        if (tabsShown) top += kTabStripHeight;
    }
    if (tabsShown) {
        tabs_->show();
        rest -= kTabStripHeight;
    } else {
        tabs_->hide();
    }
    // In a very low window the bars can need more than there is, and `rest` turns negative.
    view_->setGeometry(0, top, w, std::max(rest, 0));
}

void MainFrame::refreshStatusText() {
    // A notice stays until its time is up, even if the connection changes meanwhile.
    if (noticeSeconds_ > 0) return;
    status_->setText(statusTextFor(list_.currentConnection));
}

// A new notice replaces the one shown and starts the full time again.
void MainFrame::showStatusNotice(const QString& text) {
    noticeSeconds_ = kStatusNoticeSeconds;
    status_->setText(text);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key first arrives as ShortcutOverride and then as KeyPress; the command runs on the second
    // alone. Dialogs are windows of their own, so keys typed there are not translated.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return translateAccelerator(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
    return QMainWindow::eventFilter(watched, event);
}

// The frame's pre-translation: the UI table first, then the phrase accelerators. A key taken here goes
// no further; for the shortcut pass it is claimed so that menu mnemonics do not take it first.
bool MainFrame::translateAccelerator(QKeyEvent* event, bool run) {
    // A locked window must not be operable from the keyboard, and after the exit sequence there is
    // nothing left to command.
    if (locked() || exitDone_) return false;
    const int command = findAccelerator(accelerators_, *event);
    // The key of a disabled command is not taken: it goes on to the phrase accelerators and, if
    // they do not want it either, to the focused widget.
    if (command != 0 && commandEnabled(command)) {
        event->accept();
        if (run) runCommand(command);
        return true;
    }
    uint8_t modifiers = 0;
    uint16_t key = 0;
    if (features_.phraseAccelerator && acceleratorKeyOf(*event, modifiers, key) &&
        features_.phraseAccelerator(modifiers, key, run)) {
        event->accept();
        return true;
    }
    return false;
}

void MainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Activating the window answers the caption flash, so the pending flag is dropped.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && view_->flashPending())
        view_->setFlashPending(false);
    // Checked after the base class has handled the event, when the window state is already the new
    // one.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) minimizeToTray();
}

void MainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A transparent background shows what is behind the window now; the viewport is opaque, so it is the
    // one to repaint.
    if (options_.backgroundMode == 1) view_->invalidateAll();
}

void MainFrame::registerGlobalHotkey() {
    // Takes the key from the options as they are now, so it has to be called again after they
    // change.
    hotkey_->registerKey(options_.hotkeyKey, options_.hotkeyModifiers);
}

ScreenEvents& MainFrame::screenEvents() {
    return *screenEvents_;
}

// ListEvents; the tab events are in main_frame_tabs.cpp.

uint8_t MainFrame::shiftCtrlState() const {
    return TermView::heldShiftCtrl();
}

// Passed on from the connection list to the feature that fills the slot, as is the next one;
// without such a feature the news is dropped.
void MainFrame::addressConnected(const std::string& address) {
    if (features_.addressConnected) features_.addressConnected(address);
}

void MainFrame::recentConnectionsChanged(const std::vector<std::string>& entries) {
    if (features_.recentConnectionsChanged) features_.recentConnectionsChanged(entries);
}

} // namespace velmo
