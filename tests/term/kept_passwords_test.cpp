// The fallback file of kept SSH passwords: kept under the program password, read back, never in clear.
#include "term/kept_passwords.h"

#include "sites/file_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace velmo {
namespace {

// Follows two passwords through one file: kept in memory, written, read back with right and wrong
// program passwords, then replaced and forgotten until nothing is left to write.
TEST(KeptPasswords, KeptUnderTheProgramPasswordAndReadBackOnlyWithIt) {
    // A writable array, because mkdtemp replaces the X's in place with the name it created.
    char tmpl[] = "/tmp/velmo-kept-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/" + kKeptPasswordsFileName;
    // The default port 22 is left out of the address, while 2222 is written. An IPv6 host gets
    // brackets, so its own colons stay apart from the one before the port.
    const std::string site = keptPasswordAddress("bbs", "ptt.cc", 22);
    const std::string other = keptPasswordAddress("guest", "::1", 2222);
    EXPECT_EQ(site, "ssh://bbs@ptt.cc");
    EXPECT_EQ(other, "ssh://guest@[::1]:2222");

    KeptPasswords kept;
    EXPECT_FALSE(keepPassword(kept, site, "bbs-pass-1", "")); // never under an empty key
    ASSERT_TRUE(keepPassword(kept, site, "bbs-pass-1", "program"));
    ASSERT_TRUE(keepPassword(kept, other, "another secret that is longer than a block", "program"));
    ASSERT_TRUE(writeKeptPasswords(path, kept));

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = readWholeFile(path).value_or("");
    EXPECT_EQ(bytes.find("bbs-pass-1"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("another secret"), std::string::npos);
    EXPECT_EQ(bytes.find("program"), std::string::npos); // the key is inside the cipher only

    const KeptPasswords read = readKeptPasswords(path);
    EXPECT_EQ(findKeptPassword(read, site, "program"), "bbs-pass-1");
    EXPECT_EQ(findKeptPassword(read, other, "program"), "another secret that is longer than a block");
    // "programme" extends the real password and "prog" cuts it short, so a key compared only over
    // a common prefix would show up here.
    struct Wrong {
        const char* why;
        const char* password;
    };
    for (const Wrong& w : {Wrong{"wrong", "programme"}, Wrong{"prefix", "prog"}, Wrong{"empty", ""}}) {
        SCOPED_TRACE(w.why);
        EXPECT_FALSE(findKeptPassword(read, site, w.password));
    }
    EXPECT_FALSE(findKeptPassword(read, "ssh://bbs@elsewhere", "program"));

    // Kept again: replaced, not added. Forgetting the last one removes the file.
    KeptPasswords again = read;
    ASSERT_TRUE(keepPassword(again, site, "bbs-pass-2", "program"));
    EXPECT_EQ(again.entries.size(), 2u);
    EXPECT_EQ(findKeptPassword(again, site, "program"), "bbs-pass-2");
    EXPECT_TRUE(forgetKeptPassword(again, site));
    EXPECT_FALSE(forgetKeptPassword(again, site));
    EXPECT_TRUE(forgetKeptPassword(again, other));
    // Forgetting changes only the entries in memory. The file goes away when the empty set is
    // written, so the read that follows has no value.
    ASSERT_TRUE(writeKeptPasswords(path, again));
    EXPECT_FALSE(readWholeFile(path));
    std::system(("rm -rf " + std::string(tmpl)).c_str());
}

TEST(KeptPasswords, DamagedLinesAreSkipped) {
    KeptPasswords good;
    ASSERT_TRUE(keepPassword(good, "ssh://bbs@a", "pw", "k"));
    const std::string line = formatKeptPasswords(good);
    // Cuts the digits out of "address, tab, digits, line end". The address has 11 characters, so
    // the digits start at 12, and a length of size - 13 stops just before the line end.
    const std::string hex = line.substr(line.find('\t') + 1, line.size() - line.find('\t') - 2);
    // Each bad line breaks one rule: "zz" replaces the two digits cut off, so the length stays
    // right and only the characters are wrong.
    const std::string text = "no tab here\n"
                             "\t" +
                             hex +
                             "\n" // no address
                             "ssh://bbs@b\t" +
                             hex.substr(1) +
                             "\n" // odd digits
                             "ssh://bbs@c\t" +
                             hex.substr(2) +
                             "\n" // not whole blocks
                             "ssh://bbs@d\tzz" +
                             hex.substr(2) +
                             "\n"                // not hex
                             "ssh://bbs@e\t\n" + // empty
                             line +
                             "ssh://bbs@a\t00000000000000000000000000000000\n" + // a second one
                             "ssh://bbs@f\t" + hex;                              // no line end
    const KeptPasswords read = parseKeptPasswords(text);
    // Only a and f remain. The later line for a neither adds an entry nor replaces the first,
    // which still opens to "pw".
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].first, "ssh://bbs@a");
    EXPECT_EQ(findKeptPassword(read, "ssh://bbs@a", "k"), "pw");
    EXPECT_EQ(read.entries[1].first, "ssh://bbs@f");
}

} // namespace
} // namespace velmo
