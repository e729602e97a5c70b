/*
 * Builds history files byte by byte to check the parser and the writer, then checks the rules for
 * the lists in memory: adding, trimming, autocompletion and splitting of entries. The little
 * helpers write the layout independently of the code under test, so a mistake shared by
 * historyBytes and parseHistory cannot hide. The sections follow each other without markers
 * (drop-down strings, connections, addresses), so a wrong count or length shifts the meaning of
 * all bytes after it.
 */
#include "sites/history_file.h"

#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace velmo {
namespace {

// The stored length includes the closing zero byte and goes out lowest byte first: "a" becomes 02
// 00 00 00 61 00, six bytes.
std::string counted(std::string_view text) {
    const uint32_t n = static_cast<uint32_t>(text.size() + 1);
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    s.append(text);
    s.push_back('\0');
    return s;
}

std::string u32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Only the count of connections is two bytes wide; the counts of the other two sections take four.
// u16(2) gives 02 00.
std::string u16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

TEST(HistoryFile, WritesEmptyFirstSectionThenConnectionsThenAddresses) {
    AddressHistories h;
    // Filled to show that writing leaves this list out: its section is written as a bare count of
    // 0, so it comes back empty below.
    h.dropDown = {"ignored"};
    h.connections = {"sMoon\tmoon.org\t/c/BBS;", "sLocal\t127.0.0.1:3000\t"};
    h.addresses = {"127.0.0.1:3000", "moon.org"};
    const std::string expected = u32(0) + u16(2) + counted(h.connections[0]) + counted(h.connections[1]) +
                                 u32(2) + counted("127.0.0.1:3000") + counted("moon.org");
    EXPECT_EQ(historyBytes(h), expected);

    AddressHistories back;
    parseHistory(expected, back);
    EXPECT_EQ(back.connections, h.connections);
    EXPECT_EQ(back.addresses, h.addresses);
    EXPECT_TRUE(back.dropDown.empty());
}

TEST(HistoryFile, FirstSectionJoinsTheDropDownList) {
    AddressHistories h;
    parseHistory(u32(2) + counted("a") + counted("b") + u16(0) + u32(0), h);
    EXPECT_EQ(h.dropDown, (std::vector<std::string>{"a", "b"}));
}

TEST(HistoryFile, CountsAreBoundedByTheDataAndAtMostTenConnectionsKept) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t connections, addresses;
    };
    // The address behind the twelve entries shows that the two surplus connections are still read
    // past; stopping after the tenth would take the eleventh for the address section.
    std::string twelve = u32(0) + u16(12);
    for (int i = 0; i < 12; ++i) twelve += counted("ss" + std::to_string(i) + "\th\t");
    twelve += u32(1) + counted("x");
    const std::vector<Case> cases = {
        {"huge counts, no strings", u32(0xFFFFFFFF) + u16(0xFFFF) + u32(0xFFFFFFFF), 0, 0},
        {"count past the data", u32(0) + u16(3) + counted("sa\th\t") + u32(0xFFFFFFF0), 1, 0},
        {"string length past the data", u32(0) + u16(1) + u32(0x7FFFFFFF) + "abc", 0, 0},
        {"twelve connections", twelve, 10, 1},
        {"cut in the middle of a count", u32(0) + u16(0) + "\x05\x00", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const Case& k : cases) {
        AddressHistories h;
        parseHistory(k.bytes, h);
        EXPECT_EQ(h.connections.size(), k.connections) << k.what;
        EXPECT_EQ(h.addresses.size(), k.addresses) << k.what;
    }
    // Random damage never reads past the data (run under the sanitizers).
    std::mt19937 rng(7);
    const std::string good = twelve;
    for (int i = 0; i < 2000; ++i) {
        // The + 1 lets the uncut file be drawn too. A cut to nothing skips the damage, as a
        // remainder by a size of 0 is undefined.
        std::string bytes = good.substr(0, rng() % (good.size() + 1));
        if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        AddressHistories h;
        parseHistory(bytes, h);
        EXPECT_LE(h.connections.size(), kMaxConnectionHistory);
    }
}

TEST(HistoryFile, MissingFileChangesNothingAndWriteRoundTrips) {
    AddressHistories h;
    h.addresses = {"keep"};
    readHistoryFile("/nonexistent/velmo/History", h);
    EXPECT_EQ(h.addresses, std::vector<std::string>{"keep"});

    test::ScratchDir dir; // of its own: tests of other builds may run at the same time
    const std::string path = dir.file("History");
    ASSERT_TRUE(writeHistoryFile(path, h));
    AddressHistories back;
    readHistoryFile(path, back);
    EXPECT_EQ(back.addresses, h.addresses);
}

