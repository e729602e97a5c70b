/*
 * Draws the current connection's screen in a scrollable widget and passes keys, input-method text,
 * wheel turns and scroll-bar moves on to it. Geometry comes first: applyMetrics settles the font,
 * takes the cell size from it and computes the margins, and painting, invalidation, caret and
 * blinking turn cells into pixels through metrics_. Changed areas are queued with Qt and also
 * collected in pending_, which updateNow paints at once. The caret is a rectangle with a few
 * flags, inverted over the finished cells, so moving it means repainting both places. The scroll
 * position lives in the connection's viewTop, and the scroll bar is kept in step with it while its
 * signals are blocked.
 */
#include "view/term_view.h"

#include "view/screen_font_dialog.h"

#include "common/big5_codec.h"
#include "platform/desktop_capture.h"
#include "platform/qt_text.h"
#include "platform/virtual_keys.h"
#include "sites/keymap.h"
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/selection.h"
#include "view/background_picture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

namespace velmo {
namespace {

constexpr int kCaretHeight = 2;
constexpr char kDefaultScreenFace[] = "\xb2\xd3\xa9\xfa\xc5\xe9"; // "細明體" in Big5

// Blocks until answered; closing the box counts as Cancel, so only OK gives true.
bool askSmoothDrawing(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("說明"),
                    QStringLiteral("啟用平滑繪圖模式可以使BBS畫面輸出更平順，完全避免任何閃爍，\n\n"
                                   "但是會耗用比較多的記憶體和系統資源，除非吹毛求疵，建議不必使用！"),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

// The options' LOGFONT after the font dialog: face, character height, weight and slant of the choice.
void storeChosenFont(LogFont& f, const QFont& chosen, const QWidget* widget) {
    std::string face = qStringToBig5(chosen.family());
    setFaceName(f, face.empty() ? std::string_view(kDefaultScreenFace) : std::string_view(face));
    int pixels = chosen.pixelSize();
    // pixelSize() is -1 for a font set in points, so the size is worked out from the DPI: 12
    // points at 96 dpi give 12 * 96 / 72 = 16 pixels.
    if (pixels <= 0 && chosen.pointSizeF() > 0)
        pixels = qRound(chosen.pointSizeF() * widget->logicalDpiY() / 72.0);
    // A negative LOGFONT height means character height rather than cell height. The clamp works on
    // the positive size and the sign comes last, so 16 within the limits is stored as -16.
    f.height = -std::clamp(pixels > 0 ? pixels : kDefaultFontPixels, kMinFontPixels, kMaxFontPixels);
    // Zero lets the width follow from the height; a width left over from following the window
    // would otherwise distort the chosen face.
    f.width = 0;
    f.weight = chosen.weight();
    f.italic = chosen.italic() ? 1 : 0;
}

} // namespace

// Keeps a reference to the options and later writes to them (font, background mode, smooth
// drawing), so they must outlive the view.
TermView::TermView(AppOptions& options, QWidget* parent) : QAbstractScrollArea(parent), options_(options) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Qt is told not to clear the viewport before a paint, which would flicker. In return painting
    // has to cover every pixel of the region it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled);
    // list_ is read when the hook runs, so a list set after construction is used; without one the
    // hook does nothing.
    hooks_.keys.reconnect = [this](TermConnection& c) {
        if (list_) reconnect(*list_, c);
    };
    hooks_.keys.scrollView = [this](ScrollCode code) { scrollView(code); };
    hooks_.links.findLink = [this](const char* text) {
        return findLink(std::string_view(text), options_.linkTypes);
    };
    hooks_.links.linkTypeOf = [this](std::string_view link) { return linkTypeOf(link, options_.linkTypes); };
    setupSelection();
    setupBrowse();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TermView::scrollBarMoved);
    // A font that follows the window has to wait for applyMetrics, which gets the client size; a
    // fixed one can be measured now.
    if (!options_.fontFollowsWindow) {
        loadFont();
        metrics_.cellWidth = font_.cellWidth;
        metrics_.cellHeight = font_.cellHeight;
    }
    updateScrollBar();
}

