/*
 * Moves tree nodes with its own mouse handling. A left press remembers a node, a long enough move
 * turns it into a drag, and the release ends the drag and passes source and target to the owner's
 * drop callback; the tree does not rearrange its items itself. dragged_ being set is what marks a
 * drag, and the handlers branch on it. The remembered nodes are plain pointers, so items must not
 * be deleted while a drag is running.
 */
#include "dialogs/drag_tree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace velmo {

DragTree::DragTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::NoDragDrop); // dragging is done here, not by Qt's drag and drop
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &DragTree::hoverTick);
}

QTreeWidgetItem* DragTree::nodeAt(const QPoint& pos) const {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item) return nullptr;
    // Only the icon and the label count, not the empty row to their right.
    const QRect r = visualItemRect(item);
    // A label 60 pixels wide with a 16 pixel icon gives 88, so a point up to 88 pixels right of
    // the row's left edge hits the node.
    const int textWidth = fontMetrics().horizontalAdvance(item->text(0)) + iconSize().width() + 12;
    return pos.x() <= r.left() + textWidth ? item : nullptr;
}

// Walks down the visible rows from a until it meets b. False when both are the same item.
bool DragTree::isAbove(QTreeWidgetItem* a, QTreeWidgetItem* b) const {
    for (QTreeWidgetItem* i = a; i; i = itemBelow(i))
        if (i == b) return i != a;
    return false;
}

void DragTree::mousePressEvent(QMouseEvent* e) {
    QTreeWidget::mousePressEvent(e);
    // A press beside the label leaves pressed_ null, so no drag can start from it.
    pressed_ = e->button() == Qt::LeftButton ? nodeAt(e->position().toPoint()) : nullptr;
    pressPos_ = e->position().toPoint();
}

void DragTree::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    lastPos_ = pos;
    if (!dragged_) {
        // The distance is the sum of both axes: with a start distance of 10, a move of 6 across
        // and 4 down begins the drag.
        if (pressed_ && (e->buttons() & Qt::LeftButton) &&
            (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
            beginDrag(pressed_);
        else
            QTreeWidget::mouseMoveEvent(e);
        // When the drag has just begun, this same move goes on to scroll and highlight.
        if (!dragged_) return;
    }
    // The pressed button keeps move events coming from outside the viewport; there each of them
    // scrolls by one step.
    QScrollBar* bar = verticalScrollBar();
    if (pos.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    else if (pos.y() < 0)
        bar->setValue(bar->value() - 1);
    QTreeWidgetItem* over = nodeAt(pos);
    setHighlight(over);
    if (over && over != hovered_) {
        hovered_ = over;
        hoverCounter_ = 0;
    }
}

void DragTree::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragged_) {
        pressed_ = nullptr;
        QTreeWidget::mouseReleaseEvent(e);
        return;
    }
    // endDrag() clears dragged_, so the source is saved first. The drag state is gone before
    // drop() runs, and no stale pointer is left when the owner rearranges items.
    QTreeWidgetItem* source = dragged_;
    QTreeWidgetItem* target = nodeAt(e->position().toPoint());
    const bool copy = e->modifiers() & Qt::ControlModifier;
    endDrag();
    // An unset canDrag permits every node. A refused node can still be pulled around under the
    // forbidden cursor; the drop is turned down here.
    if (target && target != source && (!canDrag || canDrag(source))) {
        const bool upward = isAbove(target, source);
        setCurrentItem(target);
        if (drop) drop(source, target, upward, copy);
    }
}

void DragTree::keyPressEvent(QKeyEvent* e) {
    if (dragged_) {
        if (e->key() == Qt::Key_Escape) {
            endDrag();
        } else if (e->key() == Qt::Key_Control && (!canDrag || canDrag(dragged_))) {
            setDragCursor(Qt::DragCopyCursor);
        }
        return; // while dragging the tree takes every key
    }
    if (e->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void DragTree::keyReleaseEvent(QKeyEvent* e) {
    if (dragged_ && e->key() == Qt::Key_Control) {
        setDragCursor(!canDrag || canDrag(dragged_) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    QTreeWidget::keyReleaseEvent(e);
}

void DragTree::beginDrag(QTreeWidgetItem* item) {
    dragged_ = item;
    hovered_ = nullptr;
    hoverCounter_ = 0;
    setDragCursor(!canDrag || canDrag(item) ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    // With a delay of 0 or less the timer never runs and folders do not open by themselves.
    if (hoverDelay_ > 0) timer_->start();
}

void DragTree::endDrag() {
    setHighlight(nullptr);
    dragged_ = nullptr;
    pressed_ = nullptr;
    hovered_ = nullptr;
    timer_->stop();
    setDragCursor(Qt::ArrowCursor);
}

void DragTree::setDragCursor(Qt::CursorShape shape) {
    cursor_ = shape;
    if (shape == Qt::ArrowCursor)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(shape);
}

// An empty brush returns the old node to the tree's normal background; passing null just removes
// the highlight.
void DragTree::setHighlight(QTreeWidgetItem* item) {
    if (item == highlighted_) return;
    if (highlighted_) highlighted_->setBackground(0, QBrush());
    highlighted_ = item;
    if (item) item->setBackground(0, palette().brush(QPalette::Highlight).color().lighter(150));
}

void DragTree::hoverTick() {
    if (!dragged_) return;
    QTreeWidgetItem* over = nodeAt(lastPos_);
    if (!over) {
        hoverCounter_ = 0;
        return;
    }
    if (over != hovered_) {
        hovered_ = over;
        hoverCounter_ = 0;
        return;
    }
    // With a delay of 500 the counter goes 200, 400, 600 and the node opens at 600. Later ticks
    // stop here, so a node is expanded once per stay.
    if (hoverCounter_ > hoverDelay_) return;
    hoverCounter_ += kTimerMs;
    if (hoverCounter_ > hoverDelay_ && over->childCount() > 0) over->setExpanded(true);
}

} // namespace velmo
