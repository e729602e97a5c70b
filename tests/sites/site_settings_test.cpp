/*
 * Checks how a site's settings turn into bytes and back, in three layers: the bare settings block,
 * the whole settings file with its flag and reply list, and saving and loading on disk.
 * Hand-written hex fixtures pin the layout, so that a writer and a reader sharing one mistake
 * don't simply agree with each other. Most comparisons go through the bytes of the block, with the
 * reply bytes held beside it. The reader is expected to accept damaged input and keep what it can,
 * and the site's defaults are passed in because a file may merely refer to them.
 */
#include "sites/site_settings.h"

#include "sites/counted_string.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace velmo {
namespace {

using namespace std::string_literals;
using test::readHexFixture;
using test::ScratchDir;

// Two settings are compared by the block each would write, which covers its fields at once. This
// is stricter than settingsEqualDefaults: stored key map name bytes past the 11th show up here but
// don't count there.
std::string blockBytes(const SiteSettings& s) {
    ByteWriter out;
    writeSettingsBlock(out, s);
    return out.bytes;
}

// Everything a file carries, for comparing records.
std::string everything(const SiteSettings& s) {
    // The replies are no part of the block, so comparing blocks alone would miss a lost or changed
    // list.
    return blockBytes(s) + "|" + s.autoReplyBytes;
}

// The settings described by site_own.hex.
SiteSettings ownSettings() {
    SiteSettings s;
    // Keep these values in step with site_own.hex, since the file test compares the written bytes
    // with it. They differ from the defaults, such as 500 lines against 72 and 128 columns against
    // 80, so a field that was never read gives itself away.
    s.scrollbackLines = 500;
    s.idleSeconds = 0;
    s.reconnectWithinSeconds = 30;
    s.reconnectDelaySeconds = 5;
    s.pasteWrapColumn = 100;
    s.columns = 128;
    s.rows = 40;
    s.idleSendEnabled = 0;
    s.autoReconnect = 0;
    s.showScrollbar = 0;
    s.autoWrap = 1;
    s.pasteWrapEnabled = 0;
    s.dbcsMouse = 0;
    s.dbcsArrowKeys = 1;
    s.dbcsDelete = 0;
    s.dbcsBackspace = 1;
    s.localEcho = 1;
    setKeyMapName(s, "PTT");
    s.terminalType = "VT220";
    s.idleString = "";
    s.escReplacement = "\x03\x08\x08";
    return s;
}

// The reply list of site_default_replies.hex: everything after its flag.
std::string fixtureReplies() {
    // The flag takes four bytes. What remains starts with the four-byte entry count, the same form
    // autoReplyBytes holds.
    return readHexFixture("site_default_replies.hex").substr(4);
}

TEST(SettingsBlock, DefaultsMatchTheFieldTable) {
    // The block of defaultSite sits at offset 324 of a reset options file.
    std::string expected = readHexFixture("options_reset.hex").substr(324, 48 + 10 + 13 + 6);
    // The fixed part is 48 bytes and the three strings take 10, 13 and 6, so 77 in all. "VT100"
    // needs 10: four bytes of length, five characters and one byte more.
    EXPECT_EQ(blockBytes(SiteSettings{}), expected);
}

// A short block makes the reader return false, yet the fields before the cut stay read. The
// caller's object is therefore partly changed after a failure and not rolled back.
TEST(SettingsBlock, CutShortKeepsTheFieldsNotRead) {
    SiteSettings own = ownSettings();
    std::string full = blockBytes(own);
    struct Cut {
        size_t length;
        int32_t scrollback;
        uint16_t columns;
        uint8_t localEcho;
        std::string keyMap, terminalType;
    };
    // The key map name ends at byte 48, so 47 bytes leave the default name and 48 give "PTT". The
    // terminal type follows: 55 bytes hold its four-byte length and three characters, hence "VT2".
    const Cut cuts[] = {
        {0, 72, 80, 0, "\xb9\x77\xb3\x5d", "VT100"},
        {3, 72, 80, 0, "\xb9\x77\xb3\x5d", "VT100"}, // a field cut in the middle is not read at all
        {21, 500, 80, 0, "\xb9\x77\xb3\x5d", "VT100"},
        {34, 500, 128, 1, "\xb9\x77\xb3\x5d", "VT100"},
        {47, 500, 128, 1, "\xb9\x77\xb3\x5d", "VT100"},
        {48, 500, 128, 1, "PTT", "VT100"},
        {55, 500, 128, 1, "PTT", "VT2"}, // a string cut short keeps what is there
    };
    for (const Cut& c : cuts) {
        // Each cut starts from fresh defaults, so a value left over from a longer cut can't pass
        // for one that was read.
        SiteSettings s;
        ByteReader in(std::string_view(full).substr(0, c.length));
        EXPECT_FALSE(readSettingsBlock(in, s)) << c.length;
        EXPECT_EQ(s.scrollbackLines, c.scrollback) << c.length;
        EXPECT_EQ(s.columns, c.columns) << c.length;
        EXPECT_EQ(s.localEcho, c.localEcho) << c.length;
        EXPECT_EQ(keyMapNameOf(s), c.keyMap) << c.length;
        EXPECT_EQ(s.terminalType, c.terminalType) << c.length;
        // The idle string comes after the terminal type, where even the longest cut ends, so its
        // default has to survive each time.
        EXPECT_EQ(s.idleString, "^[OA^[OB") << c.length;
    }
}

TEST(SettingsBlock, KeyMapNameFromAFileEndsInAZero) {
    std::string bytes = blockBytes(SiteSettings{});
    // The key map name starts at offset 34, behind the numbers and switches. Filling its whole
    // width leaves no zero in the file's bytes.
    std::memset(bytes.data() + 34, 'K', kKeyMapNameBytes);
    SiteSettings s;
    ByteReader in(bytes);
    EXPECT_TRUE(readSettingsBlock(in, s));
    EXPECT_EQ(keyMapNameOf(s), std::string(kKeyMapNameBytes - 1, 'K'));
    // The reader puts the closing zero in itself, at the cost of the last character. Without it,
    // taking the name as a zero-ended string would run on past the array.
    EXPECT_EQ(s.keyMapName[kKeyMapNameBytes - 1], 0);
}

// Scrollback is held to 24..32767, columns to 40..160 and rows to 24..64, but only when the values
// are asked for. A file with 65535 columns works as 160 and is still written back with 65535.
TEST(SettingsBlock, UsableValuesAreClampedWhileTheBytesStay) {
    struct Case {
        int32_t scrollback;
        uint16_t columns, rows;
        int usableScrollback, usableColumns, usableRows;
    };
    const Case cases[] = {
        {72, 80, 24, 72, 80, 24},
        {0, 0, 0, 24, 40, 24},
        {-5, 39, 23, 24, 40, 24},
        {24, 40, 24, 24, 40, 24},
        {32767, 160, 64, 32767, 160, 64},
        {32768, 161, 65, 32767, 160, 64},
        {INT32_MAX, 65535, 65535, 32767, 160, 64},
        {INT32_MIN, 100, 30, 24, 100, 30},
    };
    // The rows sit on each limit and one step beyond it: 39 columns become 40 while 40 stay, and
    // 161 become 160 while 160 stay.
    for (const Case& c : cases) {
        SiteSettings s;
        s.scrollbackLines = c.scrollback;
        s.columns = c.columns;
        s.rows = c.rows;
        EXPECT_EQ(usableScrollbackLines(s), c.usableScrollback) << c.scrollback;
        EXPECT_EQ(usableColumns(s), c.usableColumns) << c.columns;
        EXPECT_EQ(usableRows(s), c.usableRows) << c.rows;
        SiteSettings back;
        const std::string bytes = blockBytes(s);
        ByteReader in(bytes);
        readSettingsBlock(in, back);
        EXPECT_EQ(back.scrollbackLines, c.scrollback);
        EXPECT_EQ(back.columns, c.columns);
        EXPECT_EQ(back.rows, c.rows);
    }
}

TEST(SettingsBlock, TerminalTypeIsSentAtMost40Bytes) {
    SiteSettings s;
    s.terminalType = std::string(40, 'a');
    EXPECT_EQ(usableTerminalType(s), s.terminalType);
    // One byte over the limit: 41 bytes go in and the first 40 come out.
    s.terminalType = std::string(41, 'b');
    EXPECT_EQ(usableTerminalType(s), std::string(40, 'b'));
}

TEST(SettingsBlock, KeyMapNameKeepsElevenBytesAndWholeCharacters) {
    struct Case {
        std::string name, kept;
    };
    // Twelve bytes of two-byte characters keep ten, not eleven, because the 11th would be a lead
    // byte without its trail byte. Five whole characters remain.
    const Case cases[] = {
        {"PTT", "PTT"},
        {"abcdefghijk", "abcdefghijk"},
        {"abcdefghijklmn", "abcdefghijk"},
        {"abcdefghij\xb9\x77", "abcdefghij"}, // the 11th byte would be half a character
        {"\xb9\x77\xb3\x5d\xb9\x77\xb3\x5d\xb9\x77\xb3\x5d", "\xb9\x77\xb3\x5d\xb9\x77\xb3\x5d\xb9\x77"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SiteSettings s;
        setKeyMapName(s, c.name);
        EXPECT_EQ(keyMapNameOf(s), c.kept) << c.name;
        // The rest of the array must be zeroed as well. The default name has four bytes, so
        // setting "PTT" without clearing would leave the fourth one behind, and it would be
        // written to the file.
        for (size_t i = c.kept.size(); i < sizeof s.keyMapName; ++i) EXPECT_EQ(s.keyMapName[i], 0);
    }
}

// Replies belong to the site itself, so neither resetting the settings nor taking over another
// site's may touch them.
TEST(SettingsCopies, ResetAndCopyLeaveTheRepliesAlone) {
    SiteSettings s = ownSettings();
    s.autoReplyBytes = fixtureReplies();
    resetSiteSettings(s);
    EXPECT_EQ(blockBytes(s), blockBytes(SiteSettings{}));
    EXPECT_EQ(s.autoReplyBytes, fixtureReplies());

    SiteSettings other = ownSettings();
    // Different replies on the source make an accidental copy visible in the last check.
    other.autoReplyBytes = "elsewhere";
    copySettingsFrom(s, other);
    EXPECT_EQ(blockBytes(s), blockBytes(ownSettings()));
    EXPECT_EQ(s.autoReplyBytes, fixtureReplies());
}

TEST(SettingsCopies, WhatCountsAsDefault) {
    const SiteSettings defaults;
    EXPECT_TRUE(settingsEqualDefaults(SiteSettings{}, defaults));

    SiteSettings longer;
    setKeyMapName(longer, "abcdefghijk");
    SiteSettings longerStill = longer;
    // Index 11 is the 12th byte. Both names agree in their first eleven bytes, so they count as
    // equal although their blocks differ.
    longerStill.keyMapName[11] = 'X'; // beyond the 11th character
    EXPECT_TRUE(settingsEqualDefaults(longerStill, longer));

    SiteSettings replies;
    replies.autoReplyBytes = fixtureReplies();
    EXPECT_TRUE(settingsEqualDefaults(replies, defaults));

    // Each field of the block and each string makes a difference.
    for (size_t byte = 0; byte < 34; ++byte) {
        std::string bytes = blockBytes(defaults);
        // Flipping the lowest bit changes exactly one of the 34 bytes before the key map name. A
        // field forgotten in the comparison would fail here with its byte offset.
        bytes[byte] ^= 0x01;
        SiteSettings changed;
        ByteReader in(bytes);
        readSettingsBlock(in, changed);
        EXPECT_FALSE(settingsEqualDefaults(changed, defaults)) << "byte " << byte;
    }
    SiteSettings changed;
    changed.terminalType = "ANSI";
    EXPECT_FALSE(settingsEqualDefaults(changed, defaults));
    // Back to the defaults before each change, so that only the one string under test can cause
    // the difference.
    changed = SiteSettings{};
    changed.idleString = "^[OA";
    EXPECT_FALSE(settingsEqualDefaults(changed, defaults));
    changed = SiteSettings{};
    changed.escReplacement = "\x1b";
    EXPECT_FALSE(settingsEqualDefaults(changed, defaults));
    changed = SiteSettings{};
    setKeyMapName(changed, "PTT");
    EXPECT_FALSE(settingsEqualDefaults(changed, defaults));
}

TEST(SiteSettingsFile, MatchesTheHandWrittenFiles) {
    const SiteSettings defaults;
    EXPECT_EQ(siteSettingsFileBytes(ownSettings(), defaults), readHexFixture("site_own.hex"));

    SiteSettings replies;
    replies.autoReplyBytes = fixtureReplies();
    EXPECT_EQ(siteSettingsFileBytes(replies, defaults), readHexFixture("site_default_replies.hex"));

    SiteSettings read;
    // Parsing a file replaces the replies even when the file has none: "stale" must be gone
    // afterwards. Loading a missing file, by contrast, keeps them.
    read.autoReplyBytes = "stale";
    EXPECT_TRUE(parseSiteSettingsFile(read, readHexFixture("site_own.hex"), defaults));
    EXPECT_EQ(everything(read), everything(ownSettings()));
    EXPECT_FALSE(hasAutoReplies(read));

    // Other defaults are passed this time, which proves that the block comes from the argument and
    // not from the built-in values.
    EXPECT_TRUE(parseSiteSettingsFile(read, readHexFixture("site_default_replies.hex"), ownSettings()));
    EXPECT_EQ(blockBytes(read), blockBytes(ownSettings())); // flag 1 follows the given defaults
    EXPECT_EQ(read.autoReplyBytes, fixtureReplies());
    EXPECT_TRUE(hasAutoReplies(read));
}

TEST(SiteSettingsFile, DamagedFilesReadAsMuchAsTheyHold) {
    const SiteSettings defaults;
    const std::string replies = fixtureReplies();
    // A list cut short is kept as its whole entries with the count corrected. The first entry is
    // 28 bytes long, so the expected list is a count of 1 followed by those 28 bytes.
    const std::string firstEntryOnly = std::string("\x01\0\0\0"s) + replies.substr(4, 28);
    struct Case {
        const char* what;
        std::string bytes;
        bool ownBlock;
        std::string replies;
    };
    // The count is checked against the entries really there: 0xffffffff over two entries becomes
    // 2. When no whole entry is left, the result is an empty string and not a count of 0.
    const Case cases[] = {
        {"empty file", "", false, ""},
        {"flag cut short", "\0\0"s, false, ""},
        {"flag 2 means defaults", "\x02\0\0\0"s + replies, false, replies},
        {"no reply count", "\x01\0\0\0"s, false, ""},
        {"count 0 with bytes after it", "\x01\0\0\0\0\0\0\0junk"s, false, ""},
        {"bytes after the list", "\x01\0\0\0"s + replies + "tail", false, replies},
        {"second entry cut short", "\x01\0\0\0"s + replies.substr(0, replies.size() - 3), false,
         firstEntryOnly},
        {"first entry cut short", "\x01\0\0\0"s + replies.substr(0, 12), false, ""},
        {"count larger than the entries", "\x01\0\0\0\xff\xff\xff\xff"s + replies.substr(4), false,
         "\x02\0\0\0"s + replies.substr(4)},
        {"reply length beyond the file", "\x01\0\0\0\x01\0\0\0\x01\0\0\0\0\xff\xff\xff\x7f*"s, false, ""},
    };
    for (const Case& c : cases) {
        // Starting from other settings shows that the block is reset to the defaults even when the
        // file is empty.
        SiteSettings s = ownSettings();
        EXPECT_TRUE(parseSiteSettingsFile(s, c.bytes, defaults)) << c.what;
        EXPECT_EQ(blockBytes(s), blockBytes(defaults)) << c.what;
        EXPECT_EQ(s.autoReplyBytes, c.replies) << c.what;
    }
}

TEST(SiteSettingsFile, SavingWritesOrDeletes) {
    ScratchDir dir;
    const SiteSettings defaults;
    const std::string path = dir.file("BBS;Moon");

    ASSERT_TRUE(saveSiteSettings(ownSettings(), path, defaults));
    EXPECT_EQ(test::readRawFile(path), readHexFixture("site_own.hex"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // replies may hold passwords
    EXPECT_EQ(dir.entryCount(), 1u);     // no temporary file left behind

    SiteSettings replies;
    // Replies alone are reason enough for a file, even if every setting equals its default.
    replies.autoReplyBytes = fixtureReplies();
    ASSERT_TRUE(saveSiteSettings(replies, path, defaults));
    EXPECT_EQ(test::readRawFile(path), readHexFixture("site_default_replies.hex"));

    SiteSettings plain;
    // A count of 0 is four bytes long but holds no reply, so together with default settings
    // nothing is worth storing and the existing file is removed.
    plain.autoReplyBytes = std::string(4, '\0'); // an empty list
    ASSERT_TRUE(saveSiteSettings(plain, path, defaults));
    EXPECT_EQ(dir.entryCount(), 0u);
    EXPECT_TRUE(saveSiteSettings(plain, path, defaults)); // a missing file is no error

    EXPECT_FALSE(saveSiteSettings(ownSettings(), dir.file("no-such-folder/site"), defaults));
    EXPECT_FALSE(saveSiteSettings(ownSettings(), "", defaults));
}

TEST(SiteSettingsFile, LoadingAMissingFileGivesTheDefaults) {
    ScratchDir dir;
    SiteSettings defaults = ownSettings();
    // An empty path and an absent file are treated alike: success, with the given defaults.
    for (const std::string& path : {std::string(), dir.file("absent")}) {
        SiteSettings s;
        s.autoReplyBytes = fixtureReplies();
        EXPECT_TRUE(loadSiteSettings(s, path, defaults));
        EXPECT_EQ(blockBytes(s), blockBytes(defaults));
        EXPECT_EQ(s.autoReplyBytes, fixtureReplies()) << "kept what it held";
    }
}

TEST(SiteSettingsFile, LoadSaveLoadIsExact) {
    ScratchDir dir;
    const SiteSettings defaults;
    for (const char* fixture : {"site_own.hex", "site_default_replies.hex"}) {
        const std::string path = dir.file("site");
        test::writeRawFile(path, readHexFixture(fixture));
        SiteSettings first, second;
        ASSERT_TRUE(loadSiteSettings(first, path, defaults));
        ASSERT_TRUE(saveSiteSettings(first, path, defaults));
        // Saving what was just loaded must give back the same bytes, so opening and saving a site
        // never alters its file.
        EXPECT_EQ(test::readRawFile(path), readHexFixture(fixture));
        ASSERT_TRUE(loadSiteSettings(second, path, defaults));
        EXPECT_EQ(everything(first), everything(second)) << fixture;
    }
}

TEST(SiteSettingsFile, RandomBytesReadSafelyAndRoundTrip) {
    // The fixed seed gives the same inputs on every run, so a failing one can be repeated.
    std::mt19937 rng(1234);
    const SiteSettings defaults;
    const std::string seeds[] = {readHexFixture("site_own.hex"), readHexFixture("site_default_replies.hex")};
    for (int i = 0; i < 4000; ++i) {
        std::string bytes = test::randomBytes(rng, 160);
        if (i % 2) { // mutate a real file so that the readers get past the first fields
            // Odd rounds take the two fixtures in turn: i = 1 gives index 0, i = 3 gives index 1,
            // i = 5 index 0 again.
            bytes = seeds[i % 4 / 2];
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            // The new length lies between 0 and the full size, so both the empty file and the
            // uncut one can occur.
            bytes.resize(rng() % (bytes.size() + 1));
        }
        SiteSettings first;
        EXPECT_TRUE(parseSiteSettingsFile(first, bytes, defaults));
        // A huge count or length in the input must not make the list grow: only bytes found in the
        // file are kept, under a four-byte count.
        EXPECT_LE(first.autoReplyBytes.size(), bytes.size());
        SiteSettings second;
        EXPECT_TRUE(parseSiteSettingsFile(second, siteSettingsFileBytes(first, defaults), defaults));
        // keyMapName bytes past the 11th do not count, so such a site is saved as "uses the defaults".
        if (settingsEqualDefaults(first, defaults))
            EXPECT_EQ(blockBytes(second), blockBytes(defaults));
        else
            EXPECT_EQ(blockBytes(first), blockBytes(second));
        // Replies have to survive in both cases, as the file carries them whether or not the site
        // uses the defaults.
        EXPECT_EQ(first.autoReplyBytes, second.autoReplyBytes);
    }
}

} // namespace
} // namespace velmo
