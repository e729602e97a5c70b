// ScreenEvents that show a connection in a TermView when it is the view's connection (the current one
// when the view has a list); events of other connections are dropped. The frame adds the bell on top;
// the render tool and the view tests use it as it is.
#pragma once

#include "term/screen_events.h"

namespace velmo {

class TermView;

struct TermViewEvents : ScreenEvents {
    explicit TermViewEvents(TermView& v) : view(v) {}

    bool isCurrent(const TermConnection& c) const override;
    void placeCaret(TermConnection& c, int column, int row, bool visible) override;
    void hideCaret(TermConnection& c) override;
    void showCaret(TermConnection& c) override;
    bool lineHasLink(const uint8_t* chars, int columns) override;
    void invalidateCells(TermConnection& c, int row, int firstColumn, int lastColumn) override;
    void invalidateAll(TermConnection& c) override;
    void updateNow(TermConnection& c) override;
    void bufferResized(TermConnection& c) override;
    void viewScrolled(TermConnection& c) override;

    TermView& view;
};

} // namespace velmo
