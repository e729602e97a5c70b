// The options file (configDir + "Config"): parsed, written back and parsed again.
#include "sites/options.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AppOptions o;
    applyResetOptions(o);
    parseOptionsFile(o, bytes);
    const std::string written = optionsFileBytes(o);
    AppOptions again;
    applyResetOptions(again);
    parseOptionsFile(again, written);
    // What was written reads back as the same record.
    if (optionsFileBytes(again) != written) __builtin_trap();
    return 0;
}
