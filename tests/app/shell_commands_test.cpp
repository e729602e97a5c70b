/*
 * Runs the frame's shell commands end to end, from find and full screen to backup, import and
 * desktop registration. A Shell test calls make() first, which builds the frame and finds its
 * ShellCommands object; hooks on that object then stand in for the browser, the folder chooser,
 * program starts and the desktop's settings. While runCommand sits in a modal box, a ModalDriver
 * answers it in step order, and the test then reads the options, the files or what the hooks
 * recorded. The desktop entry tests need no frame and call their functions directly, the one that
 * writes files doing so in scratch XDG folders.
 */
#include "app/command_ids.h"
#include "app/config_backup.h"
#include "app/shell_commands.h"
#include "app/status_text.h"
#include "dialogs/about_dialog.h"
#include "platform/desktop_integration.h"
#include "sites/file_io.h"
#include "sites/legacy_import.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "tests/sites/sites_fixture.h"
#include "view/find_dialog.h"
#include "view/term_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {
namespace {

using test::ModalDriver;
using test::pressButton;
using test::waitFor;

// A file that stat cannot reach gives 0, so a comparison with 0600 fails instead of stopping the
// test. The mask drops the file type bits: 0100600 becomes 0600.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct Shell : test::FrameFixture {
    ShellCommands* shell = nullptr;
    std::vector<QUrl> opened;
    // Has to come first in a test, since shell is null until the frame exists. The openUrl hook
    // keeps the addresses in opened, in call order, and reports success, so no browser or mail
    // program starts.
    void make() {
        makeFrame();
        shell = frame->findChild<ShellCommands*>("shellCommands");
        ASSERT_NE(shell, nullptr);
        shell->hooks().openUrl = [this](const QUrl& u) {
            opened.push_back(u);
            return true;
        };
    }
};

// Forty lines of which the fourth and the thirty-ninth hold "needle"; 24 rows, the rest scrolled back.
testhost::Script fortyLines() {
    std::string text = "\x1b[1;1H";
    for (int i = 0; i < 40; ++i) {
        if (i) text += "\r\n";
        text += (i == 3 || i == 38 ? "needle row " : "row ") + std::to_string(i);
    }
    return {false, {{testhost::StepKind::Send, text, 0}, {testhost::StepKind::Pause, {}, 60000}}};
}

TEST_F(Shell, FindWalksTheBufferDownUpAndIntoTheScrollBack) {
    make();
    serve(fortyLines());
    auto c = openConnected({"a"});
    ScreenBuffer& b = c[0]->screen;
    ASSERT_TRUE(waitFor([&] {
        return std::string_view(reinterpret_cast<const char*>(b.line(b.cursorY).chars()), 6) == "row 39";
    }));
    QStringList messages;
    frame->view()->hooks().showMessage = [&](const QString& m) { messages << m; };
    // Ctrl+Shift+F is the UI file's key for find.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(frame->view(), &key);
    FindDialog* d = frame->view()->findDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->wholeBufferBox()->text(), QString::fromUtf8("尋找整個緩衝區(&B)"));
    EXPECT_TRUE(d->downButton()->isChecked());
    d->textEdit()->setText("needle");
    d->findNextButton()->click(); // down from the screen's first line: the one on the screen
    EXPECT_EQ(c[0]->selStartY, 38 + b.firstScreenLine - 16);
    EXPECT_EQ(c[0]->selStartX, 0);
    EXPECT_EQ(c[0]->selEndX, 6);
    const int onScreen = c[0]->selStartY;
    d->findNextButton()->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("找不到 needle"));
    EXPECT_EQ(c[0]->selStartY, onScreen); // the selection stays

    d->upButton()->setChecked(true);
    d->findNextButton()->click(); // up, the screen only: nothing above
    EXPECT_EQ(messages.size(), 2);
    d->wholeBufferBox()->setChecked(true);
    d->findNextButton()->click();
    EXPECT_EQ(c[0]->selStartY, onScreen - 35);
    EXPECT_EQ(b.viewTop, b.rows * (c[0]->selStartY / b.rows)); // its page is shown
    EXPECT_EQ(frame->view()->verticalScrollBar()->value(), b.viewTop);
    // The command again brings the same dialog forward.
    frame->runCommand(cmd::Find);
    EXPECT_EQ(frame->view()->findDialog(), d);
    EXPECT_EQ(frame->view()->lastFindText(), "needle");
    d->close();
}

