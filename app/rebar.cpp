#include "app/rebar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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
    if (child) child->setParent(this);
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
        b.width = std::clamp(s.width, 0, 10000);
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

// Rows of bands: a band with the break style starts a new row; the last band of a row takes what is
// left of it.
void Rebar::relayout() {
    delete grid_;
    for (QWidget* l : labels_) delete l;
    labels_.clear();
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(2, 2, 2, 2);
    grid_->setSpacing(2);
    int row = 0, column = 0;
    bool rowStretches = false;
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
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
            line->setSpacing(6);
        }
        if (!b.label.isEmpty()) {
            auto* label = new QLabel(b.label, this);
            labels_.push_back(label);
            line->addWidget(label);
        }
        line->addWidget(b.child, b.id == kAddressBand ? 1 : 0);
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
