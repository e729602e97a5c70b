// What a bell from a host does besides the screen: the flash of a window that is not in front, the
// sound of soundMode, the bell image on a background tab and, while command 32783 is on, the switch to
// the tab that rang, which waits while a modal dialog is open (a settings sheet edits the tab it was
// opened for). A bell never takes the keyboard from another program: then only the flash happens
// (and the tab switch inside Velmo); the window is raised only when Velmo is already in front.
#pragma once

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

} // namespace velmo
