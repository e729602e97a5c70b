/*
 * Checks the import of settings from older formats: a binary Config, favourites as lines of text,
 * and the list of companion programs. The Config has no field names or offsets, so its meaning
 * lies in the order alone; legacyConfig writes that order once, and the tests read the result
 * whole, cut short or with a false list count. Fields that were read stay in the options even when
 * the import reports failure, and the others keep the values they had before the call, which is
 * why each test starts from resetOptions.
 */
#include "sites/legacy_import.h"

#include "sites/byte_io.h"
#include "sites/companion_programs.h"
#include "sites/counted_string.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// An old Config written field by field in the order it is read.
std::string legacyConfig(int32_t columns = 100, int32_t scrollback = 500, int32_t listCount = 2) {
    // The parameters are the values that tests vary. The others are fixed and mostly unlike the
    // neighbouring ones, so that a field read from the wrong place shows up in the checks.
    ByteWriter w;
    LogFont f;
    f.height = -20;
    f.weight = 700;
    // A font record is 60 bytes: the height at 0, the weight at 16 and the face name from 28 on.
    // What is not set here stays zero, which also ends the name after "Ming".
    std::string font(60, '\0');
    std::memcpy(font.data(), &f.height, 4);
    std::memcpy(font.data() + 16, &f.weight, 4);
    std::memcpy(font.data() + 28, "Ming", 4);
    w.writeBytes(font.data(), 60);                              // 1 screenFont
    // Each colour has three equal bytes, so entry 15 is 0x0F0F0F.
    for (uint32_t i = 0; i < 16; ++i) w.writeU32(0x010101 * i); // 2 colorTable
    // The link rows come in the order 0, 6, 5; three different colours show that none of them is
    // swapped.
    w.writeU32(0x0000FF);                                       // 3 link row 0
    w.writeU32(0x00FF00);                                       // 4 link row 6
    w.writeU32(0xFF0000);                                       // 5 link row 5
    for (int32_t v : {10, 20, 810, 620}) w.writeI32(v);         // 6 normal rectangle
    w.writeI32(3);                                              // 7 show state
    w.writeI32(0x101);                                          // 8 fullScreen (low byte 1)
    w.writeI32(scrollback);                                     // 9
    w.writeI32(columns);                                        // 10
    w.writeI32(30);                                             // 11 rows
    w.writeI32(120);                                            // 12 ansiEditorColumns
    w.writeI32(-5);                                             // 13 ansiEditorRows
    w.writeI32(0);                                              // 14 idleSendEnabled
    w.writeI32(300);                                            // 15 idleSeconds
    w.writeI32(0);                                              // 16 autoReconnect
    w.writeI32(1);                                              // 17 closeTabOnDisconnect
    w.writeI32(1);                                              // 18 fontFollowsWindow
    w.writeI32(-1);                                             // 19 reconnectWithinSeconds
    w.writeI32(1);                                              // 20 underlineLinks
    w.writeI32(0);                                              // 21 showScrollbar
    w.writeI32(0);                                              // 22 pasteWrapEnabled
    w.writeI32(1);                                              // 23 confirmExitWithTabs
    w.writeI32(1);                                              // 24 clearSelectionAfterCopy
    w.writeI32(1);                                              // 25 tabSwitchWraps
    // A value that is read past; leaving it out would move all later fields by four bytes.
    w.writeI32(77);                                             // 26 skip
    w.writeI32(1);                                              // 27 smoothDrawing
    writeCountedString(w, "^[OA");                              // 28 idleString
    writeCountedString(w, "VT220");                             // 29 terminalType
    w.writeI32(0);                                              // 30 skip
    w.writeU8(1);                                               // 31 soundMode
    w.writeI32(1);                                              // 32 copyOnSelect
    // Differs from the first sound mode so that the test can tell which one counts. 9 is also
    // beyond the last mode and ends up as 2.
    w.writeU8(9);                                               // 33 soundMode again
    writeCountedString(w, "firefox");                           // 34 link row 0 program
    writeCountedString(w, "ftp-client");                        // 35 link row 6 program
    writeCountedString(w, "/tmp/ding.wav");                     // 36 soundFilePath
    for (int i = 0; i < 3; ++i) w.writeI32(0);                  // 37-39
    for (int32_t v : {1, 0, 1, 0, 1, 0}) w.writeI32(v);         // 40-45 bars
    w.writeBytes("................", 16);                       // 46
    w.writeBytes("..", 2);                                      // 47
    w.writeI32(2);                                              // 48 backgroundMode
    w.writeI32(99);                                             // 49 backgroundBrightness
    writeCountedString(w, "/tmp/bg.bmp");                       // 50
    for (int i = 0; i < 12; ++i) writeCountedString(w, "x");    // 51
    for (int list = 0; list < 3; ++list) {                      // 52-54
        // The count is written as asked, but at most two strings follow. With 0x7FFFFFFF the file
        // promises far more than it holds, without the test having to build it.
        w.writeI32(listCount);
        for (int i = 0; i < std::min(listCount, 2); ++i) writeCountedString(w, "item");
    }
    w.writeI32(1); // 55 switchToMessageTab
    w.writeI32(0); // 56 dblClickClosesTab
    w.writeI32(1); // 57 numberTabs
    return w.bytes;
}

