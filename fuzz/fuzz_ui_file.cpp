// The UI file (configDir + "UI"): menus and accelerators parsed into the plain model, walked, written back;
// no popup nests past the depth limit.
#include "sites/ui_file.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    UiDefinition ui;
    if (!parseUiFile(std::string_view(reinterpret_cast<const char*>(data), size), ui)) return 0;
    for (int i = -1; i < static_cast<int>(ui.records.size()); ++i) (void)childrenOf(ui, i);
    std::vector<size_t> depth(ui.records.size(), 1);
    for (size_t i = 0; i < ui.records.size(); ++i) {
        const int parent = ui.records[i].parent;
        if (parent >= static_cast<int>(i)) __builtin_trap(); // a parent comes before its children
        if (parent >= 0) depth[i] = depth[static_cast<size_t>(parent)] + 1;
        if (depth[i] > kMaxMenuDepth) __builtin_trap();
    }
    for (int i = 0; i < static_cast<int>(ui.records.size()); ++i) {
        (void)reachesMenu(ui, i);
        (void)mnemonicOf(ui.records[static_cast<size_t>(i)].text);
    }
    const std::string written = uiFileBytes(ui);
    UiDefinition again;
    if (!parseUiFile(written, again) || uiFileBytes(again) != written) __builtin_trap();
    return 0;
}
