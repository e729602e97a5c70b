#include "term/site_line_text.h"

#include "sites/site_line.h"
#include "sites/site_tree.h"

namespace velmo {

bool parseSiteLine(std::string_view line, SiteLine& out) {
    SiteLineParts parts;
    if (!splitSiteLine(line, parts) || parts.name.empty()) return false;
    out.name.assign(parts.name);
    if (KindAddress k = parseKindAddress(parts.address); k.kind != TransportKind::Telnet) {
        out.kind = k.kind;
        out.host = std::move(k.address);
        out.port = std::move(k.port);
        return true;
    }
    out.kind = TransportKind::Telnet;
    HostPort hp = splitAddress(parts.address);
    out.host = std::move(hp.host);
    out.port = std::move(hp.port);
    return true;
}

std::string siteLineText(std::string_view name, std::string_view host, std::string_view port) {
    return siteLine(makeSiteText(name, host, port)) + "\r\n";
}

std::string siteSettingsPath(const std::string& configDir, std::string_view treePathBig5) {
    return siteFilePathOf(configDir, treePathBig5);
}

} // namespace velmo
