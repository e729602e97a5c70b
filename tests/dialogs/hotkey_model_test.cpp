#include "dialogs/hotkey_model.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

MenuRecord rec(uint8_t flags, uint16_t value, const char* text, int parent) {
    MenuRecord r;
    r.flags = flags;
    r.value = value;
    r.text = text;
    r.parent = parent;
    return r;
}

constexpr uint8_t kCtrl = 0x08, kAlt = 0x10, kShift = 0x04;

// 0 "&Edit" popup: 1 copy (two keys), 2 separator, 3 paste (one key); 4 "Tools" popup: 5 copy again,
// 6 hidden item with a key; 7 hidden popup.
UiDefinition sample() {
    UiDefinition ui;
    ui.rootChildCount = 3;
    ui.accelerators = {
        {0x0B, 0, 0x2D, 32776}, // Ctrl+Insert copy
        {0x13, 0, 'C', 32776},  // Alt+C copy
        {0x07, 0, 0x2D, 32777}, // Shift+Insert paste
        {0x13, 0, '1', 8001},   // Alt+1, a key-only command
    };
    ui.records = {
        rec(0x03, 3, "&Edit", -1),
        rec(0x01, 32776, "Copy (&C)\tCtrl+Insert", 0),
        rec(0x00, 0, "", 0),
        rec(0x01, 32777, "Paste (&P)\tShift+Insert", 0),
        rec(0x03, 2, "Tools", -1),
        rec(0x01, 32776, "Copy", 4),
        rec(0x04, 8001, "Tab 1\tAlt+1", 4),
        rec(0x02, 0, "Keys", -1),
    };
    return ui;
}

std::vector<HotkeyKey> keysOf(const HotkeyModel& m, int node) {
    return m.keysOf(node);
}

TEST(HotkeyModel, AttachesAcceleratorsToEveryItemOfTheCommand) {
    const HotkeyModel m = makeHotkeyModel(sample());
    EXPECT_EQ(keysOf(m, 1), (std::vector<HotkeyKey>{{kCtrl, 0x2D}, {kAlt, 'C'}}));
    EXPECT_EQ(keysOf(m, 5), (std::vector<HotkeyKey>{{kCtrl, 0x2D}, {kAlt, 'C'}}));
    EXPECT_EQ(keysOf(m, 3), (std::vector<HotkeyKey>{{kShift, 0x2D}}));
    EXPECT_EQ(keysOf(m, 6), (std::vector<HotkeyKey>{{kAlt, '1'}})); // hidden items keep their keys
    EXPECT_TRUE(keysOf(m, 2).empty());                              // separators have no entry
    EXPECT_EQ(keysOf(m, 0), (std::vector<HotkeyKey>{{}}));          // popups have an empty one
    EXPECT_EQ(findKeyOwner(m, {kAlt, 'C'}), 1);
    EXPECT_EQ(findKeyOwner(m, {kAlt, 'X'}), -1);
}

TEST(HotkeyModel, RebuildsTexts) {
    struct Case {
        uint8_t flags;
        const char* text;
        bool selected;
        char mnemonic;
        HotkeyKey key;
        const char* expected;
    };
    const Case cases[] = {
        {0x01, "Copy (&C)\tOld", false, 'X', {kCtrl, 'K'}, "Copy (&C)\tCtrl+K"}, // only the selected node
        {0x01, "Copy (&C)\tOld", true, 'X', {kCtrl, 'K'}, "Copy (&X)\tCtrl+K"},
        {0x01, "Copy (&C)", true, 0, {}, "Copy"},                // an empty field removes " (&C)"
        {0x01, "Copy", true, 'y', {}, "Copy (&y)"},              // appended when there was none
        {0x01, "Copy", true, '-', {}, "Copy"},                   // only letters and digits
        {0x04, "Tab 1", true, 'Z', {kAlt, '1'}, "Tab 1\tAlt+1"}, // hidden: no mnemonic
        {0x01, "&Edit\tzzz", true, 'E', {}, "&Edit"},            // no key: the key text goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rebuiltText(rec(c.flags, 1, c.text, -1), c.key, c.selected, c.mnemonic), c.expected);
    }
}

