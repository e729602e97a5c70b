#include "app/wire_features.h"

#include "app/hotkey_dialog.h"
#include "app/main_frame.h"
#include "app/phrase_commands.h"
#include "app/shell_commands.h"
#include "app/view_commands.h"
#include "sites/ui/password_dialog.h"

namespace velmo {

void wireFeatures(MainFrame& frame) {
    FrameFeatures& f = frame.features();
    auto* phrases = new PhraseCommands(frame); // children of the frame: they live as long as it
    auto* shell = new ShellCommands(frame);
    f.viewCommand = [&frame, phrases, shell](int command, bool run) {
        return runViewCommand(*frame.view(), command, run) || phrases->command(command, run) ||
               shell->command(command, run);
    };
    f.phraseAccelerator = [phrases](uint8_t modifiers, uint16_t key, bool run) {
        return phrases->accelerator(modifiers, key, run);
    };
    f.runHotkeyDialog = [&frame](const std::string& uiPath) {
        HotkeyDialog dialog(uiPath, &frame);
        return dialog.exec() == QDialog::Accepted;
    };
    f.choosePassword = [](std::string& password) { return askPassword(password, true); };
    f.enterPassword = [] { return enterPassword(QString(), nullptr); };
}

const std::vector<std::string_view>& featuresNotBuilt() {
    static const std::vector<std::string_view> names = {
        "openAnsiFile",       // ANSI editor documents from files
        "addToAddressList",   // the address bar
        "refreshAddressText", //
        "focusAddressBox",    //
        "buildHistoryMenu",   // address and connection history
        "writeHistory",       //
        "destroyAddressPopup",
        "rebuildFavouritesMenu", // favourites
        "captureBarLayout",      // toolbars and rebar bands
    };
    return names;
}

} // namespace velmo
