#include "sites/file_io.h"

#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velmo {
namespace {

using test::ScratchDir;

TEST(AtomicWrite, EveryNameTheFolderTakesCanBeWritten) {
    // Site file names are tree paths and can be long; the temporary name must not add to them.
    for (size_t length : {size_t{1}, size_t{200}, size_t{244}, size_t{245}, size_t{250}, size_t{NAME_MAX}}) {
        ScratchDir dir;
        const std::string path = dir.file(std::string(length, 'n'));
        ASSERT_TRUE(writeFileAtomically(path, "old")) << length;
        ASSERT_TRUE(writeFileAtomically(path, "new")) << length;
        EXPECT_EQ(readWholeFile(path).value_or("missing"), "new") << length;
        EXPECT_EQ(dir.entryCount(), 1u) << length; // no temporary file left beside it
    }
    ScratchDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.file(std::string(NAME_MAX + 1, 'n')), "x"));
    EXPECT_EQ(dir.entryCount(), 0u);
}

TEST(AtomicWrite, APathWithoutAFolderIsWrittenInTheWorkingFolder) {
    ScratchDir dir;
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    const bool written = writeFileAtomically("Config", "bytes");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(readWholeFile(dir.file("Config")).value_or("missing"), "bytes");
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(WholeFileRead, OnlyRegularFilesAreRead) {
    ScratchDir dir;
    EXPECT_FALSE(readWholeFile(dir.path));                  // a folder
    EXPECT_FALSE(readWholeFile(dir.file("absent")));        // nothing there
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0); // a name a hostile tree path could give
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    std::thread reader([&] { done.set_value(readWholeFile(dir.file("pipe")).has_value()); });
    const bool returned = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) { // opening a pipe without a writer waits: give it one so that the thread ends
        int fd = ::open(dir.file("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    reader.join();
    EXPECT_TRUE(returned) << "reading a named pipe waited for a writer";
    EXPECT_FALSE(result.get());
}

// Settings files are the user's alone, also where an earlier version left them readable; a document
// keeps the permission it has, and a new one gets the mode asked for.
TEST(AtomicWrite, SettingsAreOwnerOnlyAndDocumentsKeepTheirPermission) {
    struct Case {
        const char* name;
        mode_t before; // 0: no file yet
        unsigned mode;
        mode_t after;
    };
    const Case cases[] = {
        {"new setting", 0, 0600, 0600},
        {"setting left readable", 0644, 0600, 0600},
        {"new document", 0, 0644, 0644},
        {"document the user shared", 0664, 0644, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.file("f");
        if (c.before) {
            ASSERT_TRUE(writeFileAtomically(path, "old", 0644));
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        }
        ASSERT_TRUE(c.mode == 0600 ? writeFileAtomically(path, "new")
                                   : writeFileAtomically(path, "new", c.mode));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
}

} // namespace
} // namespace velmo
