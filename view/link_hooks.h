// The hyperlink finder painting asks for underlines. The view fills it with term/link_finder.h over the
// options' link types; empty members underline nothing.
#pragma once

#include "term/link_finder.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velmo {

using FoundLink = LinkSpan;

struct LinkHooks {
    // The first link in a NUL-terminated text.
    std::function<std::optional<FoundLink>(const char* text)> findLink;
    // The row of linkTypes for a link's text, -1 when its type has none.
    std::function<int(std::string_view link)> linkTypeOf;
};

} // namespace velmo
