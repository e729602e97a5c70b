// The engine benchmark's main: the usual report, then for each stream and buffer length the interpreter's
// and the whole receive path's throughput against libvterm's, measured in this same run. Or, asked to, it
// writes the streams out as files.
#include "bench/engine_streams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char kYardstick[] = "BM_Libvterm_";
constexpr const char kLivePath[] = "BM_Live_";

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
            if (name.rfind(kYardstick, 0) != 0 || rate <= 0) continue;
            const std::string stream = name.substr(sizeof kYardstick - 1);
            auto own = rates_.find("BM_" + stream);
            auto live = rates_.find(std::string(kLivePath) + stream);
            if (own == rates_.end() && live == rates_.end()) continue;
            if (!header) {
                std::printf("\n%-26s %12s %8s %12s %8s %12s\n", "stream/lines", "interp MB/s", "ratio",
                            "whole MB/s", "ratio", "libvterm MB/s");
                header = true;
            }
            auto column = [&](auto it) {
                if (it == rates_.end())
                    std::printf(" %12s %8s", "-", "-");
                else
                    std::printf(" %12.1f %7.1fx", it->second / 1e6, it->second / rate);
            };
            std::printf("%-26s", stream.c_str());
            column(own);
            column(live);
            std::printf(" %12.1f\n", rate / 1e6);
        }
        std::fflush(stdout);
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::map<std::string, double> rates_;
    std::map<std::string, bool> medians_;
};

} // namespace

// --write-streams DIR: each stream as DIR/NAME.ans, for velmo-replay --repeat to run the same bytes.
int writeStreams(const std::string& dir) {
    for (const velmo::bench::NamedStream& s : velmo::bench::kStreams) {
        const std::string path = dir + "/" + s.name + ".ans";
        const std::string bytes = s.make();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f && std::fclose(f) != 0) return 1;
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-streams") return writeStreams(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
