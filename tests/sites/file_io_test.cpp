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

} // namespace
} // namespace velmo
