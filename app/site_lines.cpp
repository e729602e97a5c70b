/*
 * Turns stored site lines into open connections and maintains the home page file. A line is parsed
 * first, and one that does not parse opens nothing. Tree sites derive their settings file from the
 * tree path, history entries from the folder they carry. At start-up the home page lines go
 * through the same opening function as tree sites.
 */
#include "app/site_lines.h"

#include "app/paths.h"
#include "sites/file_io.h"
#include "sites/history_file.h"
#include "sites/site_tree.h"
#include "term/connection_list.h"

namespace velmo {

namespace {

// 4 x 1,048,576 = 4,194,304 bytes, the limit given to each read of the home page file.
constexpr size_t kMaxHomepageBytes = 4u << 20;

} // namespace

TermConnection* openSiteLine(ConnectionList& list, std::string_view line, const std::string& configDir,
                             std::string_view treePrefix) {
    SiteLine s;
    if (!parseSiteLine(line, s)) return nullptr;
    // Nothing is inserted between prefix and name, so the prefix must end with its separator:
    // "Games;" and "Foo" give "Games;Foo".
    std::string treePath(treePrefix);
    treePath += s.name;
    return openConnection(list, s.host, s.name, s.port, siteSettingsPath(configDir, treePath), Origin::User,
                          s.kind);
}

TermConnection* openHistoryEntry(ConnectionList& list, std::string_view entry) {
    const ConnectionHistoryEntry e = splitConnectionEntry(entry);
    SiteLine s;
    if (!parseSiteLine(e.siteLine, s)) return nullptr;
    const std::string file = siteFileName(s.name);
    // An empty path stands for the default settings. It is also used when the name yields no file
    // form, as the folder alone would not name a file. The folder must bring its own trailing
    // separator.
    const std::string settings = e.folder.empty() || file.empty() ? std::string() : e.folder + file;
    return openConnection(list, s.host, s.name, s.port, settings, Origin::User, s.kind);
}

std::vector<std::string> treeFileLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            // "a\r\nb" gives "a" and "b". The skipped byte is not examined, so "a\rbc" gives "a"
            // and "c".
            if (c == '\r') ++i; // the byte after a CR is the line end
            if (!current.empty()) lines.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before the next line
            // is collected.
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

void openHomepageSites(ConnectionList& list, const std::string& configDir) {
    std::optional<std::string> bytes = readWholeFile(configDir + kHomepageFileName, kMaxHomepageBytes);
    if (!bytes) return;
    size_t opened = 0;
    for (const std::string& line : treeFileLines(*bytes)) {
        // Only lines that really opened count towards the limit; unparsable ones use up no place.
        if (opened == kMaxHomepageSites) break;
        if (openSiteLine(list, line, configDir, kHomepageTreePrefix)) ++opened;
    }
}

std::string homepageLine(const TermConnection& c) {
    return siteLineText(c.name, c.kind, c.address, c.port);
}

bool addToHomepage(const ConnectionList& list, const std::string& configDir) {
    const TermConnection* c = list.currentConnection;
    if (!c || c->isDocument()) return false;
    const std::string line = homepageLine(*c);
    const std::string path = configDir + kHomepageFileName;
    const std::string old = readWholeFile(path, kMaxHomepageBytes).value_or(std::string{});
    if (old.find(line) != std::string::npos) return false;
    std::string text;
    // Rewriting each old line with CR LF evens out the line ends, drops blank lines and ends an
    // unterminated last line, so the new one starts on a line of its own.
    for (const std::string& l : treeFileLines(old)) text += l + "\r\n";
    text += line;
    return writeFileAtomically(path, text);
}

} // namespace velmo