TEST_F(Shell, FullScreenTogglesAndComesBackMaximized) {
    make();
    options.fullScreenStatusBar = 0;
    options.showStatusBar = 1;
    frame->layoutChildren();
    frame->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(frame->commandEnabled(cmd::FullScreen));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QApplication::sendEvent(frame->view(), &key);
    EXPECT_EQ(options.fullScreen, 1);
    EXPECT_TRUE(frame->isFullScreen());
    // The menu bar is flattened to height 0. On the way back that limit must be lifted again,
    // which is why the later check asks for a maximum of more than 1000.
    EXPECT_EQ(frame->uiMenuBar()->maximumHeight(), 0);
    EXPECT_FALSE(frame->statusText()->isVisible());
    EXPECT_EQ(frame->commandChecked(cmd::FullScreen), true);
    frame->runCommand(cmd::FullScreen);
    QApplication::processEvents();
    EXPECT_EQ(options.fullScreen, 0);
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_GT(frame->uiMenuBar()->maximumHeight(), 1000);
    EXPECT_TRUE(frame->statusText()->isVisible());
}

TEST_F(Shell, FullScreenKeepsTheWindowSoTheCaretStays) {
    // A window made anew (as a change of its flags does) is hidden and shown again; under a window
    // manager the view then never hears of the focus coming back, and its caret stays away.
    make();
    frame->activateWindow();
    frame->view()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frame->view()->caretDrawn());
    const WId window = frame->winId();
    // The first pass enters full screen and the second leaves it. An equal native window handle
    // shows that neither direction made the window anew.
    for (int i = 0; i < 2; ++i) {
        frame->runCommand(cmd::FullScreen);
        QApplication::processEvents();
        EXPECT_EQ(frame->winId(), window) << i;
        EXPECT_TRUE(frame->view()->caretDrawn()) << i;
    }
}

TEST_F(Shell, TheLockedViewTakesNoInputAndPaintsBlank) {
    make();
    serve(fortyLines());
    auto c = openConnected({"a"});
    options.windowLocked = true;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(frame->view(), &key);
    const QImage shot = frame->view()->viewport()->grab().toImage();
    bool allBlack = true;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) allBlack &= shot.pixelColor(x, y) == Qt::black;
    EXPECT_TRUE(allBlack);
    options.windowLocked = false;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
    QApplication::sendEvent(frame->view(), &again);
    // Waiting for y gives the missing x its meaning. The x was typed first, so if the locked view
    // had let it through, it would have reached the host before the y.
    EXPECT_TRUE(waitFor([&] { return host.received(0).find('y') != std::string::npos; }));
    EXPECT_EQ(host.received(0).find('x'), std::string::npos);
}

TEST_F(Shell, HelpAboutAndTheLocalAddress) {
    make();
    frame->runCommand(cmd::Help);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(kOnlineHelpUrl)); // no velmo.html in this data folder
    ASSERT_TRUE(writeFileAtomically(paths.dataDir + kHelpFileName, "<html></html>"));
    frame->runCommand(cmd::Help);
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(paths.dataDir + kHelpFileName)));

    {
        ModalDriver driver({[](QWidget* w) {
            auto* about = qobject_cast<AboutDialog*>(w);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->objectName(), "100");
            // Every transport, every library with its licence, and the table's own notice word for word.
            auto* credits = about->findChild<QPlainTextEdit*>("credits");
            ASSERT_NE(credits, nullptr);
            const QString text = credits->toPlainText();
            for (const char* word : {"telnet", "SSH", "WebSocket", "Qt 6", "LGPL 第 3 版", "libssh",
                                     "LGPL 2.1", "Nettle", "GPL 第 2 版", "Big5-UAO", "MIT"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
            // The notice is read from its own file and looked for as a whole, so a change there
            // has to reach the credits too. Only blank space at its ends is ignored.
            QFile notice(QStringLiteral(VELMO_TEST_DATA_DIR "/../common/big5_uao_table.LICENSE"));
            ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
            EXPECT_TRUE(text.contains(QString::fromUtf8(notice.readAll()).trimmed()));
            about->mailButton()->click();
            about->helpButton()->click();
            about->accept();
        }});
        frame->runCommand(cmd::About);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].title, QString::fromUtf8("關於 Velmo"));
        // Two come from the help commands above, then one from each button. The order of the
        // clicks fixes the indices: mail is 2, help is 3, and help is local because the file now
        // exists.
        ASSERT_EQ(opened.size(), 4u);
        EXPECT_EQ(opened[2].scheme(), "mailto");
        EXPECT_TRUE(opened[3].isLocalFile());
    }

    shell->hooks().localAddress = [] { return QStringLiteral("192.0.2.7"); };
    ModalDriver boxes({pressButton(QMessageBox::Ok)});
    frame->runCommand(cmd::LocalAddress);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QString::fromUtf8("本機IP位址"));
    EXPECT_EQ(boxes.seen[0].text, "192.0.2.7");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
}

