/*
 * Edits the site tree in memory and carries each change over to the settings files on disk. Copy,
 * move and rename list the subtree's file paths, change the tree, list the paths again and pair
 * the two lists by position, so both walks must meet the sites in the same order. Copy and move
 * also share the placement checks isInside and fitsUnder and take their name from freeName. File
 * calls report through an error_code instead of throwing, so a tree edit stands whatever the disk
 * answers.
 */
#include "sites/site_tree_edit.h"

#include "common/big5_text.h"
#include "sites/site_extras.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace velmo {

namespace {

namespace fs = std::filesystem;

// Old or new settings file of every site in a subtree, in pre-order.
std::vector<std::string> siteFilesBelow(const SiteNode& node, const std::string& configDir) {
    std::vector<std::string> paths;
    std::vector<const SiteNode*> pending{&node};
    while (!pending.empty()) {
        const SiteNode* n = pending.back();
        pending.pop_back();
        if (n->kind == SiteNodeKind::Site) paths.push_back(siteFilePath(*n, configDir));
        // Pushed last child first, so that the first child is popped first and the walk stays in
        // pre-order. Callers match old and new paths by index, so this order may depend on nothing
        // but the shape of the tree.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(it->get());
    }
    return paths;
}

// False as well for a directory or a path whose status cannot be read: the error_code overload
// gives false instead of throwing.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::u8path(path), ec);
}

void removeOneFile(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove(fs::u8path(path), ec);
}

// The file of `from` goes to `to`; without one, nothing stale is left at `to`.
void moveOneFile(const std::string& from, const std::string& to) {
    if (from == to || to.empty()) return;
    std::error_code ec;
    if (isFile(from)) {
        // Rename replaces a file already at `to`, so the old content there needs no removal first.
        fs::rename(fs::u8path(from), fs::u8path(to), ec);
        if (ec) { // another file system: copy, then remove
            ec.clear();
            fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing, ec);
            // The source goes only after a copy that succeeded; otherwise the settings stay at
            // their old path.
            if (!ec) removeOneFile(from);
        }
    } else {
        removeOneFile(to);
    }
}

// Like moveOneFile with the source left in place: a missing source still clears `to`.
void copyOneFile(const std::string& from, const std::string& to) {
    if (from == to || to.empty()) return;
    if (isFile(from)) {
        std::error_code ec;
        fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing, ec);
    } else {
        removeOneFile(to);
    }
}

// A site's settings travel with the side file beside them (its encoding and connection fields).
void removeFile(const std::string& path) {
    removeOneFile(path);
    if (!path.empty()) removeOneFile(siteExtrasPath(path));
}

void moveFile(const std::string& from, const std::string& to) {
    moveOneFile(from, to);
    // The side file is moved on its own terms: a site that has settings but no side file still
    // clears a stale side file at the destination.
    if (!from.empty() && !to.empty()) moveOneFile(siteExtrasPath(from), siteExtrasPath(to));
}

void copyFile(const std::string& from, const std::string& to) {
    copyOneFile(from, to);
    if (!from.empty() && !to.empty()) copyOneFile(siteExtrasPath(from), siteExtrasPath(to));
}

const SiteNode& rootOf(const SiteNode& node) {
    const SiteNode* n = &node;
    while (n->parent) n = n->parent;
    return *n;
}

// The settings files of the sites of node's tree outside node's subtree. Files written by older versions
// may have two entries of one name in a folder, sharing one file: such a file is still in use.
std::set<std::string> filesUsedOutside(const SiteNode& node, const std::string& configDir) {
    std::set<std::string> used;
    std::vector<const SiteNode*> pending{&rootOf(node)};
    while (!pending.empty()) {
        const SiteNode* n = pending.back();
        pending.pop_back();
        // Skipping the node here skips its whole subtree, since its children are never pushed.
        if (n == &node) continue;
        if (n->kind == SiteNodeKind::Site) used.insert(siteFilePath(*n, configDir));
        for (const auto& child : n->children) pending.push_back(child.get());
    }
    return used;
}

// A file still used outside the subtree, or by a later site of the subtree itself, is copied, not moved.
void moveFiles(const std::vector<std::string>& from, const std::vector<std::string>& to,
               const std::set<std::string>& usedOutside) {
    std::map<std::string, size_t> uses;
    for (const std::string& f : from) ++uses[f];
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        // With from = {A, A} the count starts at 2: the first entry lowers it to 1 and copies A,
        // the second lowers it to 0 and moves it. Moving at once would leave the second entry
        // without a source, and its target would be cleared. For a path used outside, the count is
        // not touched and every entry is copied.
        if (usedOutside.count(from[i]) || --uses[from[i]] > 0)
            copyFile(from[i], to[i]);
        else
            moveFile(from[i], to[i]);
    }
}

