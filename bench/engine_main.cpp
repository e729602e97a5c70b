// The engine benchmark's main: the usual report, then each stream's throughput against libvterm's on the
// same stream and buffer length, measured in this same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char kYardstick[] = "BM_Libvterm_";

// Passes every report on to the default reporter and keeps each benchmark's bytes per second (the median
// when repetitions are asked for).
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : inner_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        inner_->ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto rate = r.counters.find("bytes_per_second");
            if (rate == r.counters.end()) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            std::string name = r.run_name.function_name + "/" + r.run_name.args;
            if (median || !medians_.count(name)) rates_[name] = rate->second.value;
            if (median) medians_[name] = true;
        }
    }

    void Finalize() override {
        inner_->Finalize();
        bool header = false;
        for (const auto& [name, rate] : rates_) {
            if (name.rfind(kYardstick, 0) != 0) continue;
            auto own = rates_.find("BM_" + name.substr(sizeof kYardstick - 1));
            if (own == rates_.end() || rate <= 0) continue;
            if (!header) {
                std::printf("\n%-28s %12s %12s %8s\n", "stream/lines", "velmo MB/s", "libvterm MB/s",
                            "ratio");
                header = true;
            }
            std::printf("%-28s %12.1f %12.1f %7.1fx\n", own->first.substr(3).c_str(), own->second / 1e6,
                        rate / 1e6, own->second / rate);
        }
        std::fflush(stdout);
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::map<std::string, double> rates_;
    std::map<std::string, bool> medians_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
