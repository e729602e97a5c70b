// The program itself on a virtual X display: it connects to the test host named on its command line,
// shows the host's Big5 screen, and sends typed keys. Skipped when Xvfb is not installed.
//
// Looking at the display and typing into it needs an X client: this test binary runs itself again on
// the display as that client (the XvfbClient test, which does nothing unless asked through the
// environment).
#include "app/paths.h"
#include "platform/global_hotkey.h"
#include "platform/virtual_keys.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/xvfb_session.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <unistd.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Big5: a blue full-width line with "測試站台" in white, then a red one, cursor parked below.
std::string hostScreen() {
    const std::string test = "\xb4\xfa\xb8\xd5\xaf\xb8\xa5\x78"; // 測試站台
    return "\x1b[2J\x1b[1;1H\x1b[1;37;44m" + test + std::string(72, ' ') + "\x1b[0m\r\n" + "\x1b[41m" +
           std::string(80, ' ') + "\x1b[0m\x1b[5;1H";
}

// Counts pixels close to a colour.
int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 24 && std::abs(qGreen(p) - qGreen(colour)) < 24 &&
                std::abs(qBlue(p) - qBlue(colour)) < 24)
                ++n;
        }
    return n;
}

bool runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                int timeoutMs, QString* output = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(XvfbRun, TheWindowShowsTheHostScreenAndTypedKeysReachTheHost) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    const QString bin = QStringLiteral(VELMO_BIN_DIR);
    if (!QFileInfo(bin + "/velmo").isExecutable()) GTEST_SKIP() << "velmo is not built";

    // The program in a folder of its own, so that its Config/ starts empty.
    QTemporaryDir dir;
    ASSERT_TRUE(test::copyProgramInto(dir, bin));

    testhost::TestHost host;
    std::string error;
    ASSERT_TRUE(host.start(
        testhost::Script{
            false, {{testhost::StepKind::Send, hostScreen(), 0}, {testhost::StepKind::Pause, {}, 120000}}},
        0, &error))
        << error;

    test::XvfbServer server;
    if (server.display().isEmpty()) GTEST_SKIP() << "Xvfb did not start";
    const QProcessEnvironment env = server.clientEnvironment(dir.path());
    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::ForwardedChannels);
    velmo.start(dir.filePath("velmo"), {QStringLiteral("telnet://127.0.0.1:%1").arg(host.port())});
    ASSERT_TRUE(velmo.waitForStarted(5000));

    EXPECT_TRUE(host.waitForConnections(1, 15s));
    test::runEventsFor(1500ms); // painted

    const QString shot = dir.filePath("shot.png");
    QProcessEnvironment client = env;
    client.insert("VELMO_XVFB_SHOT", shot);
    client.insert("VELMO_XVFB_KEYS", "hi");
    QString output;
    const bool ran = runProcess(QCoreApplication::applicationFilePath(),
                                {"--gtest_filter=XvfbClient.LooksAndTypes"}, client, 30000, &output);
    EXPECT_TRUE(ran) << output.toStdString();

    const bool typed = test::waitFor([&] { return host.received(0).find("hi") != std::string::npos; }, 10s);

    velmo.terminate();
    if (!velmo.waitForFinished(5000)) velmo.kill();

    if (const QByteArray keep = qgetenv("VELMO_XVFB_KEEP_SHOT"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(shot, QString::fromLocal8Bit(keep));
    }
    QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    // The default colour table: blue 0x000080 behind the first line, red 0x800000 behind the second,
    // bright white glyphs on the blue.
    const int blue = countColour(image, qRgb(0, 0, 0x80));
    const int red = countColour(image, qRgb(0x80, 0, 0));
    const int white = countColour(image, qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_GT(blue, 80 * 8 * 8) << "the host's first line is not on the screen";
    EXPECT_GT(red, 80 * 8 * 8) << "the host's second line is not on the screen";
    EXPECT_GT(white, 4 * 20) << "no text in the first line";
    EXPECT_TRUE(typed) << "typed keys did not reach the host: " << host.received(0);
}

// The X client half: a screenshot of the whole display, then key presses sent to the focused window.
using SendEvent = decltype(&xcb_send_event);
using GetSetup = decltype(&xcb_get_setup);
using KeyboardMapping = decltype(&xcb_get_keyboard_mapping);
using KeyboardMappingReply = decltype(&xcb_get_keyboard_mapping_reply);
using KeyboardMappingKeysyms = decltype(&xcb_get_keyboard_mapping_keysyms);
using Flush = decltype(&xcb_flush);
using RootsIterator = decltype(&xcb_setup_roots_iterator);
using QueryTree = decltype(&xcb_query_tree);
using QueryTreeReply = decltype(&xcb_query_tree_reply);
using QueryTreeChildren = decltype(&xcb_query_tree_children);
using GetGeometry = decltype(&xcb_get_geometry);
using GetGeometryReply = decltype(&xcb_get_geometry_reply);
using GetAttributes = decltype(&xcb_get_window_attributes);
using GetAttributesReply = decltype(&xcb_get_window_attributes_reply);
using SetInputFocus = decltype(&xcb_set_input_focus);

template <class F> F symbol(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}

TEST(XvfbClient, LooksAndTypes) {
    const QByteArray shot = qgetenv("VELMO_XVFB_SHOT");
    if (shot.isEmpty()) GTEST_SKIP() << "only run by XvfbRun";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot)));

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto sendEvent = symbol<SendEvent>(lib, "xcb_send_event");
    auto getSetup = symbol<GetSetup>(lib, "xcb_get_setup");
    auto roots = symbol<RootsIterator>(lib, "xcb_setup_roots_iterator");
    auto mapping = symbol<KeyboardMapping>(lib, "xcb_get_keyboard_mapping");
    auto mappingReply = symbol<KeyboardMappingReply>(lib, "xcb_get_keyboard_mapping_reply");
    auto mappingSyms = symbol<KeyboardMappingKeysyms>(lib, "xcb_get_keyboard_mapping_keysyms");
    auto flush = symbol<Flush>(lib, "xcb_flush");
    ASSERT_TRUE(sendEvent && getSetup && roots && mapping && mappingReply && mappingSyms && flush);

    const xcb_setup_t* setup = getSetup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* m =
        mappingReply(c, mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    ASSERT_NE(m, nullptr);
    const xcb_keysym_t* syms = mappingSyms(m);
    auto keycodeOf = [&](uint32_t keysym) -> uint8_t {
        for (int k = 0; k < count; ++k)
            if (syms[k * m->keysyms_per_keycode] == keysym)
                return static_cast<uint8_t>(setup->min_keycode + k);
        return 0;
    };
    const xcb_window_t root = roots(setup).data->root;

    // Without a window manager nobody gives the program's window the focus: the largest mapped
    // top-level window is the program's, and it gets the focus here.
    auto queryTree = symbol<QueryTree>(lib, "xcb_query_tree");
    auto queryTreeReply = symbol<QueryTreeReply>(lib, "xcb_query_tree_reply");
    auto queryTreeChildren = symbol<QueryTreeChildren>(lib, "xcb_query_tree_children");
    auto geometry = symbol<GetGeometry>(lib, "xcb_get_geometry");
    auto geometryReply = symbol<GetGeometryReply>(lib, "xcb_get_geometry_reply");
    auto attributes = symbol<GetAttributes>(lib, "xcb_get_window_attributes");
    auto attributesReply = symbol<GetAttributesReply>(lib, "xcb_get_window_attributes_reply");
    auto setFocus = symbol<SetInputFocus>(lib, "xcb_set_input_focus");
    ASSERT_TRUE(queryTree && queryTreeReply && queryTreeChildren && geometry && geometryReply && attributes &&
                attributesReply && setFocus);
    xcb_window_t target = XCB_NONE;
    int largest = 0;
    if (xcb_query_tree_reply_t* tree = queryTreeReply(c, queryTree(c, root), nullptr)) {
        const xcb_window_t* children = queryTreeChildren(tree);
        for (int i = 0; i < tree->children_len; ++i) {
            xcb_get_window_attributes_reply_t* a = attributesReply(c, attributes(c, children[i]), nullptr);
            xcb_get_geometry_reply_t* g = geometryReply(c, geometry(c, children[i]), nullptr);
            if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width * g->height > largest) {
                largest = g->width * g->height;
                target = children[i];
            }
            std::free(a);
            std::free(g);
        }
        std::free(tree);
    }
    ASSERT_NE(target, XCB_NONE) << "no window on the display";
    setFocus(c, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    flush(c);
    QThread::msleep(500);

    for (char ch : qgetenv("VELMO_XVFB_KEYS")) {
        const uint8_t code = keycodeOf(static_cast<uint8_t>(ch));
        ASSERT_NE(code, 0) << ch;
        for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t e{};
            e.response_type = type;
            e.detail = code;
            e.time = XCB_CURRENT_TIME;
            e.root = root;
            e.event = target;
            e.child = XCB_NONE;
            e.same_screen = 1;
            sendEvent(c, 0, target,
                      type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                      reinterpret_cast<const char*>(&e));
        }
    }
    std::free(m);
    flush(c);

    // The program holds its global hotkey (Alt+` by default): nobody else can grab it, other keys are free.
    GlobalHotkey hotkey;
    EXPECT_FALSE(hotkey.registerKey(vk::OemBackquote, kHotkeyAlt));
    EXPECT_TRUE(hotkey.registerKey('V', kHotkeyControl | kHotkeyAlt | kHotkeyShift));
    hotkey.unregisterKey();
    QThread::msleep(300);
}

} // namespace
} // namespace velmo
