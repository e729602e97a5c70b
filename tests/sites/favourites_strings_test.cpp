#include "sites/favourites_strings.h"

#include "sites/site_tree.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Kind = FavouritesMenuNode::Kind;

const std::array<std::string, 4> kFixed = {"aAdd here\tCtrl+Shift+D", "oOpen all", "eEdit", "hHome"};
const std::string kExample = "dGames\r\nsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000\r\n\r\n";

std::string shape(const FavouritesMenuNode& popup, const FavouritesMenu& m) {
    std::string out;
    for (const FavouritesMenuNode& n : popup.children) {
        if (!out.empty()) out += ",";
        if (n.kind == Kind::Separator) {
            out += "-";
        } else {
            out += favouriteItemText(m.strings[n.index]);
            if (n.kind == Kind::Folder) out += "[" + shape(n, m) + "]";
        }
    }
    return out;
}

TEST(FavouritesMenu, FoldersBecomePopupsWithTheirFixedItems) {
    const FavouritesMenu m = buildFavouritesMenu(kExample, kFixed);
    EXPECT_EQ(shape(m.top, m),
              "Games[Moon,-,Add here,Open all,Edit],Local,-,Add here\tCtrl+Shift+D,Open all,Edit,Home");
    // Every position has its string and id; the two top-level items keep their own commands.
    ASSERT_EQ(m.strings.size(), 13u);
    EXPECT_EQ(m.strings[0], "dGames");
    EXPECT_EQ(m.strings[6], "");
    EXPECT_EQ(m.top.children[0].children[0].id, 501);
    EXPECT_EQ(m.top.children.back().id, kTopLevelHomepageId);
    EXPECT_EQ(m.top.children[m.top.children.size() - 4].id, kTopLevelAddId);
    EXPECT_EQ(topLevelAddIndex(m), 9);

    EXPECT_EQ(favouritesTreePrefix(m, 1), std::string(kFavouritesRootText) + ";Games;");
    EXPECT_EQ(favouritesTreePrefix(m, 7), std::string(kFavouritesRootText) + ";");
    EXPECT_EQ(sitesBeside(m, 4), std::vector<int>{1});  // "open all" of Games
    EXPECT_EQ(sitesBeside(m, 10), std::vector<int>{7}); // of the top level: not Moon inside Games
}

TEST(FavouritesMenu, AddingWritesTheWholeFileWithTheSiteAtTheFolderEnd) {
    struct Case {
        const char* what;
        std::string file;
        bool inGames; // the add item of Games, else the top level one
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"into Games", kExample, true,
         "dGames\r\nsMoon\t192.0.2.7\r\nsSun\t192.0.2.9\r\n\r\nsLocal\t127.0.0.1:3000\r\n\r\n"},
        {"top level", kExample, false,
         "dGames\r\nsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000\r\nsSun\t192.0.2.9\r\n\r\n"},
        // Without its final empty line the new site still goes after the last one, and the file gets
        // its empty line.
        {"no final empty line", "sLocal\th", false, "sLocal\th\r\nsSun\t192.0.2.9\r\n\r\n"},
        // Lines of other kinds stay; what follows the end of the top list goes.
        {"other lines", "xnote\r\nsA\th\r\n\r\nsAfter\th\r\n", false,
         "xnote\r\nsA\th\r\nsSun\t192.0.2.9\r\n\r\n"},
        // A file that ends inside a folder: the folder is closed.
        {"open folder", "dF\r\nsA\th", false, "dF\r\nsA\th\r\n\r\nsSun\t192.0.2.9\r\n\r\n"},
        {"empty", "", false, "sSun\t192.0.2.9\r\n\r\n"},
    };
    for (const Case& k : cases) {
        const FavouritesMenu m = buildFavouritesMenu(k.file, kFixed);
        int index = topLevelAddIndex(m);
        if (k.inGames) index = m.top.children[0].children[2].index;
        ASSERT_EQ(m.strings[index][0], 'a') << k.what;
        EXPECT_EQ(favouritesFileWithAdded(m, index, "sSun\t192.0.2.9"), k.expected) << k.what;
    }
}

