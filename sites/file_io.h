// Whole-file reads and crash-safe writes (a temporary file renamed over the old one).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Paths are UTF-8 file-system names. Only regular files are read, and none larger than `maxBytes`.
std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes = 64u << 20);
// Writes into ".velmo-tmp-XXXXXX" in the folder of `path`, flushes, then renames it over `path`.
// `mode` is the permission of a newly created file (0600 for files that hold secrets).
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Removing a missing file is no error.
bool removeFileIfExists(const std::string& path);

} // namespace velmo
