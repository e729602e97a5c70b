// TermView: the find command (cmd::Find) over the current connection's buffer with the highlights of
// every match, and the input filter of the locked main window.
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
#include <QTimer>

namespace velmo {

namespace {

constexpr int kFindRefreshMs = 200;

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

bool TermView::event(QEvent* event) {
    if (options_.windowLocked && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TermView::viewportEvent(QEvent* event) {
    if (options_.windowLocked && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TermView::startFind() {
    TermConnection* c = connection();
    if (!c) return;
    c->selStartX = c->selEndX = 0;
    c->selStartY = c->selEndY = c->screen.firstScreenLine;
    invalidateAll();
    if (findDialog_) {
        findDialog_->show();
        findDialog_->raise();
        findDialog_->activateWindow();
        return;
    }
    findDialog_ = new FindDialog(big5ToQString(lastFindText_), this);
    findDialog_->setWindowFlag(Qt::Window);
    connect(findDialog_, &FindDialog::findNext, this, &TermView::findNext);
    connect(findDialog_, &FindDialog::searchChanged, this, [this] {
        findCurrent_ = -1;
        refreshFindMatches();
    });
    if (!findRefresh_) {
        findRefresh_ = new QTimer(this);
        findRefresh_->setSingleShot(true);
        findRefresh_->setInterval(kFindRefreshMs);
        connect(findRefresh_, &QTimer::timeout, this, &TermView::refreshFindMatches);
    }
    findDialog_->show();
    findDialog_->activateWindow();
    findDialog_->textEdit()->selectAll();
    findDialog_->textEdit()->setFocus();
    refreshFindMatches();
}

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
    s.restart = sel.startX == sel.endX || text != lastFindText_;
    s.startLine = sel.startY;
    s.startColumn = sel.startX;
    s.endLine = sel.endY;
    s.endColumn = sel.endX;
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
    selectFindMatch(*m);
    refreshFindMatches();
    const size_t at = matchAtOrAfter(findMatches_, m->line, m->start);
    findCurrent_ = at < findMatches_.size() ? static_cast<int>(at) : -1;
    showFindCount();
}

void TermView::selectFindMatch(const BufferMatch& m) {
    TermConnection* c = connection();
    if (!c) return;
    ScreenBuffer& b = c->screen;
    const OrderedSelection sel = normaliseSelection(*c);
    if (sel.startY >= b.viewTop && sel.startY < b.viewTop + b.rows)
        invalidateCells(sel.startY - b.viewTop, sel.startX, std::max(sel.endX - 1, sel.startX));
    c->blockSelect = false;
    c->selStartX = m.start;
    c->selEndX = m.end;
    c->selStartY = c->selEndY = m.line;
    if (m.line < b.viewTop || m.line >= b.viewTop + b.rows) {
        setViewTop(viewTopShowing(b, m.line));
        updateScrollBar();
        invalidateAll();
    }
    invalidateCells(m.line - b.viewTop, m.start, m.end - 1);
}

void TermView::refreshFindMatches() {
    TermConnection* c = connection();
    if (findDialog_) {
        findText_ = c ? qStringToBig5(findDialog_->text(), connectionTable(*c)) : std::string();
        findMatchCase_ = findDialog_->matchCase();
    }
    if (c && c != findOwner_ && !findDialog_) findText_.clear(); // highlights stay with their tab
    const bool had = !findMatches_.empty();
    if (c && !findText_.empty()) {
        findAllInBuffer(c->screen, findText_, findMatchCase_, findMatches_);
    } else {
        findMatches_.clear();
    }
    findOwner_ = findMatches_.empty() ? nullptr : c;
    if (findCurrent_ >= static_cast<int>(findMatches_.size())) findCurrent_ = -1;
    showFindCount();
    if (had || !findMatches_.empty()) invalidateAll();
}

void TermView::showFindCount() {
    if (!findDialog_) return;
    findDialog_->setCount(findMatches_.empty() && findDialog_->text().isEmpty()
                              ? QString()
                              : QStringLiteral("%1/%2").arg(findCurrent_ + 1).arg(findMatches_.size()));
}

bool TermView::stepFindMatch(bool forward) {
    if (findMatches_.empty() || connection() != findOwner_) return false;
    const int n = static_cast<int>(findMatches_.size());
    if (findCurrent_ < 0) {
        // From the selection: the first match after it (or the last before it going back).
        const OrderedSelection sel = normaliseSelection(*connection());
        const int after =
            static_cast<int>(matchAtOrAfter(findMatches_, sel.startY, sel.startX + (forward ? 1 : 0)));
        findCurrent_ = forward ? after % n : (after - 1 + n) % n;
    } else {
        findCurrent_ = (findCurrent_ + (forward ? 1 : n - 1)) % n;
    }
    selectFindMatch(findMatches_[static_cast<size_t>(findCurrent_)]);
    showFindCount();
    return true;
}

bool TermView::clearFindMatches() {
    if (findMatches_.empty()) return false;
    findMatches_.clear();
    findText_.clear();
    findOwner_ = nullptr;
    findCurrent_ = -1;
    showFindCount();
    invalidateAll();
    return true;
}

void TermView::findScreenChanged() {
    if (!findText_.empty() && findRefresh_ && !findRefresh_->isActive()) findRefresh_->start();
}

bool TermView::findKey(int key, Qt::KeyboardModifiers modifiers) {
    if (findMatches_.empty()) return false;
    if (key == Qt::Key_F3 && !(modifiers & ~Qt::ShiftModifier))
        return stepFindMatch(!(modifiers & Qt::ShiftModifier));
    if (key == Qt::Key_Escape && !modifiers) return clearFindMatches();
    return false;
}

} // namespace velmo
