/*
 * Copies the settings folder to a backup place, and takes over options and favourites from an
 * older settings folder. Neither job shows anything to the user; the outcome goes back in the
 * return value. The import works in a fixed order: look for the old files, reset the options, lay
 * the old ones over them, then merge the favourites into the list on disk. It joins configDir and
 * file names directly, so configDir must end in a slash.
 */
#include "app/config_backup.h"

#include "app/paths.h"
#include "sites/file_io.h"
#include "sites/legacy_import.h"
#include "sites/site_line.h"
#include "sites/site_tree_edit.h"

#include <filesystem>
#include <sys/stat.h>

namespace velmo {

namespace fs = std::filesystem;

BackupResult backupConfigFolder(const std::string& configDir, const std::string& chosen) {
    BackupResult r;
    std::string base = chosen;
    if (!base.empty() && base.back() != '/') base += '/';
    r.destination = base + kBackupFolderName + "/";
    std::error_code ec;
    fs::create_directories(r.destination, ec);
    // Asked separately because create_directories returns false for a folder that is already
    // there, which is no failure here.
    r.folderMade = fs::is_directory(r.destination, ec);
    for (fs::directory_iterator it(configDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // The test follows symbolic links, so a link to a file is copied as a file with that
        // content.
        if (!it->is_regular_file(typeError)) continue; // folders and the like are not copied
        if (!r.folderMade) {
            r.failed.push_back(name);
            continue;
        }
        const fs::perms perms = it->status(typeError).permissions();
        // True for 0600 or 0400. Other files are written as 0644 and then given the original's
        // bits without execute: 0640 stays 0640, 0755 becomes 0644.
        const bool ownerOnly = (perms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
        std::optional<std::string> bytes = readWholeFile(it->path().string());
        if (!bytes || !writeFileAtomically(r.destination + name, *bytes, ownerOnly ? 0600 : 0644)) {
            r.failed.push_back(name);
            continue;
        }
        // A replaced copy keeps its old mode otherwise; a readable original is readable in the copy too.
        if (!ownerOnly) ::chmod((r.destination + name).c_str(), static_cast<mode_t>(perms) & 0666);
    }
    return r;
}

ImportOutcome importPreviousVersion(const std::string& folder, AppOptions& o, const std::string& configDir) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::error_code ec;
    const bool hasConfig = fs::is_regular_file(base + kLegacyConfigFileName, ec);
    const bool hasFavourites = fs::is_regular_file(base + kLegacyFavouritesFileName, ec);
    // Must come before the reset, or choosing a wrong folder would cost the user the current
    // options.
    if (!hasConfig && !hasFavourites) return ImportOutcome::NothingThere;

    resetOptions(o, configDir + kOptionsFileName);
    if (hasConfig)
        if (std::optional<std::string> bytes = readWholeFile(base + kLegacyConfigFileName, 1u << 20))
            importLegacyConfig(o, *bytes);
    if (hasFavourites) {
        if (std::optional<std::string> bytes = readWholeFile(base + kLegacyFavouritesFileName, 1u << 20)) {
            // A tree of its own: one already in memory does not show the imported entries until it
            // is read from the file again.
            SiteTree tree;
            SiteNode& root = *tree.roots[kFavouritesRoot];
            const std::string path = treeFilePath(kFavouritesRoot, std::string(), configDir);
            readTreeFile(root, path);
            // After every existing favourite: the five the old count left out were the menu's separator and
            // fixed items, which the file does not hold.
            for (const std::string& entry : legacyFavouriteEntries(*bytes)) {
                SiteLineParts parts;
                if (!splitSiteLine(entry, parts)) continue;
                // Added at once, so freeName also sees the entries imported before this one and
                // two equal names in the old file end up different.
                addChild(root, SiteNodeKind::Site,
                         freeName(root, parts.name).append("\t").append(parts.address));
            }
            writeTreeFile(root, path);
        }
    }
    return ImportOutcome::Imported;
}

} // namespace velmo
