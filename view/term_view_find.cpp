// TermView: the find command (cmd::Find) over the current connection's buffer, and the input filter of the
// locked main window.
#include "common/big5_codec.h"
#include "platform/qt_text.h"
#include "term/buffer_search.h"
#include "view/find_dialog.h"
#include "view/term_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

namespace velmo {

namespace {

// Input a locked window must not react to: keys, input method text, pointer, wheel, context menu
// and drops. The rest, such as paint, resize and timer events, falls to the default, so a locked
// view still redraws.
bool isInput(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

// Accepting a ShortcutOverride tells Qt to treat the key as typed text and not as a shortcut, and
// returning true then swallows the key press that follows. Both are needed while the window is
// locked.
bool TermView::event(QEvent* event) {
    if (options_.windowLocked && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Mouse, wheel and drop events go to the viewport, and the scroll area hands them on here and not
// through event(), so the lock has to be checked in both places.
bool TermView::viewportEvent(QEvent* event) {
    if (options_.windowLocked && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Puts an empty selection at the top of the live screen. findNext reads its start point from the
// selection and takes an empty one as a fresh search.
void TermView::startFind() {
    TermConnection* c = connection();
    if (!c) return;
    c->selStartX = c->selEndX = 0;
    c->selStartY = c->selEndY = c->screen.firstScreenLine;
    invalidateAll();
    // An open or hidden dialog is shown again with its own text and options; only a new one is
    // filled from lastFindText_.
    if (findDialog_) {
        findDialog_->show();
        findDialog_->raise();
        findDialog_->activateWindow();
        return;
    }
    findDialog_ = new FindDialog(big5ToQString(lastFindText_), this);
    findDialog_->setWindowFlag(Qt::Window);
    connect(findDialog_, &FindDialog::findNext, this, &TermView::findNext);
    findDialog_->show();
    findDialog_->activateWindow();
    findDialog_->textEdit()->selectAll();
    findDialog_->textEdit()->setFocus();
}

// The selection doubles as the search position: a match is stored as the selection, and the next
// call goes on from there.
void TermView::findNext() {
    TermConnection* c = connection();
    if (!findDialog_ || !c) return;
    // The buffer holds the host's bytes: the search text takes the host's table.
    const std::string text = qStringToBig5(findDialog_->text(), connectionTable(*c));
    const OrderedSelection sel = normaliseSelection(*c);
    ScreenBuffer& b = c->screen;
    // The previous match loses its highlight.
    if (sel.startY >= b.viewTop && sel.startY < b.viewTop + b.rows)
        invalidateCells(sel.startY - b.viewTop, sel.startX, std::max(sel.endX - 1, sel.startX));

    BufferSearch s;
    s.text = text;
    s.down = findDialog_->down();
    s.matchCase = findDialog_->matchCase();
    s.wholeBuffer = findDialog_->wholeBuffer();
    // With columns 5 to 9 selected and the same text, the search continues; an empty selection or
    // changed text restarts it.
    s.restart = sel.startX == sel.endX || text != lastFindText_;
    s.startLine = sel.startY;
    s.startColumn = sel.startX;
    s.endLine = sel.endY;
    s.endColumn = sel.endX;
    // Stored only after the comparison for restart, which needs the previous text.
    lastFindText_ = text;
    const std::optional<BufferMatch> m = findInBuffer(b, s);
    if (!m) {
        const QString message = QStringLiteral("找不到 ") + findDialog_->text();
        if (hooks_.showMessage) {
            hooks_.showMessage(message);
        } else {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmo"), message, QMessageBox::NoButton,
                            findDialog_);
            box.addButton(QStringLiteral("確定"), QMessageBox::AcceptRole);
            box.exec();
        }
        return;
    }
    // A match lies on one line, with its end column exclusive: start 5 and end 9 mark columns 5 to
    // 8.
    c->blockSelect = false;
    c->selStartX = m->start;
    c->selEndX = m->end;
    c->selStartY = c->selEndY = m->line;
    if (m->line < b.viewTop || m->line >= b.viewTop + b.rows) {
        setViewTop(viewTopShowing(b, m->line));
        updateScrollBar();
    }
    invalidateCells(m->line - b.viewTop, m->start, m->end - 1);
}

} // namespace velmo
