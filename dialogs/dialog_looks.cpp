#include "dialogs/dialog_looks.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace velmo {

namespace {

constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
// Room in a title bar besides the caption: the window icon and up to three buttons (a window manager may
// keep its minimise button even on a dialog), with margins.
constexpr int kTitleBarExtra = 150;

// The program's main window, when one is shown.
QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible() && !w->isMinimized()) return w;
    return nullptr;
}

class DialogLooks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                prepareDialogLooks(*dialog);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void setDialogFrame(QDialog& dialog) {
    Qt::WindowFlags flags = (dialog.windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowMinMaxButtonsHint |
                                                      Qt::WindowContextHelpButtonHint)) |
                            kDialogFrame;
    if (flags == dialog.windowFlags()) return;
    // The widget keeps its native window; the new hints reach the window manager before it is mapped.
    dialog.overrideWindowFlags(flags);
    if (QWindow* w = dialog.windowHandle()) w->setFlags(flags);
}

void prepareDialogLooks(QDialog& dialog) {
    setDialogFrame(dialog);
    // A message box sizes itself to its text as it shows; a strut in its grid makes room for the caption.
    if (qobject_cast<QMessageBox*>(&dialog) && !dialog.property("velmoCaptionRoom").isValid()) {
        QFont title = dialog.font();
        title.setBold(true); // title bars mostly use a bold face
        const int wanted = QFontMetrics(title).horizontalAdvance(dialog.windowTitle()) + kTitleBarExtra;
        dialog.setProperty("velmoCaptionRoom", wanted);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const QMargins m = grid->contentsMargins();
            grid->addItem(new QSpacerItem(std::max(0, wanted - m.left() - m.right()), 0, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        }
        if (dialog.width() < wanted) dialog.resize(wanted, dialog.height());
    }
    // Qt centres a dialog over its parent; one without a parent goes over the main window.
    if (!dialog.parentWidget()) {
        const QWidget* over = mainWindow();
        const QRect area = over              ? over->frameGeometry()
                           : dialog.screen() ? dialog.screen()->availableGeometry()
                                             : QRect();
        if (area.isValid()) {
            QRect r(QPoint(), dialog.frameGeometry().size());
            r.moveCenter(area.center());
            dialog.move(r.topLeft());
        }
    }
}

void installDialogLooks(QApplication& app) {
    app.installEventFilter(new DialogLooks(&app));
}

} // namespace velmo
