#include "app/address_bar.h"

#include "dialogs/message_box.h"
#include "platform/qt_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace velmo {

namespace {

constexpr int kBoxWidth = 200, kBoxHeight = 24, kPopupHeight = 320, kPopupGap = 4;
constexpr int kSiteIcon = 4; // of Icons.bmp, as in the favourites menu

} // namespace

AddressBar::AddressBar(const int* historyLimit, std::string historyPath, AddressBarActions actions,
                       const std::vector<QPixmap>* icons, QWidget* parent)
    : QWidget(parent), historyLimit_(historyLimit), historyPath_(std::move(historyPath)),
      actions_(std::move(actions)), icons_(icons) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    auto* label = new QLabel(QStringLiteral("位址："), this);
    box_ = new QComboBox(this);
    box_->setObjectName(QString::number(kAddressBoxId));
    box_->setEditable(true);
    box_->setInsertPolicy(QComboBox::NoInsert);
    box_->setCompleter(nullptr); // the autocomplete popup only: typed text is never filled in
    // The box takes the width its band is given, as the last control of a rebar band does.
    box_->setFixedHeight(kBoxHeight);
    box_->setMinimumWidth(kBoxWidth);
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box_->setMaxVisibleItems(kPopupHeight / kBoxHeight);
    label->setBuddy(box_);
    row->addWidget(label);
    row->addWidget(box_);

    // The box keeps the focus and hands keys to its field itself: both are watched.
    box_->installEventFilter(this);
    edit()->installEventFilter(this);
    // The drop-down list's window: a choice there closes it just before the box reports it.
    box_->view()->window()->installEventFilter(this);
    connect(edit(), &QLineEdit::textEdited, this, [this] { searchAndShow(); });
    // The box also reports an entry as chosen when its field loses the focus with an entry's text in it:
    // only a choice made in the list opens, and it opens it once.
    connect(box_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!std::exchange(listChoice_, false)) return;
        QString text = box_->itemText(index);
        if (const int tab = text.lastIndexOf(QLatin1Char('\t')); tab >= 0) text.truncate(tab);
        box_->setEditText(text);
        if (actions_.openRequest) actions_.openRequest(text);
    });

    popup_ = new QListWidget(this);
    popup_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setSelectionMode(QAbstractItemView::SingleSelection);
    popup_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    popup_->setMouseTracking(true);
    popup_->viewport()->installEventFilter(this);
    connect(popup_, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { popup_->setCurrentItem(item); });
}

AddressBar::~AddressBar() {
    if (watchingMouse_) qApp->removeEventFilter(this);
}

QLineEdit* AddressBar::edit() const {
    return box_->lineEdit();
}

int AddressBar::limit() const {
    return historyLimit_ ? std::clamp(*historyLimit_, 0, 32767) : 0;
}

void AddressBar::syncDropDown() {
    const QString text = box_->currentText();
    box_->clear();
    for (const std::string& s : histories_.dropDown) box_->addItem(big5ToQString(s));
    box_->setEditText(text);
}

void AddressBar::readHistory() {
    readHistoryFile(historyPath_, histories_);
    fillDropDownFromAddresses(histories_, limit());
    trimHistories(histories_, limit());
    syncDropDown();
    fillHistoryMenu();
}

bool AddressBar::writeHistory() const {
    return writeHistoryFile(historyPath_, histories_);
}

void AddressBar::addToDropDown(const QString& text) {
    velmo::addToDropDown(histories_, qStringToBig5(text), limit());
    syncDropDown();
}

void AddressBar::addressConnected(const std::string& address) {
    addToAddressHistory(histories_, address, limit());
    syncDropDown();
}

void AddressBar::recentConnectionsChanged(const std::vector<std::string>& entries) {
    histories_.connections = entries;
    if (histories_.connections.size() > kMaxConnectionHistory)
        histories_.connections.resize(kMaxConnectionHistory);
    fillHistoryMenu();
}

void AddressBar::refreshAddressText() {
    box_->setEditText(actions_.currentAddress ? actions_.currentAddress() : QString());
}

void AddressBar::focusBox() {
    box_->setFocus(Qt::ShortcutFocusReason);
    edit()->selectAll();
}

void AddressBar::clearHistories() {
    if (askYesNo(window(), QStringLiteral("清除位址列所有紀錄?"))) {
        histories_.addresses.clear();
        histories_.dropDown.clear();
        syncDropDown();
        refreshAddressText();
    }
    if (askYesNo(window(), QStringLiteral("清除連線紀錄選單?"))) {
        histories_.connections.clear();
        fillHistoryMenu();
    }
    writeHistory();
}

void AddressBar::historyLimitChanged() {
    trimHistories(histories_, limit());
    syncDropDown();
}

void AddressBar::destroyPopup() {
    hidePopup();
    box_->removeEventFilter(this);
    edit()->removeEventFilter(this);
}

QMenu* AddressBar::buildHistoryMenu(QWidget* parent) {
    menu_ = new QMenu(parent);
    // Filled again as it opens, so it shows the list as it is then, whatever happened while it was shut.
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillHistoryMenu(); });
    fillHistoryMenu();
    return menu_;
}

