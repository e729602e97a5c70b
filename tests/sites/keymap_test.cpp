/*
 * Checks key maps from their bytes on disk up to the shared objects that callers hold. A file is a
 * 16-bit count followed by 16-byte entries: a two-byte key code, one byte of modifiers, twelve
 * mapping bytes and a terminator. Maps are found by folder and name and counted by their holders:
 * acquireKeyMap reads the file only when the map is not held yet, and each acquire needs its own
 * releaseKeyMap, or later acquires keep seeing the old entries. The held maps outlive a single
 * test, so the tests release what they acquire and work in folders of their own.
 */
#include "sites/keymap.h"

#include "platform/virtual_keys.h"
#include "sites/file_io.h"
#include "common/big5_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace velmo {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = "\x1b";
const std::string kDefaultFileName = "\xe9\xa0\x90\xe8\xa8\xad"; // "預設" in UTF-8

// A folder of its own for each test. The path ends in a slash because the helpers, and the tests
// themselves, append names to it directly.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "velmo-keymap-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
        path += '/';
    }
    ~TempDir() {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& utf8Name, std::string_view bytes) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // bytes are there for whatever reads the file next. An existing file is emptied first.
        std::ofstream(path + utf8Name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string read(const std::string& utf8Name) const {
        // The marker keeps a missing file apart from an empty one, which reads as "".
        return readWholeFile(path + utf8Name).value_or("<none>");
    }
    bool has(const std::string& utf8Name) const { return fs::exists(path + utf8Name); }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the list comparable.
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string fixture(const std::string& name) {
    // value() throws when the fixture cannot be read, so the test fails there instead of comparing
    // with empty bytes.
    return readWholeFile(std::string(VELMO_TEST_DATA_DIR) + "/sites/fixtures/" + name).value();
}

std::string entryBytes(uint16_t code, uint8_t mods, std::string_view mapped) {
    // Serializes a map of one entry and drops the two count bytes, leaving the 16 bytes of the
    // entry. Tests put their own count in front, which may disagree with the data.
    return serializeKeyMap({makeKeyMapEntry(code, mods, mapped)}).substr(2);
}

TEST(KeyMapFile, ReadsAndWritesTheHandWrittenFixtureByteForByte) {
    std::string bytes = fixture("keymap_enter_crlf_keypad_del");
    std::vector<KeyMapEntry> entries = parseKeyMapFile(bytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].keyCode, vk::Return);
    EXPECT_EQ(entries[0].keyModifiers, 0);
    EXPECT_EQ(mappedBytesOf(entries[0]), "\r\n");
    EXPECT_EQ(entries[1].keyCode, vk::Delete);
    EXPECT_EQ(entries[1].keyModifiers, kModKeypad);
    EXPECT_EQ(mappedBytesOf(entries[1]), "\x7f");
    // Writing back what was read must give the same bytes, count and padding included.
    EXPECT_EQ(serializeKeyMap(entries), bytes);
}

