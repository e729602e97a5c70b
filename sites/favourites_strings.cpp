/*
 * Turns the favourites file into a tree of popups and back into file bytes. The bytes are first
 * cut into balanced lines, in which a 'd' line opens a folder and an empty line closes the
 * innermost one. One pass over these lines then fills the tree together with parallel vectors
 * indexed by string position, from which command ids are derived. The later queries start from
 * such an index and climb through folderOf; adding a site goes from there through lineOf and
 * closeOf to the line where it is inserted.
 */
#include "sites/favourites_strings.h"

#include "sites/site_line.h"
#include "sites/site_tree.h"
#include "sites/site_tree_edit.h"

#include <algorithm>

namespace velmo {

namespace {

using Node = FavouritesMenuNode;
// 6000 - 500 + 1 = 5501 positions, as every string uses up one id, even where its item gets
// another.
constexpr size_t kMaxStrings = kFavouritesLastId - kFavouritesFirstId + 1;
// Strings a folder still needs once opened: "-", three fixed items and "".
constexpr size_t kFolderTail = 5;
// And the top level: "-" and the four fixed items.
constexpr size_t kTopTail = 5;

// The file's lines up to the end of the top list; folders left open at the end of the file are closed.
std::vector<std::string> normalisedLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t depth = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        std::string line(
            bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        pos = end == std::string_view::npos ? bytes.size() : end + (bytes[end] == '\r' ? 2 : 1);
        if (line.empty()) {
            lines.push_back({});
            if (depth == 0) return lines;
            --depth;
            continue;
        }
        if (line[0] == 'd') ++depth;
        lines.push_back(std::move(line));
    }
    // One empty line for each open folder and one for the top list: a file holding only "dA" and
    // "sB" ends with depth 1 and gets two. The result is therefore never empty, which the size() -
    // 1 computations elsewhere rely on.
    for (size_t i = 0; i <= depth; ++i) lines.push_back({});
    return lines;
}

} // namespace

std::array<std::string, 4> fixedFavouriteStrings(const std::vector<std::string>& lastMenuTexts) {
    static constexpr char kLetters[4] = {'a', 'o', 'e', 'h'};
    std::array<std::string, 4> fixed;
    const size_t n = lastMenuTexts.size();
    // Aligned to the end of the list: with three texts, "a" stays bare and "o" takes the first of
    // them.
    for (size_t i = 0; i < 4; ++i) {
        fixed[i] = std::string(1, kLetters[i]);
        if (n + i >= 4) fixed[i] += lastMenuTexts[n + i - 4];
    }
    return fixed;
}

FavouritesMenu buildFavouritesMenu(const std::optional<std::string>& fileBytes,
                                   const std::array<std::string, 4>& fixed) {
    FavouritesMenu m;
    m.lines = fileBytes ? normalisedLines(*fileBytes) : std::vector<std::string>{std::string()};
    // Pairs each 'd' line with its closing empty line through a stack of open folders. Entries of
    // other lines keep the last line's index.
    m.closeOf.assign(m.lines.size(), m.lines.size() - 1);
    {
        std::vector<size_t> open;
        for (size_t i = 0; i < m.lines.size(); ++i) {
            if (m.lines[i].empty()) {
                if (!open.empty()) {
                    m.closeOf[open.back()] = i;
                    open.pop_back();
                }
            } else if (m.lines[i][0] == 'd') {
                open.push_back(i);
            }
        }
    }

    struct Open {
        Node* popup;
        int dIndex; // -1 for the top popup
    };
    std::vector<Open> open{{&m.top, -1}};
    // Appends one entry to strings, folderOf and lineOf alike, so that one index fits all three.
    // Items go only into the innermost open popup; the children vectors holding the outer open
    // folders do not grow meanwhile, so the Node pointers in `open` stay valid until their folder
    // is closed.
    auto add = [&](std::string s, Node::Kind kind, int line, int id = 0) -> Node& {
        const int index = static_cast<int>(m.strings.size());
        m.strings.push_back(std::move(s));
        m.folderOf.push_back(open.back().dIndex);
        m.lineOf.push_back(line);
        Node node;
        node.kind = kind;
        node.index = index;
        node.id = id ? id : kFavouritesFirstId + index;
        open.back().popup->children.push_back(std::move(node));
        return open.back().popup->children.back();
    };
    auto closeFolder = [&] {
        add("-", Node::Kind::Separator, -1);
        // The first three fixed items only; the fourth appears at the top level alone.
        for (size_t k = 0; k < 3; ++k) add(fixed[k].substr(0, fixed[k].find('\t')), Node::Kind::Item, -1);
        // The folder's end uses an index and no item.
        m.strings.emplace_back();
        m.folderOf.push_back(open.back().dIndex);
        m.lineOf.push_back(-1);
        open.pop_back();
    };

    bool topHasItems = false;
    size_t skipped = 0; // folders open beyond the depth the site tree keeps: left out of the menu
    for (size_t li = 0; li < m.lines.size(); ++li) {
        const std::string& line = m.lines[li];
        if (line.empty()) {
            // This empty line closes a folder that was left out, so no popup may be closed for it.
            if (skipped) {
                --skipped;
                continue;
            }
            if (open.size() == 1) break;
            closeFolder();
            continue;
        }
        const bool folder = line[0] == 'd';
        if (skipped || (folder && open.size() - 1 == kMaxTreeDepth)) {
            if (folder) ++skipped;
            continue;
        }
        // Room for this line, its own tail if it is a folder, the tails of all open folders and
        // the top tail. A site inside one folder needs 1 + 0 + 5 + 5 = 11. Reserving this
        // beforehand lets the closing steps below run without passing the last id.
        const size_t needed = 1 + (folder ? kFolderTail : 0) + kFolderTail * (open.size() - 1) + kTopTail;
        if (m.strings.size() + needed > kMaxStrings) break; // no ids left: the rest stays in the file only
        if (open.size() == 1) topHasItems = true;
        Node& node = add(line, folder ? Node::Kind::Folder : Node::Kind::Item, static_cast<int>(li));
        if (folder) open.push_back({&node, node.index});
    }
    while (open.size() > 1) closeFolder();
    if (topHasItems) add("-", Node::Kind::Separator, -1);
    // These four must stay last and in this order: topLevelAddIndex counts back from the end. The
    // two with their own ids still take up an index.
    add(fixed[0], Node::Kind::Item, -1, kTopLevelAddId);
    add(fixed[1], Node::Kind::Item, -1);
    add(fixed[2], Node::Kind::Item, -1);
    add(fixed[3], Node::Kind::Item, -1, kTopLevelHomepageId);
    return m;
}