TermView::~TermView() = default;

// With no connection the default site's geometry stands in, so cells and margins can be computed
// with no tab open.
int TermView::columns() const {
    return connection() ? std::max(connection()->screen.columns, 0) : usableColumns(options_.defaultSite);
}

int TermView::rows() const {
    return connection() ? std::max(connection()->screen.rows, 0) : usableRows(options_.defaultSite);
}

// Setting fontLoaded_ keeps the loads on first need in applyMetrics, paintClient and chooseFont
// from running again.
void TermView::loadFont() {
    loadScreenFont(font_, options_.screenFont);
    fontLoaded_ = true;
}

// A list takes precedence even when its current connection is null; shown_ is not a fallback for
// that case.
TermConnection* TermView::connection() const {
    return list_ ? list_->currentConnection : shown_;
}

void TermView::showConnection(TermConnection* c) {
    shown_ = c;
    currentChanged();
}

void TermView::currentChanged() {
    const TermConnection* c = connection();
    // A connection with neither columns nor rows keeps the present metrics; bufferResized measures
    // again once a different geometry arrives.
    if (!c || c->screen.columns > 0 || c->screen.rows > 0) recomputeMetrics();
    invalidateAll();
    placeCaretForConnection();
    updateScrollBar();
    browseScreenChanged();
}

void TermView::recomputeMetrics() {
    applyMetrics(viewport()->width(), viewport()->height());
}

void TermView::reloadFont() {
    loadFont();
    recomputeMetrics();
}

// The order matters: the window size may change the font, the cell size comes from the loaded
// font, and the margins need the cell size. The caret is placed last because its rectangle is
// built from all of these.
void TermView::applyMetrics(int clientWidth, int clientHeight) {
    const int c = columns(), r = rows();
    if (options_.fontFollowsWindow) {
        // A minimised or tiny window keeps the font it has; the stored size never becomes 0.
        if (std::optional<FollowedFontSize> size = followWindowFontSize(clientWidth, clientHeight, c, r)) {
            LogFont& f = options_.screenFont;
            // Resizing the window comes through here each time, so the font is loaded again only
            // when the fitted size really differs.
            if (!fontLoaded_ || f.height != size->height || f.width != size->width) {
                f.height = size->height;
                f.width = size->width;
                loadFont();
            }
        }
    }
    if (!fontLoaded_) loadFont();
    metrics_.cellWidth = font_.cellWidth;
    metrics_.cellHeight = font_.cellHeight;
    computeMargins(metrics_, clientWidth, clientHeight, c, r);
    // bufferResized compares with these and skips measuring when the visible geometry is
    // unchanged.
    metricsColumns_ = c;
    metricsRows_ = r;
    invalidateAll();
    placeCaretForConnection();
}

// ---- caret ----

void TermView::placeCaretForConnection() {
    if (connection()) {
        updateCaret(*connection()); // the engine's rule; it comes back through placeCaret
        return;
    }
    // The same place as placeCaret(0, 1, true): the lower edge of the top left cell.
    moveCaret(QRect(metrics_.leftMargin, metrics_.topMargin + metrics_.cellHeight - kCaretHeight,
                    metrics_.cellWidth, kCaretHeight),
              true);
}

// As row counts from 1, row * cellHeight is the lower edge of the caret's line. With 20-pixel
// cells and no margin, row 3 gives 3 * 20 - 2 = 58, the last two pixels of that line.
void TermView::placeCaret(int column, int row, bool visible) {
    moveCaret(QRect(metrics_.leftMargin + column * metrics_.cellWidth,
                    metrics_.topMargin + row * metrics_.cellHeight - kCaretHeight, metrics_.cellWidth,
                    kCaretHeight),
              visible);
}

