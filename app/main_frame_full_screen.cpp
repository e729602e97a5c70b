// MainFrame: full-screen mode (cmd::FullScreen). The window covers its screen (set directly, so it holds
// without a window manager too, where it has no frame anyway; a window manager drops the frame of a
// full-screen window). Its flags stay: changing them makes the window anew, and the view's caret did not
// come back with the focus. The menu bar is pushed out of sight (no height) but its keys still work;
// which bars show is the full-screen set of the bar options.
#include "app/main_frame.h"
#include "app/status_text.h"
#include "sites/options.h"
#include "view/term_view.h"

#include <QMenuBar>
#include <QScreen>

namespace velmo {

void MainFrame::toggleFullScreen() {
    if (!options_.fullScreen) {
        beforeFullScreen_ = windowState() & (Qt::WindowMaximized | Qt::WindowMinimized);
        normalBeforeFullScreen_ = normalGeometry().isValid() ? normalGeometry() : geometry();
        options_.fullScreen = 1;
        if (uiMenuBar_) uiMenuBar_->setMaximumHeight(0);
        if (QScreen* s = screen()) setGeometry(s->geometry()); // before the state: a move ends it
        setWindowState(Qt::WindowFullScreen);
        show();
    } else {
        options_.fullScreen = 0;
        if (uiMenuBar_) uiMenuBar_->setMaximumHeight(QWIDGETSIZE_MAX);
        setWindowState(Qt::WindowNoState);
        if (normalBeforeFullScreen_.isValid()) setGeometry(normalBeforeFullScreen_);
        show();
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
