/*
 * Builds TAB-separated one-line records of a letter, a name, an address and sometimes one more
 * field, and splits them again into views of the caller's line, which hold only while its bytes
 * live.
 */
#include "sites/site_line.h"

namespace velmo {

std::string siteLine(std::string_view siteText) {
    std::string line(1, kSiteLineLetter);
    line.append(siteText);
    return line;
}

std::string siteLine(std::string_view name, std::string_view address) {
    std::string line(1, kSiteLineLetter);
    line.append(name).append(1, '\t').append(address);
    return line;
}

std::string siteLine(std::string_view name, std::string_view address, std::string_view extra) {
    std::string line = siteLine(name, address);
    line.append(1, '\t').append(extra);
    return line;
}

bool splitSiteLine(std::string_view line, SiteLineParts& out, bool withExtra) {
    if (line.empty() || line[0] != kSiteLineLetter) return false;
    line.remove_prefix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    out.name = line.substr(0, tab);
    out.address = line.substr(tab + 1);
    out.extra = {};
    if (withExtra) {
        const size_t last = out.address.rfind('\t');
        // The last TAB splits, so an address may hold TABs itself: "b" TAB "c" TAB "d" gives "b"
        // TAB "c" and extra "d".
        if (last != std::string_view::npos) {
            out.extra = out.address.substr(last + 1);
            out.address = out.address.substr(0, last);
        }
    }
    return true;
}

} // namespace velmo
