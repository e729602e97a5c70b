// Opening a site from a tree-file line ("s" name TAB address), the home page sites at start-up and
// the command that adds the current site to the home page.
#pragma once

#include "term/site_line_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct ConnectionList;
struct TermConnection;

// "首頁;" in Big5: the tree path of the home page root and its separator.
inline constexpr std::string_view kHomepageTreePrefix = "\xad\xba\xad\xb6;";

// Opens the site with the settings file of the tree path `treePrefix` + name (a Big5 tree path such as
// "BBS我的最愛;Games;"). Returns the connection, or null when nothing was opened.
TermConnection* openSiteLine(ConnectionList& list, std::string_view line, const std::string& configDir,
                             std::string_view treePrefix);

// A connection history entry ("s" name TAB address TAB settings folder): the settings file is the folder
// followed by the name's file form; an entry without a folder opens with the default settings.
TermConnection* openHistoryEntry(ConnectionList& list, std::string_view entry);

// The non-empty lines of a tree file's bytes (CR LF or LF; after a CR the next byte is dropped).
std::vector<std::string> treeFileLines(std::string_view bytes);
// Sites the home page opens at most at start-up: each is a connection with its screen, so a damaged
// file never opens thousands.
inline constexpr size_t kMaxHomepageSites = 256;
// Every non-empty line of configDir + "Homepage", in file order, up to kMaxHomepageSites opened.
void openHomepageSites(ConnectionList& list, const std::string& configDir);

// The line the home page gets for a connection (CR LF included).
std::string homepageLine(const TermConnection& c);
// cmd::AddToHomepage: adds the current connection (not a document) unless its line is already there.
// Returns whether the file was written.
bool addToHomepage(const ConnectionList& list, const std::string& configDir);

} // namespace velmo
