// Site tree files (BBSList, BBSFavorites, Homepage): parsed under a root, formatted, parsed again.
#include "sites/site_tree.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    SiteNode root;
    parseTreeText(root, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = formatTreeText(root);
    SiteNode again;
    parseTreeText(again, text);
    if (formatTreeText(again) != text) __builtin_trap();
    return 0;
}