std::string withName(const SiteNode& node, std::string_view name) {
    if (node.kind == SiteNodeKind::Folder) return std::string(name);
    std::string text(name);
    // Keeps everything from the TAB on: "Old<TAB>rest" renamed to "New" gives "New<TAB>rest".
    if (node.text.find('\t') != std::string::npos) text.append(node.text, node.text.find('\t'));
    return text;
}

// A copy of the subtree, without files, not yet placed.
std::unique_ptr<SiteNode> cloneTree(const SiteNode& source) {
    auto top = std::make_unique<SiteNode>(source.kind, source.text);
    std::vector<std::pair<const SiteNode*, SiteNode*>> pending{{&source, top.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& child : from->children) {
            SiteNode& made = addChild(*to, child->kind, child->text);
            pending.push_back({child.get(), &made});
        }
    }
    return top;
}

} // namespace

NameCheck checkNodeName(std::string_view name) {
    if (name.empty()) return NameCheck::Empty;
    if (name == "." || name == "..") return NameCheck::Reserved;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b >= 0x80) {
            // The bytes 0xA5 0x5C are one character: i steps over 0x5C, so the test for a
            // backslash below never sees it. A lead byte that ends the name simply ends the loop.
            ++i; // the trail byte, whatever it is
            continue;
        }
        if (b == '/' || b == '\\' || b == ';' || b == '\t' || b == '\r' || b == '\n' || b == 0)
            return NameCheck::BadCharacter;
    }
    return NameCheck::Ok;
}

bool addressIsAcceptable(std::string_view address) {
    // The length is given because the literal holds a NUL, where a view built from the bare
    // pointer would end.
    return address.find_first_of(std::string_view("\t\r\n\0", 4)) == std::string_view::npos;
}

// For a folder the view points into node.text, so it must not be used after that text changes.
std::string_view nodeName(const SiteNode& node) {
    return node.kind == SiteNodeKind::Folder ? std::string_view(node.text) : siteNameOf(node.text);
}

bool nameTaken(const SiteNode& parent, std::string_view name, const SiteNode* except) {
    const std::string file = siteFileName(name);
    for (const auto& child : parent.children) {
        if (child.get() == except) continue;
        const std::string_view other = nodeName(*child);
        if (big5EqualsIgnoringCase(other, name)) return true;
        // Catches names that differ as text but lead to one file. An empty file name is no match,
        // or all names without one would collide.
        if (!file.empty() && siteFileName(other) == file) return true;
    }
    return false;
}

std::string freeName(const SiteNode& parent, std::string_view name, const SiteNode* except) {
    if (!nameTaken(parent, name, except)) return std::string(name);
    // With "Site" and "Site2" taken, this tries "Site2", then returns "Site3".
    for (unsigned n = 2;; ++n) {
        std::string candidate = std::string(name) + std::to_string(n);
        if (!nameTaken(parent, candidate, except)) return candidate;
    }
}

// Climbs the parent links, which costs the depth of `node` rather than a walk through all of the
// ancestor's subtree.
bool isInside(const SiteNode& node, const SiteNode& ancestor) {
    for (const SiteNode* n = &node; n; n = n->parent)
        if (n == &ancestor) return true;
    return false;
}

size_t folderDepth(const SiteNode& node) {
    size_t depth = 0;
    // The loop stops at the node without a parent, so the root is not counted. For root/A/B, B
    // gives 2, and so does a site inside B.
    for (const SiteNode* n = &node; n && n->parent; n = n->parent)
        if (n->kind == SiteNodeKind::Folder) ++depth;
    return depth;
}

bool fitsUnder(const SiteNode& node, const SiteNode& parent) {
    size_t height = 0; // folder levels of the subtree, node's own included
    std::vector<std::pair<const SiteNode*, size_t>> pending{{&node, 0}};
    while (!pending.empty()) {
        auto [n, above] = pending.back();
        pending.pop_back();
        // Sites add no level, so a lone site has height 0. A folder holding one subfolder has
        // height 2; under a parent of depth 3 it reaches 5, which is compared with kMaxTreeDepth.
        if (n->kind != SiteNodeKind::Folder) continue;
        height = std::max(height, above + 1);
        for (const auto& child : n->children) pending.push_back({child.get(), above + 1});
    }
    return folderDepth(parent) + height <= kMaxTreeDepth;
}

