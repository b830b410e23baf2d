// The main() of every benchmark program: the program's preparation, its
// benchmarks into a BenchReport, then its figures against their goals.
#include "bench/support/bench_report.h"

int main(int argc, char** argv) {
    const qxbench::Program& p = qxbench::kProgram;
    if (p.prepare && !p.prepare(&argc, argv)) return 1;
    qxbench::BenchReport report;
    qxbench::run_benchmarks(argc, argv, &report, p.interleave);
    if (p.goals) p.goals(report);
    return 0;
}
