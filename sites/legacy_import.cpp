/*
 * Copies an old fixed-order settings file into AppOptions and turns tab-separated favourite lines
 * into entries. The helpers of LegacyReader advance one shared position, so the sequence of calls
 * in importLegacyConfig is the file format itself: moving, adding or dropping one shifts what the
 * later ones read. Fields that go to no option still have to be skipped by their size. When the
 * file ends early, options already read stay changed and the result is false. The favourites
 * functions work on text alone and do not use the reader.
 */
#include "sites/legacy_import.h"

#include "sites/byte_io.h"
#include "sites/counted_string.h"
#include "sites/site_line.h"

#include <algorithm>
#include <limits>

namespace velmo {

namespace {

constexpr int32_t kMaxSeconds = std::numeric_limits<int32_t>::max();

// Reads the fields in order; after the first one that does not fit every later read fails.
struct LegacyReader {
    ByteReader in;

    int32_t number(int32_t fallback) {
        int32_t v = fallback;
        in.readI32(v);
        return v;
    }
    // The range also applies when nothing was read, so a current value outside it is pulled in.
    int32_t clamped(int32_t current, int32_t lo, int32_t hi) { return std::clamp(number(current), lo, hi); }
    // "byte of int": an int of which only the lowest byte counts.
    void lowByte(uint8_t& into) {
        int32_t v = 0;
        if (in.readI32(v)) into = static_cast<uint8_t>(v & 0xFF);
    }
    void flag(uint8_t& into) {
        // Starts from the current value so that a failed read keeps it as on or off, and stores
        // only 0 or 1. An int of 256 has the low byte 0 and turns the flag off.
        uint8_t b = into;
        lowByte(b);
        into = b != 0;
    }
    // Discards in steps of at most 16 bytes: 20 goes as 16, then 4. A step that does not fit ends
    // the skip with the reader failed.
    void skip(size_t n) {
        uint8_t scratch[16];
        while (n > 0) {
            const size_t step = std::min(n, sizeof scratch);
            if (!in.readBytes(scratch, step)) return;
            n -= step;
        }
    }
    void string(std::string& into) {
        // Read into a temporary, so the target is replaced only by a complete string.
        std::string s;
        if (readCountedString(in, s)) into = std::move(s);
    }
    void skipStrings(uint32_t count) {
        std::string s;
        for (uint32_t i = 0; i < count && !in.atEnd(); ++i) readCountedString(in, s);
    }
    // A count of strings, each at least its 4-byte length: no more than the rest of the file holds.
    void skipCountedList() {
        int32_t c = 0;
        // A negative count skips nothing; cast to unsigned, -1 would be 4294967295 and swallow
        // strings of later fields.
        if (!in.readI32(c) || c <= 0) return;
        skipStrings(std::min<uint32_t>(static_cast<uint32_t>(c), static_cast<uint32_t>(in.remaining() / 4)));
    }
};

void readLogFont(LegacyReader& r, LogFont& f) {
    ByteReader& in = r.in;
    // The font is taken whole or not at all. With fewer than 60 bytes left, skip(60) runs past the
    // end and makes the later reads fail too.
    if (in.remaining() < 60) {
        r.skip(60);
        return;
    }
    // Five 4-byte numbers and eight single bytes take 28 of the 60 bytes, leaving 32 for the face
    // name.
    for (int32_t* v : {&f.height, &f.width, &f.escapement, &f.orientation, &f.weight}) in.readI32(*v);
    for (uint8_t* b : {&f.italic, &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision, &f.clipPrecision,
                       &f.quality, &f.pitchAndFamily})
        in.readU8(*b);
    in.readBytes(f.faceName, kFaceNameBytes);
    // The file may fill the whole field, so the last byte is forced to 0 to end the name.
    f.faceName[kFaceNameBytes - 1] = 0;
}

// Reads before it checks the row, so a missing row still uses up its 4 bytes. The mask keeps the
// low 24 bits: 0xFF123456 is stored as 0x123456.
void underline(LegacyReader& r, AppOptions& o, size_t row) {
    uint32_t colour = 0;
    if (!r.in.readU32(colour)) return;
    if (row < o.linkTypes.rows.size()) o.linkTypes.rows[row].underlineColor = colour & 0xFFFFFF;
}

// The string is consumed even when the row does not exist, which keeps the next field in place.
void program(LegacyReader& r, AppOptions& o, size_t row) {
    std::string s;
    if (!readCountedString(r.in, s)) return;
    if (row < o.linkTypes.rows.size()) o.linkTypes.rows[row].program = std::move(s);
}

} // namespace

bool importLegacyConfig(AppOptions& o, std::string_view bytes) {
    LegacyReader r{ByteReader(bytes)};
    SiteSettings& site = o.defaultSite;
    readLogFont(r, o.screenFont); // 1
    // Checked in advance so that a short file cannot leave a mix of old and new colours.
    if (r.in.remaining() >= 64)   // 2
        for (uint32_t& c : o.colorTable) r.in.readU32(c), c &= 0xFFFFFF;
    else
        r.skip(64);
    underline(r, o, 0);           // 3
    underline(r, o, 6);           // 4
    underline(r, o, 5);           // 5
    // Five 4-byte numbers, again all or none: a rectangle with only some edges replaced would fit
    // neither window position.
    if (r.in.remaining() >= 20) { // 6, 7
        SavedPlacement& p = o.mainWindowPlacement;
        for (int32_t* v : {&p.left, &p.top, &p.right, &p.bottom, &p.showState}) r.in.readI32(*v);
    } else {
        r.skip(20);
    }
    r.flag(o.fullScreen);                                                                             // 8
    site.scrollbackLines = r.clamped(site.scrollbackLines, kMinScrollbackLines, kMaxScrollbackLines); // 9
    uint8_t b = static_cast<uint8_t>(site.columns);                                                   // 10
    // An int of 336 is 0x150, so its low byte 0x50 gives 80, which is then clamped.
    r.lowByte(b);
    site.columns = static_cast<uint16_t>(std::clamp<int>(b, kMinColumns, kMaxColumns));
    b = static_cast<uint8_t>(site.rows); // 11
    r.lowByte(b);
    site.rows = static_cast<uint16_t>(std::clamp<int>(b, kMinRows, kMaxRows));
    o.ansiEditorColumns = r.clamped(o.ansiEditorColumns, kMinAnsiEditorColumns, kMaxAnsiEditorColumns); // 12
    o.ansiEditorRows = r.clamped(o.ansiEditorRows, kMinAnsiEditorRows, kMaxAnsiEditorRows);             // 13
    r.flag(site.idleSendEnabled);                                                                       // 14
    // The upper bound is the largest int32_t, so only negative values change, to 0.
    site.idleSeconds = r.clamped(site.idleSeconds, 0, kMaxSeconds);                                     // 15
    r.flag(site.autoReconnect);                                                                         // 16
    r.flag(o.closeTabOnDisconnect);                                                                     // 17
    r.flag(o.fontFollowsWindow);                                                                        // 18
    site.reconnectWithinSeconds = r.clamped(site.reconnectWithinSeconds, 0, kMaxSeconds);               // 19
    o.underlineLinks = r.clamped(o.underlineLinks, 0, 1);                                               // 20
    r.flag(site.showScrollbar);                                                                         // 21
    r.flag(site.pasteWrapEnabled);                                                                      // 22
    r.flag(o.confirmExitWithTabs);                                                                      // 23
    r.flag(o.clearSelectionAfterCopy);                                                                  // 24
    r.flag(o.tabSwitchWraps);                                                                           // 25
    r.skip(4);                                                                                          // 26
    r.flag(o.smoothDrawing);                                                                            // 27
    r.string(site.idleString);                                                                          // 28
    r.string(site.terminalType);                                                                        // 29
    if (site.terminalType.size() > kMaxTerminalTypeBytes) site.terminalType.resize(kMaxTerminalTypeBytes);
    r.skip(4);                   // 30
    // Fields 31 and 33 share this variable, and 33 wins when it can be read. Field 32 lies between
    // them, so the three reads must stay in this order. The final min turns a larger number such
    // as 7 into 2.
    uint8_t sound = o.soundMode; // 31
    r.in.readU8(sound);
    r.flag(o.copyOnSelect); // 32
    r.in.readU8(sound);     // 33
    o.soundMode = std::min<uint8_t>(sound, 2);
    program(r, o, 0);                                                                        // 34
    program(r, o, 6);                                                                        // 35
    r.string(o.soundFilePath);                                                               // 36
    r.skip(12);                                                                              // 37-39
    r.flag(o.showMainToolbar);                                                               // 40
    r.flag(o.showStatusBar);                                                                 // 41
    r.flag(o.showTabBar);                                                                    // 42
    r.flag(o.showAddressBar);                                                                // 43
    r.flag(o.tabsAtBottom);                                                                  // 44
    r.flag(o.showAnsiToolbar);                                                               // 45
    r.skip(16 + 2);                                                                          // 46, 47
    o.backgroundMode = r.clamped(o.backgroundMode, 0, kMaxBackgroundMode);                   // 48
    o.backgroundBrightness = r.clamped(o.backgroundBrightness, 0, kMaxBackgroundBrightness); // 49
    r.string(o.backgroundImagePath);                                                         // 50
    // Twelve strings with no count in front, then three lists that each begin with one.
    r.skipStrings(12);                                                                       // 51
    for (int i = 0; i < 3; ++i) r.skipCountedList();                                         // 52-54
    r.flag(o.switchToMessageTab);                                                            // 55
    r.flag(o.dblClickClosesTab);                                                             // 56
    r.flag(o.numberTabs);                                                                    // 57
    // Bytes after field 57 do not matter; a single field that did not fit is enough for false.
    return !r.in.failed;
}

std::optional<std::string> legacyFavouriteEntry(std::string_view line) {
    const size_t first = line.find('\t');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, first);
    const size_t last = line.rfind('\t');
    if (last == first) return siteLine(name, line.substr(first + 1));
    // For name TAB host TAB 4000 the address becomes "host:4000". Further TABs between the first
    // and the last stay in the address.
    std::string address(line.substr(first + 1, last - first - 1));
    address += ':';
    address += line.substr(last + 1);
    return siteLine(name, address);
}

std::vector<std::string> legacyFavouriteEntries(std::string_view bytes) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(from, end - from);
        // For a last line without a line end this goes one past bytes.size(), which ends the loop
        // after that line was handled.
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (std::optional<std::string> e = legacyFavouriteEntry(line)) out.push_back(std::move(*e));
    }
    return out;
}

} // namespace velmo
