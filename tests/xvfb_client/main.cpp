// velmo-xvfb-client: the X client that the tests of the real program on a virtual display start there.
//   velmo-xvfb-client shot FILE          a screenshot of the whole display as a PNG
//   velmo-xvfb-client type FILE KEYS     the screenshot, then the letters of KEYS pressed in the largest
//                                        window, then a check that the program holds its global hotkey
// It is a program of its own, so the test runs never list it as a skipped test. Exit code 0 when every
// step worked; what failed goes to standard error.
#include "platform/global_hotkey.h"
#include "platform/virtual_keys.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace velmo {
namespace {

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

int fail(const char* what) {
    std::fprintf(stderr, "velmo-xvfb-client: %s\n", what);
    return 1;
}

bool grab(const char* file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(file));
}

// Libxcb is Qt's own connection; its functions are looked up in the library Qt loaded, so this program
// needs no link line of its own for them.
int typeKeys(const QByteArray& keys) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return fail("not an X11 display");
    xcb_connection_t* c = x11->connection();
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return fail("libxcb is not loaded");
    auto sendEvent = symbol<SendEvent>(lib, "xcb_send_event");
    auto getSetup = symbol<GetSetup>(lib, "xcb_get_setup");
    auto roots = symbol<RootsIterator>(lib, "xcb_setup_roots_iterator");
    auto mapping = symbol<KeyboardMapping>(lib, "xcb_get_keyboard_mapping");
    auto mappingReply = symbol<KeyboardMappingReply>(lib, "xcb_get_keyboard_mapping_reply");
    auto mappingSyms = symbol<KeyboardMappingKeysyms>(lib, "xcb_get_keyboard_mapping_keysyms");
    auto flush = symbol<Flush>(lib, "xcb_flush");
    auto queryTree = symbol<QueryTree>(lib, "xcb_query_tree");
    auto queryTreeReply = symbol<QueryTreeReply>(lib, "xcb_query_tree_reply");
    auto queryTreeChildren = symbol<QueryTreeChildren>(lib, "xcb_query_tree_children");
    auto geometry = symbol<GetGeometry>(lib, "xcb_get_geometry");
    auto geometryReply = symbol<GetGeometryReply>(lib, "xcb_get_geometry_reply");
    auto attributes = symbol<GetAttributes>(lib, "xcb_get_window_attributes");
    auto attributesReply = symbol<GetAttributesReply>(lib, "xcb_get_window_attributes_reply");
    auto setFocus = symbol<SetInputFocus>(lib, "xcb_set_input_focus");
    if (!(sendEvent && getSetup && roots && mapping && mappingReply && mappingSyms && flush && queryTree &&
          queryTreeReply && queryTreeChildren && geometry && geometryReply && attributes && attributesReply &&
          setFocus))
        return fail("a libxcb function is missing");

    const xcb_setup_t* setup = getSetup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* m =
        mappingReply(c, mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!m) return fail("no keyboard mapping");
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
    if (target == XCB_NONE) {
        std::free(m);
        return fail("no window on the display");
    }
    setFocus(c, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    flush(c);
    QThread::msleep(500);

    for (char ch : keys) {
        const uint8_t code = keycodeOf(static_cast<uint8_t>(ch));
        if (code == 0) {
            std::free(m);
            return fail("a key has no key code");
        }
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
    if (hotkey.registerKey(vk::OemBackquote, kHotkeyAlt)) return fail("the program's hotkey was free");
    if (!hotkey.registerKey('V', kHotkeyControl | kHotkeyAlt | kHotkeyShift))
        return fail("a free hotkey could not be taken");
    hotkey.unregisterKey();
    QThread::msleep(300);
    return 0;
}

} // namespace
} // namespace velmo

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Reaching here means the display took a client: the tests' check that a new server is usable.
    if (args.size() == 2 && args[1] == "ping") return 0;
    if (args.size() == 3 && args[1] == "shot") return velmo::grab(argv[2]) ? 0 : velmo::fail("no screenshot");
    if (args.size() == 4 && args[1] == "type") {
        if (!velmo::grab(argv[2])) return velmo::fail("no screenshot");
        return velmo::typeKeys(QByteArray(argv[3]));
    }
    std::fprintf(stderr, "usage: velmo-xvfb-client ping | shot FILE | type FILE KEYS\n");
    return 2;
}