SiteNode* copyNodeWithFiles(const SiteNode& source, SiteNode& parent, size_t index,
                            const std::string& configDir) {
    // Checked before anything is touched, so a null result leaves both tree and files as they
    // were.
    if (isInside(parent, source) || !fitsUnder(source, parent)) return nullptr;
    const std::vector<std::string> from = siteFilesBelow(source, configDir);
    std::unique_ptr<SiteNode> copy = cloneTree(source);
    // No node is excepted here: a copy made in the source's own folder finds the source's name
    // taken and becomes name2.
    copy->text = withName(*copy, freeName(parent, nodeName(source)));
    index = std::min(index, parent.children.size());
    copy->parent = &parent;
    SiteNode* placed = copy.get();
    parent.children.insert(parent.children.begin() + static_cast<ptrdiff_t>(index), std::move(copy));
    const std::vector<std::string> to = siteFilesBelow(*placed, configDir);
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) copyFile(from[i], to[i]);
    return placed;
}

SiteNode* moveNodeWithFiles(SiteNode& node, SiteNode& parent, size_t index, const std::string& configDir) {
    if (isRoot(node) || isInside(parent, node) || !fitsUnder(node, parent)) return nullptr;
    // Must be listed while the node is still in its old place, since the same call after the move
    // gives the new paths.
    const std::vector<std::string> from = siteFilesBelow(node, configDir);
    const std::set<std::string> usedOutside = filesUsedOutside(node, configDir);
    // `index` was counted with the node still in the list. Moving A before C in A, B, C, D gives
    // index 2; once A is out, C stands at 1, so the index drops to 1 and the result is B, A, C, D.
    if (node.parent == &parent && indexInParent(node) < index) --index;
    // Taken out before the name is chosen, so a move within one folder does not find the node's
    // own name taken.
    std::unique_ptr<SiteNode> taken = takeFromParent(node);
    taken->text = withName(*taken, freeName(parent, nodeName(*taken)));
    index = std::min(index, parent.children.size());
    taken->parent = &parent;
    parent.children.insert(parent.children.begin() + static_cast<ptrdiff_t>(index), std::move(taken));
    // Only the owning pointer changed hands; the node object stays at its address, so `node` is
    // still valid here and in the return.
    moveFiles(from, siteFilesBelow(node, configDir), usedOutside);
    return &node;
}

// The text replaces the old one whole, including what follows a site's TAB. Neither checkNodeName
// nor freeName is called here, so the caller brings a name already checked and free in its folder.
void renameNodeWithFiles(SiteNode& node, std::string text, const std::string& configDir) {
    const std::vector<std::string> from = siteFilesBelow(node, configDir);
    const std::set<std::string> usedOutside = filesUsedOutside(node, configDir);
    node.text = std::move(text);
    moveFiles(from, siteFilesBelow(node, configDir), usedOutside);
}

// The files go first, as their paths are worked out from the node. After the call a reference to a
// removed node dangles.
void deleteNodeWithFiles(SiteNode& node, bool withFiles, const std::string& configDir) {
    if (isRoot(node)) return;
    if (withFiles) {
        const std::set<std::string> usedOutside = filesUsedOutside(node, configDir);
        // A path listed twice within the subtree does no harm: the second removal finds no file.
        for (const std::string& path : siteFilesBelow(node, configDir))
            if (!usedOutside.count(path)) removeFile(path);
    }
    takeFromParent(node); // freed here
}

const SiteNode* nextInPreOrder(const SiteTree& tree, const SiteNode& node) {
    if (!node.children.empty()) return node.children.front().get();
    // Without children, climbs until some level has a next sibling. At a root it goes on to the
    // following root, and after the last root the result is null.
    for (const SiteNode* n = &node; n; n = n->parent) {
        if (n->parent) {
            const size_t i = indexInParent(*n);
            if (i + 1 < n->parent->children.size()) return n->parent->children[i + 1].get();
        } else {
            for (int r = 0; r + 1 < kSiteRootCount; ++r)
                if (tree.roots[r].get() == n) return tree.roots[r + 1].get();
        }
    }
    return nullptr;
}

const SiteNode* searchTree(const SiteTree& tree, const SiteNode* start, std::string_view keyword) {
    const SiteNode* n = start ? start : tree.roots[0].get();
    // Stepping off a node that matches lets a repeated search, started from the last hit, find the
    // next one. An empty keyword matches every text, so it moves on by one node.
    if (n->text.find(keyword) != std::string::npos) n = nextInPreOrder(tree, *n);
    for (; n; n = nextInPreOrder(tree, *n))
        if (n->text.find(keyword) != std::string::npos) return n;
    return nullptr;
}

} // namespace velmo
