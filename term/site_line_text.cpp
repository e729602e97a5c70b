/*
 * Converts between a site line's text and its fields by chaining the line splitter with the
 * address parser, or the address formatter with the line builder; settings paths come straight
 * from the site tree.
 */
#include "term/site_line_text.h"

#include "sites/site_line.h"
#include "sites/site_tree.h"

namespace velmo {

bool parseSiteLine(std::string_view line, SiteLine& out) {
    SiteLineParts parts;
    // Both refusals come before the first write, so a false return leaves `out` as the caller
    // passed it.
    if (!splitSiteLine(line, parts) || parts.name.empty()) return false;
    out.name.assign(parts.name);
    KindAddress k = parseAddress(parts.address);
    out.kind = k.kind;
    out.host = std::move(k.address);
    out.port = std::move(k.port);
    return true;
}

std::string siteLineText(std::string_view name, TransportKind kind, std::string_view host,
                         std::string_view port) {
    return siteLine(name, formatAddress(kind, host, port)) + "\r\n";
}

std::string siteSettingsPath(const std::string& configDir, std::string_view treePathBig5) {
    return siteFilePathOf(configDir, treePathBig5);
}

} // namespace velmo
