#include "app/paths.h"

#include "sites/file_io.h"
#include "tests/sites/sites_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velmo {
namespace {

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
    ASSERT_TRUE(writeFileAtomically(p.configDir + kSiteListFileName, "mine")); // the user's own list stays
    installMissingConfigFiles(p);
    EXPECT_EQ(test::readRawFile(p.configDir + kUiFileName), "ui");
    EXPECT_EQ(test::readRawFile(p.configDir + kSiteListFileName), "mine");
    EXPECT_EQ(test::readRawFile(p.keyboardDir + "PTT"), "map");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(p.configDir + kIconsFileName))); // none shipped
}

} // namespace
} // namespace velmo
