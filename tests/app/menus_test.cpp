/*
 * Checks how menu records become a Qt menu bar and how key presses are matched to accelerator
 * commands. The menu tests build a bar from a small hand-made table or from the shipped UI file,
 * then look up popups by position and read command numbers back from the actions. The accelerator
 * tests cover two halves of one path: a key event is turned into modifier flags and a virtual key
 * code, and those values are looked up in a table.
 */
#include "app/menus.h"

#include <QKeyEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// For a popup, value is the number of its direct children; for an item it is the command number.
// "&File" has 5 because five records name parent 0.
MenuRecord rec(uint8_t flags, uint16_t value, const char* text, int parent, uint16_t menuFlags = 0) {
    MenuRecord r;
    r.flags = flags;
    r.value = value;
    r.text = text;
    r.parent = parent;
    r.menuFlags = menuFlags;
    return r;
}

// 0 "File" popup: item, separator, hidden item (0x04), checked item, grayed item
// 5 hidden popup: a shown child and a shown popup with its own child
// 8 "Top" item directly in the bar
UiDefinition sample() {
    UiDefinition ui;
    // A parent is a position in this vector, with -1 for the bar itself, so inserting a record
    // shifts the parents after it. "Deep" names 8, the popup that itself sits in hidden popup 6.
    ui.records = {
        rec(0x03, 5, "&File", -1),
        rec(0x01, 100, "Open\tAlt+O", 0),
        rec(0x00, 0, "", 0),
        rec(0x04, 101, "Hidden", 0),
        rec(0x01, 102, "Checked", 0, kMenuChecked),
        rec(0x01, 103, "Grayed", 0, kMenuGrayed),
        rec(0x02, 2, "Keys", -1),
        rec(0x01, 200, "Inside hidden", 6),
        rec(0x03, 1, "Shown popup in hidden", 6),
        rec(0x01, 201, "Deep", 8),
        rec(0x01, 300, "Top", -1),
    };
    return ui;
}

TEST(Menus, BuildsShownRecordsOnly) {
    std::vector<int> chosen;
    // The callback holds a reference to chosen, which is declared first so that it outlives the
    // bar.
    std::unique_ptr<QMenuBar> bar(buildMenuBar(sample(), [&](int c) { chosen.push_back(c); }));
    const QList<QAction*> top = bar->actions();
    ASSERT_EQ(top.size(), 2); // the hidden popup and everything in it stay out
    EXPECT_EQ(top[0]->text(), "&File");
    EXPECT_EQ(top[1]->text(), "Top");

    QMenu* file = topLevelPopup(bar.get(), 0);
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Open\tAlt+O");
    EXPECT_EQ(commandOf(items[0]), 100);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(commandOf(items[2]), 102);
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[3]->isEnabled());
    EXPECT_EQ(topLevelPopup(bar.get(), 1), nullptr);

    // The separator is left out, while the grayed item still counts as a command.
    std::vector<int> all;
    for (QAction* a : commandActions(file)) all.push_back(commandOf(a));
    EXPECT_EQ(all, (std::vector<int>{100, 102, 103}));

    items[0]->trigger();
    top[1]->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{100, 300}));
}

TEST(Menus, ReplacingAPopupKeepsItsLabelAndPlace) {
    std::unique_ptr<QMenuBar> bar(buildMenuBar(sample(), nullptr));
    // The bar is the parent and deletes its menus, so the two refused ones below need no cleanup.
    auto* history = new QMenu(bar.get());
    history->addAction("entry");
    EXPECT_TRUE(replaceTopLevelPopup(bar.get(), 0, history));
    EXPECT_EQ(topLevelPopup(bar.get(), 0), history);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_EQ(bar->actions().size(), 2);
    EXPECT_FALSE(replaceTopLevelPopup(bar.get(), 1, new QMenu(bar.get()))); // an item, not a popup
    // The bar has two entries, so position 7 is past the end and must be refused.
    EXPECT_FALSE(replaceTopLevelPopup(bar.get(), 7, new QMenu(bar.get())));
}

