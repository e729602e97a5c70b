// The settings commands in the real frame: the options sheet through its accelerator, the current
// connection's sheet round-tripping protected replies through the site file and the live connection,
// the colour and background dialogs, the apply step and the bell.
#include "app/command_ids.h"
#include "app/settings_commands.h"
#include "dialogs/auto_reply_page.h"
#include "dialogs/background_dialog.h"
#include "dialogs/color_dialog.h"
#include "dialogs/general_page.h"
#include "dialogs/hyperlink_page.h"
#include "dialogs/options_sheet.h"
#include "dialogs/other_bbs_page.h"
#include "dialogs/page_controls.h"
#include "dialogs/site_page.h"
#include "platform/bell_sound.h"
#include "sites/file_io.h"
#include "sites/site_settings.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"
#include "tools/testhost/script.h"
#include "view/term_view.h"
#include "widgets/color_button.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace velmo::test {
namespace {

// Every test of this fixture starts with the host served and the frame built, in that order, so a
// test body can open connections against host.port() at once.
struct Settings : FrameFixture {
    void SetUp() override {
        serve();
        makeFrame();
    }
};

// findChild matches on both the class and the object name, so W must be the widget's class or a
// base of it; a QSpinBox asked for as a QCheckBox counts as missing. A miss is reported with its
// id, and null is still returned.
template <class W> W* control(QWidget* parent, int id) {
    W* w = parent->findChild<W*>(controlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// An ASSERT inside a driver step leaves only that lambda, not the test. sawSheet is therefore set
// after the cast check and tested outside, which proves that a sheet with the right title was
// really driven.
TEST_F(Settings, AltOOpensTheOptionsSheetAndOkAppliesAtOnce) {
    openConnected({"a", "b"});
    ASSERT_EQ(tabTexts(), (std::vector<QString>{"1.a", "2.b"}));
    bool sawSheet = false;
    ModalDriver driver({[&](QWidget* w) {
        auto* sheet = qobject_cast<COptionsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        sawSheet = sheet->windowTitle() == QStringLiteral("Velmo 所有選項設定");
        control<QCheckBox>(sheet->generalPage(), 1096)->setChecked(false); // numberTabs
        control<QCheckBox>(sheet->otherPage(), 1054)->setChecked(true);    // switchToMessageTab
        sheet->generalPage()->tabColourButton()->setColour(0x0000FF);
        sheet->okButton()->click();
    }});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::AltModifier);
    // sendEvent delivers the key before it returns, and the sheet runs its modal loop inside that
    // call. The checks after it thus see the options as OK left them, with no wait.
    QApplication::sendEvent(frame->view(), &press);
    EXPECT_TRUE(sawSheet);
    EXPECT_EQ(tabTexts(), (std::vector<QString>{"a", "b"})) << "the labels are rebuilt at once";
    EXPECT_TRUE(frame->bellJumps()) << "32783 follows the stored choice";
    EXPECT_EQ(options.activeTabTextColor, 0x0000FFu);
    EXPECT_EQ(options.numberTabs, 0);
}

TEST_F(Settings, CancelledOptionsSheetChangesNothing) {
    const std::string before = optionsFileBytes(options);
    ModalDriver driver({[&](QWidget* w) {
        auto* sheet = qobject_cast<COptionsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        control<QCheckBox>(sheet->generalPage(), 1096)->setChecked(false);
        sheet->tabs()->setCurrentIndex(3);
        control<QCheckBox>(sheet->hyperLinkPage(), 1095)->setChecked(false);
        sheet->tabs()->setCurrentIndex(0);
        sheet->cancelButton()->click();
    }});
    frame->runCommand(cmd::Options);
    // Without this check the test would also pass if the command opened nothing, because the
    // options would be just as unchanged.
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(optionsFileBytes(options), before);
}

TEST(OptionChanges, ComparesOnlyWhatAppliesAtOnce) {
    AppOptions a;
    applyResetOptions(a);
    struct Case {
        std::function<void(AppOptions&)> change;
        bool OptionChanges::*flag;
    };
    // Each edit has to differ from the value applyResetOptions gives, or a and b would be equal
    // and no flag could rise. numberTabs = 0 works because the reset value is 1.
    const std::vector<Case> cases = {
        {[](AppOptions& o) { o.fontFollowsWindow = 0; }, &OptionChanges::fontFollowsWindow},
        {[](AppOptions& o) { o.numberTabs = 0; }, &OptionChanges::numberTabs},
        {[](AppOptions& o) { o.hotkeyModifiers = 2; }, &OptionChanges::hotkey},
        {[](AppOptions& o) { o.soundFilePath = "x.wav"; }, &OptionChanges::sound},
        {[](AppOptions& o) { o.switchToMessageTab = 1; }, &OptionChanges::bellJumps},
        {[](AppOptions& o) { o.historyLimit = 3; }, &OptionChanges::historyLimit},
    };
    for (const Case& c : cases) {
        AppOptions b = a;
        c.change(b);
        const OptionChanges changes = compareOptions(a, b);
        EXPECT_TRUE(changes.*c.flag);
        // Counts the raised flags to prove that one edit raises its own flag and no other. The
        // list names nine flags while the table has six cases, so the other three are checked for
        // staying down. A flag added to OptionChanges has to be added here as well to be counted.
        int set = 0;
        for (bool OptionChanges::*f :
             {&OptionChanges::fontFollowsWindow, &OptionChanges::numberTabs, &OptionChanges::buttonStyleTabs,
              &OptionChanges::tabTextColour, &OptionChanges::historyLimit, &OptionChanges::hotkey,
              &OptionChanges::sound, &OptionChanges::bellJumps, &OptionChanges::scrollbar})
            set += changes.*f ? 1 : 0;
        EXPECT_EQ(set, 1);
    }
}

// A site whose file holds its own block (100 columns) and one protected reply.
std::string writeProtectedSite(const AppPaths& paths, std::string& password) {
    const std::string path = paths.configDir + "site";
    SiteSettings s;
    s.columns = 100;
    ByteWriter w;
    // The leading star marks the reply as protected, and ^M is the typed notation for a carriage
    // return. The bytes are written under the caller's password and go into the site as one block.
    EXPECT_TRUE(writeAutoReplies(w, {{"login:", "*guest^M", 1, 0}}, password, {}));
    s.autoReplyBytes = w.bytes;
    AppOptions defaults;
    applyResetOptions(defaults);
    EXPECT_TRUE(saveSiteSettings(s, path, defaults.defaultSite));
    return path;
}

TEST_F(Settings, ConnectionSheetRoundTripsAProtectedListThroughTheFileAndTheConnection) {
    options.masterPassword = "pw";
    const std::string path = writeProtectedSite(paths, options.masterPassword);
    TermConnection* c = openConnection(list, "127.0.0.1", "s", std::to_string(host.port()), path);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(waitFor([&] { return c->isConnected(); }));
    // What run time changed: a disconnect switched reconnection off, a delay is counted down.
    c->settings.autoReconnect = 0;
    // This line and the one before it touch the live copy only. The file still says autoReconnect
    // = 1, which lets the test tell apart what the sheet takes from the file and what it takes
    // from the connection.
    c->settings.reconnectDelaySeconds = 0;
    c->settings.dbcsMouse = 0; // a live choice the sheet shows and keeps

    ModalDriver driver({[&](QWidget* w) {
        auto* sheet = qobject_cast<CConnectionSettingsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("修改目前連線的設定值"));
        EXPECT_EQ(sheet->tabs()->tabText(1), QStringLiteral("BBS自動回訊"));
        EXPECT_FALSE(control<QCheckBox>(sheet->sitePage(), 1098)->isChecked());
        EXPECT_TRUE(control<QCheckBox>(sheet->sitePage(), 109)->isChecked()) << "the file's value";
        CAutoReplyPage* page = sheet->autoReplyPage();
        ASSERT_EQ(page->entries().size(), 1u);
        EXPECT_TRUE(page->replyMasked());
        // The same button starts an entry and finishes it: the first click opens the editing
        // fields, the second takes them over, after which editing() is false. The new entry goes
        // in front, so the list becomes ^[[H, then login:.
        page->addButton()->click();
        page->triggerEdit()->setText(QStringLiteral("^[[H"));
        page->replyEdit()->setPlainText(QStringLiteral("pass"));
        page->protectCheck()->click(); // the password is known: no dialog
        page->addButton()->click();
        EXPECT_FALSE(page->editing());
        control<QSpinBox>(sheet->sitePage(), 1004)->setValue(120);
        sheet->okButton()->click();
    }});
    frame->runCommand(cmd::SiteSettings);
    ASSERT_EQ(driver.seen.size(), 1u);

    // The file: its own block with the new width, the file's run-time fields, both replies protected.
    AppOptions defaults;
    applyResetOptions(defaults);
    SiteSettings stored;
    ASSERT_TRUE(loadSiteSettings(stored, path, defaults.defaultSite));
    EXPECT_EQ(stored.columns, 120);
    EXPECT_EQ(stored.autoReconnect, 1);
    EXPECT_EQ(stored.dbcsMouse, 0);
    EXPECT_EQ(stored.autoReplyBytes.find("pass"), std::string::npos);
    AutoReplyList typed;
    std::string key = "pw";
    ASSERT_TRUE(readRepliesForEditing(stored, typed, key, {}));
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].trigger, "^[[H") << "stored as typed, not converted";
    EXPECT_EQ(typed[0].reply, "*pass");
    EXPECT_EQ(typed[1].reply, "*guest^M");

    // The live connection: the new list with trigger bytes, its screen resized, run-time fields kept.
    LiveConnection* live = findLive(list, c);
    ASSERT_EQ(live->autoReplies.size(), 2u);
    // The live list holds converted bytes where the file holds typed text: the four characters
    // ^[[H become three, the escape byte followed by [H.
    EXPECT_EQ(live->autoReplies[0].trigger, "\x1b[H");
    EXPECT_EQ(c->screen.columns, 120);
    EXPECT_EQ(c->settings.autoReconnect, 0);

    // Opening the sheet again and cancelling changes nothing: neither the file nor the password.
    const std::string fileBefore = stored.autoReplyBytes;
    ModalDriver again({[&](QWidget* w) {
        auto* sheet = qobject_cast<CConnectionSettingsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        sheet->cancelButton()->click();
    }});
    frame->runCommand(cmd::SiteSettings);
    SiteSettings after;
    ASSERT_TRUE(loadSiteSettings(after, path, defaults.defaultSite));
    EXPECT_EQ(after.autoReplyBytes, fileBefore);
    EXPECT_EQ(options.masterPassword, "pw");
}

