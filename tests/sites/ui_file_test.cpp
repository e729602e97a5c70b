/*
 * Tests the reader and writer of a binary menu file: a list of accelerators, then a tree of menu
 * records stored depth first. Files built by hand give each field, cut-off and oversized count a
 * known answer, while random bytes and over-deep popups check which records are kept. The last
 * tests read the shipped file and check its commands and menu positions, finding records through
 * childrenOf and shownChild, where parent -1 stands for the top level.
 */
#include "sites/ui_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace velmo {
namespace {

std::string bytesOf(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Written out by hand from the field tables: two accelerators, a shown popup (item, separator, hidden
// item with flags 0x04) and a hidden popup whose only child is marked as shown.
const std::string kSmallFile = bytesOf({
    0x02, 0x00,                                     // two accelerator records
    0x13, 0x00, 0x53, 0x00, 0x03, 0x80,             // Alt+S -> 32771
    0x0B, 0x00, 0x2D, 0x00, 0x08, 0x80,             // Ctrl+Insert -> 32776
    0x03, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, // root: two top-level records
    0x03, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 'A',  '&',  'b',  0x00, 0x01, 0x03,
    0x80, 0x00, 0x00, 0x02, 0x00, 'x',  0x00,
    0x00, // separator
    0x04, 0x08, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x01, 0x09, 0x80, 0x08, 0x00, 0x02, 0x00, 'y',  0x00,
});

TEST(UiFile, ReadsTheFieldsOfEveryRecord) {
    UiDefinition ui;
    ASSERT_TRUE(parseUiFile(kSmallFile, ui));
    EXPECT_TRUE(ui.complete);
    ASSERT_EQ(ui.accelerators.size(), 2u);
    EXPECT_EQ(ui.accelerators[0].flags, 0x13);
    EXPECT_EQ(ui.accelerators[0].key, 0x53);
    EXPECT_EQ(ui.accelerators[0].command, 32771);
    EXPECT_EQ(ui.accelerators[1].command, 32776);
    EXPECT_EQ(ui.rootChildCount, 2);

    struct Expect {
        uint8_t flags;
        uint16_t value, menuFlags;
        const char* text;
        int parent;
    };
    // The value of a popup is the number of its children, 3 for record 0, and that of an item is
    // its command. Numbers are stored low byte first: 0x03, 0x80 is 0x8003 = 32771. The stored
    // text length counts the closing zero, so "A&b" has 4. A separator is a single zero byte, and
    // its other fields read as 0.
    const Expect expected[] = {
        {0x03, 3, 0, "A&b", -1}, {0x01, 32771, 0, "x", 0}, {0x00, 0, 0, "", 0},
        {0x04, 32776, 0, "", 0}, {0x02, 1, 0, "", -1},     {0x01, 32777, 8, "y", 4},
    };
    ASSERT_EQ(ui.records.size(), std::size(expected));
    for (size_t i = 0; i < ui.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui.records[i].flags, expected[i].flags);
        EXPECT_EQ(ui.records[i].value, expected[i].value);
        EXPECT_EQ(ui.records[i].menuFlags, expected[i].menuFlags);
        EXPECT_EQ(ui.records[i].text, expected[i].text);
        EXPECT_EQ(ui.records[i].parent, expected[i].parent);
    }
    EXPECT_TRUE(ui.records[3].isItem());
    EXPECT_FALSE(ui.records[3].isShown());
    EXPECT_TRUE(reachesMenu(ui, 1));
    EXPECT_FALSE(reachesMenu(ui, 5)); // shown, but inside a hidden popup
    EXPECT_EQ(childrenOf(ui, -1), (std::vector<int>{0, 4}));
    EXPECT_EQ(childrenOf(ui, 0), (std::vector<int>{1, 2, 3}));
}

TEST(UiFile, WritesBackByteForByte) {
    UiDefinition ui;
    parseUiFile(kSmallFile, ui);
    EXPECT_EQ(uiFileBytes(ui), kSmallFile);
}

TEST(UiFile, KeepsTextUpToItsFirstZeroAndIgnoresTheReservedByte) {
    // The text length is 4 and covers a, 0, b, 0. The text ends at the first zero, yet all four
    // bytes belong to the record, and the file counts as complete.
    const std::string bytes = bytesOf({0x01, 0x00, 0x03, 0x77, 0x41, 0x00, 0x01, 0x00, // reserved 0x77
                                       0x03, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, //
                                       0x01, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 'a',  0x00, 'b', 0x00});
    UiDefinition ui;
    parseUiFile(bytes, ui);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].text, "a");
    EXPECT_EQ(ui.accelerators[0].key, 0x41);
    EXPECT_TRUE(ui.complete);
}

