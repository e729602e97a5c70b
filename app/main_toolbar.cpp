/*
 * Builds the main toolbar from a fixed table of entries and lets the user rearrange it. A layout
 * is a list of table rows: setButtons turns it into actions, and captureLayout reads the actions
 * back into rows. The customize dialog works on its own list of rows and passes the whole list to
 * setButtons after each edit, so the bar follows at once and the result is captured when the
 * dialog closes. Commands leave the bar through the run callback, and the enabled callback decides
 * which buttons are active. A separate small bar holds just a close button.
 */
#include "app/main_toolbar.h"

#include "app/command_ids.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Layouts refer to entries by row, so moving or inserting a row changes what an existing layout
// means. The image number is not the row: Copy is row 7 with image 6. Command 0 marks a separator,
// which has image -1.
constexpr ToolbarEntry kTable[kMainToolbarButtonCount] = {
    {0, cmd::SiteList, "開啟站台列表"},
    {1, cmd::QuickConnect, "快速連線"},
    {2, cmd::Disconnect, "中斷連線"},
    {3, cmd::Reconnect, "重新連線"},
    {4, cmd::CloseTab, "關閉這個連線"},
    {5, cmd::AddFavourite, "將正在瀏覽的站台加到我的最愛"},
    {-1, 0, ""},
    {6, cmd::Copy, "複製"},
    {7, cmd::CopyAnsi, "複製 (包含ANSI彩色)"},
    {8, cmd::Paste, "貼上"},
    {9, cmd::DbcsMenu, "自動偵測雙位元組中文字"},
    {-1, 0, ""},
    {10, cmd::Font, "設定字型"},
    {11, cmd::Options, "Velmo各項設定"},
    {12, cmd::FullScreen, "切換全螢幕瀏覽"},
    {-1, 0, ""},
    {13, cmd::Background, "設定BBS背景"},
    {14, cmd::Punctel, "標點符號輸入程式"},
    {15, cmd::LockWindow, "Velmo 視窗上鎖 (離開座位時使用)"},
    {-1, 0, ""},
    {16, cmd::About, "關於這個軟體"},
};

constexpr const char* kEntryIndex = "velmoEntry";

// The index must be a valid row; it is not checked here. Separators have an empty tooltip and so
// need a name of their own for the dialog's lists.
QString entryName(int index) {
    const ToolbarEntry& e = kTable[index];
    return e.command == 0 ? QStringLiteral("分隔線") : QString::fromUtf8(e.tooltip);
}

} // namespace

const ToolbarEntry (&toolbarTable())[kMainToolbarButtonCount] {
    return kTable;
}

// The first match wins, so command 0 gives row 6 whichever separator was meant. A command outside
// the table gives kNoToolbarButton.
uint8_t toolbarIndexOf(int command) {
    for (int i = 0; i < kMainToolbarButtonCount; ++i)
        if (kTable[i].command == command) return static_cast<uint8_t>(i);
    return kNoToolbarButton;
}

