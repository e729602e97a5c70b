/*
 * Tests the site tree as text, as paths and as nodes under edit. Most reading tests send bytes
 * through parsedRoot, compare the result with shape and format it again to see that what was kept
 * reads back unchanged. Others cover the files of the three roots in two folders, lookup by path,
 * and file names made from paths. Names in the tree are Big5 bytes while file names come out as
 * UTF-8, so several cases use characters whose second byte is an ASCII letter or a backslash.
 */
#include "sites/site_tree.h"

#include "common/big5_codec.h"
#include "term/endpoint.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::string_literals;
using test::ScratchDir;

std::string fixture(const std::string& name) {
    return test::readRawFile(test::fixturePath(name));
}

// One line per node: depth-indented letter and text, for comparing shapes.
std::string shape(const SiteNode& folder, int depth = 0) {
    // Goes down by recursion, which suits shallow trees only; the tests with very deep trees
    // compare sizes or walk the nodes in a loop. Each comparison of shapes also checks the parent
    // links.
    std::string out;
    for (const auto& child : folder.children) {
        out += std::string(depth * 2, ' ') + (child->kind == SiteNodeKind::Folder ? "d:" : "s:") +
               child->text + "\n";
        EXPECT_EQ(child->parent, &folder);
        out += shape(*child, depth + 1);
    }
    return out;
}

// Children of the root point back at its address, so the root sits on the heap and stays put when
// the owner is returned. Callers keep the owner in a variable for as long as they use references
// into the tree.
std::unique_ptr<SiteNode> parsedRoot(std::string_view bytes) {
    auto root = std::make_unique<SiteNode>(SiteNodeKind::Folder, std::string(kFavouritesRootText));
    parseTreeText(*root, bytes);
    return root;
}

TEST(TreeFile, ReadsAndWritesTheExampleFile) {
    const std::string file = fixture("tree_favourites");
    const auto rootOwner = parsedRoot(file);
    const SiteNode& root = *rootOwner;
    EXPECT_EQ(shape(root), "d:Games\n  s:Moon\t192.0.2.7\ns:Local\t127.0.0.1:3000\n");
    EXPECT_EQ(formatTreeText(root), file);

    const std::string nested = fixture("tree_nested");
    const auto otherOwner = parsedRoot(nested);
    const SiteNode& other = *otherOwner;
    EXPECT_EQ(shape(other), "d:A\n  d:B\n    s:\xa5\x5c\xaf\xe0\tbbs.example.org:8023\nd:\ns:\t\n");
    EXPECT_EQ(formatTreeText(other), nested);
}