TEST_F(Shell, CompanionsNeedAProgramAndStartWithArgumentLists) {
    make();
    EXPECT_FALSE(frame->commandBuilt(cmd::Punctel));
    EXPECT_FALSE(frame->commandBuilt(cmd::Rovan));
    struct Started {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Started> started;
    // Stands in for the process start. The id decides whether the program counts as still running,
    // so the hook has to fill it in; the test's own process is alive for as long as the test
    // lasts.
    shell->hooks().startProgram = [&](const QString& p, const QStringList& a, const QString& f, qint64* pid) {
        started.push_back({p, a, f});
        *pid = QCoreApplication::applicationPid(); // a process that runs on
        return true;
    };
    // The first item is the program, the rest are its arguments, each kept whole: the path with
    // the space must arrive as one argument.
    shell->companions().punctel = {"/usr/bin/wine", "C:\\Program Files\\Punctel.exe"};
    shell->companions().rovan = {"/opt/rovan; rm -rf ~"};
    EXPECT_TRUE(frame->commandEnabled(cmd::Punctel));
    frame->runCommand(cmd::Punctel);
    frame->runCommand(cmd::Punctel); // still running: not a second copy
    frame->runCommand(cmd::Rovan);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].program, "/usr/bin/wine");
    EXPECT_EQ(started[0].arguments, QStringList{"C:\\Program Files\\Punctel.exe"});
    EXPECT_EQ(started[1].program, "/opt/rovan; rm -rf ~"); // one program name, never a shell line
    // Nothing but the program was set for Rovan; the path of sites.dat is added by the command,
    // and the program folder becomes its working folder.
    EXPECT_EQ(started[1].arguments, QStringList{QString::fromStdString(paths.exeDir + "sites.dat")});
    EXPECT_EQ(started[1].folder, QString::fromStdString(paths.exeDir));
}

TEST_F(Shell, TheDoubleByteMenuIsFoundByItsCommands) {
    make();
    frame->runCommand(cmd::DbcsMenu);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    bool hasMouse = false;
    for (QAction* a : popup->actions()) hasMouse |= a->data().toInt() == cmd::DbcsMouse;
    EXPECT_TRUE(hasMouse);
    popup->close();
}

TEST_F(Shell, BackupCopiesTheFilesKeepingPrivateOnesPrivate) {
    make();
    test::ScratchDir target;
    const std::string site = paths.configDir + "BBS\xe6\x88\x91;Moon";
    ASSERT_TRUE(writeFileAtomically(site, "secret", 0600));
    ASSERT_TRUE(writeFileAtomically(paths.configDir + "Homepage", "home", 0644));
    QDir().mkpath(QString::fromStdString(paths.configDir + "sub"));
    ASSERT_TRUE(writeFileAtomically(paths.configDir + "sub/inner", "x"));
    const std::string bak = target.path + kBackupFolderName + "/";
    QDir().mkpath(QString::fromStdString(bak + "UI")); // a folder where a copy should go: that copy fails
    ASSERT_TRUE(writeFileAtomically(bak + "Homepage", "old"));
    // This name is not in the settings folder, so the copy must leave it alone: a backup adds and
    // overwrites but does not clear the target.
    ASSERT_TRUE(writeFileAtomically(bak + "Other", "kept"));

    std::vector<QString> titles;
    shell->hooks().chooseFolder = [&](const QString& title) {
        titles.push_back(title);
        return QString::fromStdString(target.path);
    };
    ModalDriver driver({pressButton(QMessageBox::Ok)});
    frame->runCommand(cmd::Backup);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], QString::fromUtf8("請選擇要把Velmo設定值備份到哪裡?"));
    EXPECT_EQ(test::readRawFile(bak + "BBS\xe6\x88\x91;Moon"), "secret");
    EXPECT_EQ(modeOf(bak + "BBS\xe6\x88\x91;Moon"), 0600u);
    EXPECT_EQ(test::readRawFile(bak + "Homepage"), "home");
    EXPECT_EQ(test::readRawFile(bak + "Other"), "kept");
    // Only files directly in the settings folder are copied, so neither the subfolder nor its
    // content may appear.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(bak + "sub")));
    EXPECT_EQ(test::readRawFile(bak + "Icons.bmp"), test::readRawFile(paths.configDir + "Icons.bmp"));
    ASSERT_EQ(driver.seen.size(), 1u); // the copy that failed is named
    EXPECT_TRUE(driver.seen[0].text.contains("UI"));

    shell->hooks().chooseFolder = [](const QString&) { return QString(); }; // cancelled: nothing
    frame->runCommand(cmd::Backup);
    EXPECT_EQ(driver.seen.size(), 1u);
}