void TermView::moveCaret(const QRect& to, bool inView) {
    if (to == caret_ && inView == caretInView_) return;
    // Hiding does not erase the caret, so a hidden one may still be on screen where it was.
    if (caretExists_ && caretInView_) viewport()->update(caret_);
    // The old rectangle must be queued before it is overwritten here, or the caret would leave a
    // trace behind.
    caret_ = to;
    caretInView_ = inView;
    if (caretDrawn())
        viewport()->update(caret_);
    else if (caretExists_ && caretInView_)
        caretMissed_ = true; // drawn when it is shown again
}

// Queues no repaint, so a hide and show with nothing painted or moved in between costs nothing.
void TermView::hideCaret() {
    if (!caretShown_) return;
    caretShown_ = false;
}

void TermView::showCaret() {
    // Without the focus there is no caret to show; focusInEvent sets caretShown_ itself when it
    // creates one.
    if (caretShown_ || !caretExists_) return;
    caretShown_ = true;
    // Painting while it was hidden drew over it.
    if (caretMissed_ && caretInView_) viewport()->update(caret_);
    caretMissed_ = false;
}

QRect TermView::caretRect() const {
    return caret_;
}

bool TermView::caretDrawn() const {
    return caretExists_ && caretShown_ && caretInView_;
}

void TermView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    caretExists_ = true;
    caretShown_ = true;
    caretMissed_ = false;
    placeCaretForConnection();
    // placeCaretForConnection repaints nothing if the caret has not moved, which is common when
    // the focus returns, so its place is queued here too.
    if (caretDrawn()) viewport()->update(caret_);
}

void TermView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (caretExists_ && caretInView_) viewport()->update(caret_); // shown, or hidden but not erased
    // Cleared after the test above, which needs the flags. update() only queues, so the paint runs
    // later, finds no caret and restores the bare cells.
    caretExists_ = false;
    caretShown_ = false;
}

// ---- repainting ----

QRect TermView::cellRect(int column, int row) const {
    return QRect(metrics_.leftMargin + column * metrics_.cellWidth,
                 metrics_.topMargin + row * metrics_.cellHeight, metrics_.cellWidth, metrics_.cellHeight);
}

void TermView::invalidateCells(int row, int firstColumn, int lastColumn) {
    if (lastColumn < firstColumn) return;
    const int y = metrics_.topMargin + row * metrics_.cellHeight;
    // lastColumn is inclusive: columns 3 to 5 with 8-pixel cells make a strip of (5 - 3 + 1) * 8 =
    // 24 pixels.
    const QRect cells(metrics_.leftMargin + firstColumn * metrics_.cellWidth, y,
                      (lastColumn - firstColumn + 1) * metrics_.cellWidth, metrics_.cellHeight);
    // The underline row of the whole line: links can appear or vanish anywhere on it.
    const QRect underline(metrics_.leftMargin, y + metrics_.cellHeight - 1, columns() * metrics_.cellWidth,
                          1);
    const QRect client = viewport()->rect();
    // Clipped to the client, so cells outside it do not leave pending_ non-empty and make
    // updateNow repaint for nothing.
    const QRect a = cells & client, b = underline & client;
    if (!a.isEmpty()) {
        pending_ += a;
        viewport()->update(a);
    }
    if (!b.isEmpty()) {
        pending_ += b;
        viewport()->update(b);
    }
}

void TermView::invalidateAll() {
    // Assigned, not added: the whole client already contains whatever was collected before.
    pending_ = viewport()->rect();
    viewport()->update();
}

void TermView::updateNow() {
    if (pending_.isEmpty()) return;
    // Called before pending_ is copied, so that anything it invalidates joins this same paint.
    browseScreenChanged();
    const QRegion region = pending_;
    // Emptied before repaint(), which runs paintEvent before it returns; what is invalidated
    // meanwhile is kept for the next call. A hidden viewport can drop the region, since Qt paints
    // it when it is shown.
    pending_ = QRegion();
    if (viewport()->isVisible()) viewport()->repaint(region);
}

