// The settings commands of the window: cmd::Options the options sheet, cmd::SiteSettings the current
// connection's settings, cmd::Colours the screen colours, cmd::Background the background; and the one
// apply step that compares the options before and after the sheet and applies what changed at once.
#pragma once

#include "sites/options.h"

#include <QImage>
#include <functional>

namespace velmo {

class BellSound;
class MainFrame;

// What the options sheet changed that takes effect at once.
struct OptionChanges {
    bool fontFollowsWindow = false;
    bool numberTabs = false;
    bool buttonStyleTabs = false;
    bool tabTextColour = false;
    bool historyLimit = false;
    bool hotkey = false;
    bool sound = false;
    bool bellJumps = false; // switchToMessageTab: the state of cmd::BellJumps follows it
    bool scrollbar = false; // defaultSite's, shown while no tab is open
};
OptionChanges compareOptions(const AppOptions& before, const AppOptions& after);

class SettingsCommands {
public:
    SettingsCommands(MainFrame& frame, BellSound& sound);

    void runOptionsSheet();
    void runConnectionSettings();
    void runColourDialog();
    void runBackgroundDialog();
    // Applies what changed between `before` and the live options.
    void applyOptionChanges(const AppOptions& before);

    // The address bar's part of a changed historyLimit (the bar reads the new limit itself); empty:
    // nothing to cut.
    std::function<void()> cutAddressHistory;
    // The desktop picture of the transparent background; empty: the platform's capture.
    std::function<QImage()> captureDesktop;
    // How long the window stays hidden before the desktop is captured.
    int captureDelayMs = 500;
    bool capturing() const { return capturing_; }

private:
    MainFrame& frame_;
    BellSound& sound_;
    bool capturing_ = false;
};

} // namespace velmo
