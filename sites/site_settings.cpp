#include "sites/site_settings.h"

#include "common/big5_text.h"
#include "sites/counted_string.h"
#include "sites/field_io.h"
#include "sites/file_io.h"

#include <algorithm>
#include <cstring>

namespace velmo {

namespace {

// Bytes 0-33 of the block (everything before keyMapName) decide, with the strings, whether a site
// differs from the defaults.
constexpr size_t kComparedBlockBytes = 34;
// Site files are small; anything bigger is not one of ours.
constexpr size_t kMaxSiteFileBytes = 4u << 20;

template <class Io, class S> void visitSettingsBlock(Io& io, S& s) {
    io.i32(s.scrollbackLines);
    io.i32(s.idleSeconds);
    io.i32(s.reconnectWithinSeconds);
    io.i32(s.reconnectDelaySeconds);
    io.u32(s.pasteWrapColumn);
    io.u16(s.columns);
    io.u16(s.rows);
    io.u8(s.idleSendEnabled);
    io.u8(s.autoReconnect);
    io.u8(s.showScrollbar);
    io.u8(s.autoWrap);
    io.u8(s.pasteWrapEnabled);
    io.u8(s.dbcsMouse);
    io.u8(s.dbcsArrowKeys);
    io.u8(s.dbcsDelete);
    io.u8(s.dbcsBackspace);
    io.u8(s.localEcho);
    io.bytes(s.keyMapName, sizeof s.keyMapName);
}

std::string plainBlockBytes(const SiteSettings& s) {
    ByteWriter out;
    FieldWriter io{out};
    visitSettingsBlock(io, s);
    return out.bytes;
}

bool skipBytes(ByteReader& in, uint32_t n) {
    if (in.failed || n > in.remaining()) {
        in.failed = true;
        return false;
    }
    in.pos += n;
    return true;
}

// The reply list at the reader, as stored: uint32 count, then per entry a counted trigger, a reply of
// uint32 L and L bytes (plain or protected alike), uint16 startAfter and uint16 stopAfter. Only its
// extent is walked here; an entry cut short ends the list, which keeps the complete ones before it.
std::string takeReplyList(ByteReader& in) {
    uint32_t count = 0;
    if (!in.readU32(count) || count == 0) return {};
    size_t firstEntry = in.pos, end = in.pos;
    uint32_t complete = 0;
    while (complete < count) {
        uint32_t n = 0;
        uint16_t counter = 0;
        if (!in.readU32(n) || !skipBytes(in, n) || !in.readU32(n) || !skipBytes(in, n) ||
            !in.readU16(counter) || !in.readU16(counter))
            break;
        end = in.pos;
        ++complete;
    }
    if (complete == 0) return {};
    ByteWriter out;
    out.writeU32(complete);
    out.writeBytes(in.data + firstEntry, end - firstEntry);
    return out.bytes;
}

} // namespace

int usableColumns(const SiteSettings& s) {
    return std::clamp<int>(s.columns, kMinColumns, kMaxColumns);
}
int usableRows(const SiteSettings& s) {
    return std::clamp<int>(s.rows, kMinRows, kMaxRows);
}
int usableScrollbackLines(const SiteSettings& s) {
    return std::clamp<int32_t>(s.scrollbackLines, kMinScrollbackLines, kMaxScrollbackLines);
}

std::string usableTerminalType(const SiteSettings& s) {
    return s.terminalType.substr(0, std::min<size_t>(s.terminalType.size(), kMaxTerminalTypeBytes));
}

std::string keyMapNameOf(const SiteSettings& s) {
    const char* p = s.keyMapName;
    const void* zero = std::memchr(p, 0, sizeof s.keyMapName);
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : sizeof s.keyMapName;
    return std::string(p, n);
}

void setKeyMapName(SiteSettings& s, const std::string& name) {
    std::string_view text(name);
    text = text.substr(0, text.find('\0'));
    // Cut at a character boundary so that no lone lead byte is left at the end.
    size_t n = big5PrefixLength(text, kKeyMapNameMaxText);
    std::memset(s.keyMapName, 0, sizeof s.keyMapName);
    std::memcpy(s.keyMapName, text.data(), n);
}

void resetSiteSettings(SiteSettings& s) {
    std::string replies = std::move(s.autoReplyBytes);
    SiteExtras extras = std::move(s.extras);
    const TextEncoding encoding = s.encoding;
    s = SiteSettings{};
    s.autoReplyBytes = std::move(replies);
    s.extras = std::move(extras);
    s.encoding = encoding;
}

void copySettingsFrom(SiteSettings& s, const SiteSettings& other) {
    if (&s == &other) return;
    std::string replies = std::move(s.autoReplyBytes);
    SiteExtras extras = std::move(s.extras);
    s = other;
    s.autoReplyBytes = std::move(replies);
    s.extras = std::move(extras);
}

bool settingsEqualDefaults(const SiteSettings& s, const SiteSettings& defaults) {
    return plainBlockBytes(s).compare(0, kComparedBlockBytes, plainBlockBytes(defaults), 0,
                                      kComparedBlockBytes) == 0 &&
           s.terminalType == defaults.terminalType && s.idleString == defaults.idleString &&
           s.escReplacement == defaults.escReplacement &&
           std::strncmp(s.keyMapName, defaults.keyMapName, kKeyMapNameMaxText) == 0;
}

bool readSettingsBlock(ByteReader& in, SiteSettings& s) {
    FieldReader io{in};
    visitSettingsBlock(io, s);
    s.keyMapName[kKeyMapNameBytes - 1] = 0;
    readCountedString(in, s.terminalType);
    readCountedString(in, s.idleString);
    readCountedString(in, s.escReplacement);
    return !in.failed;
}

void writeSettingsBlock(ByteWriter& out, const SiteSettings& s) {
    FieldWriter io{out};
    visitSettingsBlock(io, s);
    writeCountedString(out, s.terminalType);
    writeCountedString(out, s.idleString);
    writeCountedString(out, s.escReplacement);
}

bool hasAutoReplies(const SiteSettings& s) {
    ByteReader in(s.autoReplyBytes);
    uint32_t count = 0;
    return in.readU32(count) && count != 0;
}

bool parseSiteSettingsFile(SiteSettings& s, std::string_view bytes, const SiteSettings& defaults) {
    ByteReader in(bytes);
    // A file too short to hold the flag reads as "uses the defaults".
    uint32_t useDefaults = 1;
    in.readU32(useDefaults);
    copySettingsFrom(s, defaults);
    if (useDefaults == 0) readSettingsBlock(in, s);
    s.autoReplyBytes = takeReplyList(in);
    return true;
}

std::string siteSettingsFileBytes(const SiteSettings& s, const SiteSettings& defaults) {
    ByteWriter out;
    bool useDefaults = settingsEqualDefaults(s, defaults);
    out.writeU32(useDefaults ? 1 : 0);
    if (!useDefaults) writeSettingsBlock(out, s);
    if (hasAutoReplies(s))
        out.writeBytes(s.autoReplyBytes.data(), s.autoReplyBytes.size());
    else
        out.writeU32(0);
    return out.bytes;
}

bool loadSiteSettings(SiteSettings& s, const std::string& path, const SiteSettings& defaults) {
    // A site with default settings has no site file, yet its side file may choose an encoding.
    s.extras = loadSiteExtras(siteExtrasPath(path));
    std::optional<std::string> bytes;
    if (!path.empty()) bytes = readWholeFile(path, kMaxSiteFileBytes);
    bool ok = true;
    if (bytes)
        ok = parseSiteSettingsFile(s, *bytes, defaults);
    else
        copySettingsFrom(s, defaults);
    s.encoding = storedEncoding(s.extras).value_or(defaults.encoding);
    return ok;
}

bool saveSiteSettings(const SiteSettings& s, const std::string& path, const SiteSettings& defaults) {
    if (path.empty()) return false;
    SiteExtras extras = s.extras;
    storeEncoding(extras, s.encoding, defaults.encoding);
    const bool sideSaved = saveSiteExtras(extras, siteExtrasPath(path));
    if (settingsEqualDefaults(s, defaults) && !hasAutoReplies(s))
        return removeFileIfExists(path) && sideSaved;
    // Reply texts may hold passwords, protected or not.
    return writeFileAtomically(path, siteSettingsFileBytes(s, defaults), 0600) && sideSaved;
}

} // namespace velmo