void TermView::bufferResized() {
    if (columns() != metricsColumns_ || rows() != metricsRows_) recomputeMetrics();
    updateScrollBar();
    invalidateAll();
}

void TermView::viewScrolled() {
    updateScrollBar();
    invalidateAll();
}

void TermView::setBackgroundPicture(const QImage& picture, bool screenCoordinates) {
    picture_ = picture;
    pictureOnScreen_ = screenCoordinates;
    invalidateAll();
}

void TermView::prepareBackground(const std::optional<QImage>& desktop) {
    pictureSource_ = QImage();
    const int mode = usableBackgroundMode(options_);
    if (mode == kBackgroundDesktop) {
        pictureSource_ = desktop ? *desktop : captureDesktop();
    } else if (mode != kBackgroundNone) {
        pictureSource_ = loadBackgroundFile(options_.backgroundImagePath);
        if (pictureSource_.isNull()) {
            // Off from now on, once; the path stays so that the dialog still shows it.
            options_.backgroundMode = kBackgroundNone;
            // The old picture goes before the failure is reported, because a message box runs its
            // own event loop and the view may be painted behind it. The mode is already off by
            // then, so a paint or another call does not try the file again.
            setBackgroundPicture(QImage(), false);
            if (hooks_.pictureLoadFailed)
                hooks_.pictureLoadFailed();
            else
                QMessageBox::critical(this, QStringLiteral("錯誤"), QStringLiteral("載入圖檔失敗"));
            return;
        }
    }
    // The source itself is darkened, once, so resizeEvent can compose from it repeatedly without
    // the picture getting darker each time.
    darkenPicture(pictureSource_, usableBackgroundBrightness(options_));
    const QSize screenSize = screen() ? screen()->size() : QSize();
    setBackgroundPicture(composeBackground(mode, pictureSource_, screenSize, viewport()->size()),
                         backgroundOnScreen(mode));
    if (!backgroundFollowsClient(mode)) pictureSource_ = QImage(); // nothing rebuilds it
}

// Holds pointers to the view's own members, not copies, so it is built anew for each paint and
// must not be kept.
PaintInput TermView::paintInput() {
    PaintInput in;
    in.options = &options_;
    in.connection = connection();
    in.metrics = metrics_;
    in.font = &font_;
    in.blinkPhase = blinkPhase_;
    if (!picture_.isNull()) {
        in.picture.image = &picture_;
        // A desktop picture is placed by the viewport's position: with its corner at screen point
        // (300, 200) that is the origin, so the view shows the piece of desktop behind it.
        in.picture.origin = pictureOnScreen_ ? viewport()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    }
    in.links = &hooks_.links;
    in.client = viewport()->size();
    in.scratch = &scratch_;
    in.hoverRow = hoverRow_;
    return in;
}

void TermView::drawCaret(QPainter& p, const QRegion& region) {
    if (!region.intersects(caret_)) return;
    if (!caretDrawn()) {
        // Also set without the focus or with the caret out of view. That does no harm:
        // focusInEvent clears the flag and showCaret tests caretInView_ before it repaints.
        caretMissed_ = true;
        return;
    }
    // Inverts what is under it, as the system caret did, and stays opaque.
    p.save();
    // Difference with white turns each channel v into 255 - v, so black becomes white and white
    // black. A second pass over the same pixels would undo the first.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(caret_, Qt::white);
    p.restore();
}

void TermView::paintClient(QPainter& p, const QRegion& region) {
    if (!fontLoaded_) loadFont();
    paintTerminal(p, paintInput(), region);
    // Must follow the text, because the caret inverts finished pixels.
    drawCaret(p, region);
}

