// What the favourites menu is made of: one string per menu position ("s" site, "d" folder, "-" the
// separator before a folder's fixed items, "" the end of a folder, "a"/"o"/"e"/"h" the fixed items),
// the nesting of the popups and command ids, and the favourites file written back when a site is added.
// No Qt here; app/favourites_menu.h makes the menus.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr int kFavouritesFirstId = 500, kFavouritesLastId = 6000;
inline constexpr int kTopLevelAddId = 32786, kTopLevelHomepageId = 32848;

struct FavouritesMenuNode {
    enum class Kind : uint8_t { Item, Folder, Separator };
    Kind kind = Kind::Folder;
    int id = 0;     // the command: 500 + index, or one of the two top-level ids
    int index = -1; // into FavouritesMenu::strings; -1 for the top popup
    std::vector<FavouritesMenuNode> children;
};

struct FavouritesMenu {
    std::vector<std::string> strings;
    std::vector<int> folderOf; // per string: the index of its folder's "d" string, -1 at the top level
    FavouritesMenuNode top;
    // The file as it is written back: every folder closed, ending with the top list's empty line.
    std::vector<std::string> lines;
    std::vector<int> lineOf;     // per string: its line, -1 for the fixed items and separators
    std::vector<size_t> closeOf; // per line of a "d": the line that ends its list
};

// The four fixed items' strings as the UI file's favourites popup gives them: its last four texts with
// "a", "o", "e", "h" in front (bare letters for texts that are missing).
std::array<std::string, 4> fixedFavouriteStrings(const std::vector<std::string>& lastMenuTexts);

// Builds the menu from the file's bytes (nullopt: the file could not be read; the fixed items stay).
// Ids never pass 6000: lines that would need more are left out of the menu, not out of the file; so are
// folders nested deeper than the site tree keeps (kMaxTreeDepth).
FavouritesMenu buildFavouritesMenu(const std::optional<std::string>& fileBytes,
                                   const std::array<std::string, 4>& fixed);

// "BBS我的最愛;" and the enclosing folders' names, each followed by ";" (Big5).
std::string favouritesTreePrefix(const FavouritesMenu& m, int index);
// The site strings lying directly in the folder of string `index`, in menu order.
std::vector<int> sitesBeside(const FavouritesMenu& m, int index);
// The file bytes with `siteLine` ("s" name TAB address, no line end) added at the end of the folder of
// the add item at `index`, under the folder's next free name (sites/site_tree_edit.h freeName).
std::string favouritesFileWithAdded(const FavouritesMenu& m, int index, std::string_view siteLine);
// The index of the top-level add item, or -1 when the fixed items are missing.
int topLevelAddIndex(const FavouritesMenu& m);

// Text an item shows: the string after its letter, for a site only up to its TAB; `cutAtTab` for the
// fixed items inside folders.
std::string favouriteItemText(std::string_view s, bool cutAtTab = false);

} // namespace velmo