TEST(UiFile, StopsAtTheEndOfTruncatedData) {
    UiDefinition full;
    parseUiFile(kSmallFile, full);
    for (size_t n = 0; n < kSmallFile.size(); ++n) {
        SCOPED_TRACE(n);
        UiDefinition ui;
        const bool read = parseUiFile(std::string_view(kSmallFile).substr(0, n), ui);
        // The accelerator count takes two bytes; from there on the call succeeds and gives what it
        // could read. Only complete tells that data is missing, even when just the last closing
        // zero is cut off.
        EXPECT_EQ(read, n >= 2);
        EXPECT_FALSE(ui.complete);
        ASSERT_LE(ui.records.size(), full.records.size());
        for (size_t i = 0; i < ui.records.size(); ++i) EXPECT_EQ(ui.records[i].text, full.records[i].text);
    }
}

TEST(UiFile, CountsLargerThanTheDataReadOnlyWhatIsThere) {
    // 65535 accelerators promised, one present; a popup promising 65535 children with one present.
    UiDefinition ui;
    parseUiFile(bytesOf({0xFF, 0xFF, 0x03, 0x00, 0x41, 0x00, 0x01, 0x00}), ui);
    EXPECT_EQ(ui.accelerators.size(), 1u);
    EXPECT_FALSE(ui.complete);

    parseUiFile(bytesOf({0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, //
                         0x03, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 'p'}),
                ui);
    EXPECT_TRUE(ui.records.empty()); // the text length runs past the data
    EXPECT_FALSE(ui.complete);
}

TEST(UiFile, RandomBytesNeverCrash) {
    std::mt19937 random(1234);
    for (int i = 0; i < 4000; ++i) {
        std::string bytes(random() % 200, '\0');
        // About one byte in six is forced into 0 to 3, so that record flags and small counts turn
        // up often enough to build nested popups.
        for (char& c : bytes) c = static_cast<char>(random() % 6 == 0 ? random() % 4 : random());
        // Keep small counts now and then so that the walk goes deep.
        if (bytes.size() > 4 && i % 2) bytes[0] = 0, bytes[1] = 0;
        UiDefinition ui;
        parseUiFile(bytes, ui);
        for (size_t r = 0; r < ui.records.size(); ++r) {
            // A parent comes before its children in the list, and -1 marks the top level, so
            // following parents upwards always ends.
            ASSERT_LT(ui.records[r].parent, static_cast<int>(r));
            if (ui.records[r].parent >= 0) {
                ASSERT_TRUE(ui.records[ui.records[r].parent].isPopup());
            }
        }
        UiDefinition again;
        parseUiFile(uiFileBytes(ui), again);
        EXPECT_EQ(again.records.size(), ui.records.size());
    }
}

