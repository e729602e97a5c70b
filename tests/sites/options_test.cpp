/*
 * Checks the stored form of the program's options: the offset of each tested field, the reset
 * values, strings and lists that carry a count, and what a short, damaged or absent file leaves in
 * memory. Two routes are exercised. optionsFileBytes and parsed convert between a record and its
 * bytes in memory, while loadOptions and saveOptions work on a file in a scratch folder, where
 * loading also supplies reset values. Expected bytes come from options_reset.hex or from
 * unusualRecord, whose values differ from the reset ones so that a skipped or swapped field shows.
 * Later tests cover the helpers that bound a stored number at its use.
 */
#include "sites/options.h"

#include "sites/counted_string.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace velmo {
namespace {

using namespace std::string_literals;
using test::readHexFixture;
using test::ScratchDir;

// Comes to 401 for a reset record: 324 fixed bytes plus 77. From there two empty strings take 5
// bytes each, siteListSelection 16 and the toolbar 25, which puts the toolbar count at 427 and the
// link count at 452.
constexpr size_t kTailOffset = 324 + 48 + 10 + 13 + 6; // after the fixed part and defaultSite's block

// applyResetOptions takes no path, so a test gets the reset values without needing a scratch
// folder.
AppOptions resetRecord() {
    AppOptions o;
    applyResetOptions(o);
    return o;
}

// A record with every stored field away from its reset value, the platform bytes included.
AppOptions unusualRecord() {
    AppOptions o = resetRecord();
    o.allowMultipleInstances = 1;
    o.reserved21 = 0x21;
    o.hotkeyKey = 0x7A;
    o.hotkeyModifiers = 6;
    o.reserved26[0] = 0x26;
    o.historyLimit = -3;
    o.ansiEditorColumns = 100000;
    o.ansiEditorRows = 0;
    o.mainWindowPlacement = {7, -10, -20, 3000, 2000};
    o.rebarBands[2] = {59393, 0x80000044u, 612};
    o.underlineLinks = 0;
    o.activateLaunchedProgram = 1;
    o.reserved178[1] = 0x78;
    o.colorTable[3] = 0x00123456;
    o.screenFont.height = 24;
    o.screenFont.escapement = 900;
    o.screenFont.italic = 1;
    o.screenFont.quality = 5;
    setFaceName(o.screenFont, "AR PL UMing TW MBE");
    o.screenFont.faceName[30] = 'z'; // bytes after the name's 0 are kept too
    o.backgroundMode = 3;
    o.backgroundBrightness = 11;
    o.soundMode = 2;
    o.reserved314[0] = 0x14;
    o.activeTabTextColor = 0x00FFFFFF;
    o.reopenTabsAtStart = 1;
    o.returnToPreviousTab = 1;
    o.reserved322[1] = 0x22;
    o.defaultSite.columns = 132;
    o.defaultSite.terminalType = "ANSI";
    o.backgroundImagePath = "/home/u/\xad\xb6.png";
    o.soundFilePath = "ding.wav";
    o.siteListSelection = "BBS;Games";
    // The zeros and the 255 in the middle would be lost if the list were read up to a terminator
    // instead of by its count.
    o.toolbarLayout.buttons = {3, 255, 0, 0, 20};
    o.linkTypes.rows = {{"gopher", "/usr/bin/lynx", 0x11}, {"@", "mutt", 0x22}};
    // Parsing works this index out from the rows, so it has to be set by hand here to agree with
    // them: row 1 is the "@" row.
    o.linkTypes.mailRow = 1;
    return o;
}

// Parses into a fresh record, not a reset one. Whatever the bytes do not reach therefore keeps its
// initial member value, for example 0 for historyLimit and -1 for a band id.
AppOptions parsed(std::string_view bytes) {
    AppOptions o;
    parseOptionsFile(o, bytes);
    return o;
}

TEST(OptionsFile, ResetValuesMatchTheFieldTable) {
    std::string bytes = optionsFileBytes(resetRecord());
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kResetOptionsFileSize));
    EXPECT_EQ(bytes, readHexFixture("options_reset.hex"));
    // Eight rows are in the reset list and the "@" row is the last, hence index 7.
    EXPECT_EQ(resetRecord().linkTypes.mailRow, 7);
}

