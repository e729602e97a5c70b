/*
 * Turns a stored virtual key and modifier bits into X11 key grabs on the root window and emits
 * activated when that key is pressed. Registration goes from virtual key to keysym, then to a
 * keycode of the current keyboard mapping, then to one grab for each lock state. The keycode and X
 * modifiers kept from a successful registration are what the event filter compares and what
 * unregistering releases. A keycode of 0 means that no key is held.
 */
#include "platform/global_hotkey.h"

#include "platform/virtual_keys.h"

#include <QGuiApplication>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace velmo {

namespace {

// libxcb is reached at run time: Qt's xcb platform has it loaded, and other platforms do without.
struct Xcb {
    decltype(&xcb_get_setup) getSetup = nullptr;
    decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
    decltype(&xcb_get_keyboard_mapping) keyboardMapping = nullptr;
    decltype(&xcb_get_keyboard_mapping_reply) keyboardMappingReply = nullptr;
    decltype(&xcb_get_keyboard_mapping_keysyms) keyboardMappingKeysyms = nullptr;
    decltype(&xcb_grab_key_checked) grabKey = nullptr;
    decltype(&xcb_ungrab_key) ungrabKey = nullptr;
    decltype(&xcb_request_check) requestCheck = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    bool ok = false;
};

const Xcb& xcb() {
    // Filled once, on the first call, and kept for the life of the process, failure included. The
    // library handle is never closed, so the pointers stay valid.
    static const Xcb functions = [] {
        Xcb x;
        // RTLD_NOLOAD gives a handle only if the library is already in the process; otherwise ok
        // stays false.
        void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return x;
        auto load = [lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
        };
        load(x.getSetup, "xcb_get_setup");
        load(x.rootsIterator, "xcb_setup_roots_iterator");
        load(x.keyboardMapping, "xcb_get_keyboard_mapping");
        load(x.keyboardMappingReply, "xcb_get_keyboard_mapping_reply");
        load(x.keyboardMappingKeysyms, "xcb_get_keyboard_mapping_keysyms");
        load(x.grabKey, "xcb_grab_key_checked");
        load(x.ungrabKey, "xcb_ungrab_key");
        load(x.requestCheck, "xcb_request_check");
        load(x.flush, "xcb_flush");
        x.ok = x.getSetup && x.rootsIterator && x.keyboardMapping && x.keyboardMappingReply &&
               x.keyboardMappingKeysyms && x.grabKey && x.ungrabKey && x.requestCheck && x.flush;
        return x;
    }();
    return functions;
}

xcb_connection_t* connection() {
    // Null before the application object exists and on platforms other than X11, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Takes the first screen's root. Needs a live connection and xcb().ok, since neither is checked
// here.
xcb_window_t rootWindow(xcb_connection_t* c) {
    return xcb().rootsIterator(xcb().getSetup(c)).data->root;
}

// Returns the first keycode that carries the keysym in any column (plain, shifted and so on), or 0
// when none does. X keycodes start at 8, so 0 cannot be a real one.
uint8_t keycodeOf(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb().getSetup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb().keyboardMappingReply(
        c, xcb().keyboardMapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb().keyboardMappingKeysyms(reply);
    const int per = reply->keysyms_per_keycode;
    uint8_t found = 0;
    // The table is flat, with one row of `per` keysyms for each keycode. With min_keycode 8 and
    // per 7, index 210 is row 30, column 0, so keycode 38.
    for (int k = 0; k < count && !found; ++k)
        for (int j = 0; j < per; ++j)
            if (syms[k * per + j] == keysym) {
                found = static_cast<uint8_t>(setup->min_keycode + k);
                break;
            }
    // The keysyms lie inside the reply, so it can be freed only after the search.
    std::free(reply);
    return found;
}

// Caps Lock and Num Lock must not stop the key from being seen.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// An event's state also holds lock and mouse button bits, which this mask drops. Ctrl+Alt with
// both locks on is 0x1E; masked with 0x0D it gives 0x0C, the plain Ctrl+Alt.
constexpr uint16_t kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

uint32_t keysymOfVirtualKey(uint16_t code) {
    if (code >= vk::LetterA && code <= vk::LetterA + 25) return 'a' + (code - vk::LetterA);
    // Digits pass through unchanged because their keysyms equal their ASCII codes; the virtual
    // codes must do so too.
    if (code >= vk::Digit0 && code <= vk::Digit0 + 9) return code;
    if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9) return 0xFFB0 + (code - vk::Numpad0);
    // Function keys have consecutive keysyms: F5 is 0xFFBE + 4 = 0xFFC2.
    if (code >= vk::F1 && code < vk::F1 + 24) return 0xFFBE + (code - vk::F1);
    struct Pair {
        uint16_t code;
        uint32_t keysym;
    };
    static constexpr Pair table[] = {
        {vk::Back, 0xFF08},         {vk::Tab, 0xFF09},         {vk::Clear, 0xFF0B},
        {vk::Return, 0xFF0D},       {vk::Pause, 0xFF13},       {vk::Escape, 0xFF1B},
        {vk::Space, 0x20},          {vk::Prior, 0xFF55},       {vk::Next, 0xFF56},
        {vk::End, 0xFF57},          {vk::Home, 0xFF50},        {vk::Left, 0xFF51},
        {vk::Up, 0xFF52},           {vk::Right, 0xFF53},       {vk::Down, 0xFF54},
        {vk::Snapshot, 0xFF61},     {vk::Insert, 0xFF63},      {vk::Delete, 0xFFFF},
        {vk::Multiply, 0xFFAA},     {vk::Add, 0xFFAB},         {vk::Subtract, 0xFFAD},
        {vk::Decimal, 0xFFAE},      {vk::Divide, 0xFFAF},      {vk::Scroll, 0xFF14},
        {vk::OemSemicolon, ';'},    {vk::OemPlus, '='},        {vk::OemComma, ','},
        {vk::OemMinus, '-'},        {vk::OemPeriod, '.'},      {vk::OemSlash, '/'},
        {vk::OemBackquote, '`'},    {vk::OemOpenBracket, '['}, {vk::OemBackslash, '\\'},
        {vk::OemCloseBracket, ']'}, {vk::OemQuote, '\''},
    };
    for (const Pair& p : table)
        if (p.code == code) return p.keysym;
    return 0;
}

GlobalHotkey::GlobalHotkey(QObject* parent) : QObject(parent) {}

GlobalHotkey::~GlobalHotkey() {
    unregisterKey();
    // The filter must leave the application before this object dies; qApp is null if the
    // application went first.
    if (filterInstalled_ && qApp) qApp->removeNativeEventFilter(this);
}

bool GlobalHotkey::registerKey(uint16_t virtualKey, uint16_t modifiers) {
    // The old key goes first, so a failed registration leaves no key at all.
    unregisterKey();
    xcb_connection_t* c = connection();
    const uint32_t keysym = keysymOfVirtualKey(virtualKey);
    // The connection is tested before xcb() is called: an X11 connection means libxcb is loaded,
    // so the one-time lookup cannot run too early and keep a failure.
    if (!c || !xcb().ok || keysym == 0) return false;
    const uint8_t keycode = keycodeOf(c, keysym);
    // Keycode 0 is XCB_GRAB_ANY: passing it on would grab every key with these modifiers.
    if (keycode == 0) return false;
    uint16_t mods = 0;
    if (modifiers & kHotkeyAlt) mods |= XCB_MOD_MASK_1;
    if (modifiers & kHotkeyControl) mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kHotkeyShift) mods |= XCB_MOD_MASK_SHIFT;
    const xcb_window_t root = rootWindow(c);
    bool grabbed = true;
    for (uint16_t lock : kLockVariants) {
        // Waits for the server's verdict on each grab; an error usually means another client holds
        // the combination.
        xcb_generic_error_t* error = xcb().requestCheck(
            c, xcb().grabKey(c, 1, root, mods | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            grabbed = false;
            std::free(error);
        }
    }
    if (!grabbed) {
        // All or nothing: one refused variant gives up the others too. Ungrabbing a variant that
        // was not grabbed has no effect.
        for (uint16_t lock : kLockVariants) xcb().ungrabKey(c, keycode, root, mods | lock);
        xcb().flush(c);
        return false;
    }
    keycode_ = keycode;
    xModifiers_ = mods;
    // Installed once and kept across later registrations; while no key is held the filter returns
    // at its first test.
    if (!filterInstalled_) {
        qApp->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    return true;
}

void GlobalHotkey::unregisterKey() {
    if (keycode_ == 0) return;
    if (xcb_connection_t* c = connection(); c && xcb().ok) {
        const xcb_window_t root = rootWindow(c);
        for (uint16_t lock : kLockVariants) xcb().ungrabKey(c, keycode_, root, xModifiers_ | lock);
        // Ungrab requests have no reply to wait for, so without a flush they could stay in the
        // output buffer.
        xcb().flush(c);
    }
    keycode_ = 0;
    xModifiers_ = 0;
}

bool GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (keycode_ == 0 || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; the low seven bits are the event type.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    auto* key = static_cast<xcb_key_press_event_t*>(message);
    if (key->detail != keycode_ || (key->state & kRelevantModifiers) != xModifiers_) return false;
    emit activated();
    // True ends the event here, so Qt does not handle the key press as well.
    return true;
}

} // namespace velmo
