/*
 * Runs the modal dialogs that change settings and carries an accepted result into the running
 * window. The application's options are compared with a copy taken beforehand, and each group that
 * differs triggers its own refresh. A connection's settings take a longer path: from the file and
 * the live block into the sheet, back to the file, then into the live connection, its key map and
 * its screen. Colours and background are written to the options after their dialog is accepted,
 * and the view is told afterwards.
 */
#include "app/settings_commands.h"

#include "app/command_ids.h"
#include "app/connection_tabs.h"
#include "app/main_frame.h"
#include "dialogs/auto_reply_page.h"
#include "dialogs/background_dialog.h"
#include "dialogs/color_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/options_sheet.h"
#include "dialogs/password_dialog.h"
#include "platform/bell_sound.h"
#include "platform/desktop_capture.h"
#include "sites/keymap.h"
#include "term/connection_list.h"
#include "term/telnet.h"
#include "view/term_view.h"
#include "widgets/color_button.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstring>

namespace velmo {

namespace {

// strncmp stops at a terminator or after kKeyMapNameMaxText bytes, so bytes left behind a shorter
// name do not make equal names differ and cause a needless reload.
bool sameBlockPrefix(const char (&a)[kKeyMapNameBytes], const char (&b)[kKeyMapNameBytes]) {
    return std::strncmp(a, b, kKeyMapNameMaxText) == 0;
}

} // namespace

OptionChanges compareOptions(const AppOptions& before, const AppOptions& after) {
    OptionChanges c;
    c.fontFollowsWindow = before.fontFollowsWindow != after.fontFollowsWindow;
    c.numberTabs = before.numberTabs != after.numberTabs;
    c.buttonStyleTabs = before.buttonStyleTabs != after.buttonStyleTabs;
    c.tabTextColour = before.activeTabTextColor != after.activeTabTextColor;
    c.historyLimit = before.historyLimit != after.historyLimit;
    // Two fields make up one flag here and for the sound: a new file path counts as a sound change
    // even if the mode stays the same.
    c.hotkey = before.hotkeyKey != after.hotkeyKey || before.hotkeyModifiers != after.hotkeyModifiers;
    c.sound = before.soundMode != after.soundMode || before.soundFilePath != after.soundFilePath;
    c.bellJumps = before.switchToMessageTab != after.switchToMessageTab;
    c.scrollbar = before.defaultSite.showScrollbar != after.defaultSite.showScrollbar;
    return c;
}

SettingsCommands::SettingsCommands(MainFrame& frame, BellSound& sound) : frame_(frame), sound_(sound) {}

void SettingsCommands::runOptionsSheet() {
    AppOptions& options = frame_.options();
    // Copied before the sheet gets hold of the live options, because applyOptionChanges finds the
    // new values there; taken later, the copy could equal them and nothing would be refreshed.
    const AppOptions before = options;
    COptionsSheet sheet(options, frame_.paths().keyboardDir, &frame_);
    if (sheet.exec() != QDialog::Accepted) return;
    applyOptionChanges(before);
}

// Expects the live options to hold the new values already. The redraw at the end does not depend
// on a flag, so it also covers options that compareOptions does not look at.
void SettingsCommands::applyOptionChanges(const AppOptions& before) {
    AppOptions& o = frame_.options();
    const OptionChanges c = compareOptions(before, o);
    TermView* view = frame_.view();
    if (c.fontFollowsWindow) {
        if (o.fontFollowsWindow) {
            view->recomputeMetrics();
        } else {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("注意"),
                            QStringLiteral("由於您設定為不使用字型大小隨視窗大小動態調整，\n"
                                           "您必須選擇一種固定字體作為顯示之用。"),
                            QMessageBox::Ok, &frame_);
            box.exec();
            // Runs after the notice is dismissed, as exec() blocks until then.
            frame_.runCommand(cmd::Font);
        }
    }
    if (c.numberTabs) frame_.numberTabsChanged();
    if (c.buttonStyleTabs) frame_.buttonStyleTabsChanged();
    if (c.tabTextColour) {
        frame_.tabStrip()->setActiveTextColor(colorFromStored(o.activeTabTextColor));
        frame_.tabStrip()->update();
    }
    if (c.historyLimit && cutAddressHistory) cutAddressHistory();
    if (c.hotkey) frame_.registerGlobalHotkey(); // replaces the old grab; a refusal is not reported
    if (c.sound) sound_.stop();
    if (c.bellJumps) frame_.setBellJumps(o.switchToMessageTab != 0);
    if (c.scrollbar) view->updateScrollBar();
    view->invalidateAll();
}

