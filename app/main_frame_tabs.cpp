// MainFrame: the tab operations (add, switch, close, move, numbering) and the tab menu.
#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/document_commands.h"
#include "app/main_frame.h"
#include "app/status_text.h"
#include "dialogs/message_box.h"
#include "platform/qt_text.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "view/term_view.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>
#include <utility>

namespace velmo {

int MainFrame::tabCount() const {
    return tabs_->count();
}

// Callers take a null result to mean that there is no connection at that position.
TermConnection* MainFrame::connectionAt(int position) const {
    return tabs_->connectionAt(position);
}

int MainFrame::positionOf(const TermConnection* c) const {
    return tabs_->positionOf(c);
}

int MainFrame::selectedTab() const {
    return tabs_->currentIndex();
}

QString MainFrame::tabText(int position) const {
    return tabs_->tabText(position);
}

// With numbering on, the tab at position 0 named abc reads "1.abc". The name is filled in last, so
// a percent sequence inside it is not taken for a place marker.
QString MainFrame::tabLabel(int position, const TermConnection& c) const {
    const QString name = big5ToQString(c.name);
    return options_.numberTabs ? QStringLiteral("%1.%2").arg(position + 1).arg(name) : name;
}

namespace {

// The name, which a short label may cut, and where the tab goes.
QString tabToolTip(const TermConnection& c) {
    const QString name = big5ToQString(c.name);
    if (c.isDocument()) return plainToolTip(name);
    return plainToolTip(name + QLatin1Char('\n') + big5ToQString(formatAddress(c.kind, c.address, c.port)));
}

} // namespace

void MainFrame::addTab(TermConnection& c) {
    // QTabBar makes the first tab added to an empty strip current and signals it. Blocking that
    // keeps adding a tab apart from switching to it.
    const QSignalBlocker block(tabs_);
    // The count before the insertion is the new tab's position: with two tabs open the new one is
    // at position 2 and is numbered 3.
    const int position = tabs_->addTab(tabLabel(tabs_->count(), c));
    tabs_->setConnectionAt(position, &c);
    tabs_->setTabToolTip(position, tabToolTip(c));
    tabs_->update();
    if (tabs_->count() == 1) layoutChildren(); // the strip shows from its first tab on
}

// Rewrites the labels from this position to the end; a negative position means all of them.
void MainFrame::renumberFrom(int position) {
    for (int i = tabs_->count() - 1; i >= std::max(position, 0); --i)
        if (const TermConnection* c = connectionAt(i)) tabs_->setTabText(i, tabLabel(i, *c));
}

void MainFrame::numberTabsChanged() {
    renumberFrom(0);
}

// Qt redraws the strip in the other style at once; tabs at the bottom keep their shape only as tabs.
void MainFrame::buttonStyleTabsChanged() {
    const bool buttons = options_.buttonStyleTabs != 0;
    tabs_->setButtonStyle(buttons);
    tabs_->setShape(options_.tabsAtBottom && !buttons ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    layoutChildren();
}

void MainFrame::setDocumentTabText(int position, const std::string& fileName) {
    if (position < 0 || position >= tabs_->count()) return;
    // The limit counts bytes of the Big5 name, so it leaves room for 12 ASCII letters or 6 Chinese
    // characters.
    const QString shortName = big5ToQString(std::string_view(fileName).substr(0, 12));
    tabs_->setTabText(position, options_.numberTabs ? QStringLiteral("%1.%2").arg(position + 1).arg(shortName)
                                                    : shortName);
}

void MainFrame::tabImageChanged(TermConnection& c) {
    if (positionOf(&c) >= 0) tabs_->update();
}

// The counterpart of frameSideOfSwitch for when no connection is current; the title falls back to
// the bare program name.
void MainFrame::showNoTab() {
    view_->currentChanged();
    view_->setFocus();
    view_->recomputeMetrics();
    layoutChildren();
    view_->updateScrollBar();
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    if (features_.refreshAddressText) features_.refreshAddressText();
    refreshStatusText();
    view_->update();
}

// Makes the connection at this position current. The engine is told first, and its report through
// tabSelected then moves the strip and refreshes the frame. A position without a connection ends
// in showNoTab.
void MainFrame::switchToTab(int position) {
    TermConnection* c = connectionAt(position);
    const bool already = c && c == list_.currentConnection;
    makeCurrent(list_, c); // the engine's part; a change comes back through tabSelected
    if (!c) {
        // No change is reported for a connection that is already current, so a highlight that
        // stands on another tab is put right here.
        showNoTab();
    } else if (already && tabs_->currentIndex() != position) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(position);
    }
}

void MainFrame::tabSelected(TermConnection& c) {
    const int position = positionOf(&c);
    if (position >= 0) frameSideOfSwitch(c, position);
}

void MainFrame::frameSideOfSwitch(TermConnection& c, int position) {
    view_->currentChanged();
    view_->setFocus();
    {
        // Without the block, moving the highlight would be signalled as a new selection in the
        // middle of this switch.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(position);
    }
    tabs_->update();
    refreshStatusText();
    if (features_.refreshAddressText) features_.refreshAddressText();
    layoutChildren(); // the colour bar follows a document tab
    view_->updateScrollBar();
    setWindowTitle(big5ToQString(c.name) + QStringLiteral(" - ") + QString::fromLatin1(kProgramTitle));
}

// While a modal dialog is open the switch is put off, and a timer looks every 100 ms whether the
// dialog has gone. Only the latest tab to ring is remembered, but a raise asked for by an earlier
// one still counts.
void MainFrame::switchToRungTab(TermConnection& c, bool raise) {
    if (QApplication::activeModalWidget()) {
        pendingBellTab_ = &c;
        pendingBellRaise_ = pendingBellRaise_ || raise;
        if (!pendingBellTimer_) {
            pendingBellTimer_ = new QTimer(this);
            pendingBellTimer_->setInterval(100);
            connect(pendingBellTimer_, &QTimer::timeout, this, [this] {
                if (QApplication::activeModalWidget()) return;
                pendingBellTimer_->stop();
                // The pending values are taken out and cleared before the call, which may store
                // new ones. A null here means that the tab was closed while waiting.
                TermConnection* rung = std::exchange(pendingBellTab_, nullptr);
                const bool again = std::exchange(pendingBellRaise_, false);
                if (rung) switchToRungTab(*rung, again && QApplication::activeWindow());
            });
        }
        pendingBellTimer_->start();
        return;
    }
    const int position = positionOf(&c);
    if (position >= 0) switchToTab(position);
    if (raise && !isMinimized()) this->raise();
}

// The tab goes first, then another connection becomes current, and only then is the old one
// closed, so the view has left it by that time.
void MainFrame::closeTabAt(int position) {
    TermConnection* c = connectionAt(position);
    if (!c) return;
    // The waiting bell switch must not keep a pointer to a connection that is about to be closed.
    if (c == pendingBellTab_) pendingBellTab_ = nullptr;
    // Read up front, before the switch below can change it.
    TermConnection* remembered = list_.previousConnection;
    {
        const QSignalBlocker block(tabs_);
        tabs_->removeTab(position);
        if (options_.numberTabs) renumberFrom(position);
        // The tab to the right takes over the position. Closing the last of three leaves position
        // 2 equal to the count of 2, so it becomes 1; closing the only tab gives -1, which means
        // none.
        if (position == tabs_->count()) --position;
        if (position >= 0) tabs_->setCurrentIndex(position);
    }
    // The position is looked up after the removal, so it already allows for the shift. A
    // remembered connection without a tab is passed over.
    if (options_.returnToPreviousTab && remembered != c && positionOf(remembered) >= 0)
        position = positionOf(remembered);
    switchToTab(position);
    closeConnection(list_, *c);
    tabs_->update();
}

void MainFrame::closeTab(TermConnection& c) {
    closeTabAt(positionOf(&c));
}

void MainFrame::closeCurrentTab() {
    const int position = tabs_->currentIndex();
    TermConnection* c = connectionAt(position);
    if (!c) return;
    // A document with changes gets the question about them instead of the plain one.
    if (c->isDocument() && c->modified) {
        if (!askOkCancel(this, unsavedDocumentQuestion())) return;
    } else if ((c->isConnected() || c->isDocument()) && options_.confirmCloseConnected &&
               !askOkCancel(this, QStringLiteral("確定關閉?"))) {
        return;
    }
    // Looked up again because tabs may have moved while the question was open.
    closeTabAt(positionOf(c));
}

void MainFrame::backToPreviousTab() {
    const int position = positionOf(list_.previousConnection);
    if (position >= 0) switchToTab(position);
}

void MainFrame::previousTab() {
    const int count = tabs_->count();
    const int selected = tabs_->currentIndex();
    if (count == 0) return;
    // Wrapping needs a second tab: from position 0 of three it goes to 2, while a single tab stays
    // as it is.
    if (selected > 0)
        switchToTab(selected - 1);
    else if (options_.tabSwitchWraps && count > 1)
        switchToTab(count - 1);
}

void MainFrame::nextTab() {
    const int count = tabs_->count();
    const int selected = tabs_->currentIndex();
    if (count == 0) return;
    if (selected + 1 < count)
        switchToTab(selected + 1);
    else if (options_.tabSwitchWraps)
        switchToTab(0);
}

// The index counts from 0; a number beyond the tabs, or that of the current tab, does nothing.
void MainFrame::tabByNumber(int index) {
    if (index >= 0 && index < tabs_->count() && index != tabs_->currentIndex()) switchToTab(index);
}

void MainFrame::lastTab() {
    if (tabs_->count() > 0) switchToTab(tabs_->count() - 1);
}

// A tab dropped onto another: the source goes, and comes back at the drop tab's position as counted
// before it went. The current connection stays current and highlighted.
void MainFrame::moveTab(int from, int onto) {
    TermConnection* c = connectionAt(from);
    if (!c || onto < 0 || onto >= tabs_->count() || onto == from) return;
    const QSignalBlocker block(tabs_);
    tabs_->removeTab(from);
    // For tabs A B C, moving 0 onto 2 gives B C A, and moving 2 onto 0 gives C A B. The inserted
    // tab is a new one, so its connection, tooltip and label have to be set again.
    const int position = tabs_->insertTab(onto, QString());
    tabs_->setConnectionAt(position, c);
    tabs_->setTabToolTip(position, tabToolTip(*c));
    tabs_->setTabText(position, tabLabel(position, *c));
    // Positions below the smaller of the two keep their numbers.
    if (options_.numberTabs) renumberFrom(std::min(from, onto));
    // Removing and inserting can shift Qt's own current index, so it is set again from the
    // engine's current connection.
    const int current = positionOf(list_.currentConnection);
    if (current >= 0) tabs_->setCurrentIndex(current);
    tabs_->update();
}

void MainFrame::showTabMenu(int position, const QPoint& globalPos) {
    TermConnection* c = connectionAt(position);
    if (!c) return;
    // The clicked tab becomes current first, so that the menu's state and its commands refer to
    // it.
    switchToTab(position);
    QMenu* menu = tabMenu_;
    if (c->isDocument())
        if (QMenu* editor = uiPopup(kEditorMenuPosition)) menu = editor;
    // The close item goes to the end of the menu next to the tabs: last when they are at the
    // bottom, otherwise first. With five items and bottom tabs p is 5, before is null, and both
    // additions are appended.
    const int p = options_.tabsAtBottom ? static_cast<int>(menu->actions().size()) : 0;
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    auto* close = new QAction(QStringLiteral("關閉這個分頁 (&C)"), menu);
    close->setData(cmd::CloseTab);
    connect(close, &QAction::triggered, this, [this] { runCommand(cmd::CloseTab); });
    const QList<QAction*> actions = menu->actions();
    QAction* before = p < actions.size() ? actions[p] : nullptr;
    if (p > 0) {
        menu->insertAction(before, separator);
        menu->insertAction(before, close);
    } else {
        menu->insertAction(before, close);
        menu->insertAction(before, separator);
    }
    updateMenu(menu);
    menu->exec(globalPos);
    // The menu outlives this call, so the two additions are taken out again; otherwise they would
    // pile up with each opening.
    menu->removeAction(separator);
    menu->removeAction(close);
    delete separator;
    delete close;
}

} // namespace velmo
