// TermView: browsing a BBS with the mouse. On a host's list a click on an item sends the Up or Down
// keys that move the host's cursor mark there, a click on the mark Enter; in the article reader a
// click pages; the wheel sends the same keys at the bottom of the scroll-back; the back and forward
// buttons send Left and Right. Keys go through the typed-key path (key map, double-byte rules). The
// page is recognised again only when the screen changed or the pointer moved to another row.
#include "view/term_view.h"

#include "common/virtual_key_codes.h"
#include "sites/site_extras.h"

#include <QEvent>
#include <QWheelEvent>
#include <functional>

namespace velmo {
namespace {

constexpr int kNotch = 120; // angle delta of one wheel notch

// The viewport's leave event, which the scroll area does not pass on.
class LeaveWatcher : public QObject {
public:
    LeaveWatcher(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Leave) left_();
        return false;
    }

private:
    std::function<void()> left_;
};

} // namespace

void TermView::setupBrowse() {
    viewport()->installEventFilter(new LeaveWatcher(this, [this] {
        lastPointer_ = QPoint(-1, -1);
        pointerRow_ = -1;
        setHoverRow(-1);
    }));
}

// Connected terminal tabs whose site has the switch on, showing the live screen (not scrolled back).
bool TermView::browsing() const {
    const TermConnection* c = connection();
    return c && !c->isDocument() && c->isConnected() &&
           mouseBrowsing(c->settings.extras, options_.defaultSite.extras) &&
           c->screen.viewTop == c->screen.firstScreenLine;
}

void TermView::browseScreenChanged() {
    pageStale_ = true;
    // Only a pointer over the view needs the new page now (its frame and hand); others wait.
    if (lastPointer_.x() >= 0) {
        pointerRow_ = -1;
        viewport()->setCursor(browseHover(lastPointer_) || linkAtPoint(lastPointer_) ? Qt::PointingHandCursor
                                                                                     : Qt::ArrowCursor);
    }
}

bool TermView::browseHover(QPoint p) {
    lastPointer_ = p;
    if (!browsing()) {
        pointerRow_ = -1;
        setHoverRow(-1);
        return false;
    }
    const int row = cellAt(p, false).row;
    if (row != pointerRow_ || pageStale_) {
        pointerRow_ = row;
        if (pageStale_) {
            page_ = recognisePage(connection()->screen);
            pageStale_ = false;
        }
        setHoverRow(isItemRow(page_, row) ? row : -1);
    }
    return isClickable(page_, row);
}

bool TermView::browseClick(QPoint p) {
    if (!browseHover(p)) return false;
    sendBrowseKeys(clickKeys(page_, cellAt(p, false).row));
    return true;
}

bool TermView::browseWheel(const QWheelEvent& event) {
    if ((event.modifiers() & Qt::ShiftModifier) || !browsing()) {
        wheelRest_ = 0;
        return false;
    }
    if (pageStale_) {
        page_ = recognisePage(connection()->screen);
        pageStale_ = false;
    }
    if (page_.kind == PageKind::None) return false;
    wheelRest_ += event.angleDelta().y();
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    sendBrowseKeys(wheelKeys(page_, notches));
    return true;
}

bool TermView::browseButton(Qt::MouseButton button) {
    if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
    const TermConnection* c = connection();
    if (!c || c->isDocument() || !c->isConnected() ||
        !mouseBrowsing(c->settings.extras, options_.defaultSite.extras))
        return false;
    sendBrowseKeys({button == Qt::BackButton ? vk::Left : vk::Right, 1});
    return true;
}

void TermView::setHoverRow(int row) {
    if (row == hoverRow_) return;
    for (int r : {hoverRow_, row}) {
        if (r < 0) continue;
        const QRect cells(0, metrics_.topMargin + r * metrics_.cellHeight, viewport()->width(),
                          metrics_.cellHeight);
        pending_ += cells & viewport()->rect();
        viewport()->update(cells);
    }
    hoverRow_ = row;
}

void TermView::sendBrowseKeys(BrowseKeys keys) {
    TermConnection* c = connection();
    if (!c) return;
    KeyState state;
    for (int i = 0; i < keys.count; ++i) {
        // As typed: the navigation keys' own (extended) entries of the key map, else the key's character.
        keyDown(c, options_, state, KeyPress{keys.key, true, false, false}, hooks_.keys);
        uint8_t bytes[4];
        const size_t n = keyCharacterBytes(keys.key, false, false, {}, bytes, sizeof bytes);
        for (size_t k = 0; k < n; ++k) typedCharacter(c, state, bytes[k]);
        if (connection() != c) return; // Enter on a closed tab reconnected it
    }
}

} // namespace velmo