void SettingsCommands::runConnectionSettings() {
    ConnectionList& list = frame_.connections();
    // The sheet edits the tab it was opened for, whichever tab is current when it closes.
    TermConnection* const target = list.currentConnection;
    LiveConnection* live = findLive(list, target);
    if (!live || live->closing || live->isDocument()) return;
    AppOptions& options = frame_.options();
    // A copy, not a reference: the connection may be gone when the sheet closes, and the path is
    // needed then to tell whether it still has the same settings file.
    const std::string path = live->settingsPath;

    SiteSettings stored;
    if (!path.empty() && !loadSiteSettings(stored, path, options.defaultSite)) return;
    // Without a file the live settings serve as the stored ones, so the comparisons with `stored`
    // further down work in both cases.
    if (path.empty()) copySettingsFrom(stored, live->settings);
    AutoReplyList replies;
    const PasswordPrompt prompt = passwordPrompt(&frame_);
    if (!readRepliesForEditing(stored, replies, options.masterPassword, prompt)) return;

    // The page shows the live block, except the fields that only run time changes: the reconnect delay
    // being counted down and an auto-reconnect switched off by a disconnect keep the file's values.
    SiteSettings edited = stored;
    copySettingsFrom(edited, live->settings);
    edited.reconnectDelaySeconds = stored.reconnectDelaySeconds;
    edited.autoReconnect = stored.autoReconnect;

    CConnectionSettingsSheet sheet(edited, replies, options.masterPassword, prompt,
                                   frame_.paths().keyboardDir, &frame_);
    // exec() runs its own event loop, in which the window can be destroyed. The guard is tested
    // before `list` is used again, since that reference comes from the frame.
    const QPointer<MainFrame> guard(&frame_);
    const int result = sheet.exec();
    if (result != QDialog::Accepted || !guard) return;
    // The connection may have gone while the sheet was open.
    live = findLive(list, target);
    // The path must be the one the sheet was loaded from, or one site's edits would land in
    // another site's file and connection.
    if (!live || live->closing || live->isDocument() || live->settingsPath != path) return;

    if (!path.empty()) saveSiteSettings(edited, path, options.defaultSite);
    live->autoReplies = withTriggerBytes(sheet.autoReplyPage()->entries());

    // Must come before live->settings is replaced below, as the old key map name is read from
    // there. An unchanged name keeps the map already held.
    if (!sameBlockPrefix(edited.keyMapName, live->settings.keyMapName)) {
        releaseKeyMap(live->keyMap);
        live->keyMap = acquireKeyMap(list.keyboardDir, keyMapNameOf(edited));
    }
    // Untouched run-time fields keep their live state.
    const int32_t liveDelay = live->settings.reconnectDelaySeconds;
    const uint8_t liveReconnect = live->settings.autoReconnect;
    // Starts from the live block, so whatever copySettingsFrom does not carry over keeps its live
    // value.
    SiteSettings block = live->settings;
    copySettingsFrom(block, edited);
    // Example: the file says 30 and the live delay has run down to 12. Left at 30 in the sheet,
    // the block keeps 12; changed to 60, it takes 60.
    if (edited.reconnectDelaySeconds == stored.reconnectDelaySeconds) block.reconnectDelaySeconds = liveDelay;
    if (edited.autoReconnect == stored.autoReconnect) block.autoReconnect = liveReconnect;
    live->settings = std::move(block);
    const int rows = usableRows(live->settings);
    // The scrollback is never less than the visible rows: 0 lines with 24 rows gives 24.
    resizeConnectionScreen(*live, std::max(usableScrollbackLines(live->settings), rows),
                           usableColumns(live->settings), rows);
    if (live->isConnected()) sendWindowSize(*live);
    frame_.view()->recomputeMetrics();
    frame_.view()->updateScrollBar();
    frame_.view()->invalidateAll();
}

void SettingsCommands::runColourDialog() {
    AppOptions& o = frame_.options();
    ColorDialog dialog(o.colorTable, &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    const ColourTable t = dialog.colours();
    // Copies as many entries as ColourTable holds, so that type must not outgrow the array in the
    // options.
    std::copy(t.begin(), t.end(), o.colorTable);
    frame_.view()->invalidateAll();
}

void SettingsCommands::runBackgroundDialog() {
    // While a capture is pending the window is hidden, and a second run would record it as not
    // visible.
    if (capturing_) return;
    AppOptions& o = frame_.options();
    const bool capturable = captureDesktop ? true : desktopCaptureAvailable();
    CBackgroundDlg dialog(o, capturable, &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    const BackgroundChoice choice = dialog.choice();
    o.backgroundMode = choice.mode;
    o.backgroundBrightness = choice.brightness;
    o.backgroundImagePath = choice.path;
    TermView* view = frame_.view();
    // Mode 1 needs a picture of the desktop; the other modes can be prepared at once.
    if (o.backgroundMode != 1) {
        view->prepareBackground();
        return;
    }
    // The desktop without this window on it: hide, let the desktop repaint, capture from a timer.
    capturing_ = true;
    const bool wasVisible = frame_.isVisible();
    frame_.hide();
    QPointer<MainFrame> guard(&frame_);
    QTimer::singleShot(captureDelayMs, &frame_, [this, guard, wasVisible] {
        if (!guard) return;
        // Taken before show(), or the window would be in its own background. The qualified name is
        // needed because the member of the same name hides the platform function.
        const QImage desktop = captureDesktop ? captureDesktop() : velmo::captureDesktop();
        capturing_ = false;
        if (wasVisible) frame_.show();
        frame_.view()->prepareBackground(desktop);
    });
}

} // namespace velmo
