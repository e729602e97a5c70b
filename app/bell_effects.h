// What a bell from a host does besides the screen: the flash of a window that is not in front, the
// sound of soundMode, the bell image on a background tab and, while cmd::BellJumps is on, the switch to
// the tab that rang, which waits while a modal dialog is open (a settings sheet edits the tab it was
// opened for). A bell never takes the keyboard from another program: then only the flash happens (and
// the tab switch inside Velmo); the window is raised only when Velmo is already in front. The frame's
// screen events are the view's with this bell added.
#pragma once

#include "view/view_events.h"

#include <QString>
#include <functional>

namespace velmo {

class BellSound;
class MainFrame;
struct TermConnection;

struct BellServices {
    // Empty members use the platform's own (system beep, the frame's BellSound).
    std::function<void()> beep;
    std::function<void(const QString& path)> playFile;
};

void ringBell(MainFrame& frame, TermConnection& c, BellSound& sound, const BellServices& services = {});

// The screen events of the frame's connections: the view's, and the bell rung through ringBell.
struct FrameScreenEvents final : TermViewEvents {
    FrameScreenEvents(MainFrame& f, TermView& v) : TermViewEvents(v), frame(f) {}
    void bell(TermConnection& c) override;

    MainFrame& frame;
};

} // namespace velmo