TEST(HotkeyModel, AddingAKeyReachesEveryPlaceOfTheCommand) {
    HotkeyModel m = makeHotkeyModel(sample());
    addKeyToCommand(m, 32776, {kCtrl | kShift, 'Y'}, {});
    for (int node : {1, 5}) {
        EXPECT_EQ(keysOf(m, node).front(), (HotkeyKey{kCtrl | kShift, 'Y'}));
        EXPECT_EQ(keysOf(m, node).size(), 3u);
    }
    EXPECT_EQ(m.nodes[1].record.text, "Copy (&C)\tCtrl+Shift+Y"); // the menu shows the first key
    const UiDefinition ui = uiDefinitionOf(m);
    int records = 0;
    for (const AcceleratorRecord& a : ui.accelerators) records += a.key == 'Y' && a.flags == 0x0F;
    EXPECT_EQ(records, 1); // once in the table although the command stands twice
}

TEST(HotkeyModel, RemovingAKeyDeletesFurtherEntriesAndClearsTheLastOne) {
    HotkeyModel m = makeHotkeyModel(sample());
    removeKeyFromCommand(m, 32776, {kCtrl, 0x2D}, {});
    EXPECT_EQ(keysOf(m, 1), (std::vector<HotkeyKey>{{kAlt, 'C'}}));
    EXPECT_EQ(m.nodes[1].record.text, "Copy (&C)\tAlt+C");
    removeKeyFromCommand(m, 32776, {kAlt, 'C'}, {});
    EXPECT_EQ(keysOf(m, 1), (std::vector<HotkeyKey>{{}}));
    EXPECT_EQ(m.nodes[1].record.text, "Copy (&C)");
    EXPECT_EQ(keysOf(m, 3), (std::vector<HotkeyKey>{{kShift, 0x2D}})); // other commands keep theirs
}

// A crafted file with many items of one command and many accelerators of it: the model holds each
// command's keys once, however many places the command stands at.
TEST(HotkeyModel, GrowsWithTheFileNotWithItemsTimesAccelerators) {
    UiDefinition ui;
    constexpr int kItems = 2000, kAccelerators = 65535;
    ui.rootChildCount = 1;
    ui.records.push_back(rec(0x03, kItems, "Big", -1));
    for (int i = 0; i < kItems; ++i) ui.records.push_back(rec(0x01, 32776, "Copy", 0));
    for (int i = 0; i < kAccelerators; ++i)
        ui.accelerators.push_back({0x0B, 0, static_cast<uint16_t>(i + 1), 32776});
    HotkeyModel m = makeHotkeyModel(ui);
    size_t entries = 0;
    for (const auto& keys : m.keyLists) entries += keys.size();
    EXPECT_LE(entries, static_cast<size_t>(kItems + kAccelerators + 1));
    EXPECT_EQ(keysOf(m, 1).size(), static_cast<size_t>(kAccelerators));
    EXPECT_EQ(keysOf(m, kItems).size(), static_cast<size_t>(kAccelerators)); // every place has them all
    EXPECT_EQ(findKeyOwner(m, {kCtrl, kAccelerators}), 1);
    removeKeyFromCommand(m, 32776, {kCtrl, 1}, {});
    EXPECT_EQ(keysOf(m, kItems).front(), (HotkeyKey{kCtrl, 2}));
    EXPECT_EQ(uiDefinitionOf(m).accelerators.size(), static_cast<size_t>(kAccelerators - 1));
}

TEST(HotkeyModel, WritesOneRecordPerDistinctKeyAndNoneForItemsWithout) {
    HotkeyModel m = makeHotkeyModel(sample());
    removeKeyFromCommand(m, 32777, {kShift, 0x2D}, {});
    m.keyLists[m.nodes[6].keyList].push_back({kCtrl, 0x2D}); // the same key again on another command
    const UiDefinition ui = uiDefinitionOf(m);
    ASSERT_EQ(ui.accelerators.size(), 3u);
    EXPECT_EQ(ui.accelerators[0].command, 32776);
    EXPECT_EQ(ui.accelerators[0].flags, 0x0B);
    EXPECT_EQ(ui.accelerators[1].command, 32776);
    EXPECT_EQ(ui.accelerators[2].command, 8001);
    ASSERT_EQ(ui.records.size(), sample().records.size());
    EXPECT_EQ(ui.records[3].text, "Paste (&P)");
    // The written file reads back as the same tree.
    UiDefinition back;
    parseUiFile(uiFileBytes(ui), back);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.rootChildCount, 3);
    ASSERT_EQ(back.records.size(), ui.records.size());
    for (size_t i = 0; i < back.records.size(); ++i) EXPECT_EQ(back.records[i].parent, ui.records[i].parent);
}

} // namespace
} // namespace velmo
