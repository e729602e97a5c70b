// Time spent delivering events on the GUI thread, measured by the benchmark's application object.
#pragma once

#include <cstdint>

namespace velmo::bench {

struct EventTiming {
    uint64_t events = 0;
    double totalSeconds = 0;
    double longestSeconds = 0;
};

EventTiming& eventTiming();
inline void resetEventTiming() {
    eventTiming() = EventTiming{};
}

} // namespace velmo::bench