// A missing file gives Created: the record is reset, the transient windowLocked included, and
// written out at once. The second load must then find that file complete and return Read.
TEST(OptionsFile, StartingWithoutAFileWritesTheResetValues) {
    ScratchDir dir;
    const std::string path = dir.file("Config");
    AppOptions o;
    o.windowLocked = true;
    EXPECT_EQ(loadOptions(o, path), OptionsLoad::Created);
    EXPECT_FALSE(o.windowLocked);
    EXPECT_EQ(test::readRawFile(path), readHexFixture("options_reset.hex"));

    AppOptions again;
    EXPECT_EQ(loadOptions(again, path), OptionsLoad::Read);
    EXPECT_EQ(optionsFileBytes(again), optionsFileBytes(o));
    EXPECT_EQ(again.linkTypes.mailRow, 7);
    EXPECT_EQ(again.rebarBands[0].id, -1);
}

// The inner Config folder does not exist, so the reset values cannot be written. Loading must
// still fill the record and must not create the folder; only saveOptions reports the failure.
TEST(OptionsFile, WithoutItsFolderTheProgramRunsOnTheResetValues) {
    ScratchDir dir;
    AppOptions o;
    loadOptions(o, dir.file("Config/Config"));
    EXPECT_EQ(optionsFileBytes(o), readHexFixture("options_reset.hex"));
    EXPECT_EQ(dir.entryCount(), 0u);
    EXPECT_FALSE(saveOptions(o, dir.file("Config/Config")));
}

TEST(OptionsFile, EveryStoredFieldRoundTrips) {
    ScratchDir dir;
    const std::string path = dir.file("Config");
    AppOptions o = unusualRecord();
    o.masterPassword = "secret";
    o.windowLocked = true;
    ASSERT_TRUE(saveOptions(o, path));
    const std::string saved = test::readRawFile(path);
    // The expected bytes come from a record without the password and the lock flag, so equality
    // shows that neither affects the file.
    EXPECT_EQ(saved, optionsFileBytes(unusualRecord())); // transient members leave no trace
    EXPECT_EQ(saved.find("secret"), std::string::npos);

    AppOptions back;
    loadOptions(back, path);
    EXPECT_EQ(optionsFileBytes(back), saved);
    EXPECT_TRUE(back.masterPassword.empty());
    EXPECT_FALSE(back.windowLocked);
    EXPECT_EQ(back.rebarBands[2].style, 0x80000044u);
    EXPECT_EQ(back.screenFont.faceName[30], 'z');
    EXPECT_EQ(faceNameOf(back.screenFont), "AR PL UMing TW MBE");
    EXPECT_EQ(back.linkTypes.mailRow, 1);
    EXPECT_EQ(back.toolbarLayout.buttons, (std::vector<uint8_t>{3, 255, 0, 0, 20}));
    EXPECT_EQ(back.defaultSite.terminalType, "ANSI");
}

