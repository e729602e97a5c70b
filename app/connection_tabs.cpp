/*
 * Draws the tab strip and turns mouse input on it into requests for the frame. A tab's data is the
 * address of its connection, from which painting takes the icon and the bell state. A left press
 * arms a drag, enough sideways movement starts it with a floating picture and a mouse grab, and
 * the release ends it. The strip does not reorder its tabs after a drop: it emits moveRequested
 * and leaves the move to the receiver.
 */
#include "app/connection_tabs.h"

#include "term/term_connection.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWheelEvent>

namespace velmo {

namespace {

// Text starts 20 pixels after the icon's left edge, which leaves 4 pixels beside a 16 pixel icon.
constexpr int kIconLeft = 4, kTextAfterIcon = 20, kIconSize = 16;
// Negative because it is subtracted from the pointer position: at (100, 50) the picture goes to
// (112, 54), clear of the pointer.
constexpr QPoint kDragHotSpot(-12, -4);

} // namespace

ConnectionTabs::ConnectionTabs(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("6"));
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(true);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideRight);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

ConnectionTabs::~ConnectionTabs() {
    // The label has no parent, so Qt would not free it if the strip went away in the middle of a
    // drag.
    delete dragImage_;
}

// The wheel never switches tabs: a scroll that ends over the strip must not leave the next middle click
// pasting into another host.
void ConnectionTabs::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

TermConnection* ConnectionTabs::connectionAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    // A tab without data converts to 0 and so gives null. The strip does not own the connection,
    // and painting reads through this pointer, so a tab must lose it before the connection is
    // freed.
    return reinterpret_cast<TermConnection*>(tabData(index).value<quintptr>());
}

void ConnectionTabs::setConnectionAt(int index, TermConnection* c) {
    setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
}

int ConnectionTabs::positionOf(const TermConnection* c) const {
    // Without this test a null argument would match the first tab that has no connection yet.
    if (!c) return -1;
    for (int i = 0; i < count(); ++i)
        if (connectionAt(i) == c) return i;
    return -1;
}

const QPixmap* ConnectionTabs::iconOf(int index) const {
    const TermConnection* c = connectionAt(index);
    // An image number past the end of the list means no icon, which also covers an empty list.
    if (!c || !icons_ || c->tabImage >= icons_->size()) return nullptr;
    return &(*icons_)[c->tabImage];
}

QSize ConnectionTabs::tabSizeHint(int index) const {
    const int text = fontMetrics().horizontalAdvance(tabText(index));
    // An 80 pixel label gives 4 + 20 + 80 + 12 = 116; a 300 pixel one would give 336 and is held
    // at 260.
    return {std::min(kIconLeft + kTextAfterIcon + text + 12, 260), kTabStripHeight - 2};
}

// Full-width characters: the labels are mostly Chinese names.
QSize ConnectionTabs::minimumTabSizeHint(int index) const {
    const QSize full = tabSizeHint(index);
    const int text = fontMetrics().horizontalAdvance(QString(kTabMinimumCharacters, QChar(0x7AD9)));
    // With characters 12 pixels wide the floor is 4 + 20 + 72 + 12 = 108. A shorter label keeps
    // its own full width, so the minimum does not exceed the size hint.
    return {std::min(full.width(), kIconLeft + kTextAfterIcon + text + 12), full.height()};
}

namespace {

// A flat button: pressed in while current, raised under the pointer, otherwise only its face.
void drawButtonTab(QStylePainter& p, const QStyleOptionTab& tab, bool current) {
    QStyleOptionButton b;
    // Copies just the part common to both option types, such as palette and font; the button's own
    // fields are filled in below.
    b.QStyleOption::operator=(tab);
    b.rect = tab.rect.adjusted(1, 2, -1, -1);
    b.features = QStyleOptionButton::Flat;
    // Read from the tab's option, since the button's state is replaced on the next line.
    const bool hover = tab.state & QStyle::State_MouseOver;
    b.state =
        QStyle::State_Enabled | (current ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised);
    if (current) {
        p.fillRect(b.rect, tab.palette.color(QPalette::Midlight));
        p.drawPrimitive(QStyle::PE_FrameButtonBevel, b);
    } else if (hover) {
        p.drawPrimitive(QStyle::PE_FrameButtonBevel, b);
    }
}

} // namespace

