/*
 * Checks how the program's folders are laid out and how a user's settings folder is filled from
 * the installed data files. The folder tests work on scratch folders and keep one order: build the
 * paths, call ensureConfigDir, then installMissingConfigFiles, which copies into the folders made
 * before.
 */
#include "app/paths.h"

#include "sites/file_io.h"
#include "tests/sites/sites_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmo {
namespace {

// The inputs have no slash at the end and the results do, so a file name can be appended directly.
TEST(AppPaths, BuildTreeAndInstalledLayouts) {
    const AppPaths build = pathsForExeDir("/w/build/bin");
    EXPECT_EQ(build.exeDir, "/w/build/bin/");
    EXPECT_EQ(build.dataDir, "/w/build/bin/");
    EXPECT_EQ(build.configDir, "/w/build/bin/Config/");
    EXPECT_EQ(build.keyboardDir, "/w/build/bin/keyboard/");

    const AppPaths installed = installedPaths("/usr/bin", "/usr/share/velmo", "/home/u/.config/velmo");
    EXPECT_EQ(installed.dataDir, "/usr/share/velmo/");
    EXPECT_EQ(installed.configDir, "/home/u/.config/velmo/");
    EXPECT_EQ(installed.keyboardDir, "/home/u/.config/velmo/keyboard/"); // the key map editor writes here
}

TEST(AppPaths, AUserFolderIsSeededFromTheDataFilesOnce) {
    test::ScratchDir data, user;
    ASSERT_TRUE(writeFileAtomically(data.path + kUiFileName, "ui"));
    ASSERT_TRUE(writeFileAtomically(data.path + kSiteListFileName, "sites"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data.path + "keyboard")));
    ASSERT_TRUE(writeFileAtomically(data.path + "keyboard/PTT", "map"));
    const AppPaths p = installedPaths("/usr/bin", data.path, user.path + "velmo");
    ASSERT_TRUE(ensureConfigDir(p));
    // Written between the two calls, so that the copy step finds a list already there and has to
    // leave it alone.
    ASSERT_TRUE(writeFileAtomically(p.configDir + kSiteListFileName, "mine")); // the user's own list stays
    installMissingConfigFiles(p);
    EXPECT_EQ(test::readRawFile(p.configDir + kUiFileName), "ui");
    EXPECT_EQ(test::readRawFile(p.configDir + kSiteListFileName), "mine");
    EXPECT_EQ(test::readRawFile(p.keyboardDir + "PTT"), "map");
    // A file that the data folder lacks is skipped, not created empty.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(p.configDir + kIconsFileName))); // none shipped
}

// Addresses, user names and host keys are nobody else's business, also in a folder an earlier version
// made readable.
TEST(AppPaths, TheSettingsFolderAndItsFilesAreTheUsersAlone) {
    test::ScratchDir data, user;
    // The source is readable by all, so a copy that kept its mode would fail below.
    ASSERT_TRUE(writeFileAtomically(data.path + kUiFileName, "ui", 0644));
    const AppPaths p = installedPaths("/usr/bin", data.path, user.path + "velmo");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p.configDir)));
    // Set explicitly, because the mode that mkpath leaves depends on the umask.
    ASSERT_EQ(::chmod(p.configDir.c_str(), 0755), 0);
    ASSERT_TRUE(ensureConfigDir(p));
    installMissingConfigFiles(p);
    for (const std::string& path : {p.configDir, p.keyboardDir, p.configDir + kUiFileName}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        // 077 covers the bits of group and others: 0600 & 077 is 0, while 0644 & 077 is 044.
        EXPECT_EQ(st.st_mode & 077, 0u) << path;
    }
}

} // namespace
} // namespace velmo