// A round trip alone would pass if reader and writer shared the same wrong offset, so this test
// looks at the written bytes themselves.
TEST(OptionsFile, FieldsSitAtTheirOffsets) {
    const std::string bytes = optionsFileBytes(unusualRecord());
    // memcpy reads the four bytes in the machine's own order and needs no alignment; the expected
    // values are compared in that order too.
    auto u32At = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(bytes[21], 0x21);
    EXPECT_EQ(bytes[22], 0x7A);
    EXPECT_EQ(bytes[24], 6);
    EXPECT_EQ(bytes[26], 0x26);
    EXPECT_EQ(u32At(28), static_cast<uint32_t>(-3));
    EXPECT_EQ(u32At(32), 100000u);
    EXPECT_EQ(u32At(44), 7u); // show state after the reserved word
    // Bands start at 112 and take 12 bytes each, so band 2 begins 24 bytes in, with id, style and
    // width following one another.
    EXPECT_EQ(u32At(112 + 24), 59393u);
    EXPECT_EQ(u32At(112 + 28), 0x80000044u);
    EXPECT_EQ(u32At(112 + 32), 612u);
    EXPECT_EQ(bytes[179], 0x78);
    // Colours are 4 bytes each from 180, so entry 3 lies 12 bytes in, at 192.
    EXPECT_EQ(u32At(180 + 12), 0x00123456u);
    EXPECT_EQ(u32At(244), 24u);
    EXPECT_EQ(u32At(252), 900u);
    EXPECT_EQ(bytes[264], 1);
    EXPECT_EQ(bytes[270], 5);
    EXPECT_EQ(bytes[272], 'A');
    EXPECT_EQ(u32At(304), 3u);
    EXPECT_EQ(bytes[312], 2);
    EXPECT_EQ(bytes[314], 0x14);
    EXPECT_EQ(u32At(316), 0x00FFFFFFu);
    EXPECT_EQ(bytes[320], 1);
    EXPECT_EQ(bytes[321], 1);
    EXPECT_EQ(bytes[323], 0x22);
    // The cast turns 132 into the same char value that indexing the string yields; where char is
    // signed, both sides are -124.
    EXPECT_EQ(bytes[324 + 20], char(132));
}

TEST(OptionsFile, PlacementReservedWordIsIgnoredAndWrittenAsZero) {
    std::string bytes = readHexFixture("options_reset.hex");
    // Placements are 24 bytes apart, a reserved word and then five 32-bit numbers. The third ends
    // at 112, where the bands begin.
    for (size_t at : {40, 64, 88}) std::memset(bytes.data() + at, 0x5A, 4);
    EXPECT_EQ(optionsFileBytes(parsed(bytes)), readHexFixture("options_reset.hex"));
}

// resetOptions differs from building a fresh record: it works on the one in use, leaves several
// members alone and also saves the result. The last line compares the file with the whole record,
// kept members included.
TEST(OptionsFile, ResetKeepsWhatItDoesNotReset) {
    ScratchDir dir;
    AppOptions o = unusualRecord();
    resetOptions(o, dir.file("Config"));
    EXPECT_EQ(o.reopenTabsAtStart, 1);
    EXPECT_EQ(o.rebarBands[2].id, 59393);
    EXPECT_EQ(o.reserved21, 0x21);
    EXPECT_EQ(o.backgroundImagePath, "/home/u/\xad\xb6.png");
    EXPECT_EQ(o.soundFilePath, "ding.wav");
    EXPECT_EQ(o.siteListSelection, "BBS\xa7\xda\xaa\xba\xb3\xcc\xb7\x52");
    EXPECT_EQ(o.historyLimit, 40);
    EXPECT_EQ(o.defaultSite.columns, 80);
    EXPECT_EQ(o.linkTypes.rows.size(), 8u);
    EXPECT_EQ(test::readRawFile(dir.file("Config")), optionsFileBytes(o));
}

TEST(OptionsFile, CountedStringsReadAsTheyAreStored) {
    const std::string reset = readHexFixture("options_reset.hex");
    // Each of the two skipped strings is 5 bytes in the reset file: a 4-byte count of 1 and the 0
    // byte it counts.
    const std::string tail = reset.substr(kTailOffset + 10); // after backgroundImagePath and soundFilePath

    // N = 0 reads as empty and is written back with N = 1.
    std::string zeroCount = reset.substr(0, kTailOffset) + "\0\0\0\0"s + "\x01\0\0\0\0"s + tail;
    AppOptions o = parsed(zeroCount);
    EXPECT_EQ(o.backgroundImagePath, "");
    EXPECT_EQ(optionsFileBytes(o), reset);

    // A 0 inside the N bytes ends the text; the rest of the N bytes is skipped, not read as the next field.
    std::string innerZero = reset.substr(0, kTailOffset) + "\x08\0\0\0pic\0junk"s + "\x01\0\0\0\0"s + tail;
    // The count 8 covers "pic", its 0 byte and "junk". Stopping at the 0 would make the next count
    // start inside "junk", and the eight link rows expected below would not be found.
    o = parsed(innerZero);
    EXPECT_EQ(o.backgroundImagePath, "pic");
    EXPECT_EQ(o.soundFilePath, "");
    EXPECT_EQ(o.linkTypes.rows.size(), 8u);
}

