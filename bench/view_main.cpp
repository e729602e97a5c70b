// The view benchmarks need a QApplication (fonts, widgets); the offscreen platform unless told otherwise.
// Also counts heap allocations for AllocationCount.
#include "bench/view_allocations.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace velmo::bench {
std::atomic<long> allocationsCounted{0};
std::atomic<int> allocationCounters{0};
} // namespace velmo::bench

void* operator new(size_t size) {
    if (velmo::bench::allocationCounters.load(std::memory_order_relaxed) > 0)
        velmo::bench::allocationsCounted.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
