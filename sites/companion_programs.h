// The companion programs of commands 32791 (punctuation input) and 32884 (Rovan): Windows programs, so
// each is whatever the user names to start it (a Windows program loader with the .exe, or a native
// stand-in). Kept in configDir + "Companions", beside the options file whose fixed record has no room:
// UTF-8 lines "Punctel=" or "Rovan=" followed by the program and its arguments, separated by TAB.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr const char* kCompanionsFileName = "Companions";

struct CompanionPrograms {
    std::vector<std::string> punctel; // program, then arguments; empty: not configured
    std::vector<std::string> rovan;
};

// Unknown keys and lines without "=" are passed over; an empty program leaves the entry unset.
CompanionPrograms parseCompanionPrograms(std::string_view text);
// A missing file configures nothing.
CompanionPrograms readCompanionPrograms(const std::string& path);

} // namespace velmo
