/*
 * Keeps folders and sites in memory, turns them into text files and back, and derives from a
 * node's place its path and settings file name. A node is owned by its parent's children vector,
 * or by the tree for a root, and points back up with a plain pointer that addChild and
 * takeFromParent keep in step. Loading picks a file per root and parses it through addChild;
 * saving formats the nodes in the same order. Lookups and file names both start from a path as
 * treePath builds it.
 */
#include "sites/site_tree.h"

#include "common/big5_codec.h"
#include "common/big5_text.h"
#include "sites/file_io.h"

#include <algorithm>

namespace velmo {

namespace {

char letterOf(SiteNodeKind kind) {
    return kind == SiteNodeKind::Folder ? 'd' : 's';
}

// The text as written: line breaks and NUL cannot be stored in a line, and a line longer than the reader
// keeps would not come back the same.
void appendLineText(std::string& out, std::string_view text) {
    // The kind letter in front takes one byte, so 2046 bytes of text remain of the 2047 the reader
    // keeps.
    text = text.substr(0, big5PrefixLength(text, kMaxTreeLineBytes - 1));
    for (char c : text) out.push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
}

// One body serves the const and non-const lookups. It goes down one level per component and takes
// the first match without turning back, so of two sibling folders with the same name only the
// first is searched.
template <class Tree> auto findIn(Tree& tree, std::string_view path) -> decltype(tree.roots[0].get()) {
    decltype(tree.roots[0].get()) found = nullptr;
    bool first = true;
    for (std::string_view part : splitBig5(path, kTreePathSeparator)) {
        auto matches = [&](const std::unique_ptr<SiteNode>& n) {
            return big5EqualsIgnoringCase(n->text, part);
        };
        if (first) {
            auto it = std::find_if(std::begin(tree.roots), std::end(tree.roots), matches);
            if (it == std::end(tree.roots)) return nullptr;
            found = it->get();
            first = false;
        } else {
            auto it = std::find_if(found->children.begin(), found->children.end(), matches);
            if (it == found->children.end()) return nullptr;
            found = it->get();
        }
    }
    return found;
}

} // namespace

// Descendants move into one flat list, and a node dies only after its children have left it, so
// nested destructor calls find nothing to do.
SiteNode::~SiteNode() {
    std::vector<std::unique_ptr<SiteNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<SiteNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        // The moved-from pointers are null but still counted; without the clear the node's own
        // destructor would take them over and dereference null.
        node->children.clear();
    }
}

SiteTree::SiteTree() {
    for (int i = 0; i < kSiteRootCount; ++i)
        roots[i] = std::make_unique<SiteNode>(SiteNodeKind::Folder, std::string(rootText(SiteRoot(i))));
}

std::string_view rootText(SiteRoot root) {
    switch (root) {
    case kFavouritesRoot:
        return kFavouritesRootText;
    case kSiteListRoot:
        return kSiteListRootText;
    case kHomepageRoot:
        return kHomepageRootText;
    default:
        return {};
    }
}

int nodeImage(const SiteNode& node) {
    return node.kind == SiteNodeKind::Folder ? kFolderImage : kSiteImage;
}
bool isRoot(const SiteNode& node) {
    return node.parent == nullptr;
}

SiteNode& addChild(SiteNode& parent, SiteNodeKind kind, std::string text, size_t index) {
    auto node = std::make_unique<SiteNode>(kind, std::move(text));
    node->parent = &parent;
    SiteNode& added = *node;
    // SIZE_MAX, the default, comes down to the child count here and so appends.
    index = std::min(index, parent.children.size());
    parent.children.insert(parent.children.begin() + static_cast<ptrdiff_t>(index), std::move(node));
    return added;
}

size_t indexInParent(const SiteNode& node) {
    if (!node.parent) return 0;
    const auto& siblings = node.parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == &node; });
    return static_cast<size_t>(it - siblings.begin());
}

std::unique_ptr<SiteNode> takeFromParent(SiteNode& node) {
    if (!node.parent) return nullptr;
    auto& siblings = node.parent->children;
    size_t i = indexInParent(node);
    if (i >= siblings.size()) return nullptr;
    std::unique_ptr<SiteNode> taken = std::move(siblings[i]);
    siblings.erase(siblings.begin() + static_cast<ptrdiff_t>(i));
    taken->parent = nullptr;
    return taken;
}

std::string_view siteNameOf(std::string_view siteText) {
    return siteText.substr(0, siteText.find('\t'));
}

std::string_view siteAddressOf(std::string_view siteText) {
    size_t tab = siteText.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : siteText.substr(tab + 1);
}