struct ImportCase {
    const char* name;
    std::string config;     // empty: no file
    std::string favourites; // empty: no file
};

TEST_F(Shell, ImportChecksTheFolderThenResetsAndReads) {
    make();
    // Six favourites: the imported ones go after all of them, a name already there taking a free one.
    ASSERT_TRUE(writeFileAtomically(paths.configDir + "BBSFavorites",
                                    "sA\ta\r\nsB\tb\r\nsC\tc\r\nsD\td\r\nsE\te\r\nsptt\tf\r\n"));
    test::ScratchDir old;
    std::string chosen = old.path;
    shell->hooks().chooseFolder = [&](const QString& title) {
        EXPECT_EQ(title, QString::fromUtf8("請選擇Velmo 2003設定值所在資料夾"));
        return QString::fromStdString(chosen);
    };
    options.numberTabs = 0; // the reset makes it 1
    {
        ModalDriver driver({pressButton(QMessageBox::Ok)});
        frame->runCommand(cmd::Import); // an empty folder: told, nothing reset
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(options.numberTabs, 0);
    }
    // A damaged Config (cut inside the strings) and favourites with a port, without one and without a TAB.
    std::string config(60 + 64 + 12 + 20 + 4 + 4 * 2, '\0');
    config[60 + 64 + 12 + 20] = 1; // fullScreen
    const int32_t columns = 132;
    // The offset is 60 + 64 + 12 + 20 + 4 + 4 = 164, so the four bytes of columns are the last of
    // the 168 in the file. The import must take what stands before the cut even though the rest is
    // absent.
    std::memcpy(config.data() + 60 + 64 + 12 + 20 + 4 + 4, &columns, 4);
    ASSERT_TRUE(writeFileAtomically(old.path + kLegacyConfigFileName, config));
    ASSERT_TRUE(
        writeFileAtomically(old.path + kLegacyFavouritesFileName, "PTT\tptt.cc\t23\r\nOne\thost\r\nbad\r\n"));
    frame->runCommand(cmd::Import);
    EXPECT_EQ(options.numberTabs, 1); // reset
    EXPECT_EQ(options.fullScreen, 1); // read
    EXPECT_EQ(options.defaultSite.columns, 132);
    // The six old lines stay first. PTT meets ptt, as case does not count in the comparison, and
    // becomes PTT2. Its port is joined to the host with a colon, One has no port and gets none,
    // and the line without a TAB is dropped.
    EXPECT_EQ(test::readRawFile(paths.configDir + "BBSFavorites"),
              "sA\ta\r\nsB\tb\r\nsC\tc\r\nsD\td\r\nsE\te\r\nsptt\tf\r\nsPTT2\tptt.cc:23\r\nsOne\thost\r\n"
              "\r\n"); // the empty line that ends the list
}

TEST(DesktopEntry, TheExecLineQuotesWhatTheFormatReserves) {
    // A space, $ or quote puts the path in double quotes, and $ and quote also get a backslash.
    // That backslash is doubled, because the entry file undoes one level of escapes before the
    // command line undoes the next. A percent sign is doubled to keep it from starting a field
    // code like %u, and needs no quotes.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/velmo", "/usr/bin/velmo %u"},       {"/home/a b/velmo", "\"/home/a b/velmo\" %u"},
        {"/tmp/$x/velmo", "\"/tmp/\\\\$x/velmo\" %u"}, {"/tmp/100%/velmo", "/tmp/100%%/velmo %u"},
        {"/tmp/q\"uote", "\"/tmp/q\\\\\"uote\" %u"},
    };
    for (const Case& k : cases) EXPECT_EQ(desktopExecLine(k.path), k.exec) << k.path;
}

