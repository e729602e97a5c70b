// Whole-file reads and crash-safe writes (a temporary file renamed over the old one).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Paths are UTF-8 file-system names. Only regular files are read, and none larger than `maxBytes`.
std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes = 64u << 20);
// Writes into ".velmo-tmp-XXXXXX" in the folder of `path`, flushes, then renames it over `path`.
// `mode` is the file's permission. 0600, the default, is for everything in the settings folder: the
// file gets it even where an older one was readable by others. A wider mode (a user's own document)
// is given to a new file only; a file that exists keeps its permission.
bool writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);
// Removing a missing file is no error.
bool removeFileIfExists(const std::string& path);

} // namespace velmo
