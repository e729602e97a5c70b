// The connection benchmarks run the Qt event loop of a QCoreApplication that times every event it
// delivers, so they can report the longest time one event kept the GUI thread busy.
#include "bench/connections_timing.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

namespace velmo::bench {

EventTiming& eventTiming() {
    static EventTiming timing;
    return timing;
}

namespace {

class TimingApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const auto start = std::chrono::steady_clock::now();
        const bool handled = QCoreApplication::notify(receiver, event);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EventTiming& t = eventTiming();
        ++t.events;
        t.totalSeconds += seconds;
        if (seconds > t.longestSeconds) t.longestSeconds = seconds;
        return handled;
    }
};

} // namespace
} // namespace velmo::bench

int main(int argc, char** argv) {
    velmo::bench::TimingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
