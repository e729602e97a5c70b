/*
 * Connects the address bar, its histories, the favourites menu, quick connect and the site list to
 * the main frame. installSiteFeatures builds the bar and the menu builder, then fills callbacks
 * through which the frame and the two objects reach each other. Those callbacks hold references to
 * the frame and to SiteFeatures, so both must stay alive and in place while a callback can run.
 * runSiteCommand drives the same objects from command numbers and dereferences the address bar
 * unchecked, so installation has to come first.
 */
#include "app/site_features.h"

#include "app/address_bar.h"
#include "app/command_ids.h"
#include "app/favourites_menu.h"
#include "app/main_frame.h"
#include "app/rebar.h"
#include "app/site_lines.h"
#include "dialogs/auto_reply_page.h"
#include "dialogs/options_sheet.h"
#include "dialogs/password_dialog.h"
#include "dialogs/quick_connect_dialog.h"
#include "dialogs/site_list_dialog.h"
#include "dialogs/site_sheet.h"
#include "platform/qt_text.h"
#include "sites/options.h"
#include "sites/site_line.h"
#include "sites/site_tree.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QLayout>
#include <QMenuBar>

namespace velmo {

// The constructor and destructor are defined here, where FavouritesMenuBuilder is a complete type;
// its unique_ptr could not delete it where the header only forward-declares the class.
SiteFeatures::SiteFeatures() = default;
SiteFeatures::~SiteFeatures() = default;

namespace {

// Gives nothing without a current connection or for a document, whose address is a file name and
// not a host.
std::optional<std::string> currentSiteLine(const ConnectionList& list) {
    const TermConnection* c = list.currentConnection;
    if (!c || c->isDocument()) return std::nullopt;
    return siteLine(c->name, formatAddress(c->kind, c->address, c->port));
}

// Focus goes to the terminal view before the site opens. The prefix is the tree path in front of
// the site's name and decides which settings file the site uses.
void openSiteFromTree(MainFrame& frame, const std::string& line, const std::string& prefix) {
    frame.view()->setFocus();
    openSiteLine(frame.connections(), line, frame.paths().configDir, prefix);
}

// Both ranges include their last number. This tests only the number, so a history command counts
// as a site command even when the list has no such entry.
bool isSiteCommand(int command) {
    switch (command) {
    case cmd::SiteList:
    case cmd::QuickConnect:
    case cmd::ClearHistory:
    case cmd::AddressBar:
    case cmd::AddFavourite:
        return true;
    default:
        return (command >= cmd::HistoryFirst && command <= cmd::HistoryLast) ||
               (command >= cmd::FavouritesFirst && command <= cmd::FavouritesLast);
    }
}

} // namespace

// With `run` false this answers only whether the number belongs here and touches neither the
// address bar nor the options.
bool runSiteCommand(MainFrame& frame, SiteFeatures& f, int command, bool run) {
    if (!isSiteCommand(command)) return false;
    if (!run) return true;
    AppOptions& o = frame.options();
    if (command >= cmd::HistoryFirst && command <= cmd::HistoryLast) {
        const auto& entries = f.addressBar->histories().connections;
        // The range test above keeps the difference from going negative. HistoryFirst + 2 gives
        // index 2, the third entry; with only two entries nothing opens, yet the command still
        // counts as handled.
        const size_t i = static_cast<size_t>(command - cmd::HistoryFirst);
        if (i < entries.size()) { // a key for an entry that is not there does nothing
            frame.view()->setFocus();
            // The entry is copied because openHistoryEntry takes a view of the text: the temporary
            // lives until the call returns, even if opening the connection changes the history
            // list.
            openHistoryEntry(frame.connections(), std::string(entries[i]));
        }
        return true;
    }
    // The favourites builder gets the command before the switch. AddFavourite and the favourites
    // range have no case below, so when it declines them the result is false.
    if (f.favourites && f.favourites->choose(command)) return true;
    switch (command) {
    case cmd::SiteList:
        runSiteList(frame, f, o.siteListSelection, true);
        return true;
    case cmd::QuickConnect:
        runQuickConnect(frame, f);
        return true;
    case cmd::ClearHistory:
        f.addressBar->clearHistories();
        return true;
    case cmd::AddressBar: {
        // Full screen and the normal window each keep their own flag, so toggling in one mode
        // leaves the other as it was. The reference writes straight into the options.
        uint8_t& flag = o.fullScreen ? o.fullScreenAddressBar : o.showAddressBar;
        flag = !flag;
        f.addressBar->setVisible(flag);
        frame.layoutChildren();
        return true;
    }
    default:
        return false;
    }
}

// `selection` may refer to the stored option itself, as it does for the SiteList command; that
// option is assigned only after the dialog has closed.
void runSiteList(MainFrame& frame, SiteFeatures& f, const std::string& selection, bool remember) {
    AppOptions& o = frame.options();
    SiteListContext c;
    c.exeDir = frame.paths().dataDir; // where the shipped site list lies
    c.configDir = frame.paths().configDir;
    c.defaults = &o.defaultSite;
    // The histories hold Big5 bytes, while the dialog takes its host list as QString.
    for (const std::string& h : quickConnectHosts(f.addressBar->histories().addresses))
        c.hosts << big5ToQString(h);
    c.icons = &frame.stateIcons();
    c.placement = &o.siteListPlacement;
    c.openSite = [&frame](const std::string& line, const std::string& prefix) {
        openSiteFromTree(frame, line, prefix);
    };
    // A saved tree can change the favourites, so their menu is rebuilt at once; the check covers a
    // builder that does not exist yet.
    c.treeSaved = [&frame, &f] {
        if (f.favourites) f.favourites->rebuild(frame.uiMenuBar());
    };
    // The pages the current connection's sheet shows, bound to the settings the site list writes.
    c.addSitePages = [&frame](CSiteSheet& sheet, SiteSettings& settings) {
        AppOptions& opt = frame.options();
        // The prompt gets the sheet as its parent, not the frame, because the sheet is the window
        // the user is working in.
        const PasswordPrompt prompt = passwordPrompt(&sheet);
        AutoReplyList replies;
        // Reading the replies can fail, and it comes before any page is added, so a false result
        // leaves the sheet without these pages.
        if (!readRepliesForEditing(settings, replies, opt.masterPassword, prompt)) return false;
        const SiteSettingsPages pages = addSiteSettingsPages(sheet, settings, replies, opt.masterPassword,
                                                             prompt, frame.paths().keyboardDir);
        sheet.addConfirmStep(pages.store);
        sheet.addCancelStep(pages.cancel);
        return true;
    };
    SiteListDialog dialog(std::move(c), selection, &frame);
    dialog.exec();
    if (remember) o.siteListSelection = dialog.closingSelection();
}

// Cancelling changes neither focus nor connections. An accepted address takes the same openRequest
// path as one from the address bar.
void runQuickConnect(MainFrame& frame, SiteFeatures& f) {
    CQuickConnectDlg dialog(f.addressBar->histories().addresses, &frame);
    if (dialog.exec() != QDialog::Accepted) return;
    frame.view()->setFocus();
    frame.openRequest(dialog.address());
}

// The order matters: the bar must exist before its history is read, and both the bar and the
// favourites builder before the frame's slots are filled, since most slots use them without a null
// check.
void installSiteFeatures(MainFrame& frame, SiteFeatures& f) {
    AppOptions& o = frame.options();
    const std::string configDir = frame.paths().configDir;
    AddressBarActions a;
    a.openRequest = [&frame](const QString& text) { frame.openRequest(text); };
    a.focusView = [&frame] { frame.view()->setFocus(); };
    // Without a connection the text is empty. A document's file name is UTF-8 and a site's address
    // is Big5, hence the two conversions.
    a.currentAddress = [&frame] {
        const TermConnection* c = frame.connections().currentConnection;
        if (!c) return QString();
        if (c->isDocument()) return QString::fromUtf8(c->address); // a file name
        return big5ToQString(formatAddress(c->kind, c->address, c->port));
    };
    a.runCommand = [&frame](int command) { frame.runCommand(command); };
    f.addressBar = new AddressBar(&o.historyLimit, configDir + kHistoryFileName, std::move(a),
                                  &frame.stateIcons(), frame.rebar());
    frame.rebar()->setBandChild(kAddressBand, f.addressBar); // the bar carries its own "位址：" label
    f.addressBar->setVisible(o.fullScreen ? o.fullScreenAddressBar : o.showAddressBar);
    f.addressBar->readHistory();
    // The connection list starts from the histories just read; taken before readHistory, it would
    // miss the entries in the file.
    frame.connections().recentConnections = f.addressBar->histories().connections;
    frame.layoutChildren();

    FavouritesActions fa;
    fa.openSiteLine = [&frame](const std::string& line, const std::string& prefix) {
        openSiteFromTree(frame, line, prefix);
    };
    fa.currentSiteLine = [&frame] { return currentSiteLine(frame.connections()); };
    // Passing false for `remember` keeps a selection made by way of the favourites menu from
    // replacing the one stored for the SiteList command.
    fa.openSiteList = [&frame, &f](const std::string& selection) { runSiteList(frame, f, selection, false); };
    fa.runCommand = [&frame](int command) { frame.runCommand(command); };
    fa.built = [&frame](QMenu* menu) { frame.adoptMenu(menu); };
    f.favourites = std::make_unique<FavouritesMenuBuilder>(configDir + kFavouritesFileName,
                                                           &frame.stateIcons(), std::move(fa));

    FrameFeatures& h = frame.features();
    h.addToAddressList = [&f](const QString& text) { f.addressBar->addToDropDown(text); };
    h.refreshAddressText = [&f] { f.addressBar->refreshAddressText(); };
    h.focusAddressBox = [&frame, &f] {
        AppOptions& opt = frame.options();
        // This picks the flag by mode as the toggle command does, so a band opened for the focus
        // stays switched on in the options of that mode.
        uint8_t& flag = opt.fullScreen ? opt.fullScreenAddressBar : opt.showAddressBar;
        if (!flag) { // the box cannot take the focus while its band is hidden
            flag = 1;
            f.addressBar->show();
            frame.layoutChildren();
        }
        f.addressBar->focusBox();
    };
    h.addressConnected = [&f](const std::string& address) { f.addressBar->addressConnected(address); };
    h.recentConnectionsChanged = [&f](const std::vector<std::string>& e) {
        f.addressBar->recentConnectionsChanged(e);
    };
    h.buildHistoryMenu = [&f](QMenuBar* bar) { return f.addressBar->buildHistoryMenu(bar); };
    h.rebuildFavouritesMenu = [&frame, &f] { f.favourites->rebuild(frame.uiMenuBar()); };
    h.writeHistory = [&f] { f.addressBar->writeHistory(); };
    h.destroyAddressPopup = [&f] { f.addressBar->destroyPopup(); };
}

} // namespace velmo
