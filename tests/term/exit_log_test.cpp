/*
 * Checks the byte format that keeps the list of open tabs, both writing and reading it.
 * exitLogBytes turns records into counted strings and parseExitLog reads them back, skipping
 * entries it can't use and coping with cut or random input. The expected bytes are built by hand,
 * so an error made alike in writer and reader still shows.
 */
#include "term/exit_log.h"

#include <gtest/gtest.h>

#include <random>

namespace velmo {
namespace {

// Builds one entry by hand: a four-byte count, lowest byte first, then the text and a closing NUL.
// The count includes the NUL, so "sNoTab" is stored with count 7 and an empty text with count 1.
std::string counted(std::string_view text) {
    const uint32_t n = static_cast<uint32_t>(text.size() + 1);
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    s.append(text);
    s.push_back('\0');
    return s;
}

TEST(ExitLog, WritesOneCountedStringPerTab) {
    const std::vector<ExitLogRecord> records = {
        {"Moon", "192.0.2.7", "23", ""},
        {"Local", "127.0.0.1", "3000", "/cfg/BBS\xa7\xda\xaa\xba\xb3\xcc\xb7\x52;Local"},
    };
    // The explicit length 21 is needed because the literal holds NULs, which would otherwise end
    // it after the first byte. It is 4 count bytes plus 0x11 = 17 for the 16 characters and the
    // NUL. Port 23 isn't written, while 3000 follows its host.
    const std::string expected =
        std::string("\x11\0\0\0sMoon\t192.0.2.7\t\0", 21) +
        counted("sLocal\t127.0.0.1:3000\t/cfg/BBS\xa7\xda\xaa\xba\xb3\xcc\xb7\x52;Local");
    EXPECT_EQ(exitLogBytes(records), expected);
    EXPECT_EQ(exitLogBytes({}), "");
}

TEST(ExitLog, ReadsRecordsUntilAnEmptyOneOrTheEnd) {
    // Of these seven entries three survive: one not starting with "s" and one without a TAB are
    // skipped without ending the read, but the empty entry ends it, so "After" is never reached.
    const std::string bytes = counted("sMoon\t192.0.2.7\t") + counted("sTwo\thost:222\t/p;Two") +
                              counted("xOther\tskipped") + counted("sNoTab") + counted("sA:b\tc:d:99\te\tf") +
                              counted("") + counted("sAfter\tignored\t");
    const std::vector<ExitLogRecord> r = parseExitLog(bytes);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].name, "Moon");
    EXPECT_EQ(r[0].address, "192.0.2.7");
    EXPECT_EQ(r[0].port, "23");
    EXPECT_EQ(r[0].settingsPath, "");
    EXPECT_EQ(r[1].address, "host");
    EXPECT_EQ(r[1].port, "222");
    EXPECT_EQ(r[1].settingsPath, "/p;Two");
    // The path is after the last TAB; what is left is read as a typed address, split at its first ":".
    EXPECT_EQ(r[2].name, "A:b");
    EXPECT_EQ(r[2].address, "c");
    EXPECT_EQ(r[2].port, "d:99\te");
    EXPECT_EQ(r[2].settingsPath, "f");
}

TEST(ExitLog, ReopensAtMostItsLimitOfTabs) {
    std::string bytes;
    // Writes 50 entries more than the limit; the first ones are kept and the surplus at the end is
    // dropped.
    for (size_t i = 0; i < kMaxExitLogRecords + 50; ++i) bytes += counted("sT" + std::to_string(i) + "\th\t");
    const std::vector<ExitLogRecord> r = parseExitLog(bytes);
    ASSERT_EQ(r.size(), kMaxExitLogRecords);
    EXPECT_EQ(r.back().name, "T" + std::to_string(kMaxExitLogRecords - 1));
}

TEST(ExitLog, RoundTripsAndSurvivesDamage) {
    const std::vector<ExitLogRecord> records = {{"a", "h1", "23", "p"}, {"b", "h2", "9", ""}};
    const std::string bytes = exitLogBytes(records);
    const std::vector<ExitLogRecord> back = parseExitLog(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].port, "9");
    // Tries each possible cut, including inside a count, and must never get more records than were
    // written.
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_LE(parseExitLog(bytes.substr(0, n)).size(), 2u);
    EXPECT_EQ(parseExitLog(bytes.substr(0, bytes.size() - 1)).size(), 1u); // a cut record is dropped

    std::mt19937 random(7);
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    for (int i = 0; i < 3000; ++i) {
        std::string junk(random() % 64, '\0');
        // About two bytes in three are below 16, which makes small, believable counts frequent
        // enough for the reader to get past the first one.
        for (char& c : junk) c = static_cast<char>(random() % 3 ? random() % 16 : random());
        // The port is left out of the sum, as a record without one gets "23", which takes no bytes
        // from the input.
        for (const ExitLogRecord& r : parseExitLog(junk))
            EXPECT_LE(r.name.size() + r.address.size(), junk.size());
    }
}

// A host text holding ":" (an IPv6 literal, or "h:1" typed as a name) is bracketed, so that its own
// colons are not taken for the port separator.
TEST(ExitLog, HostsHoldingAColonComeBackWhole) {
    const ExitLogRecord cases[] = {
        {"h", "h:1", "23", ""},
        {"v6", "2001:db8::1", "23", "/p;v6"},
        {"v6port", "2001:db8::1", "2323", ""},
        {"plain", "h", "23", ""},
    };
    for (const ExitLogRecord& r : cases) {
        SCOPED_TRACE(r.name);
        const std::vector<ExitLogRecord> back = parseExitLog(exitLogBytes({r}));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].address, r.address);
        EXPECT_EQ(back[0].port, r.port);
        EXPECT_EQ(back[0].settingsPath, r.settingsPath);
    }
    // The record text alone has neither count nor NUL. Unbracketed, "h:1" would be read back as
    // host "h" with port "1".
    EXPECT_EQ(exitLogRecordText({"h", "h:1", "23", ""}), "sh\t[h:1]\t");
    EXPECT_EQ(exitLogRecordText({"h", "h", "23", ""}), "sh\th\t"); // the common case is unchanged
}

} // namespace
} // namespace velmo
