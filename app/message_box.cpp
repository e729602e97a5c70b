/*
 * Shows the program's modal message boxes. The four public functions differ only in icon and
 * buttons and share one helper, which blocks until the user answers.
 */
#include "app/message_box.h"

#include <QMessageBox>

namespace velmo {

namespace {

// An empty caption falls back to the program's name. The result is the standard button that closed
// the box.
int run(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
        QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption.isEmpty() ? programName() : caption, text, buttons, parent);
    return box.exec();
}

} // namespace

QString programName() {
    return QString::fromLatin1(kProgramTitle);
}

QString confirmCaption() {
    return QStringLiteral("確認");
}

void showErrorMessage(QWidget* parent, const QString& text, const QString& caption) {
    run(parent, QMessageBox::Critical, text, caption, QMessageBox::Ok);
}

void showInformationMessage(QWidget* parent, const QString& text, const QString& caption) {
    run(parent, QMessageBox::Information, text, caption, QMessageBox::Ok);
}

// Anything but OK counts as a refusal, including closing the box with Escape.
bool askOkCancel(QWidget* parent, const QString& text, const QString& caption) {
    return run(parent, QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// True only for Yes; Escape answers No.
bool askYesNo(QWidget* parent, const QString& text, const QString& caption) {
    return run(parent, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace velmo
