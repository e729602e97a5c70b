// Key map files of keyboardDir: parsed, written back, parsed again; and the file-name check of map names.
#include "sites/keymap.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = parseKeyMapFile(bytes);
    for (const KeyMapEntry& e : entries) (void)mappedBytesOf(e);
    const std::string written = serializeKeyMap(entries);
    if (serializeKeyMap(parseKeyMapFile(written)) != written) __builtin_trap();
    (void)isValidKeyMapName(std::string(bytes.substr(0, 32)));
    return 0;
}