TEST(KeyMapFile, DamagedFilesKeepWhatIsThereAndMakeNothingUp) {
    // The bytes are 70 00, the modifiers, then "abc" and zeros. Cutting after five bytes therefore
    // leaves the code, the modifiers and "ab", while one byte alone still gives the code 0x70 with
    // nothing mapped to it.
    const std::string full = entryBytes(0x70, kModCtrl, "abc");
    struct Case {
        const char* what;
        std::string bytes;
        // The number of entries is the smaller of the count and what the data holds, where a
        // partly present entry counts as one: a count of 2 with one and a half entries gives 2, a
        // count of 0xFFFF with one entry gives 1.
        size_t entries;
        uint16_t firstCode;
        std::string firstMapping;
    };
    const Case cases[] = {
        {"empty", "", 0, 0, ""},
        {"half a count", "\x01", 0, 0, ""},
        {"count only", std::string("\x05\x00", 2), 0, 0, ""},
        {"count 0 with data", std::string("\x00\x00", 2) + full, 0, 0, ""},
        {"one byte of an entry", std::string("\x01\x00\x70", 3), 1, 0x70, ""},
        {"entry cut inside its mapping", std::string("\x01\x00", 2) + full.substr(0, 5), 1, 0x70, "ab"},
        {"two promised, one and a half there", std::string("\x02\x00", 2) + full + full.substr(0, 8), 2, 0x70,
         "abc"},
        {"huge count, one entry", std::string("\xff\xff", 2) + full, 1, 0x70, "abc"},
        {"over-long: data after N entries", std::string("\x01\x00", 2) + full + full + "junk", 1, 0x70,
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KeyMapEntry> entries = parseKeyMapFile(c.bytes);
        ASSERT_EQ(entries.size(), c.entries);
        // Without entries there is no first one to look at.
        if (c.entries == 0) continue;
        EXPECT_EQ(entries[0].keyCode, c.firstCode);
        EXPECT_EQ(mappedBytesOf(entries[0]), c.firstMapping);
    }
}

TEST(KeyMapFile, FullMappingAndNonZeroTerminatorStillGiveTwelveBytes) {
    // Key code 0x000D, no modifiers, all twelve mapping bytes used, and "Z" where the terminator
    // belongs. The mapping must end by its size, not by a zero that is not there.
    std::string e = std::string("\x01\x00", 2) + std::string("\x0d\x00\x00", 3) + "ABCDEFGHIJKL" + "Z";
    std::vector<KeyMapEntry> entries = parseKeyMapFile(e);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(mappedBytesOf(entries[0]), "ABCDEFGHIJKL");
    // Written back with its own terminator.
    EXPECT_EQ(serializeKeyMap(entries).back(), '\0');
}

TEST(KeyMapFile, EntryMappingIsCutToTwelveBytesAndEndsAtItsFirstZero) {
    EXPECT_EQ(mappedBytesOf(makeKeyMapEntry(1, 0, "0123456789abcdef")), "0123456789ab");
    // The length is passed because a plain literal would already end at the zero, and the cut
    // would not be tested.
    EXPECT_EQ(mappedBytesOf(makeKeyMapEntry(1, 0, std::string("ab\0cd", 5))), "ab");
    EXPECT_EQ(mappedBytesOf(makeKeyMapEntry(1, 0, "")), "");
}

TEST(KeyMapFile, RandomBytesNeverCrashOrOverreadAndReadBackTheSame) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        // Up to 199 bytes, so lengths of 0 and 1, too short for the count, come up as well.
        size_t len = rng() % 200;
        std::string bytes(len, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        // The high byte of the count becomes 0xFF, so at least 65280 entries are promised where
        // fewer than 13 can be present.
        if (len >= 2 && round % 3 == 0) bytes[1] = '\xff'; // a count far beyond the data
        std::vector<KeyMapEntry> entries = parseKeyMapFile(bytes);
        // Bytes after the count, divided by 16 and rounded up, since a partial entry counts. 19
        // bytes leave 17 for entries, and (17 + 15) / 16 is 2.
        size_t present = len < 2 ? 0 : (len - 2 + 15) / 16;
        ASSERT_LE(entries.size(), present) << "round " << round;
        for (const KeyMapEntry& e : entries) ASSERT_LE(mappedBytesOf(e).size(), 12u);
        // What was read survives a write and a read.
        std::vector<KeyMapEntry> again = parseKeyMapFile(serializeKeyMap(entries));
        ASSERT_EQ(again.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(again[i].keyCode, entries[i].keyCode);
            ASSERT_EQ(again[i].keyModifiers, entries[i].keyModifiers);
            ASSERT_EQ(mappedBytesOf(again[i]), mappedBytesOf(entries[i]));
        }
    }
}

