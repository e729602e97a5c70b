// TermView: mouse selection with auto-scroll, the clipboard commands, the primary selection, and the
// links under the pointer (hand cursor, click, context menu).
#include "view/term_view.h"

#include "term/ansi_export.h"
#include "term/interpreter.h"
#include "term/link_finder.h"
#include "term/selection.h"
#include "term/sender.h"
#include "view/clipboard.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

namespace velmo {
namespace {

// Each tick scrolls at most one line, so a pointer held still outside the text area scrolls about
// ten lines a second.
constexpr int kSelectScrollMs = 100;

// A line must lie below both the count of lines in use and the size of the ring. The test for
// negatives comes first because the cast to size_t would turn them into huge values.
bool validLine(const ScreenBuffer& b, int line) {
    return line >= 0 && line < b.scrollbackLines && static_cast<size_t>(line) < b.ring.size();
}

} // namespace

// Must run before the first mouse event: the press and release handlers use the timer without
// checking it.
void TermView::setupSelection() {
    viewport()->setMouseTracking(true); // hovering over links
    selectScrollTimer_ = new QTimer(this);
    selectScrollTimer_->setInterval(kSelectScrollMs);
    connect(selectScrollTimer_, &QTimer::timeout, this, &TermView::autoScrollTick);
}

// The table for clipboard text, so that bytes are converted as the current connection converts
// them; without a connection it is cp950.
const Big5Table& TermView::textTable() const {
    return connection() ? connectionTable(*connection()) : cp950Table();
}

// Without snap this is the plain cell under the pointer, as links and browsing need. With snap the
// column becomes a selection edge, which may depend on the characters of the line; chars stays
// null when the row shows no buffer line. A connection's own double-byte setting replaces the
// default site's.
CellPoint TermView::cellAt(QPoint p, bool snap) const {
    CellPoint cell = cellAtPoint(metrics_, columns(), rows(), p.x(), p.y());
    if (!snap) return cell;
    const uint8_t* chars = nullptr;
    bool dbcsMouse = options_.defaultSite.dbcsMouse != 0;
    if (connection()) {
        dbcsMouse = connection()->settings.dbcsMouse != 0;
        const int line = connection()->screen.viewTop + cell.row;
        if (validLine(connection()->screen, line)) chars = connection()->screen.line(line).chars();
    }
    cell.column = snapColumn(metrics_, columns(), chars, dbcsMouse, p.x(), cell.column);
    return cell;
}

// ---- mouse ----

void TermView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    if (!connection()) return;
    if (browseButton(event->button())) return;
    if (event->button() == Qt::MiddleButton) {
        paste(QClipboard::Selection);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    TermConnection& c = *connection();
    const CellPoint cell = cellAt(event->position().toPoint(), true);
    dragging_ = true;
    // The timer starts with the press and not with the first move, since a pointer that rests
    // outside the view sends no further move events.
    selectScrollTimer_->start();
    c.blockSelect = (event->modifiers() & Qt::ShiftModifier) ? 1 : 0;
    // The old highlight may reach over any rows, so the whole view is repainted, but only when
    // there was one.
    if (!orderSelection(c).empty) {
        clearSelection(c);
        invalidateAll();
    }
    // Both ends start at the same place, so a press and release without movement leaves an empty
    // selection, which mouseReleaseEvent takes as a click. The rows are stored as buffer lines, so
    // the anchor stays on its text while the view scrolls.
    c.selStartX = c.selEndX = cell.column;
    c.selStartY = c.selEndY = c.screen.viewTop + cell.row;
    if (c.isDocument()) {
        ScreenBuffer& b = c.screen;
        // A selection edge may lie one past the last column, but the cursor may not: with 80
        // columns, edge 80 puts the cursor in column 79. The inner max keeps the limit at 0 when
        // there are no columns.
        b.cursorX = std::min(cell.column, std::max(b.columns - 1, 0));
        b.cursorY = std::clamp(c.selEndY, b.firstScreenLine, b.lastScreenLine);
        updateCaret(c);
    }
}

void TermView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!connection()) return;
    // The button state is checked besides dragging_, because the release may have gone to another
    // window; the move then counts as hovering.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        const QPoint p = event->position().toPoint();
        const bool item = browseHover(p); // first: it also moves the hover frame
        viewport()->setCursor(item || linkAtPoint(p) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    dragTo(event->position().toPoint());
}

