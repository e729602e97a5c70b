// DragTree: the site list's tree control. Nodes are moved by dragging them with the left button (copied
// with Ctrl held); a folder the pointer rests on while dragging opens after the hover delay. The owner
// says what may be dragged and carries out the drop.
#pragma once

#include <QTreeWidget>
#include <functional>

class QTimer;

namespace velmo {

class DragTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 200;

    explicit DragTree(QWidget* parent = nullptr);

    // Milliseconds the pointer rests on a node before it expands; -1 (the default): never.
    void setHoverDelay(int ms) { hoverDelay_ = ms; }
    std::function<bool(QTreeWidgetItem*)> canDrag;
    // Source, target, upward (the target lies above the source), copy (Ctrl held).
    std::function<void(QTreeWidgetItem*, QTreeWidgetItem*, bool, bool)> drop;

    bool dragging() const { return dragged_ != nullptr; }
    QTreeWidgetItem* draggedItem() const { return dragged_; }
    QTreeWidgetItem* dropHighlight() const { return highlighted_; }
    Qt::CursorShape dragCursor() const { return cursor_; }
    int hoverCounter() const { return hoverCounter_; }
    // The hover timer's tick (public so tests need not wait for it).
    void hoverTick();

signals:
    void deletePressed();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void beginDrag(QTreeWidgetItem* item);
    void endDrag();
    void setDragCursor(Qt::CursorShape shape);
    void setHighlight(QTreeWidgetItem* item);
    // The node whose label or icon is under the point (viewport coordinates), or null.
    QTreeWidgetItem* nodeAt(const QPoint& pos) const;
    bool isAbove(QTreeWidgetItem* a, QTreeWidgetItem* b) const;

    QPoint pressPos_;
    QTreeWidgetItem* pressed_ = nullptr;
    QTreeWidgetItem* dragged_ = nullptr;
    QTreeWidgetItem* highlighted_ = nullptr;
    QTreeWidgetItem* hovered_ = nullptr;
    QPoint lastPos_;
    int hoverCounter_ = 0;
    int hoverDelay_ = -1;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
    QTimer* timer_ = nullptr;
};

} // namespace velmo