std::string favouritesTreePrefix(const FavouritesMenu& m, int index) {
    std::vector<int> chain;
    // Climbs from the innermost folder outwards, hence the reversed walk below. A folder's string
    // always precedes its contents, so f keeps falling and the loop ends. An index out of range
    // yields the root text alone.
    for (int f = index >= 0 && index < static_cast<int>(m.folderOf.size()) ? m.folderOf[index] : -1; f >= 0;
         f = m.folderOf[f])
        chain.push_back(f);
    std::string prefix(kFavouritesRootText);
    prefix += ';';
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) prefix += m.strings[*it].substr(1) + ";";
    return prefix;
}

std::vector<int> sitesBeside(const FavouritesMenu& m, int index) {
    std::vector<int> sites;
    if (index < 0 || index >= static_cast<int>(m.folderOf.size())) return sites;
    const int folder = m.folderOf[index];
    // folderOf names the direct parent, so sites in subfolders do not match.
    for (size_t i = 0; i < m.strings.size(); ++i)
        if (m.folderOf[i] == folder && !m.strings[i].empty() && m.strings[i][0] == 's')
            sites.push_back(static_cast<int>(i));
    return sites;
}

std::string favouritesFileWithAdded(const FavouritesMenu& m, int index, std::string_view siteLine) {
    // Unless the index lies in a folder, the new line goes just before the empty line ending the
    // top list; otherwise just before the one ending that folder.
    size_t first = 0, at = m.lines.size() - 1; // the top list
    if (index >= 0 && index < static_cast<int>(m.folderOf.size()) && m.folderOf[index] >= 0) {
        const int dLine = m.lineOf[m.folderOf[index]];
        if (dLine >= 0) first = static_cast<size_t>(dLine) + 1, at = m.closeOf[dLine];
    }
    // Two entries of one name in a folder would share one settings file: the new one takes a free name.
    SiteNode folder;
    // Counts nested folders, so that only names lying directly in the target folder are taken as
    // used.
    size_t depth = 0;
    for (size_t i = first; i < at; ++i) {
        const std::string& line = m.lines[i];
        if (line.empty()) {
            if (depth) --depth;
            continue;
        }
        if (depth == 0 && (line[0] == 'd' || line[0] == 's'))
            addChild(folder, line[0] == 'd' ? SiteNodeKind::Folder : SiteNodeKind::Site, line.substr(1));
        if (line[0] == 'd') ++depth;
    }
    std::string added(siteLine);
    SiteLineParts parts;
    // A line that cannot be split is added as it was given.
    if (splitSiteLine(siteLine, parts)) added = velmo::siteLine(freeName(folder, parts.name), parts.address);

    std::string out;
    for (size_t i = 0; i < m.lines.size(); ++i) {
        // Each line is written with CR LF, whichever ending it was read with.
        if (i == at) out.append(added).append("\r\n");
        out += m.lines[i];
        out += "\r\n";
    }
    return out;
}

int topLevelAddIndex(const FavouritesMenu& m) {
    return m.strings.size() >= 4 ? static_cast<int>(m.strings.size()) - 4 : -1;
}

std::string favouriteItemText(std::string_view s, bool cutAtTab) {
    if (s.empty()) return {};
    std::string_view text = s.substr(1);
    // For a site, "sName", TAB, address gives "Name"; other kinds keep what follows a TAB unless
    // the caller asks for the cut.
    if (s[0] == 's' || cutAtTab) text = text.substr(0, text.find('\t'));
    return std::string(text);
}

} // namespace velmo
