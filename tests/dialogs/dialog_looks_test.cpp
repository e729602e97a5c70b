#include "dialogs/dialog_looks.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace velmo {
namespace {

bool hasDialogFrame(const QWidget& w) {
    const Qt::WindowFlags f = w.windowFlags();
    return (f & Qt::WindowType_Mask) == Qt::Dialog && (f & Qt::CustomizeWindowHint) &&
           (f & Qt::WindowCloseButtonHint) && !(f & Qt::WindowMinimizeButtonHint) &&
           !(f & Qt::WindowMaximizeButtonHint);
}

TEST(DialogLooks, DialogFrameCaptionRoomAndPlaceOverTheMainWindow) {
    QMainWindow main;
    main.setGeometry(200, 150, 600, 400);
    main.show();

    // A box with a short text and a long caption, given no parent, as the transports' questions are.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("找不到指定的站台設定檔，請重新設定"), "e",
                    QMessageBox::Ok);
    box.adjustSize();
    prepareDialogLooks(box);
    EXPECT_TRUE(hasDialogFrame(box));
    QFont bold = box.font();
    bold.setBold(true);
    EXPECT_GT(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()));
    EXPECT_EQ(box.frameGeometry().center(), main.frameGeometry().center());

    // One with a parent keeps the place Qt gives it over that parent; the frame is still a dialog's.
    QDialog child(&main, Qt::Window | Qt::WindowMinMaxButtonsHint);
    child.move(10, 10);
    prepareDialogLooks(child);
    EXPECT_TRUE(hasDialogFrame(child));
    EXPECT_EQ(child.pos(), QPoint(10, 10));
}

} // namespace
} // namespace velmo
