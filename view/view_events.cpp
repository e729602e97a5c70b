#include "view/view_events.h"

#include "term/link_finder.h"
#include "view/term_view.h"

namespace velmo {

bool TermViewEvents::isCurrent(const TermConnection& c) const {
    return view.connection() == &c;
}
void TermViewEvents::placeCaret(TermConnection&, int column, int row, bool visible) {
    view.placeCaret(column, row, visible);
}
void TermViewEvents::hideCaret(TermConnection&) {
    view.hideCaret();
}
void TermViewEvents::showCaret(TermConnection&) {
    view.showCaret();
}
bool TermViewEvents::lineHasLink(const uint8_t* chars, int columns) {
    return velmo::lineHasLink(chars, columns, view.options().linkTypes);
}
void TermViewEvents::invalidateCells(TermConnection&, int row, int firstColumn, int lastColumn) {
    view.invalidateCells(row, firstColumn, lastColumn);
}
void TermViewEvents::invalidateAll(TermConnection&) {
    view.invalidateAll();
}
void TermViewEvents::updateNow(TermConnection&) {
    view.updateNow();
}
void TermViewEvents::bufferResized(TermConnection&) {
    view.bufferResized();
}
void TermViewEvents::viewScrolled(TermConnection&) {
    view.viewScrolled();
}

} // namespace velmo
