/*
 * Lets the user edit the table of link types on a working copy, rows_, which load fills from the
 * options and store writes back. List item i shows rows_[i], so a change to the rows is followed
 * by refill and a new selection. The page is either idle or editing one row: beginEdit locks the
 * list and opens the fields, and endEdit reverses that after both saving and cancelling. The
 * modify and delete buttons serve as save and cancel meanwhile, so their handlers look at editing_
 * first.
 */
#include "dialogs/hyperlink_page.h"

#include "dialogs/page_controls.h"
#include "platform/qt_text.h"
#include "widgets/color_button.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {

// Ascending by scheme, ASCII letters without regard to case, Big5 bytes as they are.
bool schemeLess(const LinkType& a, const LinkType& b) {
    // Bytes are compared unsigned, so Big5 lead bytes sort after ASCII even where char is signed.
    // When one scheme is a prefix of the other, the shorter comes first: "HTTP" and "https" agree
    // over four letters, then 4 < 5 decides.
    const size_t n = std::min(a.scheme.size(), b.scheme.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<uint8_t>(a.scheme[i]), y = static_cast<uint8_t>(b.scheme[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
        if (x != y) return x < y;
    }
    return a.scheme.size() < b.scheme.size();
}

} // namespace

CHyperLinkPage::CHyperLinkPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("404"));
    auto* layout = new QVBoxLayout(this);
    underline_ = makeCheck(this, 1095, QStringLiteral("BBS畫面偵測到超鏈結顯示底線"));
    // No switch for activateLaunchedProgram: the window a browser opens in is the desktop's to choose
    // (it cannot be asked to start minimised), so the flag stays in the record unused.
    layout->addWidget(underline_);

    list_ = named(new QTreeWidget(this), 1017);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("超連結"), QStringLiteral("開啟程式")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->resizeSection(0, 100);
    list_->header()->setStretchLastSection(true);
    layout->addWidget(list_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("超連結種類："), this), 0, 0);
    scheme_ = named(new QLineEdit(this), 100);
    fields->addWidget(scheme_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("底線色彩："), this), 0, 2);
    colour_ = named(new ColorButton(QString(), this), 1097);
    fields->addWidget(colour_, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("開啟程式："), this), 1, 0);
    program_ = named(new QLineEdit(this), 1111);
    fields->addWidget(program_, 1, 1, 1, 2);
    browse_ = named(new QPushButton(QStringLiteral("瀏覽"), this), 1080);
    fields->addWidget(browse_, 1, 3);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    add_ = named(new QPushButton(QStringLiteral("新增 (&A)"), this), 3);
    modify_ = named(new QPushButton(QStringLiteral("修改 (&E)"), this), 1001);
    remove_ = named(new QPushButton(QStringLiteral("刪除 (&D)"), this), 1072);
    buttons->addStretch();
    buttons->addWidget(add_);
    buttons->addWidget(modify_);
    buttons->addWidget(remove_);
    layout->addLayout(buttons);

    // Follows clicks and arrow keys in the list. Changes made by refill and selectRow do not
    // arrive here, as both block the list's signals.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (editing_) return;
        selected_ = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
        showSelected();
    });
    connect(add_, &QPushButton::clicked, this, &CHyperLinkPage::onAdd);
    connect(modify_, &QPushButton::clicked, this, &CHyperLinkPage::onModify);
    connect(remove_, &QPushButton::clicked, this, &CHyperLinkPage::onDelete);
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseOpenFile(this, QStringLiteral("可執行檔 (*)"), QString(), program_->text());
        // An empty path leaves the program field as it was.
        if (!path.isEmpty()) program_->setText(path);
    });
    // Puts the new page into its idle state: fields off, nothing selected. editing_ is still
    // false, so no signal goes out.
    endEdit();
}

void CHyperLinkPage::load(const AppOptions& o) {
    setFlag(underline_, o.underlineLinks != 0);
    rows_ = o.linkTypes.rows;
    sortRows(nullptr);
    refill();
    selectRow(rows_.empty() ? -1 : 0);
}

// Text typed but not yet saved is not included, since the fields reach rows_ only in onModify.
// mailRow is computed last because it depends on the table just stored.
void CHyperLinkPage::store(AppOptions& o) const {
    o.underlineLinks = flagOf(underline_);
    o.linkTypes.rows = rows_;
    o.linkTypes.mailRow = computeMailRow(o.linkTypes);
}

// Sorts the rows and, given keep, points selected_ at the row equal to it in all three fields. The
// value is copied first, so keep may even point into rows_, whose elements the sort moves. Without
// keep, selected_ is left alone and the caller has to select again.
void CHyperLinkPage::sortRows(const LinkType* keep) {
    const LinkType kept = keep ? *keep : LinkType{};
    std::stable_sort(rows_.begin(), rows_.end(), schemeLess);
    if (!keep) return;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].scheme == kept.scheme && rows_[i].program == kept.program &&
            rows_[i].underlineColor == kept.underlineColor)
            selected_ = static_cast<int>(i);
}