TEST(KeyMapFile, RandomFilesAcquireWithoutTrouble) {
    // The same name is used in all rounds. That works only because releaseKeyMap ends the last
    // hold each time; a map still held would be returned with the bytes of an earlier round.
    TempDir dir;
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(rng() % 600, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        dir.write("fuzz", bytes);
        KeyMap* map = acquireKeyMap(dir.path, "fuzz");
        ASSERT_LE(map->entries.size(), bytes.size() / 16 + 1);
        // The result does not matter, only that looking up in a map made of noise is harmless. The
        // mask leaves just the modifier bits that a lookup compares.
        findKeyMapping(map, static_cast<uint16_t>(rng()), static_cast<uint8_t>(rng() & kKeyMapMatchMask));
        releaseKeyMap(map);
    }
}

// Names are Big5 bytes, at most 11 of them, and are judged character by character: a 0x5C that is
// the second byte of a character is fine, while a backslash of its own is refused.
TEST(KeyMapName, OnlyNamesThatStayInsideTheFolderAreValid) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"\xb9\x77\xb3\x5d", true}, // 預設
        {"\xa5\x5c\xaf\xe0", true}, // 功能: its first trail byte is 0x5C
        {"vt100", true},
        {"a.b", true},
        {"abcdefghijk", true},                                       // 11 bytes
        {"abcdefghijkl", false},                                     // 12 bytes
        {"\xa4\x40\xa4\x41\xa4\x42\xa4\x43\xa4\x44\xa4\x45", false}, // six characters, 12 bytes
        {"\xa4\x40\xa4\x41\xa4\x42\xa4\x43\xa4\x44x", true},         // 11 bytes
        {"", false},
        {"a/b", false},
        {"/etc", false},
        {"a\\b", false},
        {"..", false},
        {"a..b", false},
        {".", false},
        {".hidden", false},
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"a\x7f", false},
        {"\x80", false},  // no Big5 character
        {"\xa4", false},  // a lead byte alone
        {"\xa4/", false}, // a lead byte before "/" is no pair
        {"\xff\xff", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidKeyMapName(c.name), c.valid);
        // An invalid name has an empty path, so callers can test the path instead of checking the
        // name separately.
        EXPECT_EQ(keyMapFilePath("/k/", c.name).empty(), !c.valid);
    }
    // The name is Big5 but the file on disk carries its UTF-8 form. The next check shows that a
    // missing slash after the folder is added.
    EXPECT_EQ(keyMapFilePath("/k/", kDefaultKeyMapName), "/k/" + kDefaultFileName);
    EXPECT_EQ(keyMapFilePath("/k", "x"), "/k/x");
}

TEST(KeyMapLookup, FirstEntryWithCodeAndMaskedModifiersWins) {
    // Order matters here: "later" has the same key and modifiers as "A" and is never found,
    // because the search ends at the first match.
    KeyMap map;
    map.entries = {
        makeKeyMapEntry(vk::Return, 0, "A"),
        makeKeyMapEntry(vk::Return, kModShift, "B"),
        makeKeyMapEntry(vk::Return, kModShift | kModCtrl, "C"),
        makeKeyMapEntry(vk::Delete, 0, "D"),
        makeKeyMapEntry(vk::Delete, kModKeypad, "E"),
        makeKeyMapEntry(vk::F1 + 4, kModAlt, "F"),
        makeKeyMapEntry(vk::Return, 0, "later"),
        makeKeyMapEntry(vk::Back, 0x03, "G"), // stray accelerator bits are ignored too
    };
    struct Case {
        uint16_t code;
        uint8_t mods;
        // Modifiers must be equal after masking, not merely contained: Ctrl+Return finds nothing
        // although the map has Return alone and Shift+Ctrl+Return.
        const char* expected; // null: no mapping
    };
    const Case cases[] = {
        {vk::Return, 0, "A"},
        {vk::Return, kModShift, "B"},
        {vk::Return, kModShift | kModCtrl, "C"},
        {vk::Return, kModCtrl, nullptr},
        {vk::Delete, 0, "D"},
        {vk::Delete, kModKeypad, "E"},
        {vk::Delete, kModKeypad | kModShift, nullptr},
        {vk::F1 + 4, 0, "F"}, // Alt in the entry is masked out
        {vk::Back, 0, "G"},
        {vk::Up, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << "/" << int(c.mods));
        auto found = findKeyMapping(&map, c.code, c.mods);
        // Asserted before the value is used, since reading an empty optional below would be
        // undefined.
        ASSERT_EQ(found.has_value(), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(*found, c.expected);
        }
    }
    EXPECT_FALSE(findKeyMapping(nullptr, vk::Return, 0));
}

