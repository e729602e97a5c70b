/*
 * Each event that names a connection passes one test, isCurrent, before it reaches the view. The
 * test asks the view for its connection on every call and compares addresses, so a switch of tabs
 * takes effect with the next event, and a view with no connection gets none.
 */
#include "view/view_events.h"

#include "term/link_finder.h"
#include "view/term_view.h"

namespace velmo {

bool TermViewEvents::isCurrent(const TermConnection& c) const {
    return view.connection() == &c;
}
void TermViewEvents::placeCaret(TermConnection& c, int column, int row, bool visible) {
    if (isCurrent(c)) view.placeCaret(column, row, visible);
}
void TermViewEvents::hideCaret(TermConnection& c) {
    if (isCurrent(c)) view.hideCaret();
}
void TermViewEvents::showCaret(TermConnection& c) {
    if (isCurrent(c)) view.showCaret();
}
// Names no connection, so it is answered without the test. The velmo:: prefix is needed: this
// method hides the free function of the same name.
bool TermViewEvents::lineHasLink(const uint8_t* chars, int columns) {
    return velmo::lineHasLink(chars, columns, view.options().linkTypes);
}
void TermViewEvents::invalidateCells(TermConnection& c, int row, int firstColumn, int lastColumn) {
    if (isCurrent(c)) view.invalidateCells(row, firstColumn, lastColumn);
}
void TermViewEvents::invalidateAll(TermConnection& c) {
    if (isCurrent(c)) view.invalidateAll();
}
void TermViewEvents::updateNow(TermConnection& c) {
    if (isCurrent(c)) view.updateNow();
}
void TermViewEvents::bufferResized(TermConnection& c) {
    if (isCurrent(c)) view.bufferResized();
}
void TermViewEvents::viewScrolled(TermConnection& c) {
    if (isCurrent(c)) view.viewScrolled();
}

} // namespace velmo
