// The ways to open a site from the window: the address bar with its histories, quick connect, the site
// list dialog and the favourites menu, plugged into the frame's feature slots.
#pragma once

#include <memory>
#include <string>

namespace velmo {

class AddressBar;
class FavouritesMenuBuilder;
class MainFrame;

struct SiteFeatures {
    AddressBar* addressBar = nullptr; // a child of the frame's rebar
    std::unique_ptr<FavouritesMenuBuilder> favourites;
    SiteFeatures();
    ~SiteFeatures();
};

// Creates the address bar band, reads History and fills the frame's slots of these features (called by
// wireFeatures, before the UI file is loaded: that builds the history and favourites menus). `features`
// must outlive the frame's use of them.
void installSiteFeatures(MainFrame& frame, SiteFeatures& features);

// The commands of these features: cmd::SiteList, QuickConnect, ClearHistory, AddressBar, AddFavourite
// and the history and favourites ranges. True when `command` is one of them; it runs only when `run`.
bool runSiteCommand(MainFrame& frame, SiteFeatures& features, int command, bool run);

// cmd::SiteList (on `selection`; the selection at closing is stored back when `remember`) and
// cmd::QuickConnect.
void runSiteList(MainFrame& frame, SiteFeatures& features, const std::string& selection, bool remember);
void runQuickConnect(MainFrame& frame, SiteFeatures& features);

} // namespace velmo
