// The texts of site lines ("s" name TAB host[":" port]) and the settings file a tree path names.
#pragma once

#include "term/endpoint.h"

#include <string>
#include <string_view>

namespace velmo {

struct SiteLine {
    std::string name;
    std::string host;
    std::string port;
    TransportKind kind = TransportKind::Telnet; // an "ssh://" or "ws://" address in the host field
};
// Name between the letter and the first TAB, host and port split at the last ":" of the rest (port "23"
// without one). False for a line that is not a site line (sites/site_line.h) or has no name.
bool parseSiteLine(std::string_view line, SiteLine& out);
// "s" name TAB host, ":" port unless the port is "23" or empty, CR LF.
std::string siteLineText(std::string_view name, std::string_view host, std::string_view port);
// configDir + the file name of a Big5 tree path; empty when the name is refused.
std::string siteSettingsPath(const std::string& configDir, std::string_view treePathBig5);

} // namespace velmo
