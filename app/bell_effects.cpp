#include "app/bell_effects.h"

#include "app/main_frame.h"
#include "platform/bell_sound.h"
#include "platform/qt_text.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QApplication>

namespace velmo {

void ringBell(MainFrame& frame, TermConnection& c, BellSound& sound, const BellServices& services) {
    const AppOptions& o = frame.options();
    const bool mainInFront = frame.isActiveWindow();
    // Another of Velmo's windows (a dialog) counts as Velmo in front; nothing of ours in front: another
    // program has the keyboard.
    const bool programInFront = QApplication::activeWindow() != nullptr;
    if (!mainInFront) frame.view()->setFlashPending(true);

    switch (o.soundMode) {
    case 1:
        if (services.beep)
            services.beep();
        else
            systemBeep();
        break;
    case 2: {
        const QString path = big5ToQString(o.soundFilePath);
        if (services.playFile)
            services.playFile(path);
        else if (!sound.play(path))
            systemBeep(); // the file is gone: the bell still rings
        break;
    }
    default:
        break;
    }

    if (frame.connections().currentConnection != &c) setTabImage(frame.connections(), c, kTabBell);

    if (frame.bellJumps()) frame.switchToRungTab(c, programInFront);
}

void FrameScreenEvents::bell(TermConnection& c) {
    ringBell(frame, c, frame.bellSound());
}

} // namespace velmo
