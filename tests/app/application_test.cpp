/*
 * Starts the whole application in a temporary folder, beside a local test host, and checks what
 * the start leaves behind: boxes shown, files written, connections opened and the state of the
 * frame. The fixture's tests lay out the folder as an installation or an earlier run would have
 * left it, build an Application on it and call start with a command line. A box shown during start
 * holds it up until answered, so the ModalDriver has to exist before that call. Finished connects
 * and the site list come later from the event loop and are awaited with waitFor.
 */
#include "app/application.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/single_instance.h"
#include "app/status_text.h"
#include "sites/file_io.h"
#include "term/exit_log.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the global
// namespace beside QString. Inside velmo it would be ignored and a failed comparison would not
// print readable text.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::ModalDriver;
using test::pressButton;
using test::shippedDataFile;
using test::waitFor;

struct StartUp : ::testing::Test {
    QTemporaryDir dir;
    // paths and instance are built from dir, so dir has to stay declared before them: members are
    // initialised in declaration order. GoogleTest makes a new fixture for each test, which gives
    // each its own folder and instance name.
    AppPaths paths = pathsForExeDir(dir.path().toStdString());
    QString instance = dir.filePath("instance");
    testhost::TestHost host;

    StartUp() {
        std::string error;
        // A fatal ASSERT returns from its function, which a constructor doesn't allow, hence
        // EXPECT.
        EXPECT_TRUE(host.start({}, 0, &error)) << error;
    }
    void install() {
        for (const char* f : {kUiFileName, kIconsFileName, kToolbarFileName})
            QFile::copy(QString::fromStdString(shippedDataFile(f)), QString::fromStdString(paths.exeDir + f));
    }
    std::string port() const { return std::to_string(host.port()); }
    // Options as a previous run left them.
    void saveOptionsWith(void (*change)(AppOptions&)) {
        // No start has made the config folder yet, so it is made here. The options begin at the
        // reset values and change sets just what the test is about; it is a plain function
        // pointer, so the lambdas passed in can't capture.
        QDir().mkpath(QString::fromStdString(paths.configDir));
        AppOptions o;
        applyResetOptions(o);
        change(o);
        saveOptions(o, paths.configDir + kOptionsFileName);
    }
    static std::vector<std::string> names(Application& app) {
        std::vector<std::string> n;
        for (int i = 0; i < app.frame()->tabCount(); ++i) n.push_back(app.frame()->connectionAt(i)->name);
        return n;
    }
};

TEST_F(StartUp, AnEmptyFolderGetsDefaultOptionsAndTheMissingFileMessage) {
    ModalDriver driver({pressButton(QMessageBox::Ok)});
    Application app(paths, instance);
    // Nothing was installed beside the program, so the box comes up inside start, which returns
    // once the driver has pressed OK. It still returns true: the window opens without a menu bar.
    ASSERT_TRUE(app.start(""));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("重要檔案遺失，請重新安裝!"));
    EXPECT_EQ(driver.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(driver.seen[0].title, "Velmo"); // no caption given: the program's name
    EXPECT_EQ(driver.seen[0].buttonTexts, QStringList{QStringLiteral("確定")});
    // Qt's own texts (standard buttons, font, file and colour dialogs) are translated as well.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFontDialog", "Select Font"), QStringLiteral("選擇字型"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(paths.configDir)).isDir());
    EXPECT_EQ(QFileInfo(QString::fromStdString(paths.configDir + kOptionsFileName)).size(),
              kResetOptionsFileSize);
    EXPECT_EQ(app.frame()->uiMenuBar(), nullptr);
    EXPECT_TRUE(app.frame()->isVisible());
    EXPECT_EQ(app.frame()->windowTitle(), "Velmo");
}

TEST_F(StartUp, InstalledFilesReachTheConfigFolder) {
    install();
    ModalDriver driver;
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(paths.configDir + kUiFileName)));
    ASSERT_NE(app.frame()->uiMenuBar(), nullptr);
    EXPECT_EQ(app.frame()->uiMenuBar()->actions().size(), 8);
    EXPECT_FALSE(app.frame()->accelerators().empty());
    EXPECT_EQ(app.frame()->stateIcons().size(), 8u);
}