TEST(OptionsFile, MailRowIsTheLastAtRow) {
    struct Case {
        std::vector<std::string> schemes;
        int mailRow;
    };
    const Case cases[] = {
        {{}, -1},
        {{"http"}, -1},
        {{"@"}, 0},
        {{"@", "http", "@"}, 2},
        {{"http", "@ ", "@@"}, -1}, // exactly "@"
    };
    for (const Case& c : cases) {
        AppOptions o = resetRecord();
        o.linkTypes.rows.clear();
        for (const auto& s : c.schemes) o.linkTypes.rows.push_back({s, "", 0});
        // The record still carries mailRow 7 from the reset, so a right answer after parsing can
        // only come from the rows.
        EXPECT_EQ(parsed(optionsFileBytes(o)).linkTypes.mailRow, c.mailRow) << c.schemes.size();
        EXPECT_EQ(computeMailRow(o.linkTypes), c.mailRow);
    }
}

TEST(OptionsFile, AFileThatEndsEarlyLeavesTheRestInitial) {
    const std::string reset = readHexFixture("options_reset.hex");
    // The length is how much of the reset file is parsed; the other members are what a fresh
    // record then holds. A number cut in the middle is not taken: historyLimit occupies bytes 28
    // to 31, so 30 bytes leave it 0. Lists keep what is there: at 434 the toolbar count ends at
    // 431 and three buttons remain.
    struct Cut {
        size_t length;
        uint8_t confirmExit;
        int32_t historyLimit;
        int32_t bandId;
        int32_t brightness;
        size_t buttons, rows;
    };
    const Cut cuts[] = {
        {0, 0, 0, -1, 0, 0, 0},     {2, 0, 0, -1, 0, 0, 0},
        {3, 1, 0, -1, 0, 0, 0},     {30, 1, 0, -1, 0, 0, 0}, // historyLimit cut in the middle
        {114, 1, 40, -1, 0, 0, 0},                           // first band id cut
        {324, 1, 40, -1, 4, 0, 0},                           // fixed part only
        {434, 1, 40, -1, 4, 3, 0},                           // toolbar count 21, 3 bytes there
        {453, 1, 40, -1, 4, 21, 0},                          // link count cut
        {460, 1, 40, -1, 4, 21, 1},                          // first row cut short
        {596, 1, 40, -1, 4, 21, 8},
    };
    for (const Cut& c : cuts) {
        AppOptions o = parsed(std::string_view(reset).substr(0, c.length));
        EXPECT_EQ(o.confirmExitWithTabs, c.confirmExit) << c.length;
        EXPECT_EQ(o.historyLimit, c.historyLimit) << c.length;
        EXPECT_EQ(o.rebarBands[0].id, c.bandId) << c.length;
        EXPECT_EQ(o.backgroundBrightness, c.brightness) << c.length;
        EXPECT_EQ(o.toolbarLayout.buttons.size(), c.buttons) << c.length;
        EXPECT_EQ(o.linkTypes.rows.size(), c.rows) << c.length;
    }
}

