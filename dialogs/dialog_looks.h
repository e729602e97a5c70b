// How every dialog of the program meets the window manager: a dialog's frame (title and close button,
// no minimise or maximise), message boxes wide enough for their caption, and dialogs without a parent
// window centred over the main window rather than wherever the window manager puts new windows.
#pragma once

class QApplication;
class QDialog;

namespace velmo {

// The frame buttons a dialog shows.
void setDialogFrame(QDialog& dialog);
// Everything above, for one dialog about to be shown.
void prepareDialogLooks(QDialog& dialog);
// Applies prepareDialogLooks to every dialog the application shows from now on.
void installDialogLooks(QApplication& app);

} // namespace velmo
