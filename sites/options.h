// The global options record (AppOptions) and its file, configDir + "Config": a 324-byte fixed part, the
// settings block of defaultSite, three strings, the toolbar layout and the link-type table. The default
// site's side file (its encoding) is configDir + "Config\ext".
#pragma once

#include "sites/site_settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr int kOptionsFixedPartSize = 324;
inline constexpr int kResetOptionsFileSize = 596;
inline constexpr int kColorTableSize = 16;
inline constexpr int kRebarBandCount = 4;
inline constexpr int kMainToolbarButtonCount = 21;
inline constexpr uint8_t kNoToolbarButton = 255;
inline constexpr size_t kMaxLinkTypes = 65535; // the file counts rows in 16 bits
inline constexpr int kFaceNameBytes = 32;

// Win32 show commands stored in placements.
inline constexpr int32_t kShowNormal = 5, kShowMaximized = 3;

// Ranges the program uses numbers in, whatever the file holds.
inline constexpr int kMinHistoryLimit = 0, kMaxHistoryLimit = 32767;
inline constexpr int kMinAnsiEditorColumns = 40, kMaxAnsiEditorColumns = 200;
inline constexpr int kMinAnsiEditorRows = 24, kMaxAnsiEditorRows = 32767;
inline constexpr int kMinFontPixels = 4, kMaxFontPixels = 256, kDefaultFontPixels = 16;
inline constexpr int kMaxBackgroundMode = 4, kMaxBackgroundBrightness = 10;

// A window's show state and restored rectangle (24 bytes in the file: a reserved uint32 written as 0,
// then these five int32).
struct SavedPlacement {
    int32_t showState = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One rebar band (12 bytes). id -1: nothing saved, the band stays as the frame created it.
struct SavedBand {
    int32_t id = -1;
    uint32_t style = 0; // platform band style bits, kept as stored
    int32_t width = 0;
};

// Win32 LOGFONT with 8-bit characters (60 bytes), kept byte for byte.
struct LogFont {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    char faceName[kFaceNameBytes] = {};
};

// Button i of the main toolbar is entry buttons[i] of the fixed button table (kNoToolbarButton: none).
struct ToolbarLayout {
    std::vector<uint8_t> buttons;
};

struct LinkType {
    std::string scheme;  // text before "://", or "@" for e-mail addresses
    std::string program; // empty: the desktop's default handler
    uint32_t underlineColor = 0;
};

struct LinkTypeTable {
    std::vector<LinkType> rows;
    int mailRow = -1; // the last row whose scheme is "@"; computed, never stored
};

struct AppOptions {
    // The fixed part, in file order (offsets in the comments).
    uint8_t allowMultipleInstances = 0; // 0
    uint8_t tabSwitchWraps = 0;
    uint8_t confirmExitWithTabs = 0;
    uint8_t dblClickClosesTab = 0;
    uint8_t numberTabs = 0;
    uint8_t buttonStyleTabs = 0;
    uint8_t showMainToolbar = 0; // 6
    uint8_t showStatusBar = 0;
    uint8_t showTabBar = 0;
    uint8_t showAddressBar = 0;
    uint8_t showCloseButton = 0;
    uint8_t showAnsiToolbar = 0;
    uint8_t tabsAtBottom = 0; // 12
    uint8_t fullScreen = 0;
    uint8_t fullScreenMainToolbar = 0; // 14
    uint8_t fullScreenStatusBar = 0;
    uint8_t fullScreenTabBar = 0;
    uint8_t fullScreenAddressBar = 0;
    uint8_t fullScreenCloseButton = 0;
    uint8_t fullScreenAnsiToolbar = 0;
    uint8_t minimizeToTray = 0; // 20
    uint8_t reserved21 = 0;
    uint16_t hotkeyKey = 0;       // 22, virtual-key code
    uint16_t hotkeyModifiers = 0; // 24: 1 Alt, 2 Ctrl, 4 Shift
    uint8_t reserved26[2] = {};
    int32_t historyLimit = 0;              // 28
    int32_t ansiEditorColumns = 0;         // 32
    int32_t ansiEditorRows = 0;            // 36
    SavedPlacement mainWindowPlacement;    // 40
    SavedPlacement siteListPlacement;      // 64
    SavedPlacement phraseDialogPlacement;  // 88
    SavedBand rebarBands[kRebarBandCount]; // 112
    int32_t underlineLinks = 0;            // 160
    // Kept in the file but on no page: no desktop lets a browser be started minimised.
    int32_t activateLaunchedProgram = 0; // 164
    uint8_t clearSelectionAfterCopy = 0; // 168
    uint8_t copyOnSelect = 0;
    uint8_t enterReconnects = 0;
    uint8_t enterOpensLastSite = 0;
    uint8_t closeTabOnDisconnect = 0; // 172
    uint8_t fontFollowsWindow = 0;
    uint8_t confirmCloseConnected = 0;
    uint8_t switchToMessageTab = 0;
    uint8_t flashOnMessage = 0; // 176
    uint8_t smoothDrawing = 0;
    uint8_t reserved178[2] = {};
    uint32_t colorTable[kColorTableSize] = {}; // 180, 0x00BBGGRR
    LogFont screenFont;                        // 244
    int32_t backgroundMode = 0;                // 304
    int32_t backgroundBrightness = 0;          // 308
    uint8_t soundMode = 0;                     // 312: 0 none, 1 speaker, 2 soundFilePath
    uint8_t fastDrawing = 0;
    uint8_t reserved314[2] = {};
    uint32_t activeTabTextColor = 0; // 316
    uint8_t reopenTabsAtStart = 0;   // 320
    uint8_t returnToPreviousTab = 0;
    uint8_t reserved322[2] = {};