TEST_F(Settings, ColourDialogDefaultsOnOkOnly) {
    options.colorTable[1] = 0x123456;
    // Cancel has to come first. It leaves 0x123456 in place for the second round; the other way
    // round OK would store 0x000080, and the second dialog would fail its opening check.
    for (bool ok : {false, true}) {
        ModalDriver driver({[&](QWidget* w) {
            auto* dialog = qobject_cast<ColorDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->button(1)->colour(), 0x123456u);
            dialog->defaultsButton()->click();
            EXPECT_EQ(dialog->button(1)->colour(), 0x000080u);
            ok ? dialog->accept() : dialog->reject();
        }});
        frame->runCommand(cmd::Colours);
        EXPECT_EQ(options.colorTable[1], ok ? 0x000080u : 0x123456u);
    }
}

TEST_F(Settings, BackgroundDialogStoresOnlyValidatedValuesOnOk) {
    // A picture mode with no path: the message, the dialog stays; Cancel afterwards stores nothing.
    {
        ModalDriver driver({[&](QWidget* w) {
                                auto* dialog = qobject_cast<CBackgroundDlg*>(w);
                                ASSERT_NE(dialog, nullptr);
                                dialog->modeButton(2)->setChecked(true);
                                dialog->brightnessSlider()->setValue(9);
                                // accept blocks in the message box until the driver's next step
                                // presses Ok. Running it from a zero timer lets this step return
                                // first. The pointer is captured by value because the local
                                // variable is gone by then, and the dialog as context drops the
                                // call if the dialog is destroyed.
                                QTimer::singleShot(0, dialog, [dialog] {
                                    dialog->accept();
                                    EXPECT_TRUE(dialog->isVisible());
                                    dialog->reject();
                                });
                            },
                            pressButton(QMessageBox::Ok)});
        frame->runCommand(cmd::Background);
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_EQ(driver.seen[1].text, QStringLiteral("請選擇背景圖!"));
        EXPECT_EQ(options.backgroundMode, 0);
        EXPECT_EQ(options.backgroundBrightness, 4);
    }

    // The transparent mode: the window is hidden, the desktop captured from a timer, the window back.
    QImage desktop(64, 48, QImage::Format_RGB32);
    desktop.fill(qRgb(200, 100, 50));
    bool hiddenWhileCapturing = false;
    frame->settingsCommands().captureDelayMs = 20;
    frame->settingsCommands().captureDesktop = [&] {
        hiddenWhileCapturing = !frame->isVisible();
        return desktop;
    };
    ModalDriver transparent({[&](QWidget* w) {
        auto* dialog = qobject_cast<CBackgroundDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->modeButton(1)->setChecked(true);
        dialog->brightnessSlider()->setValue(10);
        dialog->accept();
    }});
    frame->runCommand(cmd::Background);
    // The capture runs from a timer, so runCommand can return before it is done. The checks below
    // have no meaning until capturing() is false.
    EXPECT_TRUE(waitFor([&] { return !frame->settingsCommands().capturing(); }));
    EXPECT_TRUE(hiddenWhileCapturing);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(options.backgroundMode, 1);
    ASSERT_FALSE(frame->view()->backgroundPicture().isNull());
    EXPECT_EQ(frame->view()->backgroundPicture().pixel(1, 1), qRgb(200, 100, 50));
}

