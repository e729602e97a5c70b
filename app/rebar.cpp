#include "app/rebar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace velmo {

std::vector<SavedBand> usableSavedBands(const SavedBand (&saved)[kRebarBandCount]) {
    std::vector<SavedBand> out;
    for (const SavedBand& s : saved) {
        if (s.id < 1 || s.id > kRebarBandCount) continue;
        if (std::any_of(out.begin(), out.end(), [&](const SavedBand& o) { return o.id == s.id; })) continue;
        out.push_back(s);
    }
    return out;
}

void moveBandTo(std::vector<Band>& bands, int id, int row, int index) {
    const auto it = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.id == id; });
    if (it == bands.end()) return;
    Band moved = *it;
    // Rows as they stand, the moved band taken out of its own (which stays, if emptied, until the end, so
    // row numbers are those the user sees); bands without a child keep their places at the end.
    std::vector<std::vector<Band>> rows;
    std::vector<Band> empty;
    for (const Band& b : bands) {
        if (!b.child) {
            if (b.id != id) empty.push_back(b);
            continue;
        }
        if (rows.empty() || (b.style & kBandBreak)) rows.emplace_back();
        if (b.id != id) rows.back().push_back(b);
    }
    row = std::clamp(row, 0, static_cast<int>(rows.size()));
    if (row == static_cast<int>(rows.size())) rows.emplace_back();
    std::vector<Band>& target = rows[static_cast<size_t>(row)];
    index = std::clamp(index, 0, static_cast<int>(target.size()));
    target.insert(target.begin() + index, moved);
    bands.clear();
    for (const std::vector<Band>& r : rows)
        for (size_t i = 0; i < r.size(); ++i) {
            Band b = r[i];
            b.style = (!bands.empty() && i == 0) ? (b.style | kBandBreak) : (b.style & ~kBandBreak);
            bands.push_back(b);
        }
    bands.insert(bands.end(), empty.begin(), empty.end());
}

namespace {

constexpr int kGripWidth = 6, kEdgeWidth = 4, kLeastBandWidth = 16, kMostBandWidth = 10000;

// The gripper of a band: the style's tool bar handle.
class BandGrip : public QWidget {
public:
    explicit BandGrip(QWidget* parent) : QWidget(parent) {
        setFixedWidth(kGripWidth);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        opt.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, this);
    }
};

// The right edge of a band, a strip that resizes it.
class BandEdge : public QWidget {
public:
    explicit BandEdge(QWidget* parent) : QWidget(parent) {
        setFixedWidth(kEdgeWidth);
        setCursor(Qt::SizeHorCursor);
    }
};

int mouseX(const QWidget* in, const QMouseEvent* e) {
    return in->mapFromGlobal(e->globalPosition().toPoint()).x();
}

} // namespace

Rebar::Rebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("59396")); // 0xE804
    for (int id = 1; id <= kRebarBandCount; ++id) {
        Band b;
        b.id = id;
        bands_.push_back(b);
    }
    relayout();
}

Band* Rebar::find(int id) {
    for (Band& b : bands_)
        if (b.id == id) return &b;
    return nullptr;
}

int Rebar::positionOf(int id) const {
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].id == id) return static_cast<int>(i);
    return -1;
}

void Rebar::setBandChild(int id, QWidget* child, const QString& label) {
    Band* b = find(id);
    if (!b) return;
    b->child = child;
    b->label = label;
    std::erase_if(ownWidths_, [&](const auto& w) { return w.first == id; });
    if (child) {
        child->setParent(this);
        ownWidths_.emplace_back(id, std::pair{child->minimumWidth(), child->maximumWidth()});
    }
    relayout();
}

QWidget* Rebar::bandChild(int id) const {
    const int p = positionOf(id);
    return p < 0 ? nullptr : bands_[static_cast<size_t>(p)].child;
}

void Rebar::setBandShown(int id, bool shown) {
    Band* b = find(id);
    if (!b || b->shown == shown) return;
    b->shown = shown;
    relayout();
}

bool Rebar::bandShown(int id) const {
    const int p = positionOf(id);
    return p >= 0 && bands_[static_cast<size_t>(p)].shown && bands_[static_cast<size_t>(p)].child;
}

