/*
 * Holds the program's option record in memory and turns it into file bytes and back. One set of
 * visitor templates describes the fixed part for both directions, so reading and writing cannot
 * drift apart in order or width; the variable tail is spelled out separately in parseOptionsFile
 * and optionsFileBytes, which must be changed together. Loading takes the side file first, then
 * lays the reset values down and reads the main file over them. Stored numbers are kept as they
 * are, and the usable functions bring them into range when they are needed.
 */
#include "sites/options.h"

#include "common/big5_text.h"
#include "sites/counted_string.h"
#include "sites/field_io.h"
#include "sites/file_io.h"
#include "sites/site_tree.h"

#include <algorithm>
#include <cstring>

namespace velmo {

namespace {

// 16 MiB, the size limit loadOptions hands to readWholeFile.
constexpr size_t kMaxOptionsFileBytes = 16u << 20;

// "細明體" in Big5.
constexpr char kDefaultFaceName[] = "\xb2\xd3\xa9\xfa\xc5\xe9";

// Values are 0x00BBGGRR, so red sits in the low byte: entry 1, 0x000080, is dark red and entry 9,
// 0x0000FF, is its bright counterpart.
constexpr uint32_t kDefaultColorTable[kColorTableSize] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// P is const when writing and mutable when reading, which lets one body serve both. Each call
// covers 4 + 5 * 4 = 24 bytes, so the three placements fill offsets 40 to 112.
template <class Io, class P> void visitPlacement(Io& io, P& p) {
    uint32_t reserved = 0; // ignored when read, written as 0
    io.u32(reserved);
    io.i32(p.showState);
    io.i32(p.left);
    io.i32(p.top);
    io.i32(p.right);
    io.i32(p.bottom);
}

// Each band takes 12 bytes, so the four of them fill offsets 112 to 160.
template <class Io, class B> void visitBand(Io& io, B& b) {
    io.i32(b.id);
    io.u32(b.style);
    io.i32(b.width);
}

// 5 * 4 + 8 + 32 = 60 bytes, offsets 244 to 304. The face name is copied raw, so a file can fill
// all 32 bytes without a terminator; read it through faceNameOf.
template <class Io, class F> void visitLogFont(Io& io, F& f) {
    io.i32(f.height);
    io.i32(f.width);
    io.i32(f.escapement);
    io.i32(f.orientation);
    io.i32(f.weight);
    io.u8(f.italic);
    io.u8(f.underline);
    io.u8(f.strikeOut);
    io.u8(f.charSet);
    io.u8(f.outPrecision);
    io.u8(f.clipPrecision);
    io.u8(f.quality);
    io.u8(f.pitchAndFamily);
    io.bytes(f.faceName, sizeof f.faceName);
}

// The 324-byte fixed part, field by field in file order.
template <class Io, class O> void visitFixedPart(Io& io, O& o) {
    io.u8(o.allowMultipleInstances);
    io.u8(o.tabSwitchWraps);
    io.u8(o.confirmExitWithTabs);
    io.u8(o.dblClickClosesTab);
    io.u8(o.numberTabs);
    io.u8(o.buttonStyleTabs);
    io.u8(o.showMainToolbar);
    io.u8(o.showStatusBar);
    io.u8(o.showTabBar);
    io.u8(o.showAddressBar);
    io.u8(o.showCloseButton);
    io.u8(o.showAnsiToolbar);
    io.u8(o.tabsAtBottom);
    io.u8(o.fullScreen);
    io.u8(o.fullScreenMainToolbar);
    io.u8(o.fullScreenStatusBar);
    io.u8(o.fullScreenTabBar);
    io.u8(o.fullScreenAddressBar);
    io.u8(o.fullScreenCloseButton);
    io.u8(o.fullScreenAnsiToolbar);
    io.u8(o.minimizeToTray);
    io.u8(o.reserved21);
    io.u16(o.hotkeyKey);
    io.u16(o.hotkeyModifiers);
    io.bytes(o.reserved26, sizeof o.reserved26);
    io.i32(o.historyLimit);
    io.i32(o.ansiEditorColumns);
    io.i32(o.ansiEditorRows);
    visitPlacement(io, o.mainWindowPlacement);
    visitPlacement(io, o.siteListPlacement);
    visitPlacement(io, o.phraseDialogPlacement);
    for (auto& band : o.rebarBands) visitBand(io, band);
    io.i32(o.underlineLinks);
    io.i32(o.activateLaunchedProgram);
    io.u8(o.clearSelectionAfterCopy);
    io.u8(o.copyOnSelect);
    io.u8(o.enterReconnects);
    io.u8(o.enterOpensLastSite);
    io.u8(o.closeTabOnDisconnect);
    io.u8(o.fontFollowsWindow);
    io.u8(o.confirmCloseConnected);
    io.u8(o.switchToMessageTab);
    io.u8(o.flashOnMessage);
    io.u8(o.smoothDrawing);
    io.bytes(o.reserved178, sizeof o.reserved178);
    for (auto& color : o.colorTable) io.u32(color);
    visitLogFont(io, o.screenFont);
    io.i32(o.backgroundMode);
    io.i32(o.backgroundBrightness);
    io.u8(o.soundMode);
    io.u8(o.fastDrawing);
    io.bytes(o.reserved314, sizeof o.reserved314);
    io.u32(o.activeTabTextColor);
    io.u8(o.reopenTabsAtStart);
    io.u8(o.returnToPreviousTab);
    io.bytes(o.reserved322, sizeof o.reserved322);
}

SavedPlacement placement(int32_t show, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return SavedPlacement{show, left, top, right, bottom};
}

// Drops the sign and limits the size: -16 gives 16, -2 gives 4 and 1000 gives 256. The value is
// widened to 64 bits before it is negated because the negative of the lowest int32 does not fit in
// 32 bits. Zero returns the fallback without clamping, which lets usableFontWidth return 0.
int clampPixels(int32_t v, int fallback) {
    int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
    if (magnitude == 0) return fallback;
    return static_cast<int>(std::clamp<int64_t>(magnitude, kMinFontPixels, kMaxFontPixels));
}

} // namespace

LinkTypeTable resetLinkTypes() {
    LinkTypeTable t;
    t.rows = {
        {"http", "", 0x0066FF}, {"https", "", 0x0066FF},  {"mms", "", 0x0066FF}, {"rtsp", "", 0x0066FF},
        {"ed2k", "", 0x0066FF}, {"telnet", "", 0xFFFF00}, {"ftp", "", 0x00FF00}, {"@", "", 0xFF0080},
    };
    // "@" is the eighth row, so this yields 7.
    t.mailRow = computeMailRow(t);
    return t;
}

// Keeps going after a match so that the last "@" row wins, and gives -1 when there is none. Only
// rows that optionsFileBytes would write are considered. The result is an index, so call this
// again after rows are added, removed or reordered.
int computeMailRow(const LinkTypeTable& table) {
    int row = -1;
    size_t n = std::min(table.rows.size(), kMaxLinkTypes);
    for (size_t i = 0; i < n; ++i)
        if (table.rows[i].scheme == "@") row = static_cast<int>(i);
    return row;
}

void applyResetOptions(AppOptions& o) {
    o.allowMultipleInstances = 0;
    o.tabSwitchWraps = 0;
    o.confirmExitWithTabs = 1;
    o.dblClickClosesTab = 1;
    o.numberTabs = 1;
    o.buttonStyleTabs = 1;
    o.showMainToolbar = 1;
    o.showStatusBar = 1;
    o.showTabBar = 1;
    o.showAddressBar = 1;
    o.showCloseButton = 1;
    o.showAnsiToolbar = 1;
    o.tabsAtBottom = 0;
    o.fullScreen = 0;
    o.fullScreenMainToolbar = 0;
    o.fullScreenStatusBar = 0;
    o.fullScreenTabBar = 1;
    o.fullScreenAddressBar = 1;
    o.fullScreenCloseButton = 1;
    o.fullScreenAnsiToolbar = 0;
    o.minimizeToTray = 0;
    o.hotkeyKey = 192; // VK_OEM_3, the "`" key
    o.hotkeyModifiers = 1;
    o.historyLimit = 40;
    o.ansiEditorColumns = 80;
    o.ansiEditorRows = 24;
    // The numbers are edges, not sizes: 690 - 50 by 530 - 50 is a 640 by 480 window once it is no
    // longer maximized.
    o.mainWindowPlacement = placement(kShowMaximized, 50, 50, 690, 530);
    o.siteListPlacement = placement(kShowNormal, 60, 60, 580, 572);
    o.phraseDialogPlacement = placement(kShowNormal, 100, 80, 600, 480);
    o.underlineLinks = 1;
    o.activateLaunchedProgram = 0;
    o.clearSelectionAfterCopy = 1;
    o.copyOnSelect = 0;
    o.enterReconnects = 1;
    o.enterOpensLastSite = 1;
    o.closeTabOnDisconnect = 0;
    o.fontFollowsWindow = 1;
    o.confirmCloseConnected = 1;
    o.switchToMessageTab = 0;
    o.flashOnMessage = 1;
    o.smoothDrawing = 0;
    std::copy(std::begin(kDefaultColorTable), std::end(kDefaultColorTable), o.colorTable);
    o.screenFont = LogFont{};
    // Negative in the LOGFONT sense, a character height rather than a cell height;
    // usableFontHeight turns it into 16.
    o.screenFont.height = -16;
    o.screenFont.weight = 400;
    o.screenFont.charSet = 136; // Big5
    o.screenFont.outPrecision = 3;
    o.screenFont.clipPrecision = 2;
    o.screenFont.quality = 1;
    o.screenFont.pitchAndFamily = 0x31; // fixed pitch, modern family
    setFaceName(o.screenFont, kDefaultFaceName);
    o.backgroundMode = 0;
    o.backgroundBrightness = 4;
    o.soundMode = 1;
    o.fastDrawing = 1;
    o.activeTabTextColor = 0x00A00000;
    o.returnToPreviousTab = 0;

    // loadOptions fills the side-file fields of defaultSite before it gets here, so they have to
    // survive this call.
    resetSiteSettings(o.defaultSite);
    o.siteListSelection = std::string(kFavouritesRootText);
    // Button i shows table entry i. The resize also drops extra buttons from a longer layout.
    o.toolbarLayout.buttons.resize(kMainToolbarButtonCount);
    for (int i = 0; i < kMainToolbarButtonCount; ++i) o.toolbarLayout.buttons[i] = static_cast<uint8_t>(i);
    o.linkTypes = resetLinkTypes();
}

// The record is reset in memory even when the save fails, and the caller is not told of the
// failure.
void resetOptions(AppOptions& o, const std::string& path) {
    applyResetOptions(o);
    saveOptions(o, path);
}

// Reads in exactly the order optionsFileBytes writes. Completeness is judged only at the link
// table, the last item: a file that ends earlier cannot supply the row count, so the result stays
// false.
bool parseOptionsFile(AppOptions& o, std::string_view bytes) {
    ByteReader in(bytes);
    FieldReader io{in};
    visitFixedPart(io, o);
    readSettingsBlock(in, o.defaultSite);
    readCountedString(in, o.backgroundImagePath);
    readCountedString(in, o.soundFilePath);
    readCountedString(in, o.siteListSelection);

    // Counts larger than what is left read only what is there, so a count never sizes more than the file.
    uint32_t n = 0;
    if (in.readU32(n)) {
        // With a count of 21 and 5 bytes left, 5 buttons are taken; nothing remains for the row
        // count, and the file is reported as incomplete.
        size_t take = std::min<size_t>(n, in.remaining());
        o.toolbarLayout.buttons.assign(in.data + in.pos, in.data + in.pos + take);
        in.pos += take;
    }
    uint16_t m = 0;
    bool complete = false;
    if (in.readU16(m)) {
        // Cleared only once the count is known, so a file that ends before the table keeps the
        // rows already in o. A stored count of 0 does empty the table.
        o.linkTypes.rows.clear();
        uint16_t i = 0;
        // Stopping at the end of the data keeps a large count in a short file from adding
        // thousands of blank rows.
        for (; i < m && !in.atEnd(); ++i) {
            LinkType row;
            readCountedString(in, row.scheme);
            readCountedString(in, row.program);
            in.readU32(row.underlineColor);
            o.linkTypes.rows.push_back(std::move(row));
        }
        // The first test catches a file that ends between rows, such as 3 rows present of 8
        // counted; the second catches one that ends inside a row.
        complete = i == m && !in.failed;
    }
    // Done on every path, because mailRow is not in the file and must match whichever rows are now
    // in place.
    o.linkTypes.mailRow = computeMailRow(o.linkTypes);
    return complete;
}

// The counterpart of parseOptionsFile. Strings and tables carry their own lengths, so a change of
// order here makes everything after it unreadable there.
std::string optionsFileBytes(const AppOptions& o) {
    ByteWriter out;
    FieldWriter io{out};
    visitFixedPart(io, o);
    writeSettingsBlock(out, o.defaultSite);
    writeCountedString(out, o.backgroundImagePath);
    writeCountedString(out, o.soundFilePath);
    writeCountedString(out, o.siteListSelection);
    out.writeU32(static_cast<uint32_t>(o.toolbarLayout.buttons.size()));
    out.writeBytes(o.toolbarLayout.buttons.data(), o.toolbarLayout.buttons.size());
    // The count has 16 bits: without the limit, 65536 rows would be stored as 0.
    size_t m = std::min(o.linkTypes.rows.size(), kMaxLinkTypes);
    out.writeU16(static_cast<uint16_t>(m));
    for (size_t i = 0; i < m; ++i) {
        const LinkType& row = o.linkTypes.rows[i];
        writeCountedString(out, row.scheme);
        writeCountedString(out, row.program);
        out.writeU32(row.underlineColor);
    }
    return out.bytes;
}

OptionsLoad loadOptions(AppOptions& o, const std::string& path) {
    // First, so that the reset for a Config that cannot be read writes the side file back as it was.
    o.defaultSite.extras = loadSiteExtras(siteExtrasPath(path));
    // A missing encoding field and an unknown name both end up as the default.
    o.defaultSite.encoding = storedEncoding(o.defaultSite.extras).value_or(kDefaultTextEncoding);
    o.windowLocked = false;
    const std::optional<std::string> bytes = readWholeFile(path, kMaxOptionsFileBytes);
    if (!bytes) {
        resetOptions(o, path);
        return OptionsLoad::Created;
    }
    // Zeros in a colour table or toolbar layout the file never reached would be taken as the user's.
    applyResetOptions(o);
    return parseOptionsFile(o, *bytes) ? OptionsLoad::Read : OptionsLoad::Damaged;
}

bool saveOptions(const AppOptions& o, const std::string& path) {
    // A copy, since o is const: the encoding is merged into what gets written, while the extras in
    // o keep their earlier field.
    SiteExtras extras = o.defaultSite.extras;
    storeEncoding(extras, o.defaultSite.encoding, kDefaultTextEncoding);
    const bool sideSaved = saveSiteExtras(extras, siteExtrasPath(path));
    // The main file is written first in this expression, so a failed side file does not prevent
    // it. Swapping the operands would skip the write.
    return writeFileAtomically(path, optionsFileBytes(o)) && sideSaved;
}

// Only a stored "0" turns this off; a missing field or another value counts as on.
bool siteListAtStart(const AppOptions& o) {
    return findExtra(o.defaultSite.extras, kSiteListAtStartKey).value_or("1") != "0";
}

// On is stored as the absence of the field. The change stays in memory until saveOptions runs.
void setSiteListAtStart(AppOptions& o, bool on) {
    if (on)
        removeExtra(o.defaultSite.extras, kSiteListAtStartKey);
    else
        setExtra(o.defaultSite.extras, kSiteListAtStartKey, "0");
}

int usableHistoryLimit(const AppOptions& o) {
    return std::clamp<int32_t>(o.historyLimit, kMinHistoryLimit, kMaxHistoryLimit);
}
int usableAnsiEditorColumns(const AppOptions& o) {
    return std::clamp<int32_t>(o.ansiEditorColumns, kMinAnsiEditorColumns, kMaxAnsiEditorColumns);
}
int usableAnsiEditorRows(const AppOptions& o) {
    return std::clamp<int32_t>(o.ansiEditorRows, kMinAnsiEditorRows, kMaxAnsiEditorRows);
}
int usableFontHeight(const LogFont& f) {
    return clampPixels(f.height, kDefaultFontPixels);
}
int usableFontWidth(const LogFont& f) {
    return clampPixels(f.width, 0);
}
// An unknown mode becomes 0, not the nearest known one: 7 gives 0 rather than 4.
int usableBackgroundMode(const AppOptions& o) {
    return o.backgroundMode >= 0 && o.backgroundMode <= kMaxBackgroundMode ? o.backgroundMode : 0;
}
int usableBackgroundBrightness(const AppOptions& o) {
    return std::clamp<int32_t>(o.backgroundBrightness, 0, kMaxBackgroundBrightness);
}

// The search is bounded by the field, so a name that fills all 32 bytes comes back whole.
std::string faceNameOf(const LogFont& f) {
    const void* zero = std::memchr(f.faceName, 0, sizeof f.faceName);
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - f.faceName) : sizeof f.faceName;
    return std::string(f.faceName, n);
}

// The name must not be a view of f.faceName itself, which is cleared before the copy.
void setFaceName(LogFont& f, std::string_view big5Name) {
    big5Name = big5Name.substr(0, big5Name.find('\0'));
    // One byte less than the field, so the last byte stays 0 and ends the name.
    size_t n = big5PrefixLength(big5Name, sizeof f.faceName - 1);
    // Clears the whole field because all 32 bytes go into the file, and the tail of a longer
    // earlier name would go with them.
    std::memset(f.faceName, 0, sizeof f.faceName);
    std::memcpy(f.faceName, big5Name.data(), n);
}

} // namespace velmo