struct PrivateDesktop : ::testing::Test {
    test::ScratchDir data, config;
    // Read by the member initialisers, so before the constructor body changes the variables. The
    // scratch folders keep the test away from the user's own associations.
    QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    PrivateDesktop() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path));
    }
    ~PrivateDesktop() override {
        restore("XDG_DATA_HOME", oldData);
        restore("XDG_CONFIG_HOME", oldConfig);
    }
    static void restore(const char* name, const QByteArray& value) {
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed again and not given an empty text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    std::string entryPath() const { return data.path + "applications/" + kLinkDesktopEntry; }
};

TEST_F(PrivateDesktop, YesWritesTheEntryAndDefaultsNoRemovesOnlyOurs) {
    // An unrelated type and an earlier telnet handler: the first must stay as it is throughout,
    // the second must come back when ours is withdrawn.
    ASSERT_TRUE(writeFileAtomically(config.path + "mimeapps.list",
                                    "[Default Applications]\ntext/html=firefox.desktop;\n"
                                    "x-scheme-handler/telnet=putty.desktop;\n"));
    // Each call works on the files the one before it left, so the order of the steps matters:
    // links and files, then links alone, then neither.
    DesktopAssociations a{"/opt/velmo dir/velmo", true, {"telnet"}, true};
    ASSERT_TRUE(applyDesktopAssociations(a));
    const std::string entry = test::readRawFile(entryPath());
    EXPECT_NE(entry.find("Exec=\"/opt/velmo dir/velmo\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/telnet;application/x-velmo-ans;\n"), std::string::npos);
    EXPECT_EQ(defaultHandlerOf("x-scheme-handler/telnet"), kLinkDesktopEntry);
    EXPECT_EQ(defaultHandlerOf(kAnsMimeType), kLinkDesktopEntry);
    EXPECT_EQ(defaultHandlerOf("text/html"), "firefox.desktop");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data.path + "mime/packages/" + kAnsMimePackage)));

    // Links yes, files no: the entry stays for links only, the file type goes.
    a.ansFiles = false;
    ASSERT_TRUE(applyDesktopAssociations(a));
    EXPECT_NE(test::readRawFile(entryPath()).find("MimeType=x-scheme-handler/telnet;\n"), std::string::npos);
    EXPECT_EQ(defaultHandlerOf(kAnsMimeType), "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data.path + "mime/packages/" + kAnsMimePackage)));

    a.links = false;
    ASSERT_TRUE(applyDesktopAssociations(a));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(entryPath())));
    EXPECT_EQ(defaultHandlerOf("x-scheme-handler/telnet"), "putty.desktop"); // the one before ours
    EXPECT_EQ(defaultHandlerOf("text/html"), "firefox.desktop");

    // The line break in the path would begin a second Exec line in the entry, so the call has to
    // report failure.
    EXPECT_FALSE(applyDesktopAssociations({"/tmp/x\nExec=evil", true, {"telnet"}, false}));
}

TEST_F(Shell, RegistrationAsksBothQuestions) {
    make();
    std::vector<DesktopAssociations> applied;
    shell->hooks().applyAssociations = [&](const DesktopAssociations& a) {
        applied.push_back(a);
        return true;
    };
    ModalDriver driver({pressButton(QMessageBox::Yes), pressButton(QMessageBox::No)});
    frame->runCommand(cmd::ShellRegistration);
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].text, QString::fromUtf8("是否將 Velmo 設為預設的Telnet程式?"));
    EXPECT_EQ(driver.seen[1].text, QString::fromUtf8("是否預設使用 Velmo 來開啟ANSI彩色檔(*.ans)?"));
    // Both answers travel in one call: Yes to the first question sets links, No to the second
    // clears ansFiles.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied[0].links);
    EXPECT_EQ(applied[0].linkSchemes, (QStringList{"telnet", "ssh"}));
    EXPECT_FALSE(applied[0].ansFiles);
    EXPECT_EQ(applied[0].executable, QCoreApplication::applicationFilePath());
}

} // namespace
} // namespace velmo