bool Rebar::anyBandShown() const {
    return std::any_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.shown && b.child; });
}

void Rebar::moveBand(int id, int position) {
    const int from = positionOf(id);
    if (from < 0 || position < 0 || position >= static_cast<int>(bands_.size()) || from == position) return;
    Band b = bands_[static_cast<size_t>(from)];
    bands_.erase(bands_.begin() + from);
    bands_.insert(bands_.begin() + position, b);
    relayout();
}

void Rebar::applyLayout(const SavedBand (&saved)[kRebarBandCount]) {
    int position = 0;
    for (const SavedBand& s : usableSavedBands(saved)) {
        const int from = positionOf(s.id);
        if (from < 0) continue;
        Band b = bands_[static_cast<size_t>(from)];
        bands_.erase(bands_.begin() + from);
        b.style = s.style;
        b.width = std::clamp(s.width, 0, kMostBandWidth);
        bands_.insert(bands_.begin() + position, b);
        ++position;
    }
    relayout();
}

void Rebar::captureLayout(SavedBand (&saved)[kRebarBandCount]) const {
    for (int i = 0; i < kRebarBandCount; ++i) {
        if (i >= static_cast<int>(bands_.size())) {
            saved[i] = SavedBand{};
            continue;
        }
        const Band& b = bands_[static_cast<size_t>(i)];
        saved[i].id = b.id;
        saved[i].style = b.style;
        saved[i].width = b.width > 0 ? b.width : (b.child ? b.child->sizeHint().width() : 0);
    }
}

QWidget* Rebar::gripOf(int id) const {
    for (const auto& [band, grip] : grips_)
        if (band == id) return grip;
    return nullptr;
}

QWidget* Rebar::edgeOf(int id) const {
    for (const auto& [band, edge] : edges_)
        if (band == id) return edge;
    return nullptr;
}

void Rebar::resetBandWidth(int id) {
    Band* b = find(id);
    if (!b || b->width == 0) return;
    b->width = 0;
    relayout();
}

