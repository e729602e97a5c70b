// Which links show a picture when hovered: http(s) addresses whose path ends in an image type (any query
// or fragment after it), and the page form of a known image host turned into its picture's address
// ("imgur.com/ID" -> "i.imgur.com/ID.jpg"). Plain text in, plain text out; nothing is fetched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The picture's address for a link, or none: other schemes, no host, or a path of another type.
std::optional<std::string> imageAddressOf(std::string_view link);

} // namespace velmo