TEST_F(StartUp, ADamagedOptionsFileIsMendedAndSaidOnceInTheStatusText) {
    install();
    saveOptionsWith([](AppOptions&) {});
    const std::string path = paths.configDir + kOptionsFileName;
    // The first 100 bytes of a good file stand for the damaged one. The start has to fill in the
    // rest, as the checks of colour 7 and the full toolbar show, while the file on disk stays cut.
    const std::string cut = readWholeFile(path, 1 << 20).value().substr(0, 100);
    ASSERT_TRUE(writeFileAtomically(path, cut));
    ModalDriver driver;
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_TRUE(app.frame()->statusText()->text().contains(QStringLiteral("已損壞")));
    EXPECT_EQ(readWholeFile(path, 1 << 20), cut); // rewritten only at exit
    EXPECT_EQ(app.options().colorTable[7], 0x00C0C0C0u);
    EXPECT_EQ(app.options().toolbarLayout.buttons.size(), size_t(kMainToolbarButtonCount));
    app.frame()->refreshStatusText(); // a refresh while the notice holds keeps it
    EXPECT_TRUE(app.frame()->statusText()->text().contains(QStringLiteral("已損壞")));
}

TEST_F(StartUp, TheCommandLineAddressOpensAtOnceAndTheHomepageWaits) {
    install();
    QDir().mkpath(QString::fromStdString(paths.configDir));
    // A site line is an s with the name right behind it, a tab and the address, so this one opens
    // as "Home".
    writeFileAtomically(paths.configDir + kHomepageFileName, "sHome\t127.0.0.1:" + port() + "\r\n\r\n");
    {
        // The inner scope ends the first Application before the second one starts with the same
        // folder and instance name.
        Application app(paths, instance);
        ASSERT_TRUE(app.start(QString::fromStdString("telnet://127.0.0.1:" + port())));
        EXPECT_EQ(names(app), std::vector<std::string>{"127.0.0.1"});
        // The tab exists as soon as start returns, but the connect finishes in the event loop and
        // has to be waited for.
        EXPECT_TRUE(waitFor([&] { return app.connections().currentConnection->isConnected(); }));
    }
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_EQ(names(app), std::vector<std::string>{"Home"});
    EXPECT_EQ(app.connections().currentConnection, app.frame()->connectionAt(0));
}

TEST_F(StartUp, ExitLogConnectionsComeBackOnceBesideTheHomepage) {
    install();
    saveOptionsWith([](AppOptions& o) { o.reopenTabsAtStart = 1; });
    const std::string homePath = paths.configDir + "首頁;Home";
    writeFileAtomically(paths.configDir + kHomepageFileName, "sHome\t127.0.0.1:" + port() + "\r\n\r\n");
    // The first entry is the home page's own connection and the last two are equal. With the site
    // from the home page that makes four candidates, of which two tabs may remain.
    writeExitLog(paths.configDir + kExitLogFileName, {{"Home", "127.0.0.1", port(), homePath},
                                                      {"Other", "127.0.0.1", port(), ""},
                                                      {"Other", "127.0.0.1", port(), ""}});
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_EQ(names(app), (std::vector<std::string>{"Home", "Other"}));
    EXPECT_EQ(app.frame()->selectedTab(), 0); // tab 0 is current after start
    EXPECT_EQ(app.connections().currentConnection->settingsPath, homePath);
}

TEST_F(StartUp, ASecondStartHandsItsCommandLineOver) {
    install();
    saveOptionsWith([](AppOptions& o) { setSiteListAtStart(o, false); }); // no modal list in the way
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    app.frame()->showMinimized();
    std::atomic<bool> done = false;
    HandOver result = HandOver::NoTarget;
    // The hand-over runs on its own thread while waitFor keeps this one serving the Application
    // that has to take the command line.
    std::thread second([&] {
        result = handToRunningInstance(instance, QString::fromStdString("bbs://127.0.0.1:" + port()));
        done = true;
    });
    waitFor([&] { return done.load(); });
    // result is a plain variable, so it is read after join and not as soon as done is set.
    second.join();
    EXPECT_EQ(result, HandOver::HandedOver);
    EXPECT_EQ(names(app), std::vector<std::string>{"127.0.0.1"});
    EXPECT_FALSE(app.frame()->isMinimized()); // brought back to the front

    // Locked, it is no target: a second start runs on its own.
    app.options().windowLocked = true;
    // Left true from the first hand-over, done would end the next wait at once.
    done = false;
    std::thread third([&] {
        result = handToRunningInstance(instance, "x");
        done = true;
    });
    waitFor([&] { return done.load(); });
    third.join();
    EXPECT_EQ(result, HandOver::NoTarget);
    app.options().windowLocked = false;
}