TEST(UiFile, PopupsBeyondTheDepthLimitAreReadPastAndLeftOut) {
    for (size_t levels : {kMaxMenuDepth - 1, kMaxMenuDepth, kMaxMenuDepth + 1, size_t{200000}}) {
        // Root: two top-level records, a chain of popups with one child each and, after it, an item.
        std::string bytes = bytesOf({0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});
        for (size_t i = 0; i < levels; ++i) bytes += bytesOf({0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
        const std::string item = bytesOf({0x01, 0x03, 0x80, 0x00, 0x00, 0x02, 0x00, 'y', 0x00});
        bytes += item + bytesOf({0x01, 0x04, 0x80, 0x00, 0x00, 0x02, 0x00, 'z', 0x00});
        UiDefinition ui;
        ASSERT_TRUE(parseUiFile(bytes, ui));
        EXPECT_TRUE(ui.complete) << levels;
        // Popups up to the limit are kept, then y if its popup lies above the limit, and z at the
        // top level. One level below the limit gives (kMaxMenuDepth - 1) + 1 + 1 and the limit
        // itself kMaxMenuDepth + 0 + 1, so each of the four cases keeps kMaxMenuDepth + 1 records.
        const size_t kept = std::min(levels, kMaxMenuDepth) + (levels < kMaxMenuDepth ? 1 : 0) + 1;
        ASSERT_EQ(ui.records.size(), kept) << levels;
        EXPECT_EQ(ui.records.back().text, "z") << levels << ": the record after the deep part";
        EXPECT_EQ(ui.records.back().parent, -1);
        // Written back, the kept records read the same.
        UiDefinition again;
        // In a cut chain the deepest kept popup has lost its child. If its old count of 1 were
        // written, the next reading would take z as that child and the number of records would
        // differ.
        ASSERT_TRUE(parseUiFile(uiFileBytes(ui), again));
        EXPECT_EQ(uiFileBytes(again), uiFileBytes(ui)) << levels;
        EXPECT_EQ(again.records.size(), kept) << levels;
    }
}

TEST(UiFile, MnemonicAndTabHelpers) {
    EXPECT_EQ(mnemonicOf("複製 (&C)\tCtrl+Insert"), 'C');
    EXPECT_EQ(mnemonicOf("none"), 0);
    EXPECT_EQ(mnemonicOf("end&"), 0);
    EXPECT_EQ(textBeforeTab("a\tb\tc"), "a");
    EXPECT_EQ(textBeforeTab("plain"), "plain");
}

// The shipped file.
std::string shippedUiPath() {
    return std::string(VELMO_TEST_DATA_DIR) + "/../data/UI";
}

// Popups are left out because their value is a child count, which could pass for a command. Hidden
// items are included.
std::set<int> commandsOf(const UiDefinition& ui) {
    std::set<int> out;
    for (const MenuRecord& r : ui.records)
        if (r.isItem()) out.insert(r.value);
    return out;
}

// Separators take up a position too, although their flags of 0 do not mark them as shown. Under
// record 0 of the small file, position 0 is "x", 1 is the separator, and 2 gives -1 since record 3
// is hidden. Check the result before using it as an index, or as a parent, where -1 means the top
// level.
int shownChild(const UiDefinition& ui, int parent, int position) {
    std::vector<int> shown;
    for (int i : childrenOf(ui, parent))
        if (ui.records[i].isSeparator() || ui.records[i].isShown()) shown.push_back(i);
    return position < static_cast<int>(shown.size()) ? shown[position] : -1;
}

TEST(ShippedUiFile, IsCompleteAndHoldsEveryCommand) {
    UiDefinition ui;
    ASSERT_TRUE(readUiFile(shippedUiPath(), ui));
    EXPECT_TRUE(ui.complete);
    // ios::ate opens the file at its end, so tellg gives its size. Records lost in reading would
    // make the written form shorter.
    EXPECT_EQ(uiFileBytes(ui).size(),
              std::ifstream(shippedUiPath(), std::ios::binary | std::ios::ate).tellg());

    const std::set<int> commands = commandsOf(ui);
    const int required[] = {18,    32771, 32772, 32773, 32774, 32775, 32776, 32777, 32778, 32779, 32780,
                            32781, 32782, 32783, 32784, 32785, 32786, 32790, 32791, 32792, 32794, 32795,
                            32796, 32798, 32799, 32800, 32801, 32802, 32803, 32805, 32806, 32807, 32808,
                            32809, 32810, 32811, 32812, 32815, 32816, 32817, 32833, 32834, 32836, 32837,
                            32840, 32841, 32844, 32845, 32848, 32850, 32855, 32861, 32862, 32870, 32871,
                            32872, 32873, 32874, 32884, 32885, 32886, 32887, 32888, 32889, 32890, 32891,
                            32892, 32907, 32913, 32923, 57636};
    for (int c : required) EXPECT_TRUE(commands.count(c)) << c;
    for (int n = 8001; n <= 8010; ++n) EXPECT_TRUE(commands.count(n)) << n;
    for (const AcceleratorRecord& a : ui.accelerators) {
        EXPECT_TRUE(commands.count(a.command)) << a.command;
        EXPECT_EQ(a.flags & 0x03, 0x03);
    }
}

TEST(ShippedUiFile, KeepsThePositionsOtherCodeReliesOn) {
    UiDefinition ui;
    ASSERT_TRUE(readUiFile(shippedUiPath(), ui));
    for (int pos : {kContextMenuPosition, kSettingsMenuPosition, kFavouritesMenuPosition,
                    kHistoryMenuPosition, kEditorMenuPosition}) {
        const int top = shownChild(ui, -1, pos);
        ASSERT_GE(top, 0);
        EXPECT_TRUE(ui.records[top].isPopup() && ui.records[top].isShown()) << pos;
    }
    // The double-byte popup: child 7 of the settings menu, with the four switches.
    const int dbcs = shownChild(ui, shownChild(ui, -1, kSettingsMenuPosition), kDbcsMenuChild);
    ASSERT_GE(dbcs, 0);
    ASSERT_TRUE(ui.records[dbcs].isPopup());
    std::set<int> switches;
    // The set drops order and duplicates but not strangers: a separator in this popup would add
    // its value 0 and fail the comparison.
    for (int i : childrenOf(ui, dbcs)) switches.insert(ui.records[i].value);
    EXPECT_EQ(switches, (std::set<int>{32870, 32871, 32872, 32873}));
    // Full screen lives in the third menu (the view copies its caption from there).
    bool fullScreen = false;
    for (int i : childrenOf(ui, shownChild(ui, -1, kSettingsMenuPosition)))
        fullScreen |= ui.records[i].isItem() && ui.records[i].value == 32784;
    EXPECT_TRUE(fullScreen);
    // The favourites menu ends with add, open all, organise, add to home page.
    const std::vector<int> fav = childrenOf(ui, shownChild(ui, -1, kFavouritesMenuPosition));
    ASSERT_GE(fav.size(), 4u);
    // Counted from the end over all children, hidden ones included. The size is unsigned, so
    // size() - 4 needs the check above to keep it from wrapping around.
    EXPECT_EQ(ui.records[fav[fav.size() - 4]].value, 32786);
    EXPECT_EQ(ui.records[fav.back()].value, 32848);
    // 32888 opens its popup: the popup's state follows it.
    bool openSelection = false;
    // Looks for a popup at any depth whose first child is 32888. The check for an empty popup
    // comes first because [0] needs an element.
    for (size_t i = 0; i < ui.records.size(); ++i)
        if (ui.records[i].isPopup() && !childrenOf(ui, static_cast<int>(i)).empty())
            openSelection |= ui.records[childrenOf(ui, static_cast<int>(i))[0]].value == 32888;
    EXPECT_TRUE(openSelection);
}

} // namespace
} // namespace velmo
