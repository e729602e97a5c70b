/*
 * Shares key maps in memory by name and stores each as one file of fixed 16-byte entries.
 * acquireKeyMap and releaseKeyMap must be paired, since their count decides how long a map lives,
 * and deleting or renaming consults the held maps before touching a file. Paths of map files come
 * from keyMapFilePath, whose empty result for an invalid name has to be tested before the disk is
 * used. Names are Big5 in memory and UTF-8 on disk. Changed entries reach the disk only through
 * saveKeyMap.
 */
#include "sites/keymap.h"

#include "common/virtual_key_codes.h"
#include "sites/byte_io.h"
#include "sites/file_io.h"
#include "common/big5_codec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Nothing beyond N entries is ever read, so a longer file costs no more than this.
constexpr size_t kMaxFileBytes = 2 + kKeyMapMaxEntries * kKeyMapEntrySize;

// Holds plain pointers: acquireKeyMap creates and adds a map, releaseKeyMap takes it out and
// deletes it.
std::vector<KeyMap*>& heldMaps() {
    static std::vector<KeyMap*> maps;
    return maps;
}

std::string_view nameKey(std::string_view name) {
    return name.substr(0, std::min(name.size(), static_cast<size_t>(kKeyMapNameMaxBytes)));
}

std::string withSlash(const std::string& dir) {
    if (!dir.empty() && dir.back() != '/') return dir + '/';
    return dir;
}

std::string readFilePrefix(const std::string& path, size_t maxBytes) {
    std::error_code ec;
    // A FIFO or device under a key map name would block or never end.
    if (!fs::is_regular_file(path, ec)) return {};
    uintmax_t size = fs::file_size(path, ec);
    if (ec) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string data(static_cast<size_t>(std::min<uintmax_t>(size, maxBytes)), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // The file may shrink between the size query and the read; cutting to gcount drops the zeros
    // that were not overwritten.
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

// Looks at the link itself, so a dangling symbolic link also counts as an existing path.
bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

KeyMapEntry makeKeyMapEntry(uint16_t keyCode, uint8_t modifiers, std::string_view bytes) {
    KeyMapEntry e;
    e.keyCode = keyCode;
    e.keyModifiers = modifiers;
    // Without a 0 byte find gives npos, the largest size_t, and the cut at 12 decides.
    bytes = bytes.substr(0, std::min(bytes.find('\0'), static_cast<size_t>(kMappedBytesMax)));
    std::copy(bytes.begin(), bytes.end(), e.mappedBytes);
    return e;
}

std::string_view mappedBytesOf(const KeyMapEntry& e) {
    std::string_view all(e.mappedBytes, kMappedBytesMax);
    return all.substr(0, all.find('\0'));
}

std::vector<KeyMapEntry> parseKeyMapFile(std::string_view bytes) {
    ByteReader in(bytes);
    uint16_t count = 0;
    if (!in.readU16(count)) return {};
    // Rounds up so that a partial last entry counts: 20 bytes after the count give (20 + 15) / 16
    // = 2 entries, the second with 4 bytes from the file and zeros after them.
    size_t present = (in.remaining() + kKeyMapEntrySize - 1) / kKeyMapEntrySize;
    std::vector<KeyMapEntry> entries(std::min<size_t>(count, present));
    for (KeyMapEntry& e : entries) {
        uint8_t raw[kKeyMapEntrySize] = {};
        in.readBytes(raw, std::min(kKeyMapEntrySize, in.remaining()));
        e.keyCode = static_cast<uint16_t>(raw[0] | (raw[1] << 8));
        e.keyModifiers = raw[2];
        std::copy(raw + 3, raw + 3 + kMappedBytesMax, e.mappedBytes);
        // raw[15] is the file's terminator; ours is always 0.
    }
    return entries;
}

// Each entry takes 2 + 1 + 12 + 1 = 16 bytes, so three entries make a file of 2 + 48 = 50 bytes.
std::string serializeKeyMap(const std::vector<KeyMapEntry>& entries) {
    size_t count = std::min(entries.size(), kKeyMapMaxEntries);
    ByteWriter out;
    out.bytes.reserve(2 + count * kKeyMapEntrySize);
    out.writeU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const KeyMapEntry& e = entries[i];
        out.writeU16(e.keyCode);
        out.writeU8(e.keyModifiers);
        out.writeBytes(e.mappedBytes, kMappedBytesMax);
        out.writeU8(0);
    }
    return std::move(out.bytes);
}

bool isValidKeyMapName(std::string_view name) {
    if (name.empty() || name.size() > static_cast<size_t>(kKeyMapNameMaxBytes)) return false;
    // Only a name that converts both ways is one file; after that every ASCII character of the decoded
    // text is a byte of its own, so a trail byte 0x5C inside a Chinese character is no backslash.
    std::u32string text = big5ToUnicode(name);
    if (unicodeToBig5(text) != name) return false;
    for (char32_t c : text)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    // The text is not empty here, because it converted back to a non-empty name.
    if (text.front() == '.') return false;
    return text.find(U"..") == std::u32string::npos;
}

std::string keyMapFilePath(const std::string& keyboardDir, std::string_view name) {
    if (!isValidKeyMapName(name)) return {};
    return withSlash(keyboardDir) + big5ToUtf8(name);
}

KeyMap* findHeldKeyMap(const std::string& keyboardDir, std::string_view name) {
    std::string dir = withSlash(keyboardDir);
    // Folders are compared as text once the slash is added: "maps" and "maps/" find the same map,
    // another spelling of the same folder does not.
    for (KeyMap* m : heldMaps())
        if (m->keyboardDir == dir && nameKey(m->keyMapName) == nameKey(name)) return m;
    return nullptr;
}

KeyMap* acquireKeyMap(const std::string& keyboardDir, std::string_view name) {
    if (KeyMap* held = findHeldKeyMap(keyboardDir, name)) {
        ++held->refCount;
        return held;
    }
    auto* map = new KeyMap;
    map->keyboardDir = withSlash(keyboardDir);
    // A longer name is cut before the path is made, so the file read belongs to the same 11 bytes
    // that findHeldKeyMap compares.
    map->keyMapName = std::string(nameKey(name));
    map->refCount = 1;
    std::string path = keyMapFilePath(keyboardDir, map->keyMapName);
    if (!path.empty()) map->entries = parseKeyMapFile(readFilePrefix(path, kMaxFileBytes));
    heldMaps().push_back(map);
    return map;
}

void releaseKeyMap(KeyMap* map) {
    if (!map || --map->refCount > 0) return;
    auto& maps = heldMaps();
    // Taken out of the list before the delete, so that no later lookup returns a freed map.
    maps.erase(std::remove(maps.begin(), maps.end(), map), maps.end());
    delete map;
}

bool saveKeyMap(const KeyMap& map) {
    std::string path = keyMapFilePath(map.keyboardDir, map.keyMapName);
    if (path.empty()) return false;
    return writeFileAtomically(path, serializeKeyMap(map.entries));
}

bool deleteKeyMap(const std::string& keyboardDir, std::string_view name) {
    std::string path = keyMapFilePath(keyboardDir, name);
    if (path.empty() || findHeldKeyMap(keyboardDir, name)) return false;
    std::error_code ec;
    // fs::remove would also delete an empty folder, so folders are refused first. A symbolic link
    // to a folder passes, and only the link is removed.
    if (fs::is_directory(fs::symlink_status(path, ec))) return false;
    return fs::remove(path, ec);
}

bool renameKeyMap(const std::string& keyboardDir, std::string_view oldName, std::string_view newName) {
    std::string from = keyMapFilePath(keyboardDir, oldName);
    std::string to = keyMapFilePath(keyboardDir, newName);
    if (from.empty() || to.empty() || findHeldKeyMap(keyboardDir, newName)) return false;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(from, ec))) return false;
    // A hard link cannot replace an existing file, unlike a rename.
    fs::create_hard_link(from, to, ec);
    if (!ec) {
        // Both names exist until this succeeds; when it fails the new name is taken away again and
        // the old one stays.
        fs::remove(from, ec);
        if (ec) {
            fs::remove(to, ec);
            return false;
        }
    } else {
        // fs::rename could replace an existing file, so it is reached only when the target is not
        // there and the source is.
        if (ec == std::errc::file_exists || pathExists(to) || !pathExists(from)) return false;
        fs::rename(from, to, ec); // a file system without hard links
        if (ec) return false;
    }
    // The held map follows its file, so a later saveKeyMap writes under the new name.
    if (KeyMap* held = findHeldKeyMap(keyboardDir, oldName)) held->keyMapName = std::string(nameKey(newName));
    return true;
}