// A wave file of a few milliseconds of silence: 8-bit mono, 8000 Hz.
std::string silentWave() {
    const uint32_t samples = 64;
    std::string w = "RIFF";
    auto put32 = [&](uint32_t v) {
        // Writes the low byte first, as the format demands, whatever the machine's own order. The
        // shift binds tighter than the mask, so 8000, or 0x1F40, gives the bytes 40 1F 00 00.
        for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto put16 = [&](uint16_t v) { w += static_cast<char>(v & 0xFF), w += static_cast<char>(v >> 8); };
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples, here 100.
    put32(36 + samples);
    w += "WAVEfmt ";
    // In order: chunk length, PCM, one channel, samples per second, bytes per second, bytes per
    // frame and bits per sample. The byte rate equals the sample rate only because a frame is one
    // byte.
    put32(16), put16(1), put16(1), put32(8000), put32(8000), put16(1), put16(8);
    w += "data";
    put32(samples);
    // Eight-bit samples are unsigned, so silence is the middle value 0x80; zero bytes would be the
    // lowest extreme.
    w += std::string(samples, '\x80');
    return w;
}

TEST_F(Settings, BellMarksABackgroundTabSoundsAndSwitchesOnlyWhenAsked) {
    auto c = openConnected({"a", "b"});
    frame->switchToTab(1);
    options.soundMode = 2;
    const std::string wave = paths.configDir + "ding.wav";
    ASSERT_TRUE(writeFileAtomically(wave, silentWave()));
    options.soundFilePath = wave;
    frame->screenEvents().bell(*c[0]);
    EXPECT_EQ(c[0]->tabImage, kTabBell);
    EXPECT_EQ(list.currentConnection, c[1]);
    EXPECT_EQ(frame->bellSound().playCount(), 1);
    EXPECT_EQ(frame->bellSound().loadedPath(), QString::fromStdString(wave));

    frame->runCommand(cmd::BellJumps);
    ASSERT_TRUE(frame->bellJumps());
    frame->screenEvents().bell(*c[0]);
    EXPECT_EQ(list.currentConnection, c[0]) << "the tab switch happens inside Velmo";
    EXPECT_EQ(frame->bellSound().playCount(), 2);

    // A file that is gone is never handed to the player (the bell beeps instead).
    options.soundFilePath = "/nonexistent/ding.wav";
    frame->screenEvents().bell(*c[0]);
    EXPECT_EQ(frame->bellSound().playCount(), 2);
    EXPECT_EQ(frame->bellSound().loadedPath(), QString::fromStdString(wave));
    EXPECT_TRUE(waitFor([&] { return !frame->bellSound().loading(); }));
}

TEST_F(Settings, ABellUnderTheConnectionSheetWaitsAndTheSheetKeepsItsTab) {
    auto c = openConnected({"a", "b"});
    frame->switchToTab(1);
    frame->runCommand(cmd::BellJumps);
    ASSERT_TRUE(frame->bellJumps());
    const int columnsOfA = c[0]->screen.columns;
    ModalDriver driver({[&](QWidget* w) {
        auto* sheet = qobject_cast<CConnectionSettingsSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        // The bell is raised while the sheet is open. Had it switched tabs at once, the current
        // connection would have changed under the sheet, and OK could have put the 120 columns on
        // c[0] instead of c[1].
        frame->screenEvents().bell(*c[0]);
        EXPECT_EQ(list.currentConnection, c[1]) << "no tab switch under a modal dialog";
        EXPECT_EQ(c[0]->tabImage, kTabBell);
        control<QSpinBox>(sheet->sitePage(), 1004)->setValue(120);
        sheet->okButton()->click();
    }});
    frame->runCommand(cmd::SiteSettings);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(c[1]->screen.columns, 120) << "the sheet's tab gets the edits";
    EXPECT_EQ(c[0]->screen.columns, columnsOfA);
    // The bell's switch is held back, not lost, and may happen only after runCommand has returned,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return list.currentConnection == c[0]; })) << "the switch follows the sheet";
}

TEST(BellJumps, StartsFromTheStoredChoice) {
    for (uint8_t stored : {0, 1}) {
        // A new setup for each value, because the frame takes over the stored choice when it is
        // made. Setting the option after makeFrame would not test that.
        FrameSetup setup;
        setup.options.switchToMessageTab = stored;
        setup.makeFrame();
        EXPECT_EQ(setup.frame->bellJumps(), stored != 0);
    }
}

} // namespace
} // namespace velmo::test
