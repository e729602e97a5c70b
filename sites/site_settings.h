// Per-site settings: the 48-byte block, its three counted strings and the site settings file, with the
// fields of its side file (sites/site_extras.h).
#pragma once

#include "sites/byte_io.h"
#include "sites/site_extras.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

inline constexpr int kSettingsBlockSize = 48;
inline constexpr int kKeyMapNameBytes = 14; // field width; at most 11 bytes of text
inline constexpr int kKeyMapNameMaxText = 11;

// Ranges the program keeps the screen geometry in, whatever a file holds.
inline constexpr int kMinColumns = 40, kMaxColumns = 160;
inline constexpr int kMinRows = 24, kMaxRows = 64;
inline constexpr int kMinScrollbackLines = 24, kMaxScrollbackLines = 32767;
inline constexpr int kMaxTerminalTypeBytes = 40;
// The telnet port an address has when it names none.
inline constexpr std::string_view kDefaultPort = "23";

struct SiteSettings {
    // The 48-byte block, in file order.
    int32_t scrollbackLines = 72;
    int32_t idleSeconds = 180;
    int32_t reconnectWithinSeconds = 15;
    int32_t reconnectDelaySeconds = 0;
    uint32_t pasteWrapColumn = 78;
    uint16_t columns = 80;
    uint16_t rows = 24;
    uint8_t idleSendEnabled = 1;
    uint8_t autoReconnect = 1;
    uint8_t showScrollbar = 1;
    uint8_t autoWrap = 0;
    uint8_t pasteWrapEnabled = 1;
    uint8_t dbcsMouse = 1;
    uint8_t dbcsArrowKeys = 1;
    uint8_t dbcsDelete = 1;
    uint8_t dbcsBackspace = 1;
    uint8_t localEcho = 0;
    char keyMapName[kKeyMapNameBytes] = "\xb9\x77\xb3\x5d"; // "預設" in Big5

    std::string terminalType = "VT100";
    std::string idleString = "^[OA^[OB";
    std::string escReplacement = "\x15";

    // The automatic-reply list that follows the block in a site file, kept as its stored bytes so that
    // saving never loses it. Empty means "no replies" (stored as a zero count).
    std::string autoReplyBytes;

    // From the side file, not the block. A site whose side file does not name an encoding uses the
    // default site's, and the default site without one uses Big5-UAO.
    TextEncoding encoding = kDefaultTextEncoding;
    SiteExtras extras; // the side file as read, so that saving keeps the fields it does not set
};

// Geometry as used by the screen: clamped into the program's ranges (file bytes stay as they were).
int usableColumns(const SiteSettings& s);
int usableRows(const SiteSettings& s);
int usableScrollbackLines(const SiteSettings& s);
// The terminal type as sent to a host, at most kMaxTerminalTypeBytes bytes.
std::string usableTerminalType(const SiteSettings& s);
// keyMapName as a string (up to its first 0 byte, at most the field width).
std::string keyMapNameOf(const SiteSettings& s);
void setKeyMapName(SiteSettings& s, const std::string& name); // truncated to 11 bytes of text

// Block and strings; the replies and the side-file fields stay.
void resetSiteSettings(SiteSettings& s);
// Block, strings and encoding; the replies and the side file's other fields stay.
void copySettingsFrom(SiteSettings& s, const SiteSettings& other);
bool settingsEqualDefaults(const SiteSettings& s, const SiteSettings& defaults);

// Fields not read keep their values; returns false when the data ended early.
bool readSettingsBlock(ByteReader& in, SiteSettings& s);
void writeSettingsBlock(ByteWriter& out, const SiteSettings& s);

bool hasAutoReplies(const SiteSettings& s);

// The site settings file in memory: parse its bytes, or build them. Parsing starts from the defaults, so a
// block cut short keeps default values (not those of an earlier site) in the fields it lacks. A reply list
// cut short keeps its complete entries.
bool parseSiteSettingsFile(SiteSettings& s, std::string_view bytes, const SiteSettings& defaults);
std::string siteSettingsFileBytes(const SiteSettings& s, const SiteSettings& defaults);

// Reads a site settings file and its side file. A missing file, or an empty path, gives the defaults; the
// encoding is the side file's, else the defaults'. Returns false only when the automatic-reply list could
// not be read.
bool loadSiteSettings(SiteSettings& s, const std::string& path, const SiteSettings& defaults);
// Writes the file, or deletes it when the settings equal the defaults and there are no replies; the side
// file likewise (see storeEncoding). Returns false when a file could not be written.
bool saveSiteSettings(const SiteSettings& s, const std::string& path, const SiteSettings& defaults);

} // namespace velmo
