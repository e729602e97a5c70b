// Changes to the site tree that keep each site's settings file with it: copying, moving, renaming and
// deleting nodes, the names a node may take (every name is part of a file name) and the search of the
// site list. No two children of one folder share a name, so no node takes over another's file.
#pragma once

#include "sites/site_tree.h"

#include <string>
#include <string_view>

namespace velmo {

enum class NameCheck : uint8_t {
    Ok,
    Empty,
    BadCharacter, // "/", "\", ";", TAB, CR, LF or NUL
    Reserved,     // "." or ".."
};
// A folder or site name as typed (Big5): double-byte characters are taken whole, so a trail byte equal
// to "\" is no backslash.
NameCheck checkNodeName(std::string_view nameBig5);
// An address as typed: no TAB, CR, LF or NUL (they would break the tree file's lines).
bool addressIsAcceptable(std::string_view addressBig5);

// The name a node goes by: a folder's text, a site's text before its TAB.
std::string_view nodeName(const SiteNode& node);
// True when a child of `parent` other than `except` has this name (ASCII case ignored) or a name whose
// settings file would be the same.
bool nameTaken(const SiteNode& parent, std::string_view name, const SiteNode* except = nullptr);
// `name` when it is free, else the first free of name2, name3, ...
std::string freeName(const SiteNode& parent, std::string_view name, const SiteNode* except = nullptr);

// True when `node` is `ancestor` or lies below it.
bool isInside(const SiteNode& node, const SiteNode& ancestor);
// Folders from the root down to `node`, `node` included when it is one (a root: 0).
size_t folderDepth(const SiteNode& node);
// True when `node` placed under `parent` keeps every folder within kMaxTreeDepth, the depth the reader
// keeps: a deeper tree would lose its deepest folders when it is next read.
bool fitsUnder(const SiteNode& node, const SiteNode& parent);

// Every operation below keeps the settings files with the sites: a site whose node has no file leaves
// none behind at its new path either (a stale file there would give it another site's replies). A file
// that another site of the tree still names (two entries of one name in a folder, from older files) is
// never removed: a move or rename copies it, a delete leaves it.

// A copy of `source` and all below it, inserted under `parent` at `index` (clamped), named by freeName.
// Null (nothing done) when `parent` lies inside `source` or the copy would not fit under it.
SiteNode* copyNodeWithFiles(const SiteNode& source, SiteNode& parent, size_t index,
                            const std::string& configDir);
// Moves `node` under `parent`; `index` counts the children as they are before the move. A name taken in
// the new folder gives the node a free one. Null when `parent` lies inside `node`, node is a root or it
// would not fit under `parent`.
SiteNode* moveNodeWithFiles(SiteNode& node, SiteNode& parent, size_t index, const std::string& configDir);
// Gives the node a new text and moves the files of every site below it (of the site itself).
void renameNodeWithFiles(SiteNode& node, std::string text, const std::string& configDir);
// Removes the node (not a root), deleting the files of its sites when `withFiles`.
void deleteNodeWithFiles(SiteNode& node, bool withFiles, const std::string& configDir);

// The search of the site list: pre-order from `start` (from the node after it when its own text holds
// the keyword), the first node whose text holds the keyword (case counts). No wrapping; null when none.
const SiteNode* searchTree(const SiteTree& tree, const SiteNode* start, std::string_view keyword);
// The node after `node` in pre-order over the three roots, or null.
const SiteNode* nextInPreOrder(const SiteTree& tree, const SiteNode& node);

} // namespace velmo