TEST_F(StartUp, SavedPlacementIsUsedWhenItCanBeAWindow) {
    install();
    saveOptionsWith([](AppOptions& o) {
        // All four edges are 0, a window without width or height, so the start falls back to 800 x
        // 600.
        o.mainWindowPlacement = {1, 0, 0, 0, 0}; // nothing saved that could be a window
    });
    {
        Application app(paths, instance);
        ASSERT_TRUE(app.start(""));
        EXPECT_EQ(app.frame()->geometry().size(), QSize(800, 600));
    }
    // The last four numbers are left, top, right and bottom: 670 - 30 gives the width 640 and 520
    // - 40 the height 480.
    saveOptionsWith([](AppOptions& o) { o.mainWindowPlacement = {1, 30, 40, 670, 520}; });
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_EQ(app.frame()->geometry(), QRect(30, 40, 640, 480));
}

TEST_F(StartUp, AStoredFullScreenIsEnteredAgainAndLeavesToThePlacement) {
    install();
    saveOptionsWith([](AppOptions& o) {
        o.fullScreen = 1;
        o.mainWindowPlacement = {1, 30, 40, 670, 520};
    });
    Application app(paths, instance);
    ASSERT_TRUE(app.start(""));
    EXPECT_TRUE(app.frame()->isFullScreen());
    // Entering full screen at start must not flip the stored option as the command would.
    EXPECT_EQ(app.options().fullScreen, 1);
    app.frame()->runCommand(cmd::FullScreen);
    EXPECT_FALSE(app.frame()->isFullScreen());
    EXPECT_EQ(app.frame()->geometry(), QRect(30, 40, 640, 480));
}

// A start that opened nothing shows the site list over the window, unless the general page turned it off;
// a start that opened a site does not.
TEST_F(StartUp, AStartThatOpensNothingShowsTheSiteList) {
    install();
    QFile::copy(QString::fromStdString(shippedDataFile(kSiteListFileName)),
                QString::fromStdString(paths.exeDir + kSiteListFileName));
    struct Case {
        const char* what;
        bool option;
        bool homepage;
        bool listShown;
    } cases[] = {
        {"first start", true, false, true},
        {"turned off", false, false, false},
        {"a home page site opened", true, true, false},
    };
    for (const Case& c : cases) {
        // Without this a case would find the options or the home page of the case before it.
        QDir(QString::fromStdString(paths.configDir)).removeRecursively();
        if (c.option)
            saveOptionsWith([](AppOptions&) {});
        else
            saveOptionsWith([](AppOptions& o) { setSiteListAtStart(o, false); });
        if (c.homepage)
            writeFileAtomically(paths.configDir + kHomepageFileName,
                                "sHome\t127.0.0.1:" + port() + "\r\n\r\n");
        QWidget* shownOver = nullptr;
        ModalDriver driver({[&](QWidget* w) {
            // The parent is noted while the dialog is still open; reject then ends it.
            shownOver = w->parentWidget();
            static_cast<QDialog*>(w)->reject();
        }});
        Application app(paths, instance);
        ASSERT_TRUE(app.start("")) << c.what;
        // The list opens once the start is done, over the shown window.
        EXPECT_TRUE(driver.seen.empty()) << c.what;
        // waitFor returns as soon as the list is seen, so the 5 s are just an upper limit. Where
        // no list may come, the whole 300 ms have to pass.
        const bool shown = waitFor([&] { return !driver.seen.empty(); }, c.listShown ? 5s : 300ms);
        EXPECT_EQ(shown, c.listShown) << c.what;
        if (c.listShown) {
            ASSERT_EQ(driver.seen.size(), 1u);
            EXPECT_EQ(driver.seen[0].title, QStringLiteral("站台列表"));
            EXPECT_EQ(shownOver, app.frame());
        }
    }
}

// Arguments are joined as they are: quotes already in one stay, none are added, and no arguments
// give an empty line.
TEST(CommandLine, IsTheArgumentsJoinedBySpaces) {
    EXPECT_EQ(commandLineOf({}), "");
    EXPECT_EQ(commandLineOf({"host", "222"}), "host 222");
    EXPECT_EQ(commandLineOf({"\"a b\"", "c"}), "\"a b\" c");
}

} // namespace
} // namespace velmo
