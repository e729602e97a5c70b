#include "app/wire_features.h"

#include "app/application.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/menus.h"
#include "platform/virtual_keys.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "tests/platform/wait_for.h"
#include "view/term_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::shippedDataFile;

// The program's own start-up fills every slot.
TEST(Wiring, TheProgramFillsEverySlotItCalls) {
    QTemporaryDir dir;
    const AppPaths paths = pathsForExeDir(dir.path().toStdString());
    for (const char* f : {kUiFileName, kIconsFileName, kToolbarFileName})
        QFile::copy(QString::fromStdString(shippedDataFile(f)), QString::fromStdString(paths.exeDir + f));
    test::ModalDriver driver;
    Application app(paths, dir.filePath("instance"));
    ASSERT_TRUE(app.start(""));
    for (const FeatureSlot& slot : featureSlots(app.frame()->features())) {
        SCOPED_TRACE(slot.name);
        EXPECT_TRUE(slot.filled) << "empty: wire it in wireFeatures";
    }
    EXPECT_TRUE(driver.seen.empty());
}

struct Commands : test::FrameFixture {
    Commands() {
        makeFrame();
        serve();
    }
};

// With a connected tab holding a selection (so no state rule greys anything), every command of the
// shipped menus and accelerators either runs or is disabled; a disabled one's key reaches the terminal.
TEST_F(Commands, ACommandNotBuiltIsDisabledAndLeavesItsKeyToTheTerminal) {
    auto c = openConnected({"a"});
    c[0]->selEndX = 3;
    int built = 0, waiting = 0;
    std::vector<QMenu*> menus;
    for (QAction* a : frame->uiMenuBar()->actions())
        if (a->menu()) menus.push_back(a->menu());
    for (size_t i = 0; i < menus.size(); ++i) {
        QMenu* m = menus[i];
        frame->updateMenu(m); // as opening it does
        for (QAction* a : m->actions()) {
            if (a->menu()) menus.push_back(a->menu());
            const int command = commandOf(a);
            if (command == 0) continue;
            SCOPED_TRACE(command);
            if (frame->commandBuilt(command)) {
                ++built;
            } else {
                ++waiting;
                EXPECT_FALSE(frame->commandEnabled(command));
                EXPECT_FALSE(a->isEnabled());
            }
        }
    }
    EXPECT_GT(built, 0);
    EXPECT_GT(waiting, 0);
    for (int command : {cmd::Punctel, cmd::Rovan}) EXPECT_FALSE(frame->commandEnabled(command)) << command;
    for (int command :
         {cmd::CloseTab,     cmd::NextTab,      cmd::Hotkeys,      cmd::LockWindow,   cmd::Disconnect,
          cmd::Copy,         cmd::Paste,        cmd::CopyAnsi,     cmd::SelectScreen, cmd::CopyPaste,
          cmd::Options,      cmd::SiteSettings, cmd::Colours,      cmd::Background,   cmd::SiteList,
          cmd::QuickConnect, cmd::FocusAddress, cmd::ClearHistory, cmd::HistoryFirst, cmd::Find,
          cmd::FullScreen,   cmd::Phrases,      cmd::About,        cmd::Backup})
        EXPECT_TRUE(frame->commandEnabled(command)) << command;

    for (const AcceleratorRecord& r : frame->accelerators()) {
        if (!(r.flags & kAccelVirtKey) || frame->commandBuilt(r.command)) continue;
        const QtKey k = qtKeyFromVirtualKey(r.key);
        if (k.key == 0) continue;
        Qt::KeyboardModifiers mods;
        if (r.flags & kAccelShift) mods |= Qt::ShiftModifier;
        if (r.flags & kAccelControl) mods |= Qt::ControlModifier;
        if (r.flags & kAccelAlt) mods |= Qt::AltModifier;
        if (k.keypad) mods |= Qt::KeypadModifier;
        SCOPED_TRACE(r.command);
        QKeyEvent over(QEvent::ShortcutOverride, k.key, mods);
        QApplication::sendEvent(frame->view(), &over);
        EXPECT_FALSE(over.isAccepted()); // not claimed by the frame
    }
    // A built command's key is still taken: Ctrl+Tab, the next tab.
    QKeyEvent next(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(frame->view(), &next);
    EXPECT_TRUE(next.isAccepted());
}

// The favourites popup is made again from its file after the bar is built (and whenever the file changes):
// opened after a connection, its add items follow the connection like the bar's own menus.
TEST_F(Commands, TheRebuiltFavouritesMenuGreysByTheCurrentConnectionWhenItOpens) {
    auto favourites = [&]() -> QMenu* {
        for (QAction* top : frame->uiMenuBar()->actions())
            if (QMenu* m = top->menu())
                for (QAction* a : m->actions())
                    if (commandOf(a) == cmd::AddFavourite) return m;
        return nullptr;
    };
    auto addItems = [&] {
        std::vector<QAction*> items;
        for (QAction* a : favourites()->actions())
            if (commandOf(a) == cmd::AddFavourite || commandOf(a) == cmd::AddToHomepage) items.push_back(a);
        return items;
    };
    auto opened = [&] {
        QMenu* menu = favourites();
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        std::vector<bool> enabled;
        for (QAction* a : addItems()) enabled.push_back(a->isEnabled());
        menu->close();
        return enabled;
    };
    ASSERT_NE(favourites(), nullptr);
    ASSERT_EQ(addItems().size(), 2u);
    EXPECT_EQ(opened(), (std::vector<bool>{false, false})) << "no tab";
    openConnected({"a"});
    EXPECT_EQ(opened(), (std::vector<bool>{true, true})) << "a connected tab";
    frame->features().rebuildFavouritesMenu(); // as a change to the file does
    EXPECT_EQ(opened(), (std::vector<bool>{true, true})) << "after a rebuild";
}

} // namespace
} // namespace velmo
