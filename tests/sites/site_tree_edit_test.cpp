/*
 * Checks the edits of the site tree that must keep settings files in step with the nodes: copying,
 * moving, renaming and deleting, along with the name, depth and search rules around them. A site's
 * file path is worked out from its place in the tree, so any edit that changes a name or a parent
 * also changes which file the site reads. The tests therefore note a path before an edit and look
 * at both the old and the new place afterwards. Each works on a scratch folder and a tree of its
 * own.
 */
#include "sites/site_tree_edit.h"

#include "sites/site_extras.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmo {
namespace {

using test::ScratchDir;

struct Edit : ::testing::Test {
    ScratchDir config;
    SiteTree tree;
    // These references are bound when the fixture is built, so tree has to be declared before
    // them.
    SiteNode& fav = *tree.roots[kFavouritesRoot];
    SiteNode& list = *tree.roots[kSiteListRoot];
    SiteNode& home = *tree.roots[kHomepageRoot];

    // Without settings no file is written. A file found later for such a site was left there by
    // something else, which several tests rely on.
    SiteNode& site(SiteNode& parent, const std::string& name, const std::string& settings = "") {
        SiteNode& n = addChild(parent, SiteNodeKind::Site, name + "\thost");
        if (!settings.empty()) test::writeRawFile(fileOf(n), settings);
        return n;
    }
    // The path follows the node's present place. To check the old file after a move, rename or
    // delete, keep this string from before the edit.
    std::string fileOf(const SiteNode& n) { return siteFilePath(n, config.path); }
    std::string contents(const SiteNode& n) { return test::readRawFile(fileOf(n)); }
    bool hasFile(const SiteNode& n) { return std::filesystem::exists(fileOf(n)); }
    // Only the part before the TAB is listed, in child order, so one string checks names and
    // positions together.
    static std::string names(const SiteNode& parent) {
        std::string out;
        for (const auto& c : parent.children) out += (out.empty() ? "" : ",") + std::string(nodeName(*c));
        return out;
    }
};

TEST_F(Edit, NamesThatCannotBeFileNamesAreRefused) {
    struct Case {
        std::string name;
        NameCheck expected;
    };
    // The TAB divides name from address in a node's text, and ";" joins the levels of the tree in
    // a settings file name. A name containing either could be read as something else.
    const std::vector<Case> cases = {
        {"Moon", NameCheck::Ok},
        {"\xb3\x5c", NameCheck::Ok}, // 許: its trail byte is "\", but it is no backslash
        {"", NameCheck::Empty},
        {".", NameCheck::Reserved},
        {"..", NameCheck::Reserved},
        {"a..b", NameCheck::Ok},
        {"a/b", NameCheck::BadCharacter},
        {"a\\b", NameCheck::BadCharacter},
        {"a;b", NameCheck::BadCharacter},
        {"a\tb", NameCheck::BadCharacter},
        {"a\rb", NameCheck::BadCharacter},
        {"a\nb", NameCheck::BadCharacter},
        {std::string("a\0b", 3), NameCheck::BadCharacter},
    };
    for (const Case& k : cases) EXPECT_EQ(checkNodeName(k.name), k.expected) << k.name;
    EXPECT_TRUE(addressIsAcceptable("127.0.0.1:3000"));
    // The address shares the node's one line of text with the name, so a TAB or a line end in it
    // is refused too.
    EXPECT_FALSE(addressIsAcceptable("a\tb"));
    EXPECT_FALSE(addressIsAcceptable("a\nb"));
}

TEST_F(Edit, FreeNamesCountOnFromTwo) {
    site(fav, "Moon");
    site(fav, "moon2");
    addChild(fav, SiteNodeKind::Folder, "Games");
    EXPECT_EQ(freeName(fav, "Sun"), "Sun");
    // Case is ignored when looking for a clash, but the wanted spelling is kept. "MOON" clashes
    // with "Moon" and "MOON2" with "moon2", so the answer is "MOON3".
    EXPECT_EQ(freeName(fav, "MOON"), "MOON3");
    EXPECT_EQ(freeName(fav, "games"), "games2"); // folders count too: their sites' files would mix
    // The node given last doesn't count as a clash, so a site can keep the name it already has.
    EXPECT_EQ(freeName(fav, "Moon", fav.children[0].get()), "Moon");
}

TEST_F(Edit, CopiesTakeAFreeNameAndTheirOwnFile) {
    SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
    SiteNode& moon = site(games, "Moon", "moon settings");
    SiteNode& other = site(list, "Moon", "other site's settings");

    // Copying into a folder with a "Moon" must not overwrite that site's file.
    SiteNode* copy = copyNodeWithFiles(moon, list, SIZE_MAX, config.path);
    ASSERT_NE(copy, nullptr);
    // Only the name part gets the number; the address after the TAB is copied unchanged.
    EXPECT_EQ(copy->text, "Moon2\thost");
    EXPECT_EQ(contents(other), "other site's settings");
    EXPECT_EQ(contents(*copy), "moon settings");
    EXPECT_EQ(contents(moon), "moon settings");

    // A folder copy copies every file below it.
    SiteNode* folderCopy = copyNodeWithFiles(games, fav, SIZE_MAX, config.path);
    ASSERT_NE(folderCopy, nullptr);
    // Only the folder on top needs a new name. The sites in it keep theirs, as "Games2" in their
    // path already sets their files apart.
    EXPECT_EQ(folderCopy->text, "Games2");
    EXPECT_EQ(contents(*folderCopy->children[0]), "moon settings");

    // A site without a file leaves none at its new place, even where a stale one lay.
    SiteNode& bare = site(home, "Bare");
    // The stale file is put exactly where the copy of "Bare" will look. If it stayed, the copy
    // would take on settings its source never had.
    test::writeRawFile(config.file(siteFileName(std::string(kFavouritesRootText) + ";Bare")), "stale");
    SiteNode* bareCopy = copyNodeWithFiles(bare, fav, SIZE_MAX, config.path);
    EXPECT_FALSE(hasFile(*bareCopy));

    // Into itself or below itself: refused.
    EXPECT_EQ(copyNodeWithFiles(games, games, 0, config.path), nullptr);
    // The target lies below the favourites root, so this copy would have to contain itself.
    EXPECT_EQ(copyNodeWithFiles(fav, *folderCopy, 0, config.path), nullptr);
}

TEST_F(Edit, MovesTakeTheFilesAlong) {
    SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
    SiteNode& inner = addChild(games, SiteNodeKind::Folder, "Inner");
    SiteNode& moon = site(inner, "Moon", "moon settings");
    SiteNode& sun = site(fav, "Sun", "sun settings");
    // A site and a folder of one name clash as well, which is why the moved folder arrives as
    // "Games2".
    site(list, "Games", "a site named like the folder");
    const std::string oldMoon = fileOf(moon);

    // Moving a folder moves the files of every site below it.
    ASSERT_EQ(moveNodeWithFiles(games, list, 0, config.path), &games);
    EXPECT_EQ(names(list), "Games2,Games");
    EXPECT_EQ(contents(moon), "moon settings");
    EXPECT_FALSE(std::filesystem::exists(oldMoon));
    EXPECT_EQ(contents(*list.children[1]), "a site named like the folder");

    // Within one folder: the index counts the children before the move.
    SiteNode& star = site(fav, "Star");
    // The children are Sun and Star, so index 2 means behind Star. Once Sun is taken out that
    // place is index 1; using 2 unadjusted would point past the end.
    ASSERT_NE(moveNodeWithFiles(sun, fav, 2, config.path), nullptr);
    EXPECT_EQ(names(fav), "Star,Sun");
    // Sun doesn't clash with itself when moved inside its own folder: it remains "Sun" and still
    // finds its file.
    EXPECT_EQ(contents(sun), "sun settings");
    ASSERT_NE(moveNodeWithFiles(sun, fav, 0, config.path), nullptr);
    EXPECT_EQ(names(fav), "Sun,Star");
    (void)star;

    // Into itself: refused, nothing changes; roots never move.
    EXPECT_EQ(moveNodeWithFiles(games, inner, 0, config.path), nullptr);
    EXPECT_EQ(moveNodeWithFiles(fav, list, 0, config.path), nullptr);
    EXPECT_EQ(names(list), "Games2,Games");
}

TEST_F(Edit, CopiesAndMovesNeverNestPastTheDepthTheReaderKeeps) {
    // A root has depth 0 and each folder below it adds one, so the loop ends one level short of
    // the limit.
    SiteNode* deep = &fav;
    for (size_t i = 1; i < kMaxTreeDepth; ++i)
        deep = &addChild(*deep, SiteNodeKind::Folder, "L" + std::to_string(i));
    ASSERT_EQ(folderDepth(*deep), kMaxTreeDepth - 1);
    SiteNode& one = addChild(list, SiteNodeKind::Folder, "One");
    site(one, "Moon", "moon settings");
    SiteNode& two = addChild(list, SiteNodeKind::Folder, "Two");
    addChild(two, SiteNodeKind::Folder, "Inner");
    // Two brings two levels, itself and Inner, which makes kMaxTreeDepth + 1. The whole subtree
    // has to be measured, not just the node on top.
    EXPECT_EQ(copyNodeWithFiles(two, *deep, 0, config.path), nullptr);
    EXPECT_EQ(moveNodeWithFiles(two, *deep, 0, config.path), nullptr);
    EXPECT_EQ(two.parent, &list) << "refused: nothing moved";
    EXPECT_TRUE(deep->children.empty());
    // One brings a single level and lands exactly on the limit, since the site inside it doesn't
    // count.
    SiteNode* copy = copyNodeWithFiles(one, *deep, 0, config.path);
    ASSERT_NE(copy, nullptr) << "a folder of sites fits at the limit";
    EXPECT_EQ(folderDepth(*copy), kMaxTreeDepth);
    EXPECT_EQ(contents(*copy->children[0]), "moon settings");
    EXPECT_FALSE(fitsUnder(one, *copy));
    EXPECT_TRUE(fitsUnder(*copy->children[0], *copy)) << "a site adds no folder";
}

TEST_F(Edit, RenamingAFolderMovesTheFilesBelowIt) {
    SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
    SiteNode& moon = site(games, "Moon", "moon settings");
    const std::string old = fileOf(moon);
    renameNodeWithFiles(games, "Play", config.path);
    EXPECT_EQ(contents(moon), "moon settings");
    EXPECT_FALSE(std::filesystem::exists(old));

    // A new site named like the old one later starts from the defaults, not with Moon's replies.
    SiteNode& again = addChild(fav, SiteNodeKind::Folder, "Games");
    // Created without settings, so any file found at this path could only be what the rename left
    // behind.
    SiteNode& newMoon = site(again, "Moon");
    EXPECT_FALSE(hasFile(newMoon));
}

TEST_F(Edit, DeletingAFolderDeletesTheFilesOfNestedSites) {
    SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
    SiteNode& inner = addChild(games, SiteNodeKind::Folder, "Inner");
    // The paths are taken now because they can't be worked out from the nodes once the folder is
    // deleted.
    const std::string a = fileOf(site(games, "A", "a")), b = fileOf(site(inner, "B", "b"));
    SiteNode& keep = site(fav, "Keep", "keep");
    deleteNodeWithFiles(games, true, config.path);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(contents(keep), "keep");
    EXPECT_EQ(names(fav), "Keep");
    deleteNodeWithFiles(keep, false, config.path);
    EXPECT_TRUE(fav.children.empty());
}

// Older files may hold two entries of one name in a folder (or two folders of one name); both name one
// settings file.
TEST_F(Edit, AFileAnotherSiteStillNamesIsNeverRemoved) {
    struct Case {
        const char* what;
        bool twinFolders; // the other entry lies in a second folder of the same name
        bool keepsACopy;  // the changed site still has the settings afterwards
        // The return type must be void, since ASSERT_NE leaves its function with a plain return. A
        // failure there ends only the lambda, and the checks after it still run.
        std::function<void(SiteNode& changed)> change;
    };
    const std::vector<Case> cases = {
        {"delete", false, false, [&](SiteNode& n) { deleteNodeWithFiles(n, true, config.path); }},
        {"move", false, true,
         [&](SiteNode& n) { ASSERT_NE(moveNodeWithFiles(n, list, 0, config.path), nullptr); }},
        {"rename", false, true, [&](SiteNode& n) { renameNodeWithFiles(n, "Sun\thost", config.path); }},
        {"delete the folder", true, false,
         [&](SiteNode& n) { deleteNodeWithFiles(*n.parent, true, config.path); }},
        {"move the folder", true, true,
         [&](SiteNode& n) { ASSERT_NE(moveNodeWithFiles(*n.parent, home, 0, config.path), nullptr); }},
    };
    for (const Case& k : cases) {
        SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
        SiteNode& changed = site(games, "Moon", "shared settings");
        test::writeRawFile(siteExtrasPath(fileOf(changed)), "encoding=Big5\n");
        // addChild accepts a second "Games" or "Moon" without looking for a free name, which makes
        // the duplicate possible. No settings are given, so the shared file isn't written again.
        SiteNode& kept = site(k.twinFolders ? addChild(fav, SiteNodeKind::Folder, "Games") : games, "Moon");
        // The case means something only if both entries name one file, so this is confirmed before
        // the change.
        ASSERT_EQ(fileOf(kept), fileOf(changed)) << k.what;
        k.change(changed);
        // The kept site must still find the settings file, and the side file with it. When the
        // other site moves or is renamed, the files thus have to be copied rather than moved.
        EXPECT_EQ(contents(kept), "shared settings") << k.what;
        EXPECT_EQ(test::readRawFile(siteExtrasPath(fileOf(kept))), "encoding=Big5\n") << k.what;
        if (k.keepsACopy) {
            EXPECT_EQ(contents(changed), "shared settings") << k.what;
        }
        // The moves leave nodes under other roots, so all three are emptied before the next case.
        // The references taken in this round end here.
        fav.children.clear();
        list.children.clear();
        home.children.clear();
    }
}

TEST_F(Edit, TheSideFileTravelsWithTheSettingsFile) {
    SiteNode& moon = site(fav, "Moon", "moon settings");
    // Like fileOf, this gives the path for the node's present place, so the old one is stored
    // before each edit.
    const auto sideOf = [&](const SiteNode& n) { return siteExtrasPath(fileOf(n)); };
    test::writeRawFile(sideOf(moon), "encoding=Big5\n");

    SiteNode* copy = copyNodeWithFiles(moon, list, SIZE_MAX, config.path);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(test::readRawFile(sideOf(*copy)), "encoding=Big5\n");

    const std::string oldSide = sideOf(moon);
    ASSERT_NE(moveNodeWithFiles(moon, home, 0, config.path), nullptr);
    EXPECT_EQ(test::readRawFile(sideOf(moon)), "encoding=Big5\n");
    EXPECT_FALSE(std::filesystem::exists(oldSide)) << "a later site of the old name would inherit it";

    const std::string movedSide = sideOf(moon);
    deleteNodeWithFiles(moon, true, config.path);
    EXPECT_FALSE(std::filesystem::exists(movedSide));
}

TEST_F(Edit, SearchWalksInPreOrderFromTheSelectionWithoutWrapping) {
    SiteNode& games = addChild(fav, SiteNodeKind::Folder, "Games");
    SiteNode& moon = site(games, "Moon");
    SiteNode& moonlight = site(fav, "Moonlight");
    SiteNode& listed = site(list, "Moon river");
    // Games comes before Moonlight and its children are visited before its siblings, so the Moon
    // inside it is found first.
    EXPECT_EQ(searchTree(tree, &fav, "Moon"), &moon);
    EXPECT_EQ(searchTree(tree, &moon, "Moon"), &moonlight); // the selection's own text is skipped
    // The search goes on from one root into the next, and the text matches anywhere in a name, as
    // in "Moon river".
    EXPECT_EQ(searchTree(tree, &moonlight, "Moon"), &listed);
    EXPECT_EQ(searchTree(tree, &listed, "Moon"), nullptr); // found only in the selection: not found
    EXPECT_EQ(searchTree(tree, &fav, "moon"), nullptr);    // case counts
    // The sites containing "host" all come before this root, so finding nothing shows that the
    // search doesn't start again at the top.
    EXPECT_EQ(searchTree(tree, &home, "host"), nullptr);
    // The address part of the text is searched too: "host" stands behind the TAB.
    EXPECT_EQ(searchTree(tree, &games, "host"), &moon);
}

} // namespace
} // namespace velmo
