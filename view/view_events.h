// ConnectionEvents that show one connection in one TermView: what the render tool and the view tests
// use where the main frame is not there.
#pragma once

#include "term/connection_events.h"

namespace velmo {

class TermView;

struct TermViewEvents : ConnectionEvents {
    explicit TermViewEvents(TermView& v) : view(v) {}

    bool isCurrent(const TermConnection& c) const override;
    void placeCaret(TermConnection&, int column, int row, bool visible) override;
    void hideCaret(TermConnection&) override;
    void showCaret(TermConnection&) override;
    bool lineHasLink(const uint8_t* chars, int columns) override;
    void invalidateCells(TermConnection&, int row, int firstColumn, int lastColumn) override;
    void invalidateAll(TermConnection&) override;
    void updateNow(TermConnection&) override;
    void bufferResized(TermConnection&) override;
    void viewScrolled(TermConnection&) override;

    TermView& view;
};

} // namespace velmo
