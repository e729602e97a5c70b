// The program's folders, all with "/" separators and a trailing "/": exeDir (the executable's folder),
// dataDir (the data files it ships with), configDir (the user's settings) and keyboardDir (key maps).
// In the build tree the data lie beside the executable, with Config/ and keyboard/ there too; an
// installed program reads its data from PREFIX/share/velmo/ and keeps each user's settings in
// $XDG_CONFIG_HOME/velmo/ (keyboard/ inside it), seeded from the data files.
#pragma once

#include <string>

namespace velmo {

struct AppPaths {
    std::string exeDir;
    std::string dataDir;
    std::string configDir;
    std::string keyboardDir;
};

// The build-tree folders for an executable folder given with or without its trailing "/".
AppPaths pathsForExeDir(std::string exeDir);
// The installed layout: data files in `dataDir`, the user's folder `userDir`.
AppPaths installedPaths(std::string exeDir, std::string dataDir, std::string userDir);
// The folders of the running executable: the build-tree layout when its folder holds the UI file, else
// the installed one when the data folder beside its bin/ does.
AppPaths currentAppPaths();
// Creates configDir (and keyboardDir) when missing. False when configDir still does not exist.
bool ensureConfigDir(const AppPaths& paths);

// Files of configDir the program reads and writes.
inline constexpr const char* kOptionsFileName = "Config";
inline constexpr const char* kUiFileName = "UI";
inline constexpr const char* kHistoryFileName = "History";
inline constexpr const char* kExitLogFileName = "ExitLog";
inline constexpr const char* kHomepageFileName = "Homepage";
// SSH host keys the user chose to trust (OpenSSH's known_hosts form), checked after ~/.ssh/known_hosts.
inline constexpr const char* kKnownHostsFileName = "known_hosts";
// Certificates the user accepted for WebSocket hosts: one "host:port digest" line each
// (acceptedCertificateEntry); lines of the older "host digest" form stay but grant nothing.
inline constexpr const char* kAcceptedCertificatesFileName = "certificates";
inline constexpr const char* kFavouritesFileName = "BBSFavorites";
// The user's copy of the site list installed beside the executable.
inline constexpr const char* kSiteListFileName = "BBSList";
inline constexpr const char* kIconsFileName = "Icons.bmp";
inline constexpr const char* kToolbarFileName = "Toolbar.bmp";

// The data files the program reads from configDir: a configDir without one gets the shipped copy (a
// missing shipped copy leaves it missing). The shipped key maps go into a keyboardDir of the user's own
// the same way.
void installMissingConfigFiles(const AppPaths& paths);

} // namespace velmo