// The starting point for an import: known values, so that a field the file did not reach can be
// told from one that was read.
AppOptions resetOptions() {
    AppOptions o;
    applyResetOptions(o);
    return o;
}

TEST(LegacyConfig, ReadsTheFieldsInOrderClampingNumbers) {
    AppOptions o = resetOptions();
    // True only when the file holds all its fields; the cut files below give false.
    ASSERT_TRUE(importLegacyConfig(o, legacyConfig()));
    EXPECT_EQ(o.screenFont.height, -20);
    EXPECT_EQ(o.screenFont.weight, 700);
    EXPECT_EQ(faceNameOf(o.screenFont), "Ming");
    EXPECT_EQ(o.colorTable[15], 0x0F0F0Fu);
    EXPECT_EQ(o.linkTypes.rows[0].underlineColor, 0x0000FFu);
    EXPECT_EQ(o.linkTypes.rows[6].underlineColor, 0x00FF00u);
    EXPECT_EQ(o.linkTypes.rows[5].underlineColor, 0xFF0000u);
    EXPECT_EQ(o.mainWindowPlacement.left, 10);
    EXPECT_EQ(o.mainWindowPlacement.bottom, 620);
    EXPECT_EQ(o.mainWindowPlacement.showState, 3);
    EXPECT_EQ(o.fullScreen, 1);
    EXPECT_EQ(o.defaultSite.scrollbackLines, 500);
    EXPECT_EQ(o.defaultSite.columns, 100);
    EXPECT_EQ(o.defaultSite.rows, 30);
    EXPECT_EQ(o.ansiEditorColumns, 120);
    EXPECT_EQ(o.ansiEditorRows, kMinAnsiEditorRows); // -5 clamped
    EXPECT_EQ(o.defaultSite.idleSendEnabled, 0);
    EXPECT_EQ(o.defaultSite.idleSeconds, 300);
    EXPECT_EQ(o.defaultSite.reconnectWithinSeconds, 0); // -1 clamped
    EXPECT_EQ(o.defaultSite.idleString, "^[OA");
    EXPECT_EQ(o.defaultSite.terminalType, "VT220");
    EXPECT_EQ(o.soundMode, 2); // the second byte wins, clamped to the modes that exist
    EXPECT_EQ(o.copyOnSelect, 1);
    EXPECT_EQ(o.linkTypes.rows[0].program, "firefox");
    EXPECT_EQ(o.linkTypes.rows[6].program, "ftp-client");
    EXPECT_EQ(o.soundFilePath, "/tmp/ding.wav");
    EXPECT_EQ(o.showMainToolbar, 1);
    EXPECT_EQ(o.showStatusBar, 0);
    EXPECT_EQ(o.tabsAtBottom, 1);
    EXPECT_EQ(o.backgroundMode, 2);
    EXPECT_EQ(o.backgroundBrightness, kMaxBackgroundBrightness); // 99 clamped
    EXPECT_EQ(o.backgroundImagePath, "/tmp/bg.bmp");
    EXPECT_EQ(o.switchToMessageTab, 1);
    EXPECT_EQ(o.dblClickClosesTab, 0);
    EXPECT_EQ(o.numberTabs, 1);

    AppOptions small = resetOptions();
    // 7 columns and 3 lines of scroll-back are raised to the minimum, not refused, and the fields
    // after them are still read.
    importLegacyConfig(small, legacyConfig(7, 3)); // columns and scroll-back below the ranges
    EXPECT_EQ(small.defaultSite.columns, kMinColumns);
    EXPECT_EQ(small.defaultSite.scrollbackLines, kMinScrollbackLines);
}

