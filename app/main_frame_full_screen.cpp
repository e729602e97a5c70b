// MainFrame: full-screen mode (32784). The window covers the screen without its frame; the menu bar is
// pushed out of sight (no height) but its keys still work; which bars show is the full-screen set.
#include "app/main_frame.h"
#include "app/status_text.h"
#include "sites/options.h"
#include "view/term_view.h"

#include <QMenuBar>

namespace velmo {

void MainFrame::toggleFullScreen() {
    if (!options_.fullScreen) {
        beforeFullScreen_ = windowState() & (Qt::WindowMaximized | Qt::WindowMinimized);
        options_.fullScreen = 1;
        if (uiMenuBar_) uiMenuBar_->setMaximumHeight(0);
        showFullScreen();
    } else {
        options_.fullScreen = 0;
        if (uiMenuBar_) uiMenuBar_->setMaximumHeight(QWIDGETSIZE_MAX);
        showNormal();
        if (beforeFullScreen_ & Qt::WindowMaximized)
            showMaximized();
        else if (beforeFullScreen_ & Qt::WindowMinimized)
            showMinimized();
    }
    status_->setVisible(options_.fullScreen ? options_.fullScreenStatusBar : options_.showStatusBar);
    layoutChildren();
    view_->setFocus();
}

} // namespace velmo
