// The hyperlink finder painting asks for underlines. Link recognition supplies it; without it nothing
// is underlined.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace velmo {

struct FoundLink {
    int start = 0;  // byte offset in the searched text
    int length = 0; // bytes
};

struct LinkHooks {
    // The first link in a NUL-terminated text.
    std::function<std::optional<FoundLink>(const char* text)> findLink;
    // The row of linkTypes for a link's text, -1 when its type has none.
    std::function<int(std::string_view link)> linkTypeOf;
};

} // namespace velmo