// At start a short file keeps what it holds and takes reset values for the rest, so the screen colours
// and the toolbar are never zeros; the file itself is left for the save at exit.
TEST(OptionsFile, LoadingAShortFileTakesResetValuesForWhatIsMissing) {
    const AppOptions unusual = unusualRecord();
    const AppOptions reset = resetRecord();
    const std::string whole = optionsFileBytes(unusual);
    struct Cut {
        size_t length;
        bool fixedStart, colours, defaultSite, toolbar; // read from the file, else reset
        OptionsLoad result;
    };
    // The cut at 190 falls before entry 3 of the colour table, the only colour unusualRecord
    // changes, so the table must equal the reset one. One missing byte at the very end is enough
    // for Damaged, although the toolbar before it is still used.
    const Cut cuts[] = {
        {0, false, false, false, false, OptionsLoad::Damaged},
        {30, true, false, false, false, OptionsLoad::Damaged},  // in historyLimit
        {190, true, false, false, false, OptionsLoad::Damaged}, // before colour 3
        {324, true, true, false, false, OptionsLoad::Damaged},
        {kTailOffset + 2, true, true, true, false, OptionsLoad::Damaged},
        {whole.size() - 1, true, true, true, true, OptionsLoad::Damaged},
        {whole.size(), true, true, true, true, OptionsLoad::Read},
    };
    for (const Cut& c : cuts) {
        ScratchDir dir;
        const std::string path = dir.file("Config");
        const std::string bytes = whole.substr(0, c.length);
        test::writeRawFile(path, bytes);
        AppOptions o;
        o.windowLocked = true;
        EXPECT_EQ(loadOptions(o, path), c.result) << c.length;
        EXPECT_FALSE(o.windowLocked);
        // Loading a damaged file must not rewrite it; contrast the missing file, which is created
        // at once.
        EXPECT_EQ(test::readRawFile(path), bytes) << c.length;
        const AppOptions& start = c.fixedStart ? unusual : reset;
        EXPECT_EQ(o.allowMultipleInstances, start.allowMultipleInstances) << c.length;
        // The four bytes of historyLimit end at 32, so a shorter file gives the reset value and
        // never a number made of half its bytes.
        EXPECT_EQ(o.historyLimit, c.length >= 32 ? unusual.historyLimit : reset.historyLimit) << c.length;
        const AppOptions& colours = c.colours ? unusual : reset;
        EXPECT_TRUE(
            std::equal(std::begin(o.colorTable), std::end(o.colorTable), std::begin(colours.colorTable)))
            << c.length;
        EXPECT_EQ(o.defaultSite.columns, (c.defaultSite ? unusual : reset).defaultSite.columns) << c.length;
        EXPECT_EQ(o.toolbarLayout.buttons, (c.toolbar ? unusual : reset).toolbarLayout.buttons) << c.length;
        // An empty file that exists counts as Damaged, not Created, yet the record ends up equal
        // to a full reset.
        if (c.length == 0) {
            EXPECT_EQ(optionsFileBytes(o), readHexFixture("options_reset.hex"));
        }
        if (c.result == OptionsLoad::Read) {
            EXPECT_EQ(optionsFileBytes(o), whole);
        }
    }
}

TEST(OptionsFile, CountsNeverSizeMoreThanTheFileHolds) {
    const std::string reset = readHexFixture("options_reset.hex");
    const size_t layoutAt = kTailOffset + 10 + 16;
    // The count claims 4294967295 buttons while two bytes follow. Reserving memory by the count
    // would ask for about 4 GB, so the bytes left in the file must set the limit.
    std::string hugeLayout = reset.substr(0, layoutAt) + "\xff\xff\xff\xff\x01\x02"s;
    EXPECT_EQ(parsed(hugeLayout).toolbarLayout.buttons, (std::vector<uint8_t>{1, 2}));

    // Here 65535 rows are announced and only the first one's scheme is present. That cut row is
    // kept, and being "@" it also becomes the mail row.
    std::string manyRows = reset.substr(0, layoutAt + 25) + "\xff\xff"s + "\x02\0\0\0@\0"s;
    AppOptions o = parsed(manyRows);
    EXPECT_EQ(o.linkTypes.rows.size(), 1u);
    EXPECT_EQ(o.linkTypes.mailRow, 0);
}

