#include "term/site_line_text.h"

#include "sites/site_tree.h"

namespace velmo {

bool parseSiteLine(std::string_view line, SiteLine& out) {
    if (line.size() < 2) return false;
    line.remove_prefix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) return false;
    out.name.assign(line.substr(0, tab));
    if (KindAddress k = parseKindAddress(line.substr(tab + 1)); k.kind != TransportKind::Telnet) {
        out.kind = k.kind;
        out.host = std::move(k.address);
        out.port = std::move(k.port);
        return true;
    }
    out.kind = TransportKind::Telnet;
    HostPort hp = splitAddress(line.substr(tab + 1));
    out.host = std::move(hp.host);
    out.port = std::move(hp.port);
    return true;
}

std::string siteLineText(std::string_view name, std::string_view host, std::string_view port) {
    return "s" + makeSiteText(name, host, port) + "\r\n";
}

std::string siteSettingsPath(const std::string& configDir, std::string_view treePathBig5) {
    return siteFilePathOf(configDir, treePathBig5);
}

} // namespace velmo
