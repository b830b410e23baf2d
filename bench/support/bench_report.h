// A console reporter that also keeps each benchmark's result, so that a
// benchmark program can print its ratios and goals after the usual table,
// and what a benchmark program gives the main() they all share
// (bench/support/bench_main.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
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
    // Two benchmarks' wall nanoseconds per iteration, when both ran.
    struct Pair {
        double a, b;
        double ratio() const { return a / b; }
    };
    std::optional<Pair> both(const std::string& a, const std::string& b) const {
        const double na = ns(a), nb = ns(b);
        if (na > 0.0 && nb > 0.0) return Pair{na, nb};
        return std::nullopt;
    }
    const std::map<std::string, Run>& runs() const { return runs_; }

private:
    std::map<std::string, Run> runs_;
};

// Runs the benchmarks the command line selects into `report`; with
// `interleave`, their repetitions in random interleaving (a later option on
// the command line wins).
inline void run_benchmarks(int argc, char** argv, BenchReport* report, bool interleave) {
    std::vector<char*> args(argv, argv + argc);
    char option[] = "--benchmark_enable_random_interleaving=true";
    if (interleave) args.insert(args.begin() + 1, option);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks(report);
    benchmark::Shutdown();
}

// What a benchmark program gives the shared main(): it defines
// `const qxbench::Program qxbench::kProgram = {...};`.
struct Program {
    bool interleave = false;  // the repetitions in random interleaving
    // Before the benchmarks, with the command line (it may take its own
    // options out); false ends the program with status 1.
    bool (*prepare)(int* argc, char** argv) = nullptr;
    // After the table: the figures against their goals.
    void (*goals)(const BenchReport& report) = nullptr;
};
extern const Program kProgram;

}  // namespace qxbench
