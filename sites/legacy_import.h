// The settings of the previous version ("Velmo 2003"): its "Config" file, a fixed sequence of fields read
// into the options, and its "favorites.dat", lines of name TAB address TAB port. No Qt.
#pragma once

#include "sites/options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr const char* kLegacyConfigFileName = "Config";
inline constexpr const char* kLegacyFavouritesFileName = "favorites.dat";

// Reads the old Config's fields in order into `o` (after a reset); a file cut short leaves the fields
// it does not reach as they were. Numbers are clamped to the ranges the options take; counted lists
// are trusted only as far as the file can hold them. False when the file ended before the last field.
bool importLegacyConfig(AppOptions& o, std::string_view bytes);

// One favourites line as a favourites entry: its last TAB becomes ":" and "s" goes in front ("s" name
// TAB host ":" port). A line with a single TAB (no port) is kept as written behind the "s"; a line
// without a TAB is no entry.
std::optional<std::string> legacyFavouriteEntry(std::string_view line);
// The entries of the whole file, in order (CR LF or LF line ends; empty lines are passed over).
std::vector<std::string> legacyFavouriteEntries(std::string_view bytes);

} // namespace velmo