// Extends the selection to a point in the viewport, for both mouse moves and timer ticks. A point
// above or below the rows first scrolls one line and then takes the first or last row.
void TermView::dragTo(QPoint p) {
    if (!connection()) return;
    TermConnection& c = *connection();
    const int r = rows();
    int row;
    if (p.y() < metrics_.topMargin) {
        scrollView(ScrollCode::LineUp);
        row = 0;
    } else if (p.y() >= metrics_.topMargin + r * metrics_.cellHeight) {
        scrollView(ScrollCode::LineDown);
        row = std::max(r - 1, 0);
    } else {
        row = cellAtPoint(metrics_, columns(), r, p.x(), p.y()).row;
    }
    const ScreenBuffer& b = c.screen;
    // Computed after the scrolling above, so it uses the new viewTop. Before it, the end would lag
    // one line behind the view.
    const int line = b.viewTop + row;
    const uint8_t* chars = validLine(b, line) ? b.line(line).chars() : nullptr;
    const int column = snapColumn(metrics_, columns(), chars, c.settings.dbcsMouse != 0, p.x(),
                                  cellAtPoint(metrics_, columns(), r, p.x(), p.y()).column);
    setBlinkPhase(true);
    // Whole rows between the lines whose highlight can change.
    int first = std::min(c.selEndY, line), last = std::max(c.selEndY, line);
    if (c.blockSelect) {
        first = std::min(first, c.selStartY);
        last = std::max(last, c.selStartY);
    }
    const int top = metrics_.topMargin + (first - b.viewTop) * metrics_.cellHeight;
    const QRect changed(0, top, viewport()->width(), (last - first + 1) * metrics_.cellHeight + 2);
    pending_ += changed & viewport()->rect();
    viewport()->update(changed);
    // Stored only now, because the repaint range above needs the previous end line.
    c.selEndX = column;
    c.selEndY = line;
    if (c.isDocument()) {
        ScreenBuffer& doc = c.screen;
        doc.cursorX = std::min(column, std::max(doc.columns - 1, 0));
        doc.cursorY = std::clamp(line, doc.firstScreenLine, doc.lastScreenLine);
        updateCaret(c);
    }
}

// Asks for the global button state and pointer position, as a tick carries no mouse event. Calling
// dragTo with an unmoved pointer is what keeps the view scrolling.
void TermView::autoScrollTick() {
    if (!dragging_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // The release went elsewhere (another window took the pointer).
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            dragging_ = false;
            selectScrollTimer_->stop();
        }
        return;
    }
    dragTo(viewport()->mapFromGlobal(QCursor::pos()));
}

// Ends a drag that began in this view; a release without such a press does nothing more. An empty
// selection means a click: a link under the pointer comes first, and only without one does the
// click go to browsing. Otherwise the selected text is published.
void TermView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const bool wasDragging = dragging_;
    dragging_ = false;
    selectScrollTimer_->stop();
    if (!connection() || !wasDragging) return;
    TermConnection& c = *connection();
    if (orderSelection(c).empty) {
        if (const std::optional<std::string> link = linkAtPoint(event->position().toPoint()))
            openLinkText(*link);
        else
            browseClick(event->position().toPoint());
        return;
    }
    // As every X11 program does, a mouse selection becomes the primary selection; one of only blanks
    // leaves it empty, so a middle click never pastes the text of an older selection.
    const std::string text = plainText(c);
    if (text.empty())
        clearClipboard(QClipboard::Selection);
    else
        setClipboardText(text, c.blockSelect != 0, textTable(), QClipboard::Selection);
    // Comes last because copySelection may clear the selection; the text for the primary selection
    // has been taken by then.
    if (options_.copyOnSelect) copySelection();
}

// The hook gets the link under the pointer, or an empty string when there is none.
void TermView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!hooks_.contextMenu) return;
    const std::optional<std::string> link = linkAtPoint(event->pos());
    hooks_.contextMenu(event->globalPos(), link.value_or(std::string()));
}

// ---- links ----

std::optional<std::string> TermView::linkAtPoint(QPoint p) const {
    if (!connection()) return std::nullopt;
    const CellPoint cell = cellAt(p, false);
    const ScreenBuffer& b = connection()->screen;
    const int line = b.viewTop + cell.row;
    if (!validLine(b, line)) return std::nullopt;
    const LineRef l = b.line(line);
    // The line's link mark saves searching lines without links on every mouse move.
    if (!l.hasLink()) return std::nullopt;
    const std::optional<LinkSpan> span = linkAtColumn(l.chars(), b.columns, cell.column, options_.linkTypes);
    if (!span) return std::nullopt;
    // A copy of the bytes, so the result does not depend on the buffer line after the return.
    return std::string(reinterpret_cast<const char*>(l.chars()) + span->start,
                       static_cast<size_t>(span->length));
}

void TermView::openLinkText(std::string_view text) {
    openLink(text, options_.linkTypes, hooks_.linkOpeners);
}

bool TermView::copyText(std::string_view big5) {
    return setClipboardText(big5, false, textTable());
}