void CHyperLinkPage::refill() {
    // Without the blocker, clear() would run the selection handler and reset selected_, which
    // removeSelected and endEdit still need after the refill.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const LinkType& t : rows_)
        new QTreeWidgetItem(list_, {big5ToQString(t.scheme), big5ToQString(t.program)});
}

void CHyperLinkPage::selectRow(int row) {
    // A row outside the table counts as no selection, so selected_ is -1 or a valid index into
    // rows_ from here on.
    selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
    {
        const QSignalBlocker block(list_);
        list_->setCurrentItem(selected_ >= 0 ? list_->topLevelItem(selected_) : nullptr);
        if (selected_ < 0) list_->clearSelection();
    }
    showSelected();
}

void CHyperLinkPage::showSelected() {
    if (selected_ >= 0) {
        const LinkType& t = rows_[static_cast<size_t>(selected_)];
        scheme_->setText(big5ToQString(t.scheme));
        program_->setText(big5ToQString(t.program));
        colour_->setColour(t.underlineColor);
    } else {
        scheme_->clear();
        program_->clear();
        colour_->clearColour();
    }
    // While a row is edited these two buttons mean save and cancel and must stay enabled, whatever
    // the selection.
    if (!editing_) {
        modify_->setEnabled(selected_ >= 0);
        remove_->setEnabled(selected_ >= 0);
    }
}

void CHyperLinkPage::beginEdit() {
    editing_ = true;
    // With the list locked, the user cannot move to another row, so selected_ keeps naming the row
    // being edited.
    list_->setEnabled(false);
    scheme_->setEnabled(true);
    program_->setEnabled(true);
    browse_->setEnabled(true);
    colour_->setEnabled(true);
    add_->setEnabled(false);
    modify_->setEnabled(true);
    remove_->setEnabled(true);
    modify_->setText(QStringLiteral("儲存 (&S)"));
    remove_->setText(QStringLiteral("取消 (&C)"));
    scheme_->setFocus();
    emit editingChanged(true);
}

void CHyperLinkPage::endEdit() {
    const bool was = editing_;
    // Cleared before selectRow below, so that showSelected sets the modify and delete buttons for
    // the idle state again.
    editing_ = false;
    list_->setEnabled(true);
    scheme_->setEnabled(false);
    program_->setEnabled(false);
    browse_->setEnabled(false);
    colour_->setEnabled(false);
    add_->setEnabled(true);
    modify_->setText(QStringLiteral("修改 (&E)"));
    remove_->setText(QStringLiteral("刪除 (&D)"));
    // Reloads the fields from rows_. After a cancel this throws away what was typed; after a save
    // it shows the stored row.
    selectRow(selected_);
    if (was) emit editingChanged(false);
}

void CHyperLinkPage::onAdd() {
    if (editing_) return;
    // The empty scheme marks the row as never saved, which is how onDelete recognises it on
    // cancel. The row stays on top until saving sorts it into place.
    rows_.insert(rows_.begin(), LinkType{std::string(), std::string(), kNewLinkColour});
    refill();
    selectRow(0);
    beginEdit();
}

void CHyperLinkPage::onModify() {
    if (!editing_) {
        if (selected_ >= 0) beginEdit();
        return;
    }
    // Save.
    const std::string scheme = qStringToBig5(scheme_->text());
    // An empty scheme is refused and editing goes on, since a stored one would look like a new row
    // that was never saved.
    if (scheme.empty()) {
        scheme_->setFocus();
        return;
    }
    LinkType& row = rows_[static_cast<size_t>(selected_)];
    row.scheme = scheme;
    row.program = qStringToBig5(program_->text());
    row.underlineColor = colour_->colour();
    // row refers to a slot in rows_ and names a different link type once the sort has moved
    // things, hence the copy. If "ftp" at 0 becomes "telnet" with "http" at 1, the sort puts it at
    // 1 and selected_ follows.
    const LinkType saved = row;
    sortRows(&saved);
    refill();
    endEdit();
}

void CHyperLinkPage::removeSelected() {
    if (selected_ < 0) return;
    rows_.erase(rows_.begin() + selected_);
    refill();
    // The selection stays at the same index, or moves up when the last row went: removing row 2 of
    // 3 gives min(2, 1) = 1. Removing the only row gives min(0, -1) = -1, which empties the
    // fields.
    selectRow(std::min(selected_, static_cast<int>(rows_.size()) - 1));
}

void CHyperLinkPage::onDelete() {
    if (editing_) { // Cancel: a new row never saved goes
        // Runs before endEdit, which selects by selected_ and so needs the row already gone. An
        // existing row needs no undoing, because rows_ changes only on save.
        if (selected_ >= 0 && rows_[static_cast<size_t>(selected_)].scheme.empty()) removeSelected();
        endEdit();
        return;
    }
    if (selected_ < 0) return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("確認"), QStringLiteral("確定刪除?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (box.exec() != QMessageBox::Ok) return;
    removeSelected();
}

} // namespace velmo
