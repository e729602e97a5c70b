// Implements sites/shipped_site_extras.h.
#include "sites/shipped_site_extras.h"

#include "sites/site_extras.h"
#include "sites/site_tree.h"

namespace velmo {

// The first TAB ends the path and the first "=" after it ends the key, so a value may itself
// contain either character. Bad lines are skipped one by one and the rest still count.
std::vector<ShippedSiteField> parseShippedSiteExtras(std::string_view bytes) {
    std::vector<ShippedSiteField> fields;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string_view::npos) continue;
        const std::string_view field = line.substr(tab + 1);
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        if (!isValidExtraKey(key) || !isValidExtraValue(value)) continue;
        fields.push_back({std::string(line.substr(0, tab)), std::string(key), std::string(value)});
    }
    return fields;
}

// Loads and saves the side file once per field, so a second field for the same site sees the first
// and adds to it. If the list repeats a key for one site, the first saved value stays.
int installShippedSiteExtras(std::string_view bytes, const std::string& configDir) {
    int written = 0;
    for (const ShippedSiteField& f : parseShippedSiteExtras(bytes)) {
        std::string path(kSiteListRootText);
        path += kTreePathSeparator;
        path += f.treePath;
        const std::string settings = siteFilePathOf(configDir, path);
        // No settings file path was found for this tree path, so there is nowhere to put the
        // field.
        if (settings.empty()) continue;
        const std::string sidePath = siteExtrasPath(settings);
        SiteExtras extras = loadSiteExtras(sidePath);
        if (findExtra(extras, f.key)) continue;
        // Counts a field only after its side file has been saved.
        if (setExtra(extras, f.key, f.value) && saveSiteExtras(extras, sidePath)) ++written;
    }
    return written;
}

} // namespace velmo
