// TermView: the one terminal window. It shows the current connection (or nothing), owns the cell
// metrics, the font, the caret, the blink phase and the scroll bar, and turns keys into bytes for the
// connection. The engine reaches it through TermViewEvents (view/view_events.h), which hands each screen
// event to the public method of the same name.
#pragma once

#include "common/big5_codec.h"
#include "sites/options.h"
#include "term/page_recognition.h"
#include "term/selection.h"
#include "term/term_connection.h"
#include "view/find_dialog.h"
#include "view/key_input.h"
#include "view/link_hooks.h"
#include "view/link_open.h"
#include "view/screen_font.h"
#include "view/terminal_painter.h"
#include "view/view_metrics.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QTimer;

namespace velmo {

struct ConnectionList;

// What the view asks of the rest of the program; every member may stay empty.
struct ViewHooks {
    LinkHooks links;
    // The font command's dialog; empty: ScreenFontDialog. Returns the chosen font, or nothing on cancel.
    std::function<std::optional<QFont>(const QFont& stored)> chooseFont;
    // The smooth-drawing question; empty: the message box. True on OK.
    std::function<bool()> confirmSmoothDrawing;
    // A background picture file that could not be loaded; empty: the message "載入圖檔失敗".
    std::function<void()> pictureLoadFailed;
    // Flash the main window's caption once; empty: QApplication::alert.
    std::function<void()> flashCaption;
    // The status bar's connection time, refreshed on the timer while the current tab is connected.
    std::function<void()> refreshConnectionTime;
    // What keys start: reconnecting (through the connection list by default), scrolling (the view's
    // own by default), Enter with no tab open and Insert in a document (nothing by default).
    KeyActions keys;
    // Where opened links go: the open request (telnet links, addresses) and the desktop.
    LinkOpeners linkOpeners;
    // The context menu at a screen point, with the link under it (empty: none); empty: no menu.
    std::function<void(const QPoint& globalPos, const std::string& link)> contextMenu;
    // The file of the send-text-file command; empty: the open-file dialog. An empty name: cancelled.
    std::function<QString()> chooseTextFile;
    // A message for the user; empty: a message box.
    std::function<void(const QString& text)> showMessage;
};

// cmd::OpenSelection-cmd::OpenSelectionFtp: what the selected text is opened as.
enum class OpenSelectionAs : uint8_t { Text, Http, Address, Ftp };

// Text files sent by cmd::SendTextFile are read whole; larger ones are refused with a message.
inline constexpr qint64 kMaxSentFileBytes = 1024 * 1024;

class TermView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TermView(AppOptions& options, QWidget* parent = nullptr);
    ~TermView() override;

    ViewHooks& hooks() { return hooks_; }
    // The program's connections: the view shows their current connection (makeCurrent is its one
    // writer) and reconnects a closed tab through them on Enter. May stay null (tools, tests).
    void setConnectionList(ConnectionList* list) { list_ = list; }

    // The tab switch, after the current connection changed: recomputes the metrics when the connection
    // has a geometry, repaints, places the caret, updates the scroll bar.
    void currentChanged();
    // A view without a connection list shows what it is given (null: nothing), then as currentChanged.
    void showConnection(TermConnection* c);
    // The list's current connection, or for a view without a list the one it was given.
    TermConnection* connection() const;

    // Screen events, from TermViewEvents. Rows of placeCaret are 1-based from the view's top;
    // those of invalidateCells 0-based.
    void placeCaret(int column, int row, bool visible);
    void hideCaret();
    void showCaret();
    void invalidateCells(int row, int firstColumn, int lastColumn);
    void invalidateAll();
    void updateNow();
    void bufferResized();
    void viewScrolled();

    // Font (when it follows the window), cell, margins and caret for the client size.
    void recomputeMetrics();
    // Re-reads screenFont (after the options changed it) and measures again.
    void reloadFont();
    void updateScrollBar();
    void scrollView(ScrollCode code, int thumb = 0);
    // The view's part of the one-second timer: caption flash, connection time, blink phase.
    void blinkTick();
    bool blinkPhase() const { return blinkPhase_; }
    // Selection dragging keeps blinking text visible.
    void setBlinkPhase(bool on);
    // Set when a message arrived while the main window was in the background.
    void setFlashPending(bool pending) { flashPending_ = pending; }
    bool flashPending() const { return flashPending_; }
    // cmd::Font (font) and cmd::SmoothDrawing (smooth drawing).
    void chooseFont();
    void toggleSmoothDrawing();
    // cmd::CursorRight, cmd::CursorLeft, cmd::Backspace: cursor right, cursor left, the key map's Backspace.
    void sendCursorRight();
    void sendCursorLeft();
    void sendMappedBackspace();

    // kModShift and kModCtrl as held on the keyboard now: what picks the key map's Enter entry for sent text.
    static uint8_t heldShiftCtrl();

