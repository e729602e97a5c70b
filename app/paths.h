// The program's folders: exeDir (the executable's folder), configDir (its "Config/") and keyboardDir
// (its "keyboard/"), all with "/" separators and a trailing "/".
#pragma once

#include <string>

namespace velmo {

struct AppPaths {
    std::string exeDir;
    std::string configDir;
    std::string keyboardDir;
};

// The folders for an executable folder given with or without its trailing "/".
AppPaths pathsForExeDir(std::string exeDir);
// The folders of the running executable.
AppPaths currentAppPaths();
// Creates configDir when it is missing. False when it still does not exist.
bool ensureConfigDir(const AppPaths& paths);

// Files of configDir the program reads and writes.
inline constexpr const char* kOptionsFileName = "Config";
inline constexpr const char* kUiFileName = "UI";
inline constexpr const char* kHistoryFileName = "History";
inline constexpr const char* kExitLogFileName = "ExitLog";
inline constexpr const char* kHomepageFileName = "Homepage";
inline constexpr const char* kFavouritesFileName = "BBSFavorites";
// The user's copy of the site list installed beside the executable.
inline constexpr const char* kSiteListFileName = "BBSList";
inline constexpr const char* kIconsFileName = "Icons.bmp";
inline constexpr const char* kToolbarFileName = "Toolbar.bmp";

// The files installed beside the executable that the program reads from configDir: a configDir
// without one gets the installed copy (a missing installed copy leaves it missing).
void installMissingConfigFiles(const AppPaths& paths);

} // namespace velmo