// The navigation block and the keypad share key codes; the extended flag tells them apart. Left
// without it comes from the keypad and gets kModKeypad, and Left with it does not. The digit keys
// of the keypad have codes of their own and are not marked.
TEST(KeyMapLookup, KeyPressModifiers) {
    struct Case {
        uint16_t code;
        bool extended, shift, ctrl;
        uint8_t expected;
    };
    const Case cases[] = {
        {vk::Left, true, false, false, 0},
        {vk::Left, false, false, false, kModKeypad},
        {vk::Prior, false, false, false, kModKeypad},
        {vk::Down, false, false, false, kModKeypad},
        {vk::Insert, false, false, false, kModKeypad},
        {vk::Delete, false, true, false, kModKeypad | kModShift},
        {vk::Delete, true, true, true, kModShift | kModCtrl},
        {vk::Snapshot, false, false, false, 0}, // between Down and Insert, not doubled
        {vk::Return, false, false, true, kModCtrl},
        {vk::Numpad0 + 1, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyPressModifiers(c.code, c.extended, c.shift, c.ctrl), c.expected);
    }
}

TEST(KeyMapHolding, HoldersOfOneNameShareOneMapUntilTheLastRelease) {
    TempDir dir;
    dir.write("bbs", std::string("\x01\x00", 2) + entryBytes(vk::Return, 0, "\r\n"));
    KeyMap* a = acquireKeyMap(dir.path, "bbs");
    KeyMap* b = acquireKeyMap(dir.path, "bbs");
    EXPECT_EQ(a, b);
    // Both acquires count, although they return the same pointer.
    EXPECT_EQ(a->refCount, 2);
    ASSERT_EQ(a->entries.size(), 1u);
    // Held maps are not read again: an edit of the object is what every holder sees.
    dir.write("bbs", std::string("\x00\x00", 2));
    // This acquire counts too and makes three holders, which is why three releases follow. The
    // file now says 0 entries, but the held map still has its one.
    EXPECT_EQ(acquireKeyMap(dir.path, "bbs")->entries.size(), 1u);
    releaseKeyMap(a);
    releaseKeyMap(a);
    // Two of the three holds are gone and the map is still found; a and b are the same object, so
    // it does not matter through which one it is released.
    EXPECT_EQ(findHeldKeyMap(dir.path, "bbs"), b);
    releaseKeyMap(b);
    EXPECT_EQ(findHeldKeyMap(dir.path, "bbs"), nullptr);
    // Nobody holds the name any more, so the file is read again and its count of 0 shows. The old
    // pointers must not be used from here on.
    KeyMap* fresh = acquireKeyMap(dir.path, "bbs");
    EXPECT_TRUE(fresh->entries.empty());
    releaseKeyMap(fresh);
}

// The twelfth byte is dropped, so the names ending in X and Y both become "abcdefghijk" and share
// a map. The same name in another folder is a separate map.
TEST(KeyMapHolding, NamesMatchInTheirFirstElevenBytesAndFoldersApart) {
    TempDir dir, other;
    KeyMap* a = acquireKeyMap(dir.path, "abcdefghijkX");
    KeyMap* b = acquireKeyMap(dir.path + "", "abcdefghijkY");
    KeyMap* c = acquireKeyMap(other.path, "abcdefghijk");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->keyMapName, "abcdefghijk");
    EXPECT_NE(a, c);
    releaseKeyMap(a);
    releaseKeyMap(b);
    releaseKeyMap(c);
}