TEST(AddressHistory, NewEntriesInFrontKnownOnesKeepTheirPlaceOldestTrimmed) {
    // Traced: "a"; then "b:222", "a"; the repeated "a" changes nothing; "c" fills the three
    // places; "d" goes in front and pushes "a", the oldest, off the end.
    AddressHistories h;
    addToAddressHistory(h, "a", 3);
    addToAddressHistory(h, "b:222", 3);
    addToAddressHistory(h, "a", 3); // connecting twice: one entry, in its old place
    EXPECT_EQ(h.addresses, (std::vector<std::string>{"b:222", "a"}));
    addToAddressHistory(h, "c", 3);
    addToAddressHistory(h, "d", 3);
    EXPECT_EQ(h.addresses, (std::vector<std::string>{"d", "c", "b:222"}));
    // The drop-down list keeps the newest too: trimming takes the oldest.
    EXPECT_EQ(h.dropDown, (std::vector<std::string>{"d", "c", "b:222"}));
    // An empty address is not recorded; the lists stay as they are.
    addToAddressHistory(h, "", 3);
    EXPECT_EQ(h.addresses.size(), 3u);

    addToDropDown(h, "D", 3); // case-insensitive duplicate
    EXPECT_EQ(h.dropDown.size(), 3u);

    // With the limit at 3 the size alone would be 3 even if "D" had pushed out the oldest entry.
    // Cutting to one shows that "d" is still in front.
    trimHistories(h, 1);
    EXPECT_EQ(h.addresses, std::vector<std::string>{"d"});
    EXPECT_EQ(h.dropDown, std::vector<std::string>{"d"});
}

TEST(AddressHistory, DropDownFilledFromTheAddressesNewestFirst) {
    AddressHistories h;
    h.addresses = {"new", "mid", "old"};
    // The order is carried over as it stands, and the limit of 2 drops "old" from the end.
    fillDropDownFromAddresses(h, 2);
    EXPECT_EQ(h.dropDown, (std::vector<std::string>{"new", "mid"}));
}

// The offset decides first, so "mybbs" with its match at 2 comes after both entries that match at
// 0. "alpha" has no match and is left out.
TEST(Autocomplete, MatchesByLastOccurrenceThenBytesIgnoringCase) {
    const std::vector<std::string> addresses = {"mybbs", "alpha", "bbs1:222", "BBS0"};
    auto texts = [](const std::vector<AddressMatch>& m) {
        std::vector<std::string> t;
        for (const auto& x : m) t.push_back(x.entry + "@" + std::to_string(x.offset));
        return t;
    };
    EXPECT_EQ(texts(autocompleteMatches(addresses, "bbs")),
              (std::vector<std::string>{"BBS0@0", "bbs1:222@0", "mybbs@2"}));
    // "ab" occurs at 0 and at 2; the last one counts, whatever the case of the typed text.
    EXPECT_EQ(texts(autocompleteMatches({"abab"}, "AB")), std::vector<std::string>{"abab@2"});
    EXPECT_TRUE(autocompleteMatches(addresses, "").empty());
    EXPECT_TRUE(autocompleteMatches(addresses, "zzz").empty());
}

// The second tab is the divider: the first one stays inside the site line, and an entry without a
// second tab has an empty folder.
TEST(ConnectionHistory, EntriesSplitIntoSiteLineAndFolder) {
    struct Case {
        std::string entry, line, folder;
    };
    const std::vector<Case> cases = {
        {"sMoon\tmoon.org:3000\t/c/BBS;Games;", "sMoon\tmoon.org:3000", "/c/BBS;Games;"},
        {"sMoon\tmoon.org\t", "sMoon\tmoon.org", ""},
        {"sMoon\tmoon.org", "sMoon\tmoon.org", ""},
    };
    for (const Case& k : cases) {
        const ConnectionHistoryEntry e = splitConnectionEntry(k.entry);
        EXPECT_EQ(e.siteLine, k.line) << k.entry;
        EXPECT_EQ(e.folder, k.folder) << k.entry;
    }
}

TEST(QuickConnect, HostsAreTheAddressesWithoutTheirPort) {
    EXPECT_EQ(
        quickConnectHosts({"127.0.0.1:3000", "moon.org", "127.0.0.1:4000", "ws://h.org", "ssh://u@h:22"}),
        (std::vector<std::string>{"127.0.0.1", "moon.org", "ws://h.org", "ssh://u@h"}));
}

} // namespace
} // namespace velmo