// An empty line closes the folder opened last, or ends the list when none is open. "dA", "sB", "",
// "" puts folder A under root with site B in it, then stops; anything after that is ignored.
void parseTreeText(SiteNode& root, std::string_view bytes) {
    SiteNode* parent = &root;
    size_t depth = 0;   // folders open below root
    size_t skipped = 0; // folders open beyond the depth limit, whose lines are left out
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        std::string_view line =
            bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos)
            pos = bytes.size();
        else
            pos = end +
                  (bytes[end] == '\r' ? 2 : 1); // after a CR the next byte is the line end, whatever it is
        line = line.substr(0, line.find('\0'));
        line = line.substr(0, big5PrefixLength(line, kMaxTreeLineBytes));

        if (line.empty()) {
            if (skipped) {
                --skipped;
                continue;
            }
            if (parent == &root) return; // the root's list has ended
            parent = parent->parent;
            --depth;
        } else if (skipped || (line[0] == 'd' && depth == kMaxTreeDepth)) {
            // Folders inside a left-out one count too, since each has its own closing empty line:
            // at depth 32, "dX", "dY", "", "" takes skipped through 1, 2, 1, 0, and parent never
            // moves.
            if (line[0] == 'd') ++skipped;
        } else if (line[0] == 'd') {
            parent = &addChild(*parent, SiteNodeKind::Folder, std::string(line.substr(1)));
            ++depth;
        } else if (line[0] == 's') {
            addChild(*parent, SiteNodeKind::Site, std::string(line.substr(1)));
        }
    }
}

std::string formatTreeText(const SiteNode& root) {
    struct Frame {
        const SiteNode* folder;
        size_t next;
    };
    std::string out;
    // Each frame holds a folder and its next child, so nesting costs heap rather than call stack.
    std::vector<Frame> open{{&root, 0}};
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.folder->children.size()) {
            out += "\r\n";
            open.pop_back();
            continue;
        }
        const SiteNode& child = *top.folder->children[top.next++];
        out.push_back(letterOf(child.kind));
        appendLineText(out, child.text);
        out += "\r\n";
        // push_back may move the frames and leave top dangling, so next was advanced before, and
        // child refers to the node, not to the frame.
        if (child.kind == SiteNodeKind::Folder) open.push_back({&child, 0});
    }
    return out;
}

void readTreeFile(SiteNode& root, const std::string& path) {
    if (std::optional<std::string> bytes = readWholeFile(path, kMaxTreeFileBytes))
        parseTreeText(root, *bytes);
}

bool writeTreeFile(const SiteNode& root, const std::string& path) {
    const std::string text = formatTreeText(root);
    return text.size() <= kMaxTreeFileBytes && writeFileAtomically(path, text);
}

std::string treeFilePath(SiteRoot root, const std::string& exeDir, const std::string& configDir) {
    switch (root) {
    case kFavouritesRoot:
        return configDir + "BBSFavorites";
    case kSiteListRoot:
        (void)exeDir;
        return configDir + "BBSList";
    case kHomepageRoot:
        return configDir + "Homepage";
    default:
        return {};
    }
}

std::string shippedSiteListPath(const std::string& exeDir) {
    return exeDir + "BBSList";
}

// Parsing appends, so the roots should come in empty; reading twice into one tree would double its
// nodes.
void readSiteTree(SiteTree& tree, const std::string& exeDir, const std::string& configDir) {
    for (int i = 0; i < kSiteRootCount; ++i) {
        std::string path = treeFilePath(SiteRoot(i), exeDir, configDir);
        // Until the user's copy exists, the list installed with the program.
        if (i == kSiteListRoot && !readWholeFile(path, kMaxTreeFileBytes)) path = shippedSiteListPath(exeDir);
        readTreeFile(*tree.roots[i], path);
    }
}

bool writeSiteTree(const SiteTree& tree, const std::string& exeDir, const std::string& configDir) {
    bool ok = true;
    // The write stands left of && so that a failed file does not keep the later ones from being
    // written.
    for (int i = 0; i < kSiteRootCount; ++i)
        ok = writeTreeFile(*tree.roots[i], treeFilePath(SiteRoot(i), exeDir, configDir)) && ok;
    return ok;
}

// Parents are collected from the node up, then joined in reverse: site text "B" TAB "c" in folder
// "A" under root "R" gives "R;A;B" TAB "c", address included.
std::string treePath(const SiteNode& node) {
    std::vector<const SiteNode*> chain;
    for (const SiteNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) path.push_back(kTreePathSeparator);
        path += (*it)->text;
    }
    return path;
}

SiteNode* findByTreePath(SiteTree& tree, std::string_view path) {
    return findIn(tree, path);
}
const SiteNode* findByTreePath(const SiteTree& tree, std::string_view path) {
    return findIn(tree, path);
}

// The cut drops a site's address, so changing the address keeps the same settings file, while
// renaming the site or a folder above it can lead to another.
std::string siteFileName(std::string_view treePathBig5) {
    std::string name = big5ToUtf8(treePathBig5.substr(0, treePathBig5.find('\t')));
    // UTF-8 sequences hold no byte below 0x80, so replacing ASCII bytes cannot split a character.
    for (char& c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as control
        // characters without the cast.
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') c = '_';
    }
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

std::string siteFilePathOf(const std::string& configDir, std::string_view treePathBig5) {
    std::string name = siteFileName(treePathBig5);
    // An empty name must not be joined, or the result would be configDir itself.
    return name.empty() ? std::string{} : configDir + name;
}

std::string siteFilePath(const SiteNode& node, const std::string& configDir) {
    return siteFilePathOf(configDir, treePath(node));
}

} // namespace velmo