    // Selection and clipboard: cmd::Copy, cmd::CopyAnsi, cmd::Paste, cmd::CopyPaste, cmd::SelectScreen,
    // cmd::SelectBuffer and cmd::SendTextFile. The copy commands return what they put on the clipboard
    // (empty: nothing was written).
    std::string copySelection();
    std::string copySelectionWithColours();
    // The clipboard (or, for a middle click, the primary selection) into the current connection.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);
    // Sends back what its own copy wrote; nothing when the copy wrote nothing.
    void copyThenPaste();
    void selectScreen();
    void selectBuffer();
    void sendTextFile();
    // Links: the one under a viewport point, opening a text, the context menu's copy (cmd::CopyLink), and
    // cmd::OpenSelection-cmd::OpenSelectionFtp over the selection.
    std::optional<std::string> linkAtPoint(QPoint p) const;
    void openLinkText(std::string_view text);
    bool copyText(std::string_view big5);
    void openSelection(OpenSelectionAs as);
    // cmd::Find: the modeless find dialog over the current connection (brought to the front when
    // open), and one find request of it.
    void startFind();
    void findNext();
    FindDialog* findDialog() const { return findDialog_; }
    const std::string& lastFindText() const { return lastFindText_; }
    // The cell under a viewport point; `snap` gives the nearest boundary for a selection end.
    CellPoint cellAt(QPoint p, bool snap) const;
    // The text table of the current connection's text.
    const Big5Table& textTable() const;
    const AppOptions& options() const { return options_; }

    // The prepared background picture; null image: none. With `screenCoordinates` it is the desktop and
    // is addressed by the client's screen position.
    void setBackgroundPicture(const QImage& picture, bool screenCoordinates);
    // (Re)builds the picture from the background options. Mode 1 uses `desktop` (a null one: no
    // picture), or captures the desktop now when none is given. A picture file that cannot be
    // loaded is reported once and turns the mode off; its path stays. Resizes rebuild modes 3 and 4.
    void prepareBackground(const std::optional<QImage>& desktop = std::nullopt);
    const QImage& backgroundPicture() const { return picture_; }

    const ViewMetrics& metrics() const { return metrics_; }
    const ScreenFont& screenFont() const { return font_; }
    int columns() const;
    int rows() const;
    // Client rectangle of a cell (visible row, 0-based).
    QRect cellRect(int column, int row) const;
    QRect caretRect() const;
    bool caretDrawn() const;
    // The blinking cells of the visible rows, as the blink tick repaints them.
    QRegion blinkRegion() const;
    // The whole client area painted off-screen, caret included when it is drawn.
    QImage renderClient();

protected:
    // While the main window is locked no input reaches the view and it shows nothing.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PaintInput paintInput();
    void paintClient(QPainter& p, const QRegion& region);
    void drawCaret(QPainter& p, const QRegion& region);
    void loadFont();
    void applyMetrics(int clientWidth, int clientHeight);
    void placeCaretForConnection();
    void moveCaret(const QRect& to, bool inView);
    void scrollBarMoved(int value);
    void setViewTop(int top);
    void setupSelection();
    void dragTo(QPoint p);
    void autoScrollTick();
    void pasteBytes(const std::string& bytes, bool block);
    // Mouse browsing (view/term_view_browse.cpp): true where the event was taken.
    void setupBrowse();
    bool browsing() const;
    void browseScreenChanged();
    bool browseHover(QPoint p);
    bool browseClick(QPoint p);
    bool browseWheel(const QWheelEvent& event);
    bool browseButton(Qt::MouseButton button);
    void setHoverRow(int row);
    void sendBrowseKeys(BrowseKeys keys);

    AppOptions& options_;
    ConnectionList* list_ = nullptr;
    TermConnection* shown_ = nullptr; // only without a list
    ViewHooks hooks_;
    ScreenFont font_;
    bool fontLoaded_ = false;
    ViewMetrics metrics_;
    int metricsColumns_ = 0, metricsRows_ = 0; // the geometry the margins were computed for
    PaintScratch scratch_;
    QImage offscreen_; // smooth drawing
    QImage picture_;
    QImage pictureSource_; // darkened, kept for the rebuilds of modes 3 and 4
    bool pictureOnScreen_ = false;
    QRegion pending_; // invalidated since the last updateNow

    bool blinkPhase_ = true;
    bool flashPending_ = false;
    // The caret exists while the view has the focus; hide and show calls toggle caretShown_.
    bool caretExists_ = false;
    bool caretShown_ = false;
    bool caretInView_ = true;
    bool caretMissed_ = false; // hidden while a paint covered its place or it moved
    QRect caret_;
    KeyState keyState_;
    QTimer* selectScrollTimer_ = nullptr; // while the left button drags a selection
    bool dragging_ = false;
    QPointer<FindDialog> findDialog_;
    std::string lastFindText_;
    PageLayout page_;       // what the screen was when last recognised
    bool pageStale_ = true; // the screen changed since
    int pointerRow_ = -1;
    int hoverRow_ = -1;
    QPoint lastPointer_{-1, -1};
    int wheelRest_ = 0; // angle delta short of a whole notch
};

} // namespace velmo
