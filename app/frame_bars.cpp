/*
 * Creates the main toolbar, the colour bar and the close toolbar, puts each into its rebar band
 * and connects them to the frame. Main toolbar buttons run commands and ask for their enabled
 * state through the frame, and a repeating timer refreshes that toolbar and the colour bar.
 * Layouts are read from the options here and go back into them when captureBarLayout is called.
 */
#include "app/frame_bars.h"

#include "app/color_bar.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_toolbar.h"
#include "app/rebar.h"
#include "app/state_icons.h"
#include "sites/options.h"

#include <QTimer>

namespace velmo {

namespace {

// Toolbar buttons follow the current tab's state the way menus do when they open: a short idle check.
constexpr int kButtonUpdateMs = 250;

} // namespace

FrameBars installFrameBars(MainFrame& frame) {
    FrameBars bars;
    Rebar* rebar = frame.rebar();
    AppOptions& options = frame.options();
    auto run = [&frame](int command) { frame.runCommand(command); };
    auto enabled = [&frame](int command) { return frame.commandEnabled(command); };

    bars.mainToolbar =
        new MainToolbar(loadToolbarImages(frame.paths().configDir + kToolbarFileName), run, enabled, rebar);
    bars.mainToolbar->setButtons(options.toolbarLayout);
    // The toolbar receives the address of the frame's own option, so the options must not go away
    // or move while it is in use.
    bars.mainToolbar->setStoredLayout(&options.toolbarLayout);
    // New buttons need the toolbar's own width again, not the one the user last dragged it to.
    QObject::connect(bars.mainToolbar, &MainToolbar::changed, &frame, [&frame] {
        frame.rebar()->resetBandWidth(kMainToolbarBand);
        frame.layoutChildren();
    });
    // Moving bands can change the height of the rebar, and the widgets below it have to follow.
    QObject::connect(rebar, &Rebar::bandsMoved, &frame, [&frame] { frame.layoutChildren(); });
    rebar->setBandChild(kMainToolbarBand, bars.mainToolbar);

    bars.colorBar = new ColorBar(frame, rebar);
    rebar->setBandChild(kColourBarBand, bars.colorBar);
    rebar->setBandChild(kCloseButtonBand, makeCloseToolbar(run, rebar));
    rebar->applyLayout(options.rebarBands);

    MainToolbar* toolbar = bars.mainToolbar;
    ColorBar* colorBar = bars.colorBar;
    FrameFeatures& f = frame.features();
    // The lambdas below copy the bar pointers because `bars` is a local that ends with this
    // function.
    f.captureBarLayout = [&frame, toolbar] {
        frame.rebar()->captureLayout(frame.options().rebarBands);
        frame.options().toolbarLayout = toolbar->captureLayout();
    };

    auto* timer = new QTimer(&frame);
    timer->setInterval(kButtonUpdateMs);
    QObject::connect(timer, &QTimer::timeout, &frame, [toolbar, colorBar] {
        toolbar->updateEnabled();
        colorBar->updateControls();
    });
    timer->start();
    frame.layoutChildren();
    return bars;
}

bool runBarCommand(MainFrame& frame, const FrameBars& bars, int command, bool run) {
    if (command == cmd::CustomizeToolbar || command == cmd::CustomizeToolbarItem) {
        if (run) bars.mainToolbar->customize(frame.options().toolbarLayout);
        return true;
    }
    // Everything other than customisation is left to the colour bar, whose answer tells whether
    // the command was known.
    return bars.colorBar->command(command, run);
}

} // namespace velmo