TEST(KeyMapHolding, MissingOrInvalidNamesGiveEmptyMapsThatAreNeverWritten) {
    TempDir dir;
    fs::create_directory(dir.path + "sub");
    // Seen from "sub/", the name "../outside" would lead to this file. Its bytes are compared at
    // the end to show that it was not written.
    dir.write("outside", std::string("\x01\x00", 2) + entryBytes(1, 0, "x"));
    for (std::string name : {"missing", "../outside", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        KeyMap* map = acquireKeyMap(dir.path + "sub/", name);
        EXPECT_TRUE(map->entries.empty());
        // An entry is added so that a save would have something to write. Only "missing" is a
        // valid name without a file, so only there does the save succeed and create one.
        map->entries.push_back(makeKeyMapEntry(vk::Return, 0, "\r"));
        EXPECT_EQ(saveKeyMap(*map), name == "missing");
        releaseKeyMap(map);
    }
    EXPECT_EQ(dir.read("outside"), std::string("\x01\x00", 2) + entryBytes(1, 0, "x"));
    EXPECT_TRUE(dir.has("sub/missing"));
    // A folder under a key map name reads as empty and is not replaced.
    KeyMap* folder = acquireKeyMap(dir.path, "sub");
    EXPECT_TRUE(folder->entries.empty());
    EXPECT_FALSE(saveKeyMap(*folder));
    EXPECT_TRUE(fs::is_directory(dir.path + "sub"));
    releaseKeyMap(folder);
}

TEST(KeyMapSaving, WritesTheFileAtomicallyAndReadsItBack) {
    TempDir dir;
    dir.write("bbs", "old contents");
    KeyMap* map = acquireKeyMap(dir.path, "bbs");
    // The same two entries as in the hand-written fixture, so the saved file can be compared with
    // it byte for byte.
    map->entries = {makeKeyMapEntry(vk::Return, 0, "\r\n"), makeKeyMapEntry(vk::Delete, kModKeypad, "\x7f")};
    ASSERT_TRUE(saveKeyMap(*map));
    releaseKeyMap(map);
    EXPECT_EQ(dir.read("bbs"), fixture("keymap_enter_crlf_keypad_del"));
    EXPECT_EQ(dir.files(), std::vector<std::string>{"bbs"}); // no temporary file left behind
    // The map was released before, so this reads the new file and not the object that was saved.
    KeyMap* again = acquireKeyMap(dir.path, "bbs");
    EXPECT_EQ(findKeyMapping(again, vk::Return, 0).value_or("none"), "\r\n");
    releaseKeyMap(again);
}

// Deleting needs a valid name, a regular file and no holder. The same call fails while the map is
// held and succeeds after the release.
TEST(KeyMapFiles, DeleteIsRefusedWhileHeld) {
    TempDir dir;
    dir.write("bbs", "");
    fs::create_directory(dir.path + "folder");
    KeyMap* map = acquireKeyMap(dir.path, "bbs");
    EXPECT_FALSE(deleteKeyMap(dir.path, "bbs"));
    EXPECT_TRUE(dir.has("bbs"));
    releaseKeyMap(map);
    EXPECT_TRUE(deleteKeyMap(dir.path, "bbs"));
    EXPECT_FALSE(dir.has("bbs"));
    EXPECT_FALSE(deleteKeyMap(dir.path, "bbs"));    // already gone
    EXPECT_FALSE(deleteKeyMap(dir.path, "folder")); // not a key map
    EXPECT_TRUE(dir.has("folder"));
    EXPECT_FALSE(deleteKeyMap(dir.path, "../x"));
}

TEST(KeyMapFiles, RenameMovesTheFileAndTheHeldMapButNeverReplacesAnything) {
    TempDir dir;
    dir.write("old", "1");
    dir.write("taken", "2");
    // Held under its old name during all the refused renames, so the one that succeeds has to move
    // the object along with the file.
    KeyMap* held = acquireKeyMap(dir.path, "old");

    // A refused rename leaves both files as they were; the contents "1" and "2" would show a
    // replacement or a swap.
    EXPECT_FALSE(renameKeyMap(dir.path, "old", "taken"));
    EXPECT_EQ(dir.read("old"), "1");
    EXPECT_EQ(dir.read("taken"), "2");
    EXPECT_FALSE(renameKeyMap(dir.path, "old", "../escaped"));
    EXPECT_FALSE(renameKeyMap(dir.path, "nothing", "fresh"));
    EXPECT_FALSE(dir.has("fresh"));

    // A name only held (its file gone) is taken as well.
    KeyMap* ghost = acquireKeyMap(dir.path, "ghost");
    EXPECT_TRUE(keyMapNameTaken(dir.path, "ghost"));
    EXPECT_FALSE(renameKeyMap(dir.path, "old", "ghost"));
    releaseKeyMap(ghost);

    ASSERT_TRUE(renameKeyMap(dir.path, "old", "new"));
    EXPECT_FALSE(dir.has("old"));
    EXPECT_EQ(dir.read("new"), "1");
    // The holder keeps its pointer: the map itself gets the new name and is found under it, and no
    // longer under the old one.
    EXPECT_EQ(held->keyMapName, "new");
    EXPECT_EQ(findHeldKeyMap(dir.path, "new"), held);
    EXPECT_EQ(findHeldKeyMap(dir.path, "old"), nullptr);
    releaseKeyMap(held);

    EXPECT_TRUE(keyMapNameTaken(dir.path, "taken"));
    EXPECT_FALSE(keyMapNameTaken(dir.path, "old"));
    // Nothing was ever saved under "ghost", so its name is free again once the map is released.
    EXPECT_FALSE(keyMapNameTaken(dir.path, "ghost"));
}

// A file is listed only if its name, turned into Big5, is a valid key map name. The default name
// with ".tmp-Ab12Cd" has 4 + 11 = 15 bytes and is too long, the last name has no Big5 form, and
// the folder is no file.
TEST(KeyMapFiles, ListingShowsOnlyKeyMapFiles) {
    TempDir dir;
    for (const std::string& f : {kDefaultFileName, std::string("vt100"), std::string(".hidden"),
                                 kDefaultFileName + ".tmp-Ab12Cd", std::string("\xf0\x9f\x98\x80")})
        dir.write(f, "");
    fs::create_directory(dir.path + "folder");
    std::vector<std::string> expected = {"vt100", std::string(kDefaultKeyMapName)};
    EXPECT_EQ(listKeyMapNames(dir.path), expected);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(listKeyMapNames(dir.path + "absent/").empty());
}

TEST(DefaultKeyMap, InstalledMapSendsTheUsualSequences) {
    KeyMap* map = acquireKeyMap(std::string(VELMO_BIN_DIR) + "/keyboard/", kDefaultKeyMapName);
    struct Case {
        uint16_t code;
        std::string bytes;
    };
    const Case cases[] = {
        {vk::Up, kEsc + "[A"},      {vk::Down, kEsc + "[B"},  {vk::Right, kEsc + "[C"},
        {vk::Left, kEsc + "[D"},    {vk::Home, kEsc + "[1~"}, {vk::Insert, kEsc + "[2~"},
        {vk::Delete, kEsc + "[3~"}, {vk::End, kEsc + "[4~"},  {vk::Prior, kEsc + "[5~"},
        {vk::Next, kEsc + "[6~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The navigation block and the keypad send the same.
        EXPECT_EQ(findKeyMapping(map, c.code, 0).value_or("none"), c.bytes);
        EXPECT_EQ(findKeyMapping(map, c.code, kModKeypad).value_or("none"), c.bytes);
        // Shifted keys have no entry, and a lookup does not fall back to the unshifted one.
        EXPECT_FALSE(findKeyMapping(map, c.code, kModShift));
    }
    EXPECT_EQ(findKeyMapping(map, vk::Return, 0).value_or("none"), "\r");
    EXPECT_EQ(findKeyMapping(map, vk::Back, 0).value_or("none"), "\b");
    // Ten keys, each once plain and once for the keypad, plus Return and Back: 2 * 10 + 2.
    EXPECT_EQ(map->entries.size(), 22u);
    releaseKeyMap(map);
}

} // namespace
} // namespace velmo