void ConnectionTabs::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        opt.text.clear();
        opt.icon = QIcon();
        if (buttonStyle_)
            drawButtonTab(p, opt, i == currentIndex());
        else
            p.drawControl(QStyle::CE_TabBarTabShape, opt);

        const TermConnection* c = connectionAt(i);
        const bool selected = i == currentIndex();
        // The selected tab is left out, so a bell highlight goes away as soon as its tab is
        // chosen.
        const bool bell = !selected && c && c->tabImage == 5;
        QRect r = opt.rect.adjusted(2, 2, -2, -2);
        QColor text = selected && activeText_.isValid() ? activeText_ : palette().color(QPalette::WindowText);
        if (bell) {
            p.fillRect(r, palette().color(QPalette::Highlight));
            text = palette().color(QPalette::HighlightedText);
        }
        const int iconX = r.left() + kIconLeft;
        if (const QPixmap* icon = iconOf(i))
            p.drawPixmap(iconX, r.top() + (r.height() - kIconSize) / 2, *icon);
        // For a tab 116 wide at x = 0, the icon is at 6 and the text at 26 with 87 pixels, enough
        // for the 80 pixel label of that size hint. The lower bound of 0 keeps a very narrow tab
        // from giving a negative width.
        const QRect textRect(iconX + kTextAfterIcon, r.top(), std::max(0, r.right() - iconX - kTextAfterIcon),
                             r.height());
        p.setPen(text);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(tabText(i), Qt::ElideRight, textRect.width()));
    }
}

void ConnectionTabs::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        source_ = tabAt(event->position().toPoint());
        pressPos_ = event->position().toPoint();
        // A press on the empty part of the strip stays idle, so it cannot become a drag.
        phase_ = source_ >= 0 ? 1 : 0;
    }
    QTabBar::mousePressEvent(event);
}

QPixmap ConnectionTabs::dragPicture(int index) const {
    const QString text = tabText(index);
    const QFontMetrics fm = fontMetrics();
    QPixmap picture(fm.horizontalAdvance(text) + kTextAfterIcon, std::max(fm.height(), kIconSize));
    picture.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&picture);
    if (const QPixmap* icon = iconOf(index)) p.drawPixmap(0, (picture.height() - kIconSize) / 2, *icon);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(kTextAfterIcon, 0, picture.width() - kTextAfterIcon, picture.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

void ConnectionTabs::mouseMoveEvent(QMouseEvent* event) {
    // Strictly more than the threshold: 4 pixels sideways is still a click, 5 starts the drag.
    // Vertical movement does not count.
    if (phase_ == 1 && (event->buttons() & Qt::LeftButton) &&
        std::abs(event->position().toPoint().x() - pressPos_.x()) > kTabDragThreshold) {
        phase_ = 2;
        // The grab keeps moves and the release coming here when the pointer leaves the strip;
        // endDrag must give it back.
        grabMouse(Qt::DragMoveCursor);
        dragImage_ =
            new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dragImage_->setPixmap(dragPicture(source_));
        dragImage_->adjustSize();
        dragImage_->show();
    }
    if (phase_ == 2) {
        if (dragImage_) dragImage_->move(event->globalPosition().toPoint() - kDragHotSpot);
        // The base class gets no moves during a drag.
        return;
    }
    QTabBar::mouseMoveEvent(event);
}

void ConnectionTabs::mouseReleaseEvent(QMouseEvent* event) {
    const bool dragged = phase_ == 2;
    // Copied, like the phase, before endDrag resets both. The drag is over before the signal goes
    // out, so receivers find the strip idle and may change its tabs. A release off the tabs gives
    // -1 and moves nothing.
    const int from = source_;
    const int onto = tabAt(event->position().toPoint());
    endDrag();
    if (dragged) {
        if (onto >= 0 && onto != from) emit moveRequested(from, onto);
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

void ConnectionTabs::endDrag() {
    // The mouse is grabbed in phase 2 alone; a plain click has nothing to release.
    if (phase_ == 2) releaseMouse();
    phase_ = 0;
    source_ = -1;
    delete dragImage_;
    dragImage_ = nullptr;
}

void ConnectionTabs::mouseDoubleClickEvent(QMouseEvent* event) {
    QTabBar::mouseDoubleClickEvent(event);
    const int index = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) emit doubleClickedTab(index);
}

void ConnectionTabs::contextMenuEvent(QContextMenuEvent* event) {
    const int index = tabAt(event->pos());
    if (index >= 0) emit menuRequested(index, event->globalPos());
}

} // namespace velmo
