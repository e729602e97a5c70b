// The site tree: three fixed roots (favourites, site list, home page) of folders and sites, their
// line-oriented Big5 files, tree paths and the site settings file each site path names.
#pragma once

#include "sites/site_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class SiteNodeKind : uint8_t { Folder, Site };

// Images of the main window's shared 16 x 16 list.
inline constexpr int kFolderImage = 3, kSiteImage = 4;
// Longest line the reader keeps; the rest of a longer line is dropped.
inline constexpr size_t kMaxTreeLineBytes = 2047;
// Deepest nesting of folders the reader keeps. A folder that would lie deeper is left out with all its
// lines, so no widget (Qt's tree and menu layouts recurse) and no walk of ours sees a hostile depth.
inline constexpr size_t kMaxTreeDepth = 32;
// Tree files are a few kilobytes; a bigger file is not one of ours and is not read, so none is written.
inline constexpr size_t kMaxTreeFileBytes = 4u << 20;
inline constexpr char kTreePathSeparator = ';';

// Root texts in Big5: "BBS我的最愛", "BBS站台列表", "首頁".
inline constexpr std::string_view kFavouritesRootText = "BBS\xa7\xda\xaa\xba\xb3\xcc\xb7\x52";
inline constexpr std::string_view kSiteListRootText = "BBS\xaf\xb8\xa5\x78\xa6\x43\xaa\xed";
inline constexpr std::string_view kHomepageRootText = "\xad\xba\xad\xb6";

enum SiteRoot : int { kFavouritesRoot = 0, kSiteListRoot = 1, kHomepageRoot = 2, kSiteRootCount = 3 };

// A folder holds its name; a site holds name, TAB, address (host, then ":" + port unless the port is 23).
struct SiteNode {
    SiteNodeKind kind = SiteNodeKind::Folder;
    std::string text; // Big5
    SiteNode* parent = nullptr;
    std::vector<std::unique_ptr<SiteNode>> children;

    SiteNode() = default;
    SiteNode(SiteNodeKind k, std::string t) : kind(k), text(std::move(t)) {}
    SiteNode(const SiteNode&) = delete;
    SiteNode& operator=(const SiteNode&) = delete;
    ~SiteNode(); // frees any depth of nesting without recursion
};

struct SiteTree {
    std::unique_ptr<SiteNode> roots[kSiteRootCount];
    SiteTree(); // the three roots, empty
};

std::string_view rootText(SiteRoot root);
int nodeImage(const SiteNode& node);
bool isRoot(const SiteNode& node);

// Inserts at index (clamped; the end by default) and returns the new node.
SiteNode& addChild(SiteNode& parent, SiteNodeKind kind, std::string text, size_t index = SIZE_MAX);
// Detaches node from its parent (none for a root) and hands it over.
std::unique_ptr<SiteNode> takeFromParent(SiteNode& node);
size_t indexInParent(const SiteNode& node);

// Site texts.
std::string_view siteNameOf(std::string_view siteText);    // before the first TAB
std::string_view siteAddressOf(std::string_view siteText); // after it, empty without one

// Tree file bytes: appends the list the bytes hold under root (folders at most kMaxTreeDepth deep below
// it); formats root's list.
void parseTreeText(SiteNode& root, std::string_view bytes);
std::string formatTreeText(const SiteNode& root);
// A missing or unreadable file leaves root as it was.
void readTreeFile(SiteNode& root, const std::string& path);
// Returns false when the file could not be written or would be larger than kMaxTreeFileBytes (the old
// file stays; nothing is reported to the user).
bool writeTreeFile(const SiteNode& root, const std::string& path);

// Where each root's list is written: configDir + "BBSFavorites", "BBSList" or "Homepage". The site list
// is installed as exeDir + "BBSList", in a folder the user may not be able to write; the user's copy in
// configDir is seeded from it and read in its place once it exists. Both folders end with "/".
std::string treeFilePath(SiteRoot root, const std::string& exeDir, const std::string& configDir);
std::string shippedSiteListPath(const std::string& exeDir);
// Reads the three roots (the site list from the installed copy while the user has none).
void readSiteTree(SiteTree& tree, const std::string& exeDir, const std::string& configDir);
bool writeSiteTree(const SiteTree& tree, const std::string& exeDir, const std::string& configDir);

// Root, folders and node texts joined by ";".
std::string treePath(const SiteNode& node);
// The first node whose text equals each ";"-separated component (ASCII case ignored), or null.
SiteNode* findByTreePath(SiteTree& tree, std::string_view path);
const SiteNode* findByTreePath(const SiteTree& tree, std::string_view path);

// The settings file name of a Big5 tree path: cut at the first TAB, converted to UTF-8, with "/", "\"
// and control characters (NUL included) replaced by "_". Empty (no file) when the result would be
// empty, "." or "..", so a name can never leave configDir.
std::string siteFileName(std::string_view treePathBig5);
// configDir + siteFileName(treePathBig5); empty when the name is refused.
std::string siteFilePathOf(const std::string& configDir, std::string_view treePathBig5);
// siteFilePathOf(configDir, treePath(node)).
std::string siteFilePath(const SiteNode& node, const std::string& configDir);

} // namespace velmo
