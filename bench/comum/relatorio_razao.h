#pragma once
// Console reporter that, after the usual table, prints for every pair of
// benchmarks named "<caso>/krav" and "<caso>/sql" the ratio of their times
// (of their medians when repeated).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <QCoreApplication>

namespace krav::bench {
void encerra();
}

namespace krav::bench {

class RelatorioRazao : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the medians are compared.
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                tempos_[r.run_name.str()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            else if (r.run_type == Run::RT_Iteration && r.iterations != 0 && r.repetitions <= 1)
                tempos_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The ratio of this process's CPU too: on a busy machine the wall
        // clock carries the other processes' share.
        std::printf("\n%-40s %14s %14s %8s %10s\n", "caso", "krav", "sql puro", "razao", "razao cpu");
        for (const auto& [nome, t] : tempos_) {
            const auto p = nome.find("/krav");
            if (p == std::string::npos)
                continue;
            const std::string base = nome.substr(0, p);
            std::string par = nome;
            par.replace(p, 5, "/sql");
            auto it = tempos_.find(par);
            if (it == tempos_.end() || it->second.first <= 0 || it->second.second <= 0)
                continue;
            std::printf("%-40s %14.1f %14.1f %8.2f %10.2f\n", base.c_str(), t.first, it->second.first,
                        t.first / it->second.first, t.second / it->second.second);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> tempos_; // real, cpu
};

} // namespace krav::bench

#define KRAV_BENCHMARK_MAIN()                                                  \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        QCoreApplication app(argc, argv);                                      \
        benchmark::Initialize(&argc, argv);                                    \
        krav::bench::RelatorioRazao rel;                                       \
        benchmark::RunSpecifiedBenchmarks(&rel);                               \
        krav::bench::encerra();                                                \
        benchmark::Shutdown();                                                 \
        return 0;                                                              \
    }