TEST(FavouritesMenu, AddingNeverRepeatsANameInItsFolder) {
    struct Case {
        const char* what;
        bool inGames;
        std::string line, expectedLine;
    };
    const std::string file = "dGames\r\nsMoon\th\r\ndMoon3\r\n\r\n\r\nsSun\th\r\nssun2\th\r\n\r\n";
    const std::vector<Case> cases = {
        {"a site's name, case ignored", false, "sSUN\t192.0.2.9", "sSUN3\t192.0.2.9"},
        {"a folder's name", true, "sMoon3\tx", "sMoon32\tx"},
        {"a name used only in another folder", false, "sMoon\tx", "sMoon\tx"},
        {"inside the folder, the top level's name is free", true, "sSun\tx", "sSun\tx"},
        {"the next free number after the taken ones", true, "sMoon\tx", "sMoon2\tx"},
    };
    for (const Case& k : cases) {
        const FavouritesMenu m = buildFavouritesMenu(file, kFixed);
        int index = topLevelAddIndex(m);
        if (k.inGames) index = m.top.children[0].children[3].index;
        ASSERT_EQ(m.strings[index][0], 'a') << k.what;
        const std::string out = favouritesFileWithAdded(m, index, k.line);
        EXPECT_NE(out.find(k.expectedLine + "\r\n"), std::string::npos) << k.what << ": " << out;
        EXPECT_EQ(out.size(), file.size() + k.expectedLine.size() + 2) << k.what;
    }
}

TEST(FavouritesMenu, FixedItemsSurviveAMissingFile) {
    const FavouritesMenu m = buildFavouritesMenu(std::nullopt, kFixed);
    EXPECT_EQ(shape(m.top, m), "Add here\tCtrl+Shift+D,Open all,Edit,Home");
    EXPECT_EQ(favouritesFileWithAdded(m, topLevelAddIndex(m), "sSun\th"), "sSun\th\r\n\r\n");
    // Fixed strings from a popup with fewer items than four: bare letters.
    EXPECT_EQ(fixedFavouriteStrings({"x", "y"}), (std::array<std::string, 4>{"a", "o", "ex", "hy"}));
}

TEST(FavouritesMenu, IdsNeverPassTheirRange) {
    std::string file;
    for (int i = 0; i < 3000; ++i) file += "dF" + std::to_string(i) + "\r\nsS\th\r\n";
    const FavouritesMenu m = buildFavouritesMenu(file, kFixed);
    int highest = 0;
    std::vector<const FavouritesMenuNode*> pending{&m.top};
    while (!pending.empty()) {
        const FavouritesMenuNode* n = pending.back();
        pending.pop_back();
        for (const auto& c : n->children) {
            if (c.id != kTopLevelAddId && c.id != kTopLevelHomepageId) highest = std::max(highest, c.id);
            pending.push_back(&c);
        }
    }
    EXPECT_LE(highest, kFavouritesLastId);
    EXPECT_LE(m.strings.size(), size_t(kFavouritesLastId - kFavouritesFirstId + 1));
    // Every folder that was opened is closed, and the top level still ends with the fixed items.
    EXPECT_EQ(m.strings[topLevelAddIndex(m)][0], 'a');
    EXPECT_EQ(m.strings.back()[0], 'h');
    // The lines left out of the menu stay in the file.
    EXPECT_EQ(favouritesFileWithAdded(m, topLevelAddIndex(m), "sNew\th").size(),
              file.size() + 3000 * 2 + 2 + 8);
}

TEST(FavouritesMenu, FoldersBeyondTheTreesDepthStayOutOfTheMenu) {
    std::string file;
    for (int i = 0; i < 100000; ++i) file += "dF\r\nsS" + std::to_string(i) + "\th\r\n";
    for (int i = 0; i < 100000; ++i) file += "\r\n";
    file += "sAfter\th\r\n\r\n";
    const FavouritesMenu m = buildFavouritesMenu(file, kFixed);
    size_t depth = 1;
    const FavouritesMenuNode* n = &m.top.children[0];
    while (n->children.size() > 1 && n->children[1].kind == Kind::Folder) n = &n->children[1], ++depth;
    EXPECT_EQ(depth, kMaxTreeDepth);
    EXPECT_EQ(m.strings[n->children[0].index], "sS" + std::to_string(kMaxTreeDepth - 1) + "\th");
    EXPECT_EQ(m.strings[m.top.children[1].index], "sAfter\th") << "the top list goes on after them";
    // Adding keeps the lines the menu left out.
    EXPECT_EQ(favouritesFileWithAdded(m, topLevelAddIndex(m), "sNew\th").size(), file.size() + 8);
}

} // namespace
} // namespace velmo
