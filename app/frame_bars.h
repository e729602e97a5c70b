// The bars of the main window's rebar, made and wired at start-up: the main toolbar (band 1), the colour
// bar (band 3) and the close-connection toolbar (band 4); band 2 is the address box's. The saved band
// layout is applied once they stand, and captured at exit through FrameFeatures.captureBarLayout.
#pragma once

namespace velmo {

class ColorBar;
class MainFrame;
class MainToolbar;

struct FrameBars {
    MainToolbar* mainToolbar = nullptr;
    ColorBar* colorBar = nullptr;
};

// Creates the bars inside the frame's rebar and fills the frame's captureBarLayout slot.
FrameBars installFrameBars(MainFrame& frame);

// The bars' commands: toolbar customisation (cmd::CustomizeToolbar, CustomizeToolbarItem) and the colour
// bar's. True when `command` is one of them; it runs only when `run`.
bool runBarCommand(MainFrame& frame, const FrameBars& bars, int command, bool run);

} // namespace velmo
