// Implements `sites/program_switches.h`.
#include "sites/program_switches.h"

namespace velmo {

bool programSwitch(const AppOptions& o, std::string_view key) {
    const std::optional<std::string_view> v = findExtra(o.defaultSite.extras, key);
    return !v || *v != "0";
}

void setProgramSwitch(AppOptions& o, std::string_view key, bool on) {
    // On is the default: the field is written only to turn a switch off, so files stay as they were.
    if (on)
        removeExtra(o.defaultSite.extras, key);
    else
        setExtra(o.defaultSite.extras, key, "0");
}

} // namespace velmo