    // The variable tail.
    SiteSettings defaultSite; // only its settings block is stored
    std::string backgroundImagePath;
    std::string soundFilePath;
    std::string siteListSelection;
    ToolbarLayout toolbarLayout;
    LinkTypeTable linkTypes;

    // Transient, never stored.
    std::string masterPassword;
    bool windowLocked = false;
};

// The reset values of the fixed part (rebarBands, reopenTabsAtStart and reserved bytes keep theirs),
// defaultSite (not its side-file fields), siteListSelection, toolbarLayout and linkTypes. Writes nothing.
void applyResetOptions(AppOptions& o);
// applyResetOptions, then saveOptions to path (configDir + "Config").
void resetOptions(AppOptions& o, const std::string& path);
enum class OptionsLoad {
    Read,    // the whole record was in the file
    Created, // there was no file to read: reset values, written to path
    Damaged, // the file ended early: what it held, reset values for the rest; nothing written
};
// Fills o from the file and defaultSite's side file (path + "\ext"; without one, or without its encoding,
// Big5-UAO). Fields the file does not reach take their reset values, so a short file never leaves black on
// black or an empty toolbar; it is rewritten only by the save at exit. windowLocked ends false.
OptionsLoad loadOptions(AppOptions& o, const std::string& path);
// Writes the file and defaultSite's side file. Returns false when one could not be written (callers stay
// silent).
bool saveOptions(const AppOptions& o, const std::string& path);

// Options newer than the fixed record live in the default site's side file, beside its own fields.
// The site list opens over the window at a start that opened nothing ("start.site-list=0": it does not).
inline constexpr std::string_view kSiteListAtStartKey = "start.site-list";
bool siteListAtStart(const AppOptions& o);
void setSiteListAtStart(AppOptions& o, bool on);

// The file's bytes in memory. Fields the bytes do not reach keep their values; false when the bytes end
// before the record does.
bool parseOptionsFile(AppOptions& o, std::string_view bytes);
std::string optionsFileBytes(const AppOptions& o);

LinkTypeTable resetLinkTypes();
int computeMailRow(const LinkTypeTable& table);

// Numbers that size or divide things, clamped to the ranges the program works in; stored bytes stay.
int usableHistoryLimit(const AppOptions& o);
int usableAnsiEditorColumns(const AppOptions& o);
int usableAnsiEditorRows(const AppOptions& o);
// Character height in pixels (LOGFONT heights may be negative; 0 means the default size).
int usableFontHeight(const LogFont& f);
// Character width in pixels, 0 when the font chooses its own.
int usableFontWidth(const LogFont& f);
int usableBackgroundMode(const AppOptions& o);       // 0 (no picture) for unknown modes
int usableBackgroundBrightness(const AppOptions& o); // 0-10
// The face name up to its first 0 byte, never past the field.
std::string faceNameOf(const LogFont& f);
void setFaceName(LogFont& f, std::string_view big5Name); // cut to 31 bytes

} // namespace velmo
