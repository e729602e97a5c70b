// Key maps: named files in keyboardDir telling which bytes a key combination sends, and the shared,
// reference-counted map objects that connections and the editor hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Bits of a key combination's modifier byte.
inline constexpr uint8_t kModShift = 0x04;
inline constexpr uint8_t kModCtrl = 0x08;
inline constexpr uint8_t kModAlt = 0x10;
inline constexpr uint8_t kModKeypad = 0x40;
// Lookups compare only keypad, Ctrl and Shift: Alt combinations never reach the key map.
inline constexpr uint8_t kKeyMapMatchMask = kModKeypad | kModCtrl | kModShift;

inline constexpr int kKeyMapNameMaxBytes = 11;
inline constexpr int kMappedBytesMax = 12;
inline constexpr size_t kKeyMapEntrySize = 16;
inline constexpr size_t kKeyMapMaxEntries = 0xFFFF; // the count is a uint16

// The default map of every site; "預設" in Big5.
inline constexpr std::string_view kDefaultKeyMapName = "\xb9\x77\xb3\x5d";

// 16 bytes in memory as in the file; mappedBytes[12] stays 0 so that the mapping read up to its first
// 0 byte has at most 12 bytes.
struct KeyMapEntry {
    uint16_t keyCode = 0;
    uint8_t keyModifiers = 0;
    char mappedBytes[kMappedBytesMax + 1] = {};
};
static_assert(sizeof(KeyMapEntry) == kKeyMapEntrySize);

// `bytes` is cut to 12 bytes and ends at its first 0 byte.
KeyMapEntry makeKeyMapEntry(uint16_t keyCode, uint8_t modifiers, std::string_view bytes);
std::string_view mappedBytesOf(const KeyMapEntry& e);

struct KeyMap {
    std::string keyboardDir;
    std::string keyMapName; // Big5, at most 11 bytes
    std::vector<KeyMapEntry> entries;
    int refCount = 0; // holders; the map is destroyed when the last one releases it
};

// The file: uint16 N (little-endian), then N entries of 16 bytes. An entry cut short keeps zeros in
// the bytes the file lacks; entries the file does not contain at all are not made up, whatever N says.
std::vector<KeyMapEntry> parseKeyMapFile(std::string_view bytes);
std::string serializeKeyMap(const std::vector<KeyMapEntry>& entries); // at most 65535 entries

// Names arrive from site files and from typing, and keyboardDir + name must stay inside keyboardDir:
// non-empty, at most 11 Big5 bytes, no control byte, no "/" or "\" character, no "..", not starting
// with "." (such names are never listed), and convertible to a file name and back unchanged.
bool isValidKeyMapName(std::string_view name);
// keyboardDir + the name as a file name; empty for an invalid name. keyboardDir may lack its final "/".
std::string keyMapFilePath(const std::string& keyboardDir, std::string_view name);

// The holders' map of this name (compared in its first 11 bytes), or null. Maps are kept per GUI
// thread use only: nothing here locks.
KeyMap* findHeldKeyMap(const std::string& keyboardDir, std::string_view name);
// Shares a held map of the name (count + 1), else reads a new one with count 1; a missing or unreadable
// file, or an invalid name, gives an empty map (which saveKeyMap then never writes).
KeyMap* acquireKeyMap(const std::string& keyboardDir, std::string_view name);
void releaseKeyMap(KeyMap* map);
// Writes the map's file atomically; false when the name is invalid or the write failed.
bool saveKeyMap(const KeyMap& map);
// Refused (false) while the map is held; otherwise whether the file went.
bool deleteKeyMap(const std::string& keyboardDir, std::string_view name);
// Never replaces an existing file or takes the name of a held map. On success a held map of the old
// name takes the new one; site settings keep naming the old one.
bool renameKeyMap(const std::string& keyboardDir, std::string_view oldName, std::string_view newName);
// A file or a held map already goes by this name.
bool keyMapNameTaken(const std::string& keyboardDir, std::string_view name);
// Names of the files in keyboardDir that are valid key map names (no folders), sorted by bytes.
std::vector<std::string> listKeyMapNames(const std::string& keyboardDir);

// The mapping of the first entry in list order whose code matches and whose modifiers masked with
// kKeyMapMatchMask equal `modifiers`. The view points into the map and lives until it changes.
std::optional<std::string_view> findKeyMapping(const KeyMap* map, uint16_t keyCode, uint8_t modifiers);

// Modifiers of a key press as the lookup wants them: the keypad bit for a doubled navigation key
// without the extended flag, then Shift and Ctrl.
uint8_t keyPressModifiers(uint16_t keyCode, bool extended, bool shiftDown, bool ctrlDown);

} // namespace velmo
