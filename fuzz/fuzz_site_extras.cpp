// The side file beside a site file ("key=value" lines): parsed, its encoding read, written back and parsed
// again.
#include "sites/site_extras.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmo;
    SiteExtras e = parseSiteExtras(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const SiteExtraField& f : e.fields)
        if (!isValidExtraKey(f.key) || !isValidExtraValue(f.value)) __builtin_trap();
    const auto encoding = storedEncoding(e);
    storeEncoding(e, encoding.value_or(kDefaultTextEncoding), TextEncoding::Big5);
    const std::string written = siteExtrasBytes(e);
    if (siteExtrasBytes(parseSiteExtras(written)) != written) __builtin_trap();
    return 0;
}
