// The UI file (configDir + "UI"): menus and accelerators parsed into the plain model, walked, written back.
#include "sites/ui_file.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    UiDefinition ui;
    if (!parseUiFile(std::string_view(reinterpret_cast<const char*>(data), size), ui)) return 0;
    for (int i = -1; i < static_cast<int>(ui.records.size()); ++i) (void)childrenOf(ui, i);
    for (int i = 0; i < static_cast<int>(ui.records.size()); ++i) {
        (void)reachesMenu(ui, i);
        (void)mnemonicOf(ui.records[static_cast<size_t>(i)].text);
    }
    const std::string written = uiFileBytes(ui);
    UiDefinition again;
    if (!parseUiFile(written, again) || uiFileBytes(again) != written) __builtin_trap();
    return 0;
}
