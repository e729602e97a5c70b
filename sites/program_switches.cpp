// Implements `sites/program_switches.h`.
#include "sites/program_switches.h"

namespace velmo {

bool programSwitch(const AppOptions& o, std::string_view key) {
    const std::optional<std::string_view> v = findExtra(o.defaultSite.extras, key);
    return !v || *v != "0";
}

void setProgramSwitch(AppOptions& o, std::string_view key, bool on) {
    setExtra(o.defaultSite.extras, key, on ? "1" : "0");
}

} // namespace velmo