bool keyMapNameTaken(const std::string& keyboardDir, std::string_view name) {
    if (findHeldKeyMap(keyboardDir, name)) return true;
    std::string path = keyMapFilePath(keyboardDir, name);
    return !path.empty() && pathExists(path);
}

std::vector<std::string> listKeyMapNames(const std::string& keyboardDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(keyboardDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::string fileName = it->path().filename().string();
        std::string name = utf8ToBig5(fileName);
        // A file name with characters that Big5 cannot carry does not survive the round trip and
        // is left out.
        if (big5ToUtf8(name) == fileName && isValidKeyMapName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string_view> findKeyMapping(const KeyMap* map, uint16_t keyCode, uint8_t modifiers) {
    if (!map) return std::nullopt;
    // An entry stored with 0x1C (Alt, Ctrl, Shift) is masked to 0x0C and so matches Ctrl+Shift. An
    // entry without bytes still matches and gives an empty view, which differs from nullopt.
    for (const KeyMapEntry& e : map->entries)
        if (e.keyCode == keyCode && (e.keyModifiers & kKeyMapMatchMask) == modifiers) return mappedBytesOf(e);
    return std::nullopt;
}

uint8_t keyPressModifiers(uint16_t keyCode, bool extended, bool shiftDown, bool ctrlDown) {
    uint8_t m = 0;
    // A keypad key pressed with Shift and Ctrl gives 0x40 | 0x04 | 0x08 = 0x4C.
    if (isDoubledNavigationKey(keyCode) && !extended) m |= kModKeypad;
    if (shiftDown) m |= kModShift;
    if (ctrlDown) m |= kModCtrl;
    return m;
}

} // namespace velmo