// The bar starts empty until setButtons is called. The first image sets the icon size for all
// buttons, and enabled may be an empty function.
MainToolbar::MainToolbar(std::vector<QPixmap> images, std::function<void(int)> run,
                         std::function<bool(int)> enabled, QWidget* parent)
    : QToolBar(parent), images_(std::move(images)), run_(std::move(run)), enabled_(std::move(enabled)) {
    setObjectName(QStringLiteral("117"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!images_.empty()) setIconSize(images_.front().size());
}

void MainToolbar::setButtons(const ToolbarLayout& layout) {
    clear();
    for (uint8_t index : layout.buttons) {
        // Rows outside the table are dropped, so a layout with unknown entries still yields a
        // usable bar.
        if (index >= kMainToolbarButtonCount) continue;
        const ToolbarEntry& e = kTable[index];
        QAction* a = nullptr;
        if (e.command == 0) {
            a = addSeparator();
        } else {
            a = addAction(QString::fromUtf8(e.tooltip));
            a->setToolTip(QString::fromUtf8(e.tooltip));
            if (e.image >= 0 && e.image < static_cast<int>(images_.size()))
                a->setIcon(QIcon(images_[e.image]));
            const int command = e.command;
            connect(a, &QAction::triggered, this, [this, command] { run_(command); });
            // captureLayout, commands and updateEnabled identify the button by this number.
            a->setData(command);
        }
        a->setProperty(kEntryIndex, static_cast<int>(index));
        // The filter sits on the button itself, so eventFilter can answer a right click while the
        // button is disabled.
        if (QWidget* button = widgetForAction(a)) button->installEventFilter(this);
    }
    updateEnabled();
    emit changed();
}

// Reverses setButtons, except that each separator comes back as the first separator row: the
// layout 0, 11, 7 is captured as 0, 6, 7. The bar looks the same either way.
ToolbarLayout MainToolbar::captureLayout() const {
    ToolbarLayout out;
    for (QAction* a : actions())
        out.buttons.push_back(toolbarIndexOf(a->isSeparator() ? 0 : a->data().toInt()));
    return out;
}

std::vector<int> MainToolbar::commands() const {
    std::vector<int> out;
    for (QAction* a : actions()) out.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return out;
}

void MainToolbar::updateEnabled() {
    // Without an enabled callback every button stays active.
    for (QAction* a : actions())
        if (!a->isSeparator()) a->setEnabled(!enabled_ || enabled_(a->data().toInt()));
}

// The dialog changes the bar while it is open, so there is nothing to cancel. The stored layout is
// replaced only after it closes, which leaves the earlier one available for the reset button.
void MainToolbar::customize(ToolbarLayout& stored) {
    ToolbarCustomizeDialog dialog(*this, stored, window());
    dialog.exec();
    stored = captureLayout();
}

QIcon MainToolbar::entryIcon(int index) const {
    if (index < 0 || index >= kMainToolbarButtonCount) return {};
    const int image = kTable[index].image;
    return image >= 0 && image < static_cast<int>(images_.size()) ? QIcon(images_[image]) : QIcon();
}

void MainToolbar::contextMenuEvent(QContextMenuEvent* event) {
    showCustomizeMenu(event->globalPos());
}

bool MainToolbar::eventFilter(QObject* watched, QEvent* event) {
    // Only a disabled button is handled here; for the others the event goes on its normal way.
    if (event->type() == QEvent::ContextMenu)
        if (auto* button = qobject_cast<QWidget*>(watched); button && !button->isEnabled()) {
            showCustomizeMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    return QToolBar::eventFilter(watched, event);
}

void MainToolbar::showCustomizeMenu(const QPoint& globalPos) {
    QMenu menu(this);
    QAction* item = menu.addAction(QStringLiteral("自訂工具列"));
    item->setData(cmd::CustomizeToolbarItem);
    if (menu.exec(globalPos) == item) {
        // With a stored layout at hand the bar edits it directly; otherwise the command is sent
        // out through the run callback.
        if (stored_)
            customize(*stored_);
        else
            run_(cmd::CustomizeToolbar);
    }
}

ToolbarCustomizeDialog::ToolbarCustomizeDialog(MainToolbar& bar, const ToolbarLayout& lastCaptured,
                                               QWidget* parent)
    : QDialog(parent), bar_(bar), last_(lastCaptured) {
    setWindowTitle(QStringLiteral("自訂工具列"));
    setObjectName(QStringLiteral("customizeToolbar"));
    available_ = new QListWidget(this);
    current_ = new QListWidget(this);
    for (int i = 0; i < kMainToolbarButtonCount; ++i) {
        // Every entry can be added again, separators any number of times.
        auto* item = new QListWidgetItem(bar_.entryIcon(i), entryName(i), available_);
        // The table row travels with the item, since the position in the other list says nothing
        // about the entry.
        item->setData(Qt::UserRole, i);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("可用的按鈕(&V)："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("目前的工具列按鈕(&T)："), this), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addWidget(current_, 1, 2);
    auto* middle = new QVBoxLayout;
    auto button = [this, middle](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        middle->addWidget(b);
        return b;
    };
    button(QStringLiteral("新增(&A) ->"), [this] { addSelected(); });
    button(QStringLiteral("<- 移除(&R)"), [this] { removeSelected(); });
    button(QStringLiteral("上移(&U)"), [this] { moveSelected(-1); });
    button(QStringLiteral("下移(&D)"), [this] { moveSelected(1); });
    button(QStringLiteral("重設(&E)"), [this] { reset(); });
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
    // A Close button reports through rejected. The edits are already in effect by then, so the
    // dialog ends as accepted.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::accept);
    grid->addWidget(close, 2, 0, 1, 3);
    // The list starts from what the bar shows now, which may differ from the layout kept for the
    // reset.
    fill(bar_.captureLayout());
}

void ToolbarCustomizeDialog::fill(const ToolbarLayout& layout) {
    current_->clear();
    for (uint8_t index : layout.buttons) {
        if (index >= kMainToolbarButtonCount) continue;
        auto* item = new QListWidgetItem(bar_.entryIcon(index), entryName(index), current_);
        item->setData(Qt::UserRole, static_cast<int>(index));
    }
}

// Rebuilds the whole bar from the rows in the right-hand list, in their order there.
void ToolbarCustomizeDialog::apply() {
    ToolbarLayout layout;
    for (int i = 0; i < current_->count(); ++i)
        layout.buttons.push_back(static_cast<uint8_t>(current_->item(i)->data(Qt::UserRole).toInt()));
    bar_.setButtons(layout);
}

void ToolbarCustomizeDialog::addSelected() {
    QListWidgetItem* from = available_->currentItem();
    if (!from) return;
    // The new entry goes in front of the selected one, or to the end when none is selected: with B
    // selected in A B, adding C gives A C B.
    const int at = current_->currentRow() < 0 ? current_->count() : current_->currentRow();
    // Created without a list, because an item given its list at construction is appended to the
    // end.
    auto* item = new QListWidgetItem(from->icon(), from->text());
    item->setData(Qt::UserRole, from->data(Qt::UserRole));
    current_->insertItem(at, item);
    current_->setCurrentRow(at);
    apply();
}

void ToolbarCustomizeDialog::removeSelected() {
    const int row = current_->currentRow();
    if (row < 0) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete current_->takeItem(row);
    apply();
}

void ToolbarCustomizeDialog::moveSelected(int delta) {
    const int row = current_->currentRow(), to = row + delta;
    // An entry at either end stays put: with three entries, moving row 2 down would give 3, which
    // is refused.
    if (row < 0 || to < 0 || to >= current_->count()) return;
    QListWidgetItem* item = current_->takeItem(row);
    current_->insertItem(to, item);
    current_->setCurrentRow(to);
    apply();
}

// Goes back to the layout given to the constructor, not to a built-in default.
void ToolbarCustomizeDialog::reset() {
    fill(last_);
    apply();
}

QToolBar* makeCloseToolbar(std::function<void(int)> run, QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("145"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 15));
    // The picture: a dark cross on the 16 x 15 button.
    QPixmap cross(16, 15);
    // A new pixmap has undefined content, so it is cleared before drawing.
    cross.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&cross);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x80, 0, 0), 2.2));
        p.drawLine(QPointF(4, 3.5), QPointF(12, 11.5));
        p.drawLine(QPointF(12, 3.5), QPointF(4, 11.5));
    }
    QAction* a = bar->addAction(QIcon(cross), QStringLiteral("關閉這個連線"));
    a->setData(cmd::CloseTab);
    // The lambda keeps its own copy of run, and the connection ends with the bar.
    QObject::connect(a, &QAction::triggered, bar, [run] { run(cmd::CloseTab); });
    return bar;
}

} // namespace velmo
