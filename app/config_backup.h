// cmd::Backup's copy of the Config folder, and cmd::Import's import of the previous version's
// settings from a folder: the steps after the folder was chosen.
#pragma once

#include "sites/options.h"
#include "sites/site_tree.h"

#include <string>
#include <vector>

namespace velmo {

inline constexpr const char* kBackupFolderName = "Velmo_bak";

struct BackupResult {
    std::string destination;         // chosen + "/Velmo_bak/"
    bool folderMade = false;         // the destination exists
    std::vector<std::string> failed; // names of files that could not be copied
};

// Copies every regular file directly in configDir to chosen/Velmo_bak/ (made when missing, reused when
// there), replacing copies of the same name. A file only its owner may read (site files with
// protected replies) stays that way in the copy. Folders are passed over.
BackupResult backupConfigFolder(const std::string& configDir, const std::string& chosen);

enum class ImportOutcome { NothingThere, Imported };

// Import from `folder`: nothing happens unless it holds "Config" or "favorites.dat". Otherwise the
// options are reset and saved, the old Config read into them, and the old favourites added after the
// favourites list's entries (a name already there takes the next free one), which is written to
// configDir + "BBSFavorites".
ImportOutcome importPreviousVersion(const std::string& folder, AppOptions& o, const std::string& configDir);

} // namespace velmo
