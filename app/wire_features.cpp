/*
 * Connects the main frame to the bars, dialogs and command modules by storing callbacks in its
 * feature slots. The bars and site features are installed first, then the helper objects are
 * created, and the command handlers that use them are stored after that. Each handler takes a
 * command id and a run flag and passes both on, together with the objects its module works on.
 */
#include "app/wire_features.h"

#include "app/address_bar.h"
#include "app/document_commands.h"
#include "app/frame_bars.h"
#include "app/link_preview.h"
#include "app/main_frame.h"
#include "app/message_notices.h"
#include "app/phrase_commands.h"
#include "app/settings_commands.h"
#include "app/shell_commands.h"
#include "app/site_features.h"
#include "app/view_commands.h"
#include "dialogs/hotkey_dialog.h"
#include "dialogs/password_dialog.h"

namespace velmo {

void wireFeatures(MainFrame& frame, SiteFeatures& site) {
    FrameFeatures& f = frame.features();
    f.openAnsiFile = [&frame](const QString& path) { return loadAnsiFile(frame, path); };
    const FrameBars bars = installFrameBars(frame); // and captureBarLayout
    // The address bar, histories, quick connect, site list and favourites.
    installSiteFeatures(frame, site);
    // The address bar is looked up when the callback runs, not while wiring.
    frame.settingsCommands().cutAddressHistory = [&site] { site.addressBar->historyLimitChanged(); };
    // Phrases and the commands that reach the desktop: children of the frame, they live as long as it.
    auto* phrases = new PhraseCommands(frame);
    auto* shell = new ShellCommands(frame);
    (new LinkPreview(frame.options(), {}, &frame))->watch(*frame.view());
    installMessageNotices(frame);
    // `phrases`, `shell` and `bars` are locals, so the handlers copy them; a reference would
    // dangle once this function returns. The view is asked of the frame again at each command.
    f.commandHandlers = {
        [&frame, &site](int command, bool run) { return runSiteCommand(frame, site, command, run); },
        [&frame](int command, bool run) { return runViewCommand(*frame.view(), command, run); },
        [phrases](int command, bool run) { return phrases->command(command, run); },
        [shell](int command, bool run) { return shell->command(command, run); },
        [&frame](int command, bool run) { return runDocumentCommand(frame, command, run); },
        [&frame, bars](int command, bool run) { return runBarCommand(frame, bars, command, run); },
    };
    f.phraseAccelerator = [phrases](uint8_t modifiers, uint16_t key, bool run) {
        return phrases->accelerator(modifiers, key, run);
    };
    // exec() blocks in a nested event loop until the dialog closes; cancelling it gives false.
    f.runHotkeyDialog = [&frame](const std::string& uiPath) {
        HotkeyDialog dialog(uiPath, &frame);
        return dialog.exec() == QDialog::Accepted;
    };
    f.choosePassword = [](std::string& password) { return askPassword(password, true); };
    f.enterPassword = [] { return enterPassword(QString(), nullptr); };
}

} // namespace velmo