void TermView::paintEvent(QPaintEvent* event) {
    const QRegion& region = event->region();
    if (options_.windowLocked) {
        // Painted, so the region is validated and no paint event comes back for it.
        QPainter p(viewport());
        for (const QRect& r : region) p.fillRect(r, Qt::black);
        return;
    }
    // Areas Qt paints by itself leave pending_ here, so the next updateNow does not paint them a
    // second time.
    pending_ -= region;
    if (options_.smoothDrawing) {
        // Everything is drawn off-screen first; only the update region is copied to the window.
        const QSize size = viewport()->size();
        // Allocated again only when the client size changes. A new image has undefined contents,
        // but just the region painted below is copied out of it.
        if (offscreen_.size() != size) offscreen_ = QImage(size, QImage::Format_RGB32);
        {
            // The inner scope ends this painter before offscreen_ is read as an image.
            QPainter off(&offscreen_);
            paintClient(off, region);
        }
        QPainter p(viewport());
        for (const QRect& r : region) p.drawImage(r.topLeft(), offscreen_, r);
        return;
    }
    QPainter p(viewport());
    paintClient(p, region);
}

// Goes straight to paintClient, so pending_ and offscreen_ are left as they were.
QImage TermView::renderClient() {
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows any pixel painting missed
    QPainter p(&image);
    paintClient(p, QRegion(image.rect()));
    return image;
}

void TermView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const int mode = usableBackgroundMode(options_);
    if (backgroundFollowsClient(mode) && !pictureSource_.isNull())
        picture_ = composeBackground(mode, pictureSource_, QSize(), viewport()->size());
    recomputeMetrics();
}

// ---- blinking ----

QRegion TermView::blinkRegion() const {
    QRegion region;
    if (!connection()) return region;
    const ScreenBuffer& b = connection()->screen;
    const int c = std::max(b.columns, 0);
    for (int row = 0; row < b.rows; ++row) {
        // Added in 64 bits so the sum cannot overflow; rows with no line in the ring are skipped.
        const int64_t index = int64_t{b.viewTop} + row;
        if (index < 0 || index >= b.scrollbackLines || static_cast<size_t>(index) >= b.ring.size()) continue;
        const LineRef line = b.line(static_cast<int>(index));
        const uint8_t* chars = line.chars();
        const uint8_t* attrs = line.attrs();
        int start = -1;
        // Runs one step past the last column: at col == c nothing blinks, which closes a run
        // reaching the line's end. A width of 2 requires col + 1 < c, so col always lands on c
        // exactly.
        for (int col = 0; col <= c;) {
            int width = 1;
            bool blinking = false;
            if (col < c) {
                // A byte of 0 or from 0x7F up takes the next cell along. In column 79 of 80 there
                // is no next cell, so it counts as one.
                width = (chars[col] == 0 || chars[col] >= 0x7F) && col + 1 < c ? 2 : 1;
                // A split character is redrawn whole when either half blinks.
                blinking = (attrs[col] & kAttrBlink) || (width == 2 && (attrs[col + 1] & kAttrBlink));
            }
            if (blinking && start < 0) start = col;
            if (!blinking && start >= 0) {
                // col is one past the run here: start 4 and col 10 cover six cells, 4 to 9.
                region += QRect(cellRect(start, row).topLeft(),
                                QSize((col - start) * metrics_.cellWidth, metrics_.cellHeight));
                start = -1;
            }
            col += width;
        }
    }
    return region & viewport()->rect();
}

void TermView::setBlinkPhase(bool on) {
    if (blinkPhase_ == on) return;
    blinkPhase_ = on;
    if (connection() && orderSelection(*connection()).empty) viewport()->update(blinkRegion());
}