TEST(Menus, ShippedFileBuildsTheFixedPositions) {
    UiDefinition ui;
    ASSERT_TRUE(readUiFile(std::string(VELMO_TEST_DATA_DIR) + "/../data/UI", ui));
    std::unique_ptr<QMenuBar> bar(buildMenuBar(ui, nullptr));
    EXPECT_EQ(bar->actions().size(), 8); // the key-only popup is not shown
    QMenu* dbcs = childPopup(topLevelPopup(bar.get(), kSettingsMenuPosition), kDbcsMenuChild);
    ASSERT_NE(dbcs, nullptr);
    EXPECT_EQ(commandActions(dbcs).size(), 4u);
    const std::vector<QAction*> fav = commandActions(topLevelPopup(bar.get(), kFavouritesMenuPosition));
    ASSERT_EQ(fav.size(), 4u);
    EXPECT_EQ(commandOf(fav[0]), 32786);
    EXPECT_EQ(commandOf(fav[3]), 32848);
    EXPECT_TRUE(fav[0]->text().startsWith(QString::fromUtf8("將正在瀏覽的站台加到我的最愛")));
}

TEST(Accelerators, MatchKeyAndExactModifiers) {
    // The flags share 0x03, and the rest selects modifiers: 0x10 Alt, 0x08 Ctrl, 0x04 Shift. So
    // 0x1B is 0x10 + 0x08 + 0x03, Ctrl+Alt.
    const std::vector<AcceleratorRecord> table = {
        {0x13, 0, 'S', 1},  // Alt+S
        {0x0B, 0, 0x2D, 2}, // Ctrl+Insert
        {0x07, 0, 0x2D, 3}, // Shift+Insert
        {0x1B, 0, 'S', 4},  // Ctrl+Alt+S
        {0x13, 0, 'S', 5},  // a second Alt+S: the first record wins
        {0x10, 0, '?', 6},  // no FVIRTKEY: Alt and the typed character
    };
    struct Case {
        uint8_t modifiers;
        uint16_t key;
        char32_t typed;
        int command;
    };
    // A command of 0 means no match. Alt+Shift+S finds nothing because Shift is extra, but
    // Alt+Shift with a typed '?' gives 6: a character record ignores Shift, which may be needed to
    // type it, and still insists on Alt.
    const Case cases[] = {
        {kAccelAlt, 'S', 0, 1},
        {kAccelAlt | kAccelShift, 'S', 0, 0},
        {kAccelControl | kAccelAlt, 'S', 0, 4},
        {0, 'S', 's', 0},
        {kAccelControl, 0x2D, 0, 2},
        {kAccelShift, 0x2D, 0, 3},
        {0, 0x2D, 0, 0},
        {kAccelAlt | kAccelShift, 0xBF, U'?', 6},
        {kAccelShift, 0xBF, U'?', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(findAccelerator(table, c.modifiers, c.key, c.typed), c.command);
    }
}

TEST(Accelerators, KeyEventsGiveVirtualKeysAndFlags) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool has;
        uint8_t flags;
        uint16_t code;
    };
    // Qt reports Shift+Tab as Key_Backtab, which has to come back as Tab (0x09) with Shift kept. A
    // modifier pressed alone gives no accelerator key.
    const Case cases[] = {
        {Qt::Key_S, Qt::AltModifier, true, kAccelAlt, 'S'},
        {Qt::Key_Insert, Qt::ControlModifier, true, kAccelControl, 0x2D},
        {Qt::Key_Exclam, Qt::ShiftModifier, true, kAccelShift, '1'}, // Shift+1 is the "1" key
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, true, kAccelShift | kAccelControl, 0x09},
        {Qt::Key_F1, Qt::NoModifier, true, 0, 0x70},
        {Qt::Key_Control, Qt::ControlModifier, false, 0, 0},
        {Qt::Key_Alt, Qt::AltModifier, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
        // Starting from 0xFF shows that flags is really written: F1 expects 0, which a zero start
        // would hide.
        uint8_t flags = 0xFF;
        uint16_t code = 0;
        ASSERT_EQ(acceleratorKeyOf(e, flags, code), c.has);
        if (!c.has) continue;
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(code, c.code);
    }
}

} // namespace
} // namespace velmo
