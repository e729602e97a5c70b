// Implements `term/image_link.h`.
#include "term/image_link.h"

#include <array>

namespace velmo {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `s` is folded, so `prefix` must be given in lower case; the two helpers below inherit this.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(s[i]) != prefix[i]) return false;
    return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

constexpr std::array<std::string_view, 5> kImageTypes = {".jpg", ".jpeg", ".png", ".gif", ".webp"};

// The alphanumeric test also refuses paths of several segments, since a '/' inside `id` fails it.
bool isImgurId(std::string_view id) {
    if (id.size() < 5 || id.size() > 10) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

} // namespace

std::optional<std::string> imageAddressOf(std::string_view link) {
    size_t afterScheme;
    if (startsWithNoCase(link, "http://"))
        afterScheme = 7;
    else if (startsWithNoCase(link, "https://"))
        afterScheme = 8;
    else
        return std::nullopt;
    std::string_view rest = link.substr(afterScheme);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // User information goes before the port: in "me:pw@host:80" the first ':' belongs to the
    // former, and cutting there would leave "me".
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    if (const size_t colon = host.find(':'); colon != std::string_view::npos) host = host.substr(0, colon);
    if (host.empty()) return std::nullopt;
    // The type is looked for in the path alone, but the link is returned whole, with its query and
    // fragment.
    for (std::string_view type : kImageTypes)
        if (endsWithNoCase(path, type)) return std::string(link);
    if (equalsNoCase(host, "imgur.com") || equalsNoCase(host, "www.imgur.com") ||
        equalsNoCase(host, "m.imgur.com")) {
        // A path that is not empty starts with '/'; substr(1) on an empty one would throw.
        std::string_view id = path.empty() ? path : path.substr(1);
        // One closing slash is allowed: "/abCde/" gives "abCde", whose letter case is kept in the
        // result.
        if (!id.empty() && id.back() == '/') id.remove_suffix(1);
        if (isImgurId(id)) return "https://i.imgur.com/" + std::string(id) + ".jpg";
    }
    return std::nullopt;
}

} // namespace velmo