void TermView::blinkTick() {
    // flashPending_ is not cleared here, so the caption flashes on each tick until
    // setFlashPending(false).
    if (options_.flashOnMessage && flashPending_) {
        if (hooks_.flashCaption)
            hooks_.flashCaption();
        else
            QApplication::alert(window(), 1000);
    }
    // The flash above works with no tab open; the connection time and the blink phase need a
    // connection.
    if (!connection()) return;
    // The connection time, or the count-down to the next try after a failed connect.
    if (!connection()->isDocument() && hooks_.refreshConnectionTime) hooks_.refreshConnectionTime();
    blinkPhase_ = !blinkPhase_;
    // With a selection blinking text stays visible, so nothing changes.
    if (orderSelection(*connection()).empty) viewport()->update(blinkRegion());
}

// ---- scrolling ----

void TermView::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // Otherwise setRange and setValue would emit valueChanged and come back through scrollBarMoved
    // as if the user had scrolled.
    const QSignalBlocker blocker(bar);
    if (!connection()) {
        bar->setRange(0, 0);
        bar->setValue(0);
        bar->setEnabled(false);
        setVerticalScrollBarPolicy(options_.defaultSite.showScrollbar ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
        return;
    }
    const ScreenBuffer& b = connection()->screen;
    // The largest value puts the last line at the bottom of the view: 1000 lines with 24 rows give
    // 0 to 976. A buffer no longer than the view gives 0.
    bar->setRange(0, std::max(b.scrollbackLines - b.rows, 0));
    bar->setPageStep(std::max(b.rows, 1));
    bar->setSingleStep(1);
    bar->setValue(b.viewTop);
    bar->setEnabled(b.scrollbackLines > b.rows);
    setVerticalScrollBarPolicy(connection()->settings.showScrollbar ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
}

// Does not check the range, so callers must pass a top between 0 and scrollbackLines - rows. An
// unchanged top returns early and repaints nothing.
void TermView::setViewTop(int top) {
    if (!connection() || top == connection()->screen.viewTop) return;
    connection()->screen.viewTop = top;
    {
        QScrollBar* bar = verticalScrollBar();
        const QSignalBlocker blocker(bar);
        bar->setValue(top);
    }
    if (connection()->isDocument()) updateCaret(*connection());
    invalidateAll();
    browseScreenChanged(); // scrolled back, the mouse is the scroll-back's: no frame, no hand
}

void TermView::scrollView(ScrollCode code, int thumb) {
    if (!connection()) return;
    const ScreenBuffer& b = connection()->screen;
    setViewTop(scrolledPosition(code, b.viewTop, std::max(b.scrollbackLines - b.rows, 0), b.rows, thumb));
}

// updateScrollBar and setViewTop block the bar's signals, so what arrives here is a move made on
// the bar; its value is taken as an absolute position.
void TermView::scrollBarMoved(int value) {
    scrollView(ScrollCode::ThumbTrack, value);
}

void TermView::scrollContentsBy(int, int) {
    // Scrolling is the view's own: the bar's moves arrive through scrollBarMoved.
}

void TermView::wheelEvent(QWheelEvent* event) {
    // Mouse browsing is offered the turn first, and the view scrolls only when it declines.
    if (browseWheel(*event)) {
        event->accept();
        return;
    }
    if (connection()) {
        const ScreenBuffer& b = connection()->screen;
        // Some platforms turn Shift+wheel into a horizontal turn.
        const QPoint turn = event->angleDelta();
        setViewTop(wheelPosition(turn.y() != 0 ? turn.y() : turn.x(), b.viewTop,
                                 std::max(b.scrollbackLines - b.rows, 0)));
    }
    // Accepted even with no connection, so the turn does not travel on to the parent widget.
    event->accept();
}

bool TermView::focusNextPrevChild(bool) {
    return false; // Tab is a key for the host
}

// ---- keys ----

void TermView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::AltModifier) {
        // Alt combinations are system keys: menus and the frame take them.
        event->ignore();
        return;
    }
    const VirtualKey key = virtualKeyOf(*event);
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    if (key.code == 0)
        keyState_.keyConsumed = false;
    else
        keyDown(connection(), options_, keyState_, KeyPress{key.code, key.extended, shift, ctrl},
                hooks_.keys);

    // The characters the key makes; ASCII needs no conversion.
    const QString text = event->text();
    uint8_t ascii[16];
    size_t asciiLength = 0;
    bool plain = true;
    for (QChar ch : text) {
        // Up to 16 ASCII characters are used as they are; a character from 0x80 up, or a
        // seventeenth one, sends the whole text through the converter.
        if (ch.unicode() >= 0x80 || asciiLength == sizeof ascii) {
            plain = false;
            break;
        }
        ascii[asciiLength++] = static_cast<uint8_t>(ch.unicode());
    }
    std::string converted;
    // Only a view into ascii or converted, so both are declared outside the branch and live until
    // the bytes have been sent.
    std::string_view big5(reinterpret_cast<const char*>(ascii), asciiLength);
    if (!plain) {
        converted = qStringToBig5(text, connection() ? connectionTable(*connection()) : cp950Table());
        big5 = converted;
    }
    uint8_t bytes[64];
    const size_t n = keyCharacterBytes(key.code, shift, ctrl, big5, bytes, sizeof bytes);
    for (size_t i = 0; i < n; ++i) typedCharacter(connection(), keyState_, bytes[i]);
    event->accept();
}