TEST(TreeFile, ReadsLinesAsThePartSays) {
    const std::string expected = shape(*parsedRoot(fixture("tree_favourites")));
    struct Case {
        const char* what;
        std::string bytes, shape;
    };
    // The first byte of a line decides what it is: d opens a folder, s adds a site, and an empty
    // line closes the current folder. A "d" alone is therefore a folder with an empty name, not an
    // empty line. A CR takes the next byte along, whatever it is: in "dGames\rXsMoon" the X
    // vanishes and the next line starts at s. After a NUL the rest of the line is dropped; the s
    // suffix on that row keeps the NUL inside the string.
    const Case cases[] = {
        {"no final empty line", "dGames\r\nsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000\r\n", expected},
        {"no line end at all", "dGames\r\nsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000", expected},
        {"lone LF", "dGames\nsMoon\t192.0.2.7\n\nsLocal\t127.0.0.1:3000\n\n", expected},
        {"CR then any byte", "dGames\rXsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000\r\n", expected},
        {"other letters skipped",
         "#comment\r\ndGames\r\nxjunk\r\nsMoon\t192.0.2.7\r\n\r\nsLocal\t127.0.0.1:3000\r\n", expected},
        {"unclosed folders", "dA\r\ndB\r\nsC\t1.2.3.4", "d:A\n  d:B\n    s:C\t1.2.3.4\n"},
        {"after the root's list", "sA\t1\r\n\r\nsB\t2\r\n", "s:A\t1\n"},
        {"empty file", "", ""},
        {"site without TAB", "sJustAName\r\n", "s:JustAName\n"},
        {"empty names", "d\r\ns\r\n\r\n", "d:\n  s:\n"},
        {"NUL ends the line", "sAB\0CD\r\nsE\r\n"s, "s:AB\ns:E\n"},
        {"upper-case letters are other letters", "DGames\r\nSMoon\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(*parsedRoot(c.bytes)), c.shape) << c.what;
}

TEST(TreeFile, LongLinesKeepTheirFirst2047Bytes) {
    std::string name(3000, 'n');
    const auto rootOwner = parsedRoot("s" + name + "\r\nsNext\r\n");
    const SiteNode& root = *rootOwner;
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->text, name.substr(0, kMaxTreeLineBytes - 1));
    EXPECT_EQ(root.children[1]->text, "Next");

    // A line cut inside a double-byte character keeps the whole characters only.
    const auto big5Owner = parsedRoot("s" + std::string(2045, 'n') + "\xa5\x5c" + "\r\n");
    const SiteNode& big5 = *big5Owner;
    // The letter counts towards the limit: the letter, 2045 times n and the lead byte 0xa5 make
    // 2047 bytes, so the cut falls before the trail byte 0x5c. The lead byte goes too, being half
    // a character.
    EXPECT_EQ(big5.children[0]->text, std::string(2045, 'n'));
}

TEST(TreeFile, WritingKeepsEveryLineReadable) {
    SiteNode root(SiteNodeKind::Folder, "root");
    // CR, LF and NUL each end a line for the reader, so the writer puts a space for each. Written
    // raw, this name would break after "Bad" and its rest would be read as another line.
    addChild(root, SiteNodeKind::Site, "Bad\r\nName\0x"s);
    addChild(root, SiteNodeKind::Site, std::string(3000, 'w'));
    SiteNode& folder = addChild(root, SiteNodeKind::Folder, "F");
    addChild(folder, SiteNodeKind::Site, "Inner");
    const std::string text = formatTreeText(root);
    const auto backOwner = parsedRoot(text);
    const SiteNode& back = *backOwner;
    EXPECT_EQ(shape(back),
              "s:Bad  Name x\ns:" + std::string(kMaxTreeLineBytes - 1, 'w') + "\nd:F\n  s:Inner\n");
    EXPECT_EQ(formatTreeText(back), text);

    SiteNode empty(SiteNodeKind::Folder, "root");
    EXPECT_EQ(formatTreeText(empty), "\r\n");
}

TEST(TreeFile, DeepNestingNeedsNoDeepStack) {
    // Deep enough that a recursive write, path or destructor runs out of stack (the reader never builds
    // such a tree, but the edits could).
    auto root = std::make_unique<SiteNode>(SiteNodeKind::Folder, std::string(kFavouritesRootText));
    SiteNode* n = root.get();
    for (int i = 0; i < 1000000; ++i) n = &addChild(*n, SiteNodeKind::Folder, "d");
    n = &addChild(*n, SiteNodeKind::Site, "Bottom");
    // A folder costs "dd\r\n" and its closing "\r\n", 4 + 2 = 6 bytes, and "sBottom\r\n" is 9,
    // which makes 6000011 with the root's end. In the path below, each folder adds ";d" and the
    // site ";Bottom".
    EXPECT_EQ(formatTreeText(*root).size(), 1000000 * 6 + 9 + 2); // "dd" and its end, the site, the end
    EXPECT_EQ(treePath(*n).size(), kFavouritesRootText.size() + 1000000 * 2 + 7);
}

TEST(TreeFile, ReadingLeavesOutFoldersBeyondTheDepthLimit) {
    struct Case {
        const char* what;
        size_t levels;
        bool closed; // every folder ends with its empty line
    };
    const std::vector<Case> cases = {
        {"at the limit", kMaxTreeDepth, true},
        {"one past it", kMaxTreeDepth + 1, true},
        {"hostile", 100000, true},
        {"hostile, never closed", 100000, false},
    };
    for (const Case& k : cases) {
        std::string bytes = "sFirst\th\r\n";
        // Each folder opens inside the one before and gets a site of its own: F1 holds At1 and F2,
        // F2 holds At2 and F3. The number in the last site found tells how deep the reader kept
        // nodes.
        for (size_t i = 1; i <= k.levels; ++i)
            bytes += "dF" + std::to_string(i) + "\r\nsAt" + std::to_string(i) + "\th\r\n";
        // The empty lines of folders that are left out still have to be counted against those
        // folders. Otherwise they would close kept ones, the root's list would end too early and
        // Last would be lost. In the unclosed case Last belongs to the deepest folder and is left
        // out with it.
        if (k.closed)
            for (size_t i = 0; i < k.levels; ++i) bytes += "\r\n";
        bytes += "sLast\th\r\n\r\n";
        const auto root = parsedRoot(bytes);
        ASSERT_GE(root->children.size(), 2u) << k.what;
        size_t depth = 1;
        const SiteNode* n = root->children[1].get();
        while (n->children.back()->kind == SiteNodeKind::Folder) n = n->children.back().get(), ++depth;
        const size_t kept = std::min(k.levels, kMaxTreeDepth);
        EXPECT_EQ(depth, kept) << k.what;
        ASSERT_EQ(n->children.size(), 1u) << k.what;
        EXPECT_EQ(n->children[0]->text, "At" + std::to_string(kept) + "\th") << k.what;
        EXPECT_EQ(root->children.front()->text, "First\th") << k.what;
        EXPECT_EQ(root->children.back()->text, k.closed ? "Last\th" : "F1")
            << k.what << ": the top list goes on";
        // What is kept reads back the same.
        const std::string written = formatTreeText(*root);
        EXPECT_EQ(formatTreeText(*parsedRoot(written)), written) << k.what;
    }
}

TEST(TreeFile, FilesOfTheThreeRootsRoundTrip) {
    ScratchDir exe;
    ScratchDir config;
    test::writeRawFile(exe.file("BBSList"), fixture("tree_nested"));
    test::writeRawFile(config.file("BBSFavorites"), fixture("tree_favourites"));
    // No Homepage file: an empty list.

    SiteTree tree;
    readSiteTree(tree, exe.path, config.path);
    EXPECT_EQ(tree.roots[kFavouritesRoot]->children.size(), 2u);
    EXPECT_EQ(tree.roots[kSiteListRoot]->children.size(), 3u);
    EXPECT_TRUE(tree.roots[kHomepageRoot]->children.empty());

    // The installed list stays as it was; the user's copy goes to the settings folder and is read from
    // then on.
    tree.roots[kSiteListRoot]->children.pop_back();
    ASSERT_TRUE(writeSiteTree(tree, exe.path, config.path));
    EXPECT_EQ(test::readRawFile(exe.file("BBSList")), fixture("tree_nested"));
    EXPECT_EQ(test::readRawFile(config.file("BBSFavorites")), fixture("tree_favourites"));
    EXPECT_EQ(test::readRawFile(config.file("Homepage")), "\r\n");
    EXPECT_EQ(exe.entryCount(), 1u); // no temporary files left
    EXPECT_EQ(config.entryCount(), 3u);
    SiteTree again;
    readSiteTree(again, exe.path, config.path);
    // Two entries and not three: the copy in the settings folder now wins over the installed one,
    // which still holds all three.
    EXPECT_EQ(again.roots[kSiteListRoot]->children.size(), 2u);

    SiteNode orphan;
    EXPECT_FALSE(writeTreeFile(orphan, config.file("missing/BBSFavorites")));
}

TEST(TreeFile, AFileTheReaderWouldRefuseIsNotWritten) {
    ScratchDir config;
    const std::string path = config.file("BBSFavorites");
    test::writeRawFile(path, fixture("tree_favourites"));
    SiteNode root(SiteNodeKind::Folder, std::string(kFavouritesRootText));
    const std::string name(kMaxTreeLineBytes - 1, 'n');
    const size_t lineBytes = 1 + name.size() + 2;
    // A line is the letter, the text and CR LF. The loop adds one line more than the number that
    // fit whole, so the total passes the limit. The names are just as long as a line allows, so
    // none is cut and the arithmetic holds.
    for (size_t i = 0; i <= kMaxTreeFileBytes / lineBytes; ++i) addChild(root, SiteNodeKind::Site, name);
    ASSERT_GT(formatTreeText(root).size(), kMaxTreeFileBytes);
    EXPECT_FALSE(writeTreeFile(root, path));
    EXPECT_EQ(test::readRawFile(path), fixture("tree_favourites")) << "the old file stays";
    while (formatTreeText(root).size() > kMaxTreeFileBytes) root.children.pop_back();
    EXPECT_TRUE(writeTreeFile(root, path));
    SiteNode again;
    readTreeFile(again, path);
    EXPECT_EQ(again.children.size(), root.children.size()) << "what is written reads back";
}

TEST(TreePaths, PathsAndSiteFiles) {
    SiteTree tree;
    parseTreeText(*tree.roots[kFavouritesRoot], fixture("tree_favourites"));
    const SiteNode& games = *tree.roots[kFavouritesRoot]->children[0];
    const SiteNode& moon = *games.children[0];
    const std::string fav = std::string(kFavouritesRootText);

    EXPECT_EQ(treePath(*tree.roots[kHomepageRoot]), "\xad\xba\xad\xb6");
    EXPECT_EQ(treePath(games), fav + ";Games");
    EXPECT_EQ(treePath(moon), fav + ";Games;Moon\t192.0.2.7");
    // The address goes away with the TAB, and the Big5 root name turns into UTF-8. The ";" between
    // levels stays, so the path becomes one flat file name.
    EXPECT_EQ(siteFilePath(moon, "/cfg/"), "/cfg/BBS我的最愛;Games;Moon");
    EXPECT_EQ(siteFilePathOf("/cfg/", "\xad\xba\xad\xb6;Moon"), "/cfg/首頁;Moon");

    EXPECT_EQ(findByTreePath(tree, treePath(moon)), &moon);
    EXPECT_EQ(findByTreePath(tree, "bbs\xa7\xda\xaa\xba\xb3\xcc\xb7\x52;GAMES;moon\t192.0.2.7"), &moon);
    EXPECT_EQ(findByTreePath(tree, fav), tree.roots[kFavouritesRoot].get());
    EXPECT_EQ(findByTreePath(tree, fav + ";Games;Moon"), nullptr); // a site's whole text must match
    EXPECT_EQ(findByTreePath(tree, fav + ";Nothing"), nullptr);
    EXPECT_EQ(findByTreePath(tree, ""), nullptr);
    EXPECT_EQ(findByTreePath(tree, fav + ";"), nullptr);
    const SiteTree& constTree = tree;
    EXPECT_EQ(findByTreePath(constTree, fav + ";Games"), &games);
}

TEST(TreePaths, FindingKeepsDoubleByteCharactersWhole) {
    SiteTree tree;
    SiteNode& root = *tree.roots[kSiteListRoot];
    // The two names differ only in the trail byte, 0x41 against 0x61. A search that ignored case
    // byte by byte would take them as equal and return the first one, yi, when asked for wu.
    SiteNode& yi = addChild(root, SiteNodeKind::Folder, "\xa4\x41"); // 乙: trail byte "A"
    SiteNode& wu = addChild(root, SiteNodeKind::Folder, "\xa4\x61"); // 兀: trail byte "a"
    SiteNode& gong = addChild(yi, SiteNodeKind::Site, "\xa5\x5c;x"); // ";" right after a character
    const std::string list = std::string(kSiteListRootText);
    EXPECT_EQ(findByTreePath(tree, list + ";\xa4\x61"), &wu);
    EXPECT_EQ(findByTreePath(tree, list + ";\xa4\x41"), &yi);
    EXPECT_EQ(findByTreePath(tree, list + ";\xa4\x41;\xa5\x5c;x"), nullptr); // ";" splits names
    EXPECT_EQ(treePath(gong), list + ";\xa4\x41;\xa5\x5c;x");
}

TEST(TreePaths, SiteFileNamesStayInsideTheFolder) {
    struct Case {
        std::string treePath, fileName;
    };
    const Case cases[] = {
        {"BBS;Games;Moon\t1.2.3.4", "BBS;Games;Moon"},
        {"BBS;../../etc/passwd", "BBS;.._.._etc_passwd"},
        {"BBS;a\\b", "BBS;a_b"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"\tonly address", ""},
        {"..\t1.2.3.4", ""},
        {"...", "..."},
        {"BBS;\x01\x1f\x7f"s, "BBS;___"},
        {"BBS;a\0b"s, "BBS;a_b"},
        {"BBS;\xa5\x5c\xaf\xe0", "BBS;功能"}, // the trail byte "\" belongs to 功
        {"BBS;\xa5/x", "BBS;\xef\xbf\xbd_x"}, // a lead byte without its trail: U+FFFD, then "/"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(siteFileName(c.treePath), c.fileName) << c.treePath;
        EXPECT_EQ(siteFilePathOf("/cfg/", c.treePath), c.fileName.empty() ? "" : "/cfg/" + c.fileName);
    }
}

TEST(TreePaths, RandomNamesNeverLeaveTheFolder) {
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        std::string name = siteFileName(test::randomBytes(rng, 24));
        // The s suffix puts the NUL into the set of searched bytes; a plain literal would end in
        // front of it.
        EXPECT_EQ(name.find_first_of("/\\\0"s), std::string::npos);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }
}

