#pragma once
// Console reporter that, after the usual table, prints for every pair of
// benchmarks named "<caso>/krav" and "<caso>/sql" the ratio of their times.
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
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            tempos_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %14s %14s %8s\n", "caso", "krav", "sql puro", "razao");
        for (const auto& [nome, t] : tempos_) {
            const auto p = nome.find("/krav");
            if (p == std::string::npos)
                continue;
            const std::string base = nome.substr(0, p);
            std::string par = nome;
            par.replace(p, 5, "/sql");
            auto it = tempos_.find(par);
            if (it == tempos_.end() || it->second <= 0)
                continue;
            std::printf("%-40s %14.1f %14.1f %8.2f\n", base.c_str(), t, it->second, t / it->second);
        }
    }

private:
    std::map<std::string, double> tempos_;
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