void TermView::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    // Text still being composed is not sent, as it may yet change; only the committed string goes
    // out.
    if (!committed.isEmpty()) inputMethodText(connection(), qStringToUnicode(committed));
    event->accept();
}

QVariant TermView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        // The composition window opens at the cursor cell.
        const QRect cell(caret_.left(), caret_.bottom() + 1 - metrics_.cellHeight, metrics_.cellWidth,
                         metrics_.cellHeight);
        // caret_ is in viewport coordinates while Qt asks the outer widget, so mapTo adds the
        // viewport's offset inside it.
        return QRect(viewport()->mapTo(this, cell.topLeft()), cell.size());
    }
    case Qt::ImFont:
        return font_.font;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TermView::sendCursorRight() {
    // The qualifier is needed because the method's own name hides the free function.
    velmo::sendCursorRight(connection());
}

void TermView::sendCursorLeft() {
    velmo::sendCursorLeft(connection());
}

uint8_t TermView::heldShiftCtrl() {
    // Asks for the keys held at this moment; keyboardModifiers() would give the state at the last
    // event Qt handled, which may be out of date when a command runs.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return static_cast<uint8_t>(((m & Qt::ShiftModifier) ? kModShift : 0) |
                                ((m & Qt::ControlModifier) ? kModCtrl : 0));
}

void TermView::sendMappedBackspace() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    velmo::sendMappedBackspace(connection(), held & Qt::ShiftModifier, held & Qt::ControlModifier);
}

// ---- commands ----

void TermView::chooseFont() {
    // The dialog starts from font_.font, so a font has to be loaded before it opens.
    if (!fontLoaded_) loadFont();
    const std::optional<QFont> chosen =
        hooks_.chooseFont ? hooks_.chooseFont(font_.font) : runScreenFontDialog(font_.font, this);
    if (!chosen) return;
    storeChosenFont(options_.screenFont, *chosen, this);
    // recomputeMetrics loads a font only when none is loaded or the followed size differs, so a
    // new face must be loaded here.
    loadFont();
    recomputeMetrics(); // with fontFollowsWindow on, the window's size overrides the chosen one
    invalidateAll();
}

void TermView::toggleSmoothDrawing() {
    // Switching off asks nothing; switching on needs a yes, and a refusal leaves the option off.
    if (options_.smoothDrawing) {
        options_.smoothDrawing = 0;
    } else if (hooks_.confirmSmoothDrawing ? hooks_.confirmSmoothDrawing() : askSmoothDrawing(this)) {
        options_.smoothDrawing = 1;
    }
    invalidateAll();
}

} // namespace velmo
