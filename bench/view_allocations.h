// Heap allocations made through operator new while an AllocationCount lives (the view benchmarks
// replace the global operator new to count them).
#pragma once

#include <atomic>

namespace velmo::bench {

extern std::atomic<long> allocationsCounted;
extern std::atomic<int> allocationCounters;

class AllocationCount {
public:
    AllocationCount() : start_(allocationsCounted.load()) { ++allocationCounters; }
    ~AllocationCount() { --allocationCounters; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    long allocations() const { return allocationsCounted.load() - start_; }

private:
    long start_;
};

} // namespace velmo::bench

using velmo::bench::AllocationCount;
