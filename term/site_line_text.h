// The texts of site lines ("s" name TAB address, the address in its one written form, term/endpoint.h)
// and the settings file a tree path names.
#pragma once

#include "term/endpoint.h"

#include <string>
#include <string_view>

namespace velmo {

struct SiteLine {
    std::string name;
    std::string host;
    std::string port;
    TransportKind kind = TransportKind::Telnet;
};
// Name between the letter and the first TAB; the rest is the address (parseAddress: host is the
// connection's address form). False for a line that is not a site line (sites/site_line.h) or has no
// name.
bool parseSiteLine(std::string_view line, SiteLine& out);
// "s" name TAB formatAddress(kind, host, port), CR LF.
std::string siteLineText(std::string_view name, TransportKind kind, std::string_view host,
                         std::string_view port);
// configDir + the file name of a Big5 tree path; empty when the name is refused.
std::string siteSettingsPath(const std::string& configDir, std::string_view treePathBig5);

} // namespace velmo