// Blanks and line ends are removed first, so an address broken over two rows becomes one: "ab\r\n
// cd" gives "abcd". The selection is cleared even when nothing is left to open.
void TermView::openSelection(OpenSelectionAs as) {
    if (!connection()) return;
    std::string text = plainText(*connection());
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; });
    clearSelection(*connection());
    invalidateAll();
    if (text.empty()) return;
    switch (as) {
    case OpenSelectionAs::Text:
        // Only a real address: anything else would be handed to the desktop as a file or a command.
        if (hasUrlScheme(text)) openLinkText(text);
        return;
    case OpenSelectionAs::Http:
        openLinkText("http://" + text);
        return;
    case OpenSelectionAs::Ftp:
        openLinkText("ftp://" + text);
        return;
    case OpenSelectionAs::Address:
        // The text goes to the hook without a scheme in front; with no hook set, nothing happens.
        if (hooks_.linkOpeners.openRequest) hooks_.linkOpeners.openRequest(text);
        return;
    }
}

// ---- clipboard commands ----

std::string TermView::copySelection() {
    if (!connection()) return {};
    TermConnection& c = *connection();
    std::string text = plainText(c);
    // The result is only what really reached the clipboard: an empty selection or a failed write
    // gives an empty string, and copyThenPaste relies on that to send nothing.
    if (text.empty() || !setClipboardText(text, c.blockSelect != 0, textTable())) text.clear();
    if (options_.clearSelectionAfterCopy) {
        clearSelection(c);
        invalidateAll();
    }
    return text;
}

// Works like copySelection, but the text comes from ansiText and carries the colours as sequences.
std::string TermView::copySelectionWithColours() {
    if (!connection()) return {};
    TermConnection& c = *connection();
    std::string text = ansiText(c);
    if (text.empty() || !setClipboardText(text, c.blockSelect != 0, textTable())) text.clear();
    if (options_.clearSelectionAfterCopy) {
        clearSelection(c);
        invalidateAll();
    }
    return text;
}

// The common end of paste and copyThenPaste. The Shift and Ctrl keys held at this moment go into
// the send options, and bytes with colour sequences take the coloured path.
void TermView::pasteBytes(const std::string& bytes, bool block) {
    if (!connection() || bytes.empty()) return;
    const TextSendOptions send = textSendOptions(options_, block, heldShiftCtrl());
    if (hasColorSequence(bytes))
        sendColoredText(*connection(), bytes, send);
    else
        sendText(*connection(), bytes, send);
}

// The middle button passes the Selection mode. The block flag comes with the clipboard text, not
// from the selection of this view.
void TermView::paste(QClipboard::Mode mode) {
    if (!connection()) return;
    const std::optional<ClipboardText> text = getClipboardText(textTable(), mode);
    if (!text) return;
    pasteBytes(text->bytes, text->block);
}

void TermView::copyThenPaste() {
    if (!connection()) return;
    // Read before the copy, which may clear the selection.
    const bool block = connection()->blockSelect != 0;
    // What the copy wrote, never what happens to be on the clipboard (it may be a password).
    const std::string written = copySelection();
    pasteBytes(written, block);
}

void TermView::selectScreen() {
    if (!connection()) return;
    TermConnection& c = *connection();
    c.selStartX = 0;
    c.selStartY = c.screen.viewTop;
    c.selEndX = std::max(c.screen.columns, 0);
    c.selEndY = c.screen.viewTop + c.screen.rows - 1;
    invalidateAll();
}

// Takes the lines in use, from 0 to scrollbackLines - 1, wherever the view is scrolled to.
void TermView::selectBuffer() {
    if (!connection()) return;
    TermConnection& c = *connection();
    c.selStartX = 0;
    c.selStartY = 0;
    c.selEndX = std::max(c.screen.columns, 0);
    c.selEndY = c.screen.scrollbackLines - 1;
    invalidateAll();
}

void TermView::sendTextFile() {
    if (!connection() || !(connection()->isConnected() || connection()->isDocument())) return;
    const QString path =
        hooks_.chooseTextFile
            ? hooks_.chooseTextFile()
            : QFileDialog::getOpenFileName(this, QString(), QString(),
                                           QStringLiteral("純文字檔案 (*.txt);;所有檔案 (*.*)"));
    // An empty path means the choice was cancelled.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    if (file.size() > kMaxSentFileBytes) {
        const QString text = QStringLiteral("檔案太大，無法送出 (最多 1 MB)。");
        if (hooks_.showMessage)
            hooks_.showMessage(text);
        else
            QMessageBox::warning(this, QStringLiteral("Velmo"), text);
        return;
    }
    // The read has its own limit, so a file that grows after the size check cannot fill the
    // memory.
    const QByteArray bytes = file.read(kMaxSentFileBytes + 1);
    if (!connection()) return; // the dialog ran the event loop
    // The file is sent as plain text, never as a block, with its line ends turned into CR LF
    // first.
    sendText(*connection(),
             withCrLfLineEnds(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
             textSendOptions(options_, false, heldShiftCtrl()));
}

} // namespace velmo
