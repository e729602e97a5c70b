// Side-file fields that the shipped site list gives some of its sites (a WebSocket host's Origin): the
// file exeDir + "BBSList.ext", Big5 lines of a site's path below the site list root, TAB, "key=value".
// They are written into the user's side files when the list is first copied into the user's folder, so
// that a site picked from the list sends what its host needs. Lines starting with "#" are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr std::string_view kShippedSiteExtrasFileName = "BBSList.ext";

struct ShippedSiteField {
    std::string treePath; // below the site list root: "folder;name"
    std::string key;
    std::string value;
};

// Lines end at LF (a CR before it goes). A line without a TAB, with an invalid key or value, or with an
// empty path is dropped.
std::vector<ShippedSiteField> parseShippedSiteExtras(std::string_view bytes);

// Writes each field into the side file of its site under configDir (configDir ends with "/"), unless
// that side file holds the key already: what the user chose stays. Returns the fields written.
int installShippedSiteExtras(std::string_view bytes, const std::string& configDir);

} // namespace velmo
