// The narrow interface through which the engine reaches the screen that shows a connection: caret,
// repaint, links, bell, view scrolling. Each connection holds its own; the view implements it (the frame
// on top of the view's for the bell); tests record calls. Defaults do nothing.
#pragma once

#include <cstdint>

namespace velmo {

struct TermConnection;

struct ScreenEvents {
    virtual ~ScreenEvents() = default;

    // True for the connection whose tab is selected.
    virtual bool isCurrent(const TermConnection&) const { return false; }
    // Caret for the cursor cell: `row` is 1-based from the top of the view; hidden when not `visible`.
    virtual void placeCaret(TermConnection&, int /*column*/, int /*row*/, bool /*visible*/) {}
    virtual void hideCaret(TermConnection&) {}
    virtual void showCaret(TermConnection&) {}
    // Hyperlink detector over one line's cells (never reads past `columns`).
    virtual bool lineHasLink(const uint8_t* /*chars*/, int /*columns*/) { return false; }
    // Invalidates columns first .. last (may reach -1 and `columns`) of a view row (0-based from
    // viewTop), and a one-pixel strip along the bottom of that row.
    virtual void invalidateCells(TermConnection&, int /*row*/, int /*firstColumn*/, int /*lastColumn*/) {}
    virtual void invalidateAll(TermConnection&) {}
    // Paints what was invalidated, now.
    virtual void updateNow(TermConnection&) {}
    // Scroll bar and full repaint after the geometry changed.
    virtual void bufferResized(TermConnection&) {}
    // viewTop moved; the view updates its scroll bar and repaints.
    virtual void viewScrolled(TermConnection&) {}
    // A BEL byte in the stream.
    virtual void bell(TermConnection&) {}
};

} // namespace velmo
