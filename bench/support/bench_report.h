// A console reporter that also keeps each benchmark's result, so that a
// benchmark program can print its ratios and goals after the usual table,
// and the start every benchmark program's main() shares.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qxbench {

class BenchReport : public benchmark::ConsoleReporter {
public:
    // Keeps single runs, or the median where repetitions were asked for.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool single = r.run_type == Run::RT_Iteration && !r.error_occurred;
            if ((single || r.aggregate_name == "median") && r.iterations > 0) {
                runs_[r.run_name.str()] = r;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run of a benchmark by its full name (with arguments), or null.
    const Run* find(const std::string& name) const {
        auto it = runs_.find(name);
        return it == runs_.end() ? nullptr : &it->second;
    }
    // Wall nanoseconds per iteration; 0 when the benchmark did not run.
    double ns(const std::string& name) const {
        const Run* r = find(name);
        if (!r) return 0.0;
        return r->GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
               benchmark::GetTimeUnitMultiplier(r->time_unit);
    }
    // ns(a) / ns(b); 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const {
        const double nb = ns(b);
        return nb > 0.0 ? ns(a) / nb : 0.0;
    }
    const std::map<std::string, Run>& runs() const { return runs_; }

private:
    std::map<std::string, Run> runs_;
};

// Runs the benchmarks the command line selects, in random interleaving (a
// later option on the command line wins), into `report`; the caller then
// prints its goals from it.
inline void run_interleaved(int argc, char** argv, BenchReport* report) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks(report);
    benchmark::Shutdown();
}

}  // namespace qxbench
