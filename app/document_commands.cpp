/*
 * Carries out the commands for ANSI documents: new, open, save, clear, insert mode and the editor
 * menu. runDocumentCommand is the entry point and hands the longer jobs to the functions above it.
 * Most of them act on the current tab and do nothing when it is not a document. A document's
 * address holds its file path in UTF-8 and its name the file name in Big5, so both are converted
 * on the way to and from Qt.
 */
#include "app/document_commands.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "dialogs/message_box.h"
#include "platform/qt_text.h"
#include "sites/file_io.h"
#include "term/ansi_document.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace velmo {

namespace {

// Null when no tab is current or the current one is a host connection, so callers need one test
// for both.
TermConnection* currentDocument(MainFrame& frame) {
    TermConnection* c = frame.connections().currentConnection;
    return c && c->isDocument() ? c : nullptr;
}

std::string utf8Path(const QString& path) {
    return path.toUtf8().toStdString();
}

// The tab label and title after the document got a file name.
void documentNamed(MainFrame& frame, TermConnection& c, const QString& path) {
    // The new path becomes the address, which is where the next plain save writes.
    c.address = utf8Path(path);
    c.name = qStringToBig5(QFileInfo(path).fileName());
    frame.setDocumentTabText(frame.positionOf(&c), c.name);
    frame.refreshStatusText();
    // The window title belongs to the current tab, so naming another document leaves it alone.
    if (frame.connections().currentConnection == &c)
        frame.setWindowTitle(big5ToQString(c.name) + QStringLiteral(" - ") +
                             QString::fromLatin1(kProgramTitle));
}

// The caller must delete the dialog; its parent would otherwise keep it until the frame goes.
QFileDialog* makeFileDialog(MainFrame& frame, bool save) {
    auto* d = new QFileDialog(&frame);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setObjectName(save ? QStringLiteral("saveDocumentDialog") : QStringLiteral("openDocumentDialog"));
    if (save) {
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        // A save may name a file that does not exist yet. With the default suffix, "notes" becomes
        // "notes.ans".
        d->setDefaultSuffix(QStringLiteral("ans"));
        d->setNameFilters({QStringLiteral("ANSI彩色檔案 (*.ans)"), QStringLiteral("所有檔案 (*)")});
    } else {
        d->setAcceptMode(QFileDialog::AcceptOpen);
        d->setFileMode(QFileDialog::ExistingFiles);
        d->setNameFilters({QStringLiteral("ANSI彩色檔案 (*.ans)"), QStringLiteral("純文字檔案 (*.txt)"),
                           QStringLiteral("所有檔案 (*)")});
    }
    return d;
}

} // namespace

QString unsavedDocumentQuestion() {
    return QStringLiteral("這份ANSI彩色文件尚未儲存，關閉後所做的修改將會遺失。\n\n確定關閉?");
}

bool loadAnsiFile(MainFrame& frame, const QString& path) {
    // Read before the tab is made, so an unreadable file leaves no empty document behind.
    const std::optional<std::string> bytes = readWholeFile(utf8Path(path));
    if (!bytes) return false;
    TermConnection* c = newDocument(frame.connections(), std::string(kUnsavedDocumentAddress),
                                    qStringToBig5(QFileInfo(path).fileName()));
    if (!c) return false;
    TermView* view = frame.view();
    // Holds back painting while the buffer fills. No return may come between this and the call
    // that turns updates on again.
    view->setUpdatesEnabled(false);
    loadDocumentBytes(*c, *bytes);
    // Set after loading, in place of the unsaved address the tab was made with. The absolute path
    // keeps later saves independent of the working directory.
    c->address = utf8Path(QFileInfo(path).absoluteFilePath());
    view->updateScrollBar();
    view->setUpdatesEnabled(true);
    view->invalidateAll();
    frame.refreshStatusText();
    return true;
}

bool saveDocumentTo(MainFrame& frame, TermConnection& c, const QString& path, bool dropBlankEnd) {
    const std::string text = documentSaveText(c, dropBlankEnd);
    frame.view()->invalidateAll(); // the whole-buffer selection used for the text is gone again
    // On failure the modified mark stays as it was, so the changes still count as unsaved.
    if (!writeFileAtomically(utf8Path(path), text, 0644)) { // the user's document, not a setting
        showErrorMessage(&frame, QStringLiteral("無法儲存檔案：\n%1").arg(path));
        return false;
    }
    c.modified = false;
    return true;
}

void saveCurrentDocumentAs(MainFrame& frame) {
    TermConnection* c = currentDocument(frame);
    if (!c) return;
    QFileDialog* d = makeFileDialog(frame, true);
    if (hasFileName(*c)) d->selectFile(QString::fromUtf8(c->address));
    const bool ok = d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty();
    const QString path = ok ? d->selectedFiles().front() : QString();
    // The path was copied out first, as the dialog's selection goes with it.
    delete d;
    // The document may have gone while the dialog was open.
    c = currentDocument(frame);
    if (!ok || !c) return;
    // The document takes the new name after a successful write; a failed one leaves it with its
    // old file.
    if (saveDocumentTo(frame, *c, path, false)) documentNamed(frame, *c, path);
}

void saveCurrentDocument(MainFrame& frame) {
    TermConnection* c = currentDocument(frame);
    if (!c) return; // a connection's address names no file of ours
    // A document without a file goes through the dialog. One that has a file is written straight
    // back, with dropBlankEnd true where the dialog's route passes false.
    if (!hasFileName(*c)) {
        saveCurrentDocumentAs(frame);
        return;
    }
    saveDocumentTo(frame, *c, QString::fromUtf8(c->address), true);
}

void openDocuments(MainFrame& frame) {
    QFileDialog* d = makeFileDialog(frame, false);
    // Cancelling gives an empty list, so the loop opens nothing. A file that fails to load does
    // not stop those after it.
    const QStringList files = d->exec() == QDialog::Accepted ? d->selectedFiles() : QStringList();
    delete d;
    for (const QString& f : files) loadAnsiFile(frame, f);
}

bool runDocumentCommand(MainFrame& frame, int command, bool run) {
    // With run false this just answers whether the command belongs here. The answer is also true
    // when there is no document to act on; false leaves the command to the caller.
    switch (command) {
    case cmd::NewDocument:
        if (run) newDocument(frame.connections());
        return true;
    case cmd::OpenDocument:
        if (run) openDocuments(frame);
        return true;
    case cmd::SaveDocument:
        if (run) saveCurrentDocument(frame);
        return true;
    case cmd::SaveDocumentAs:
        if (run) saveCurrentDocumentAs(frame);
        return true;
    case cmd::ClearDocument:
        if (run)
            if (TermConnection* c = currentDocument(frame)) {
                clearDocument(*c);
                // Clearing changes how much there is to scroll, so the bar is set again.
                frame.view()->updateScrollBar();
            }
        return true;
    case cmd::InsertMode:
        if (run)
            if (TermConnection* c = currentDocument(frame)) {
                toggleInsertMode(*c);
                frame.refreshStatusText();
            }
        return true;
    case cmd::DocumentMenu:
        if (run)
            if (QMenu* menu = frame.uiPopup(kEditorMenuPosition)) menu->exec(QCursor::pos());
        return true;
    default:
        return false;
    }
}

} // namespace velmo
