// Site lines, the form in which a site is handed on between tree files, favourites, the home page, the
// connection history and ExitLog: "s" name TAB address. History and ExitLog add TAB and one more field
// (a settings folder or path), written even when it is empty.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

inline constexpr char kSiteLineLetter = 's';

// "s" + a tree node's site text (name TAB address, taken as it is).
std::string siteLine(std::string_view siteText);
std::string siteLine(std::string_view name, std::string_view address);
std::string siteLine(std::string_view name, std::string_view address, std::string_view extra);

struct SiteLineParts {
    std::string_view name; // may be empty
    std::string_view address;
    std::string_view extra; // empty unless asked for and present
};
// False unless the line starts with "s" and a TAB ends the name. The address runs to the end, or with
// `withExtra` to the last TAB after the name, the extra field being what follows it.
bool splitSiteLine(std::string_view line, SiteLineParts& out, bool withExtra = false);

} // namespace velmo
