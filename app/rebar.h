// The rebar (control 0xE804): the bands of the main window's top, a list in the order the user sees.
// Bands 1 main toolbar, 2 address box, 3 colour bar, 4 close-connection toolbar; each has a child, an
// optional label, its style bits and width. A band whose style has kBandBreak starts a new row. The saved
// layout (AppOptions.rebarBands) is captured from and applied to this list. Each band has a gripper that
// moves it, within its row, to another row or onto a row of its own; a band's width follows a drag of its
// right edge, or of the next band's gripper sideways within the row.
#pragma once

#include "sites/options.h"

#include <QString>
#include <QWidget>
#include <vector>

class QGridLayout;

namespace velmo {

inline constexpr int kMainToolbarBand = 1, kAddressBand = 2, kColourBarBand = 3, kCloseButtonBand = 4;
// Band style bits, as the platform's rebar stores them.
inline constexpr uint32_t kBandBreak = 0x01, kBandFixedBitmap = 0x20, kBandGripperAlways = 0x80;

struct Band {
    int id = 0;
    QWidget* child = nullptr; // null: the band's feature has not put anything here
    QString label;
    uint32_t style = kBandFixedBitmap | kBandGripperAlways;
    int width = 0;     // 0: the child's own width; the address box's is its least, as it takes the spare room
    bool shown = true; // by the bar flags of the present mode
};

// Which saved entries apply, in order: ids outside 1 .. 4 and repeated ids are skipped (a damaged
// options file must not move a band twice or invent one).
std::vector<SavedBand> usableSavedBands(const SavedBand (&saved)[kRebarBandCount]);

// Moves the band with `id` to place `index` of row `row` (rows counted over the bands that have a child;
// a row past the last makes a new one). Afterwards the first band of every row but the first has the
// break style and no other band has it, so the saved layout keeps the rows.
void moveBandTo(std::vector<Band>& bands, int id, int row, int index);

class Rebar : public QWidget {
    Q_OBJECT
public:
    explicit Rebar(QWidget* parent = nullptr);

    // Creates the four bands in creation order, all without a child.
    const std::vector<Band>& bands() const { return bands_; }
    int positionOf(int id) const;
    void setBandChild(int id, QWidget* child, const QString& label = {});
    QWidget* bandChild(int id) const;
    void setBandShown(int id, bool shown);
    bool bandShown(int id) const; // shown and has a child
    bool anyBandShown() const;
    // Moves the band with `id` to `position`.
    void moveBand(int id, int position);

    void applyLayout(const SavedBand (&saved)[kRebarBandCount]);
    void captureLayout(SavedBand (&saved)[kRebarBandCount]) const;

    QSize sizeHint() const override;

    // The gripper at the start of a band: dragging it moves the band (dropped below the last row, the
    // band starts a row of its own). Null for a band without a child.
    QWidget* gripOf(int id) const;
    // The handle on a band's right edge: dragging it sets the band's width. Null for the last band of a
    // row, which takes what the row leaves.
    QWidget* edgeOf(int id) const;
    // Back to the child's own width (its content changed, e.g. the toolbar's buttons).
    void resetBandWidth(int id);

signals:
    // A band was dropped somewhere: the rows may have changed, and with them the rebar's height.
    void bandsMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void dropBand(int id, QPoint at);
    void resizeBand(int id, int width);
    Band* find(int id);
    std::vector<Band> bands_;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> labels_;
    std::vector<std::pair<int, QWidget*>> grips_, edges_;
    std::vector<std::pair<int, std::pair<int, int>>> ownWidths_; // a child's own least and most width
    int dragged_ = 0, draggedEdge_ = 0;
    int pressX_ = 0; // in the rebar, where the drag began
};

} // namespace velmo
