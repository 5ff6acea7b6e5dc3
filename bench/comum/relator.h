#pragma once
// The benchmarks' usual table, then each routine's time over the time of
// the bare SQL it is compared with; and the main every benchmark program
// shares.
#include "data/sessao.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace krav::bench {

class RelatorRazoes : public benchmark::ConsoleReporter {
public:
    /// Pairs of (routine, bare SQL) benchmark names.
    explicit RelatorRazoes(std::vector<std::pair<std::string, std::string>> pares) : pares_(std::move(pares)) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred) {
                tempos_[r.benchmark_name()] = r.GetAdjustedRealTime();
                unidades_[r.benchmark_name()] = benchmark::GetTimeUnitString(r.time_unit);
                segundos_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [rotina, cru] : pares_)
            if (segundos_[cru] > 0)
                // Each side in its own run's unit; the ratio in seconds.
                std::printf("%s %.1f %s, %s %.1f %s: razão %.2f\n", rotina.c_str(), tempos_[rotina],
                            unidades_[rotina].c_str(), cru.c_str(), tempos_[cru], unidades_[cru].c_str(),
                            segundos_[rotina] / segundos_[cru]);
    }

private:
    std::vector<std::pair<std::string, std::string>> pares_;
    std::map<std::string, double> tempos_;
    std::map<std::string, std::string> unidades_;
    std::map<std::string, double> segundos_;
};

/// Sets up (`prepara`: the company, the services), runs the benchmarks
/// with the ratio report and closes the company.
inline int executaBenchmarks(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pares,
                             const std::function<void()>& prepara)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepara();
    RelatorRazoes r(std::move(pares));
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    defineBancoEmpresa(nullptr);
    return 0;
}

} // namespace krav::bench
