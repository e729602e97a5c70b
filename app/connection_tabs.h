// The connection tab strip (control 6): one tab per connection, its item data the connection. Tabs are
// drawn here (state icon, name, bell highlight), moved by dragging one onto another, and report double
// clicks and right clicks to the frame.
#pragma once

#include <QPixmap>
#include <QTabBar>
#include <cstdint>
#include <vector>

class QLabel;

namespace velmo {

struct TermConnection;

inline constexpr int kTabStripHeight = 26;
// Fewest characters a label keeps before the strip scrolls instead of cutting labels shorter.
inline constexpr int kTabMinimumCharacters = 6;

// Horizontal movement a press needs before it becomes a drag.
inline constexpr int kTabDragThreshold = 4;

class ConnectionTabs : public QTabBar {
    Q_OBJECT
public:
    explicit ConnectionTabs(QWidget* parent = nullptr);
    ~ConnectionTabs() override;

    TermConnection* connectionAt(int index) const;
    void setConnectionAt(int index, TermConnection* c);
    // The first tab of a connection, or -1.
    int positionOf(const TermConnection* c) const;

    // Shared with the site tree and favourites menu; may be empty (no icons).
    void setStateIcons(const std::vector<QPixmap>* icons) { icons_ = icons; }
    void setActiveTextColor(const QColor& c) { activeText_ = c; }
    // Flat buttons instead of tabs: the current one pressed in, the one under the pointer raised.
    void setButtonStyle(bool on) {
        buttonStyle_ = on;
        setAttribute(Qt::WA_Hover, on);
        update();
    }
    bool buttonStyle() const { return buttonStyle_; }
    // Drag phase: 0 idle, 1 pressed, 2 dragging.
    int dragPhase() const { return phase_; }

signals:
    // A tab was dropped onto another tab.
    void moveRequested(int from, int onto);
    void doubleClickedTab(int index);
    void menuRequested(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const QPixmap* iconOf(int index) const;
    QPixmap dragPicture(int index) const;
    void endDrag();

    const std::vector<QPixmap>* icons_ = nullptr;
    QColor activeText_;
    bool buttonStyle_ = false;
    int source_ = -1;
    QPoint pressPos_;
    int phase_ = 0;
    QLabel* dragImage_ = nullptr;
};

} // namespace velmo