TEST(LegacyConfig, DamagedFilesStopWhereTheyEnd) {
    const std::string whole = legacyConfig();
    const AppOptions reset = resetOptions();
    // Tries the cut at each seventh length from 0 on, so it falls between fields as well as inside
    // numbers and strings. The whole length is left out because that import succeeds.
    for (size_t n = 0; n < whole.size(); n += 7) {
        AppOptions o = resetOptions();
        EXPECT_FALSE(importLegacyConfig(o, std::string_view(whole).substr(0, n))) << n;
        // Even a file that ends early must leave numbers within their ranges, as the options are
        // used whatever the import returned.
        EXPECT_GE(o.defaultSite.columns, kMinColumns);
        EXPECT_LE(o.backgroundBrightness, kMaxBackgroundBrightness);
    }
    AppOptions cut = resetOptions();
    // 60 bytes of font, 16 colours of 4 bytes and 3 link colours of 4 bytes: 136 in all. The last
    // link colour is just inside, the window rectangle just outside.
    importLegacyConfig(cut, std::string_view(whole).substr(0, 60 + 64 + 12)); // up to the link colours
    EXPECT_EQ(cut.linkTypes.rows[5].underlineColor, 0xFF0000u);
    EXPECT_EQ(cut.mainWindowPlacement.left, reset.mainWindowPlacement.left);
    EXPECT_EQ(cut.defaultSite.terminalType, reset.defaultSite.terminalType);

    // A list count far beyond the file: read as far as the file goes, without looping on it.
    AppOptions hostile = resetOptions();
    EXPECT_FALSE(importLegacyConfig(hostile, legacyConfig(100, 500, 0x7FFFFFFF)));
    // The image path stands before the lists, so it was read and is kept although the import
    // failed further on.
    EXPECT_EQ(hostile.backgroundImagePath, "/tmp/bg.bmp");
}

// The name, host and port are parted by tabs. The entry gets an "s" in front and the port joins
// the host after a colon, so "PTT", "ptt.cc", "23" become "sPTT", a tab and "ptt.cc:23". Without
// any tab there is no host and so no entry. The bytes of the name are passed on without
// conversion.
TEST(LegacyFavourites, LinesBecomeEntries) {
    struct Case {
        const char* line;
        std::optional<std::string> entry;
    } cases[] = {
        {"PTT\tptt.cc\t23", "sPTT\tptt.cc:23"},
        {"Moon\tmoon.tw\t2323", "sMoon\tmoon.tw:2323"},
        {"Only\thost.tw", "sOnly\thost.tw"}, // no port: kept as written, not "sOnly:host.tw"
        {"no tab here", std::nullopt},
        {"\xa4\xa4\xa4\xe5\tbbs.tw\t23", "s\xa4\xa4\xa4\xe5\tbbs.tw:23"},
    };
    for (const Case& k : cases) EXPECT_EQ(legacyFavouriteEntry(k.line), k.entry) << k.line;
    // Both line endings are accepted, the last line needs none, and lines that are empty or have
    // no tab are skipped without ending the list.
    EXPECT_EQ(legacyFavouriteEntries("A\ta\t1\r\n\r\nnone\nB\tb\t2"),
              (std::vector<std::string>{"sA\ta:1", "sB\tb:2"}));
}

TEST(CompanionPrograms, ProgramAndArgumentsByTab) {
    // Each line is a name, "=", then the program and its arguments parted by tabs, so spaces and
    // backslashes need no quoting. The line without "=" does not stop the lines after it from
    // being read.
    CompanionPrograms p = parseCompanionPrograms("Punctel=/usr/bin/wine\tC:\\Velmo\\Punctel.exe\r\n"
                                                 "junk\nRovan=\nOther=x\n");
    EXPECT_EQ(p.punctel, (std::vector<std::string>{"/usr/bin/wine", "C:\\Velmo\\Punctel.exe"}));
    EXPECT_TRUE(p.rovan.empty()); // an empty program leaves it unset
    // A missing file is the same as one that sets no programs.
    EXPECT_TRUE(readCompanionPrograms("/nonexistent/Companions").punctel.empty());
}

} // namespace
} // namespace velmo
