// Site tree files (BBSList, BBSFavorites, Homepage): parsed under a root, formatted, parsed again, with
// the nesting never past the depth limit; and the favourites menu built from the same bytes.
#include "sites/favourites_strings.h"
#include "sites/site_tree.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

// Walks the tree with its own stack of node and depth pairs, so deep nesting uses heap and not
// call stack. The root counts as 0 and only folders add a level: a folder inside a folder under
// the root gives 2.
size_t treeDepth(const velmo::SiteNode& root) {
    size_t deepest = 0;
    std::vector<std::pair<const velmo::SiteNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        for (const auto& child : n->children)
            if (child->kind == velmo::SiteNodeKind::Folder) {
                deepest = std::max(deepest, depth + 1);
                pending.push_back({child.get(), depth + 1});
            }
    }
    return deepest;
}

// The same walk over the menu. Its children are held by value, so the stacked pointers stay valid
// only while the menu is left unchanged.
size_t menuDepth(const velmo::FavouritesMenuNode& top) {
    size_t deepest = 0;
    std::vector<std::pair<const velmo::FavouritesMenuNode*, size_t>> pending{{&top, 0}};
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        for (const auto& child : n->children)
            if (child.kind == velmo::FavouritesMenuNode::Kind::Folder) {
                deepest = std::max(deepest, depth + 1);
                pending.push_back({&child, depth + 1});
            }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SiteNode root;
    parseTreeText(root, bytes);
    if (treeDepth(root) > kMaxTreeDepth) __builtin_trap();
    const std::string text = formatTreeText(root);
    SiteNode again;
    parseTreeText(again, text);
    // Compares the two formatted texts and not the input, which need not be in the form
    // formatTreeText writes.
    if (formatTreeText(again) != text) __builtin_trap();

    // Built from the raw bytes, not from the formatted text, so the menu code meets irregular
    // input directly.
    const FavouritesMenu menu =
        buildFavouritesMenu(std::string(bytes), {"aAdd\tCtrl+D", "oOpen all", "eEdit", "hHome"});
    if (menuDepth(menu.top) > kMaxTreeDepth) __builtin_trap();
    const int add = topLevelAddIndex(menu);
    // Whatever the file held, the index passed on below must not be negative.
    if (add < 0) __builtin_trap();
    (void)favouritesFileWithAdded(menu, add, "sNew\th");
    return 0;
}