TEST(OptionsFile, UsableNumbersAreClamped) {
    struct Case {
        int32_t stored;
        int history, editorColumns, editorRows;
    };
    // History is held to 0 to 32767, columns to 40 to 200 and rows to 24 to 32767. A stored 201
    // thus stays 201 for history and rows but becomes 200 columns.
    const Case cases[] = {
        {40, 40, 40, 40},       {-1, 0, 40, 24},
        {0, 0, 40, 24},         {200, 200, 200, 200},
        {201, 201, 200, 201},   {32768, 32767, 200, 32767},
        {INT32_MIN, 0, 40, 24}, {INT32_MAX, 32767, 200, 32767},
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.historyLimit = o.ansiEditorColumns = o.ansiEditorRows = c.stored;
        EXPECT_EQ(usableHistoryLimit(o), c.history) << c.stored;
        EXPECT_EQ(usableAnsiEditorColumns(o), c.editorColumns) << c.stored;
        EXPECT_EQ(usableAnsiEditorRows(o), c.editorRows) << c.stored;
    }

    struct FontCase {
        int32_t stored;
        int height, width;
    };
    // The sign is dropped before the range 4 to 256 applies, so -16 gives 16. Zero is special: the
    // height becomes 16 and the width stays 0. INT32_MIN is listed because its negation does not
    // fit in 32 bits.
    const FontCase fonts[] = {
        {-16, 16, 16}, {16, 16, 16}, {0, 16, 0}, {1, 4, 4}, {-1000, 256, 256}, {INT32_MIN, 256, 256},
    };
    for (const FontCase& c : fonts) {
        LogFont f;
        f.height = f.width = c.stored;
        EXPECT_EQ(usableFontHeight(f), c.height) << c.stored;
        EXPECT_EQ(usableFontWidth(f), c.width) << c.stored;
    }

    AppOptions o;
    // An unknown mode falls back to 0 instead of the nearest valid one, unlike brightness below,
    // which is clamped to 0 to 10.
    for (int32_t mode : {-1, 5, 1000}) {
        o.backgroundMode = mode;
        EXPECT_EQ(usableBackgroundMode(o), 0) << mode;
    }
    o.backgroundMode = 4;
    EXPECT_EQ(usableBackgroundMode(o), 4);
    o.backgroundBrightness = -2;
    EXPECT_EQ(usableBackgroundBrightness(o), 0);
    o.backgroundBrightness = 11;
    EXPECT_EQ(usableBackgroundBrightness(o), 10);
}

TEST(OptionsFile, FaceNameNeverReadsPastItsField) {
    LogFont f;
    // With no 0 byte in the field, the reader has to stop at the field's size.
    std::memset(f.faceName, 'F', sizeof f.faceName);
    EXPECT_EQ(faceNameOf(f), std::string(kFaceNameBytes, 'F'));
    setFaceName(f, std::string(40, 'G'));
    EXPECT_EQ(faceNameOf(f), std::string(kFaceNameBytes - 1, 'G'));
    // The 30 letters and the two-byte character would fill the field and leave no place for the
    // final 0. Cutting at 31 bytes would keep a lead byte without its trail, so the character is
    // dropped whole.
    setFaceName(f, std::string(30, 'a') + "\xb2\xd3"); // a character that would not fit whole
    EXPECT_EQ(faceNameOf(f), std::string(30, 'a'));
}

TEST(OptionsFile, RandomBytesReadSafelyAndRoundTrip) {
    // The fixed seed makes a failing input come back on the next run.
    std::mt19937 rng(777);
    const std::string seed = optionsFileBytes(unusualRecord());
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        if (i % 3 == 0) {
            bytes = test::randomBytes(rng, 700);
        } else { // damage a real file so that the tail readers get random counts
            bytes = seed;
            for (int k = 0; k < 4; ++k)
                bytes[kTailOffset + rng() % (bytes.size() - kTailOffset)] = char(rng());
            // The new length runs from 0 to 63 bytes past the original; growth adds zero bytes, so
            // both cut files and files with extra data occur.
            bytes.resize(rng() % (bytes.size() + 64));
        }
        AppOptions first = parsed(bytes);
        EXPECT_LE(first.toolbarLayout.buttons.size(), bytes.size());
        EXPECT_LE(first.linkTypes.rows.size(), bytes.size());
        const std::string saved = optionsFileBytes(first);
        // The random input itself is not compared, since reading may normalise it, as with
        // reserved words or a count of 0. Once written, though, the bytes must survive another
        // read and write unchanged.
        EXPECT_EQ(optionsFileBytes(parsed(saved)), saved);
    }
}

} // namespace
} // namespace velmo