void AddressBar::fillHistoryMenu() {
    if (!menu_) return;
    menu_->clear();
    if (histories_.connections.empty()) {
        // An empty menu would not open at all: say why there is nothing to choose.
        menu_->addAction(QStringLiteral("(沒有連線紀錄)"))->setEnabled(false);
        return;
    }
    const QIcon site =
        icons_ && static_cast<int>(icons_->size()) > kSiteIcon ? QIcon((*icons_)[kSiteIcon]) : QIcon();
    for (size_t i = 0; i < histories_.connections.size(); ++i) {
        const std::string& entry = histories_.connections[i];
        const size_t tab = entry.find('\t');
        const std::string name = entry.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
        const int id = 8023 + static_cast<int>(i);
        QAction* a = menu_->addAction(site, big5ToQString(name));
        a->setData(id);
        a->setToolTip(plainToolTip(big5ToQString(entry.substr(1))));
        connect(a, &QAction::triggered, this, [this, id] {
            if (actions_.runCommand) actions_.runCommand(id);
        });
    }
}

void AddressBar::searchAndShow() {
    const std::vector<AddressMatch> matches =
        autocompleteMatches(histories_.addresses, qStringToBig5(edit()->text()));
    popup_->clear();
    if (matches.empty()) {
        hidePopup();
        return;
    }
    for (const AddressMatch& m : matches) popup_->addItem(big5ToQString(m.entry));
    showPopup();
}

void AddressBar::showPopup() {
    if (popup_->isVisible()) return;
    QLineEdit* field = edit();
    const QPoint at = field->mapToGlobal(QPoint(0, field->height() + kPopupGap));
    popup_->setGeometry(at.x(), at.y(), field->width(), kPopupHeight);
    popup_->show();
    if (!watchingMouse_) {
        qApp->installEventFilter(this);
        watchingMouse_ = true;
    }
    // Closing the list can change the field's text: put it back.
    const QString text = field->text();
    box_->hidePopup();
    field->setText(text);
    field->setCursorPosition(text.size());
}

void AddressBar::hidePopup() {
    popup_->hide();
    popup_->clear();
    if (watchingMouse_) {
        qApp->removeEventFilter(this);
        watchingMouse_ = false;
    }
}

void AddressBar::moveSelection(int delta) {
    const int n = popup_->count();
    if (n == 0) return;
    int row = popup_->currentRow() + delta;
    row = std::clamp(row, 0, n - 1);
    popup_->setCurrentRow(row);
    edit()->setText(popup_->item(row)->text());
    edit()->setCursorPosition(edit()->text().size());
}

void AddressBar::choosePopupRow(int row) {
    if (row < 0 || row >= popup_->count()) return;
    popup_->setCurrentRow(row);
    edit()->setText(popup_->item(row)->text());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    editKey(&enter); // opens it
    hidePopup();
}

// The field's keys before it sees them; true when the key was taken.
bool AddressBar::editKey(QKeyEvent* e) {
    const bool listOpen = box_->view() && box_->view()->isVisible();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        hidePopup();
        if (!listOpen && actions_.openRequest) actions_.openRequest(edit()->text());
        return !listOpen;
    case Qt::Key_Escape:
        hidePopup();
        if (actions_.focusView) actions_.focusView();
        refreshAddressText();
        return true;
    case Qt::Key_Up:
        if (popup_->isVisible()) {
            moveSelection(-1);
            return true;
        }
        return !listOpen;
    case Qt::Key_Down:
        if (popup_->isVisible()) {
            moveSelection(1);
            return true;
        }
        if (!listOpen) box_->showPopup();
        return true;
    default:
        return false;
    }
}

bool AddressBar::inPopup(const QObject* o) const {
    if (o == popup_ || o == static_cast<const QObject*>(popup_->windowHandle())) return true;
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && popup_->isAncestorOf(w);
}

bool AddressBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == edit() || watched == box_) {
        if (type == QEvent::KeyPress) return editKey(static_cast<QKeyEvent*>(event));
        if (type == QEvent::FocusOut) {
            listChoice_ = false;
            // A platform that activates the popup as it shows takes the focus from the field: give the
            // activation back and keep the popup.
            if (popup_->isVisible() && QApplication::activeWindow() == popup_) {
                window()->activateWindow();
                return false;
            }
            hidePopup();
        }
        return false;
    }
    if (watched == box_->view()->window()) {
        if (type == QEvent::Hide) {
            listChoice_ = true;
            // A report that belongs to this closing comes at once, in the same event.
            QTimer::singleShot(0, this, [this] { listChoice_ = false; });
        }
        return false;
    }
    if (watched == popup_->viewport() && type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (QListWidgetItem* item = popup_->itemAt(me->position().toPoint()))
            choosePopupRow(popup_->row(item));
        return true;
    }
    // While the popup shows, a click anywhere else hides it. The popup's own window sees the click
    // before the row under the pointer does.
    if (watchingMouse_ &&
        (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) &&
        !inPopup(watched))
        hidePopup();
    if (watchingMouse_ && type == QEvent::ApplicationDeactivate) hidePopup();
    return false;
}

} // namespace velmo