TEST(SiteText, NamesAndAddresses) {
    EXPECT_EQ(siteNameOf("Moon\t192.0.2.7"), "Moon");
    EXPECT_EQ(siteAddressOf("Moon\t192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(siteNameOf("Moon"), "Moon");
    EXPECT_EQ(siteAddressOf("Moon"), "");
}

TEST(SiteTreeModel, AddTakeAndImages) {
    SiteTree tree;
    SiteNode& root = *tree.roots[kHomepageRoot];
    SiteNode& b = addChild(root, SiteNodeKind::Site, "B");
    SiteNode& a = addChild(root, SiteNodeKind::Site, "A", 0);
    // Index 99 lies past the end, and the folder is simply appended. References to earlier nodes
    // stay valid, since the list holds pointers to the nodes.
    SiteNode& f = addChild(root, SiteNodeKind::Folder, "F", 99);
    EXPECT_EQ(shape(root), "s:A\ns:B\nd:F\n");
    EXPECT_EQ(indexInParent(b), 1u);
    EXPECT_EQ(nodeImage(a), kSiteImage);
    EXPECT_EQ(nodeImage(f), kFolderImage);
    EXPECT_TRUE(isRoot(root));
    EXPECT_FALSE(isRoot(f));

    // The node itself moves out, not a copy: ownership passes to the caller and the parent link is
    // cleared.
    std::unique_ptr<SiteNode> taken = takeFromParent(b);
    ASSERT_EQ(taken.get(), &b);
    EXPECT_EQ(taken->parent, nullptr);
    EXPECT_EQ(shape(root), "s:A\nd:F\n");
    EXPECT_EQ(takeFromParent(root), nullptr);
}

TEST(TreeFile, RandomBytesReadSafelyAndSettleAfterOneWrite) {
    std::mt19937 rng(2024);
    // Bytes that mean something to the reader, so that random strings form nested folders and Big5
    // pairs. The array has no closing zero, so sizeof counts exactly its 11 entries.
    const char alphabet[] = {'d', 's', 'x', '\r', '\n', '\t', ';', '\0', 'a', '\xa5', '\x5c'};
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        if (i % 2) {
            bytes = test::randomBytes(rng, 300);
        } else { // mostly tree-like bytes
            size_t n = rng() % 300;
            for (size_t k = 0; k < n; ++k) bytes.push_back(alphabet[rng() % sizeof alphabet]);
        }
        const auto firstOwner = parsedRoot(bytes);
        const SiteNode& first = *firstOwner;
        const std::string written = formatTreeText(first);
        const auto secondOwner = parsedRoot(written);
        const SiteNode& second = *secondOwner;
        // The first reading may drop much of the input, but a tree that came from the reader must
        // survive a write unchanged and then give the same bytes again.
        EXPECT_EQ(shape(second), shape(first));
        EXPECT_EQ(formatTreeText(second), written);
    }
}

TEST(InstalledSiteList, ReadsBackAsItIsInstalled) {
    const std::string file = test::readRawFile(std::string(VELMO_TEST_DATA_DIR) + "/../data/BBSList");
    ASSERT_FALSE(file.empty());
    SiteNode root(SiteNodeKind::Folder, std::string(kSiteListRootText));
    parseTreeText(root, file);
    // Stricter than reading alone: the file has to be in the writer's own form, with CR LF and
    // every closing empty line.
    EXPECT_EQ(formatTreeText(root), file);
    ASSERT_FALSE(root.children.empty());
    size_t sites = 0;
    for (const auto& folder : root.children) {
        EXPECT_EQ(folder->kind, SiteNodeKind::Folder);
        EXPECT_FALSE(folder->children.empty());
        for (const auto& site : folder->children) {
            ASSERT_EQ(site->kind, SiteNodeKind::Site);
            EXPECT_FALSE(siteNameOf(site->text).empty()) << site->text;
            EXPECT_FALSE(parseAddress(siteAddressOf(site->text)).address.empty()) << site->text;
            EXPECT_EQ(big5ToUtf8(site->text).find("\xef\xbf\xbd"), std::string::npos) << "not Big5";
            EXPECT_FALSE(siteFilePath(*site, "/cfg/").empty());
            ++sites;
        }
    }
    EXPECT_GE(sites, 5u);
}

} // namespace
} // namespace velmo