bool Rebar::eventFilter(QObject* watched, QEvent* event) {
    const auto isWatched = [&](const auto& g) { return g.second == watched; };
    const auto edge = std::find_if(edges_.begin(), edges_.end(), isWatched);
    const auto grip = std::find_if(grips_.begin(), grips_.end(), isWatched);
    if (edge == edges_.end() && grip == grips_.end()) return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        (edge != edges_.end() ? draggedEdge_ : dragged_) = edge != edges_.end() ? edge->first : grip->first;
        pressX_ = mouseX(this, mouse);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && draggedEdge_) {
        const int id = draggedEdge_;
        draggedEdge_ = 0;
        if (QWidget* child = bandChild(id)) resizeBand(id, child->width() + mouseX(this, mouse) - pressX_);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && dragged_) {
        const int id = dragged_;
        dragged_ = 0;
        dropBand(id, mapFromGlobal(mouse->globalPosition().toPoint()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Rebar::resizeBand(int id, int width) {
    Band* b = find(id);
    if (!b) return;
    b->width = std::clamp(width, kLeastBandWidth, kMostBandWidth);
    relayout();
    emit bandsMoved();
}

// Where a drop lands: the row under the point (below the last one: a new row), and in it the place before
// the first band whose middle lies right of the point. A drop that leaves the band where it was, not first
// in its row, moves the edge between it and the band before it instead.
void Rebar::dropBand(int id, QPoint at) {
    struct Placed {
        int id, row, left, right;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<int, int>> rowSpans; // top, bottom
    for (const Band& b : bands_) {
        if (!b.child || !b.shown) continue;
        QWidget* grip = gripOf(b.id);
        const int left = grip ? grip->geometry().left() : b.child->geometry().left();
        if (rowSpans.empty() || (b.style & kBandBreak)) rowSpans.emplace_back(b.child->geometry().top(), 0);
        rowSpans.back().second = std::max(rowSpans.back().second, b.child->geometry().bottom());
        placed.push_back({b.id, static_cast<int>(rowSpans.size()) - 1, left, b.child->geometry().right()});
    }
    int row = static_cast<int>(rowSpans.size());
    for (size_t r = 0; r < rowSpans.size(); ++r)
        if (at.y() <= rowSpans[r].second) {
            row = static_cast<int>(r);
            break;
        }
    int index = 0, was = -1, before = 0, placeInRow = 0;
    for (const Placed& p : placed) {
        if (p.row != row) continue;
        if (p.id == id) {
            was = placeInRow;
            continue;
        }
        if (was < 0) before = p.id;
        ++placeInRow;
        if ((p.left + p.right) / 2 < at.x()) ++index;
    }
    if (was == index) {
        QWidget* child = before ? bandChild(before) : nullptr;
        if (child && at.x() != pressX_) resizeBand(before, child->width() + at.x() - pressX_);
        return;
    }
    moveBandTo(bands_, id, row, index);
    relayout();
    emit bandsMoved();
}

// Rows of bands: a band with the break style starts a new row; the last band of a row takes what is
// left of it.
void Rebar::relayout() {
    delete grid_;
    for (QWidget* l : labels_) delete l;
    labels_.clear();
    for (auto& g : grips_) g.second->deleteLater();
    grips_.clear();
    for (auto& e : edges_) e.second->deleteLater();
    edges_.clear();
    // Which shown band ends its row: it takes what the row leaves, so it has no edge and no set width.
    std::vector<int> lastOfRow;
    for (const Band& b : bands_) {
        if (!b.child || !b.shown) continue;
        if (!lastOfRow.empty() && !(b.style & kBandBreak)) lastOfRow.pop_back();
        lastOfRow.push_back(b.id);
    }
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(2, 2, 2, 2);
    grid_->setSpacing(2);
    int row = 0, column = 0;
    bool rowStretches = false;
    auto* line = new QHBoxLayout;
    line->setSpacing(0); // the edges between bands space them
    // A row with the address box gives it the room left over; a stretch beside it would split that
    // room, leaving a gap after the box and the bands after it in the middle of the row.
    auto finishRow = [&] {
        if (!rowStretches) line->addStretch(1);
        grid_->addLayout(line, row, 0);
    };
    for (const Band& b : bands_) {
        if (!b.child) continue;
        const bool visible = b.shown;
        b.child->setVisible(visible);
        if (!visible) continue;
        if ((b.style & kBandBreak) && column > 0) {
            finishRow();
            ++row;
            column = 0;
            rowStretches = false;
            line = new QHBoxLayout;
            line->setSpacing(0); // the edges between bands space them
        }
        // The gripper leads its band's own row of widgets, so bands stay as close together as before.
        auto* band = new QHBoxLayout;
        band->setSpacing(0);
        auto* grip = new BandGrip(this);
        grip->installEventFilter(this);
        grips_.emplace_back(b.id, grip);
        band->addWidget(grip);
        if (!b.label.isEmpty()) {
            auto* label = new QLabel(b.label, this);
            labels_.push_back(label);
            band->addWidget(label);
        }
        const bool ends = std::find(lastOfRow.begin(), lastOfRow.end(), b.id) != lastOfRow.end();
        const auto own = std::find_if(ownWidths_.begin(), ownWidths_.end(),
                                      [&](const auto& w) { return w.first == b.id; });
        const std::pair<int, int> ownWidth =
            own != ownWidths_.end() ? own->second : std::pair{0, QWIDGETSIZE_MAX};
        b.child->setMinimumWidth(ownWidth.first);
        b.child->setMaximumWidth(ownWidth.second);
        if (b.width > 0 && !ends) {
            b.child->setMinimumWidth(b.width);
            if (b.id != kAddressBand) b.child->setMaximumWidth(b.width);
        }
        band->addWidget(b.child, 1);
        if (!ends) {
            auto* edge = new BandEdge(this);
            edge->installEventFilter(this);
            edges_.emplace_back(b.id, edge);
            band->addWidget(edge);
        }
        line->addLayout(band, b.id == kAddressBand ? 1 : 0);
        rowStretches = rowStretches || b.id == kAddressBand;
        ++column;
    }
    finishRow();
    updateGeometry();
}

QSize Rebar::sizeHint() const {
    return grid_ ? grid_->sizeHint() : QSize();
}

} // namespace velmo
