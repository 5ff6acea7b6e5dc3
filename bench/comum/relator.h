#pragma once
// The benchmarks' report: the usual table, then for each pair of cases (a
// routine of ours and the bare SQL it is compared with) the medians of the
// repetitions with their smallest and largest, wall and CPU, and the two
// ratios of the medians. Pairs are given by name, or found by the names
// "<case>/krav" and "<case>/sql". Every program runs 5 repetitions
// (KRAV_BENCH_REPETICOES) in random order unless its command line says
// otherwise, so both sides of a pair meet the same machine.
//
// Fixed iterations (instruction counts under callgrind: a many-call run
// minus a one-call run) come from KRAV_VOLTAS=n, applied by voltasFixas().
// The benchmark library here (1.7) reads --benchmark_min_time as seconds
// only: "1x" would run for one second, so that form is refused. The
// library names a case with fixed iterations "<case>/iterations:n"; the
// report and a --benchmark_filter given on the command line both see the
// plain name, so the same filter and the same pairs serve runs with and
// without KRAV_VOLTAS.
#include "data/sessao.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace krav::bench {

void encerra();

/// KRAV_VOLTAS=n: the case runs exactly n iterations (nothing when unset).
inline void voltasFixas(benchmark::internal::Benchmark* b)
{
    if (qEnvironmentVariableIsSet("KRAV_VOLTAS"))
        b->Iterations(qEnvironmentVariableIntValue("KRAV_VOLTAS"));
}

/// A run's name without the "/iterations:n" the library adds for fixed
/// iterations, so a case has one name whatever KRAV_VOLTAS says.
inline std::string nomeDoCaso(const benchmark::BenchmarkReporter::Run& r)
{
    benchmark::BenchmarkName n = r.run_name;
    n.iterations.clear();
    return n.str();
}

/// `filtro` (a --benchmark_filter) made to also match the names that carry
/// "/iterations:n": each end anchor may be preceded by it.
inline std::string filtroComVoltas(const std::string& filtro)
{
    std::string r;
    for (size_t i = 0; i < filtro.size(); ++i) {
        if (filtro[i] == '\\' && i + 1 < filtro.size()) {
            r += filtro.substr(i, 2);
            ++i;
        } else if (filtro[i] == '$') {
            r += "(/iterations:[0-9]+)?$";
        } else {
            r += filtro[i];
        }
    }
    return r;
}

class RelatorRazoes : public benchmark::ConsoleReporter {
public:
    /// Pairs of (routine, bare SQL) names; empty: the "/krav" and "/sql" pairs.
    explicit RelatorRazoes(std::vector<std::pair<std::string, std::string>> pares = {}) : pares_(std::move(pares)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> mostradas;
        for (const auto& r : runs) {
            if (r.error_occurred) {
                // A case that stopped with an error has no figures: say so,
                // or its pair would just be missing from the table.
                std::fprintf(stderr, "%s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
                continue;
            }
            const double escala = benchmark::GetTimeUnitMultiplier(r.time_unit);
            const Tempo t{r.GetAdjustedRealTime() / escala, r.GetAdjustedCPUTime() / escala};
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    medianas_[nomeDoCaso(r)] = t;
                if (r.aggregate_name == "median" || r.aggregate_name == "mean")
                    mostradas.push_back(r);
            } else if (r.iterations != 0) {
                amostras_[nomeDoCaso(r)].push_back(t);
                if (r.repetitions <= 1)
                    mostradas.push_back(r);
            }
        }
        if (!mostradas.empty())
            ConsoleReporter::ReportRuns(mostradas);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto pares = pares_;
        if (pares.empty())
            for (const auto& nome : nomes()) {
                const auto p = nome.find("/krav");
                if (p == std::string::npos)
                    continue;
                std::string cru = nome;
                cru.replace(p, 5, "/sql");
                pares.emplace_back(nome, cru);
            }
        std::printf("\n%-44s %26s %26s %7s %7s\n", "caso (mediana, min-max)", "krav", "sql puro", "razao",
                    "r. cpu");
        // A routine set against more than one bare side names each.
        std::map<std::string, int> vezes;
        for (const auto& par : pares)
            ++vezes[par.first];
        for (const auto& [rotina, cru] : pares) {
            const Resumo a = resumo(rotina), b = resumo(cru);
            if (a.n == 0 || b.n == 0 || b.mediana.real <= 0 || b.mediana.cpu <= 0)
                continue;
            const std::string caso = vezes[rotina] > 1 ? rotina + " x " + cru : rotina;
            std::printf("%-44s %26s %26s %7.2f %7.2f\n", caso.c_str(), texto(a).c_str(), texto(b).c_str(),
                        a.mediana.real / b.mediana.real, a.mediana.cpu / b.mediana.cpu);
        }
    }

private:
    struct Tempo {
        double real = 0, cpu = 0; // seconds
    };
    struct Resumo {
        Tempo mediana, menor, maior;
        size_t n = 0;
    };

    std::vector<std::string> nomes() const
    {
        std::vector<std::string> n;
        for (const auto& [k, v] : amostras_)
            n.push_back(k);
        for (const auto& [k, v] : medianas_)
            if (!amostras_.count(k))
                n.push_back(k);
        return n;
    }

    static double mediana(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }

    Resumo resumo(const std::string& nome) const
    {
        Resumo r;
        if (auto it = amostras_.find(nome); it != amostras_.end() && !it->second.empty()) {
            std::vector<double> reais, cpus;
            for (const auto& t : it->second) {
                reais.push_back(t.real);
                cpus.push_back(t.cpu);
            }
            r.n = reais.size();
            r.mediana = {mediana(reais), mediana(cpus)};
            r.menor = {*std::min_element(reais.begin(), reais.end()), *std::min_element(cpus.begin(), cpus.end())};
            r.maior = {*std::max_element(reais.begin(), reais.end()), *std::max_element(cpus.begin(), cpus.end())};
        } else if (auto m = medianas_.find(nome); m != medianas_.end()) {
            r.n = 1;
            r.mediana = r.menor = r.maior = m->second;
        }
        return r;
    }

    // "12.3 (11.9-14.0) ms", in the unit that suits the median.
    static std::string texto(const Resumo& r)
    {
        const double s = r.mediana.real;
        const char* unidade = s >= 1 ? "s" : s >= 1e-3 ? "ms" : s >= 1e-6 ? "us" : "ns";
        const double f = s >= 1 ? 1 : s >= 1e-3 ? 1e3 : s >= 1e-6 ? 1e6 : 1e9;
        char b[96];
        std::snprintf(b, sizeof b, "%.1f (%.1f-%.1f) %s", r.mediana.real * f, r.menor.real * f, r.maior.real * f,
                      unidade);
        return b;
    }

    std::vector<std::pair<std::string, std::string>> pares_;
    std::map<std::string, std::vector<Tempo>> amostras_;
    std::map<std::string, Tempo> medianas_;
};

/// The command line with the house's defaults added where it gives none:
/// repetitions (KRAV_BENCH_REPETICOES, 5) in random order.
class ArgumentosBenchmark {
public:
    ArgumentosBenchmark(int argc, char** argv)
    {
        bool repeticoes = false, ordem = false;
        const bool voltas = qEnvironmentVariableIsSet("KRAV_VOLTAS");
        for (int i = 0; i < argc; ++i) {
            guardados_.emplace_back(argv[i]);
            repeticoes = repeticoes || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
            ordem = ordem || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
            if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::strchr(argv[i] + 21, 'x')) {
                std::fprintf(stderr,
                             "%s: esta versão da biblioteca lê --benchmark_min_time só em segundos "
                             "(\"%s\" seria 1 s); use KRAV_VOLTAS=N para N iterações.\n",
                             argv[0], argv[i] + 21);
                std::exit(2);
            }
            constexpr const char* filtro = "--benchmark_filter=";
            if (voltas && std::strncmp(argv[i], filtro, std::strlen(filtro)) == 0)
                guardados_.back() = filtro + filtroComVoltas(argv[i] + std::strlen(filtro));
        }
        const int n = qEnvironmentVariableIntValue("KRAV_BENCH_REPETICOES");
        if (!repeticoes)
            guardados_.push_back("--benchmark_repetitions=" + std::to_string(n > 0 ? n : 5));
        if (!ordem)
            guardados_.emplace_back("--benchmark_enable_random_interleaving=true");
        for (auto& s : guardados_)
            ponteiros_.push_back(s.data());
        ponteiros_.push_back(nullptr);
        argc_ = int(guardados_.size());
    }
    int& argc() { return argc_; }
    char** argv() { return ponteiros_.data(); }

private:
    std::vector<std::string> guardados_;
    std::vector<char*> ponteiros_;
    int argc_ = 0;
};

/// Sets up (`prepara`: the company, the services), runs the benchmarks
/// with the ratio report and closes the company.
inline int executaBenchmarks(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pares,
                             const std::function<void()>& prepara)
{
    QCoreApplication app(argc, argv);
    ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    prepara();
    RelatorRazoes r(std::move(pares));
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    defineBancoEmpresa(nullptr);
    return 0;
}

} // namespace krav::bench

/// main() of a program whose pairs are named "<case>/krav" and "<case>/sql"
/// and which defines krav::bench::encerra() to close what it opened.
#define KRAV_BENCHMARK_MAIN()                                                  \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        QCoreApplication app(argc, argv);                                      \
        krav::bench::ArgumentosBenchmark args(argc, argv);                     \
        benchmark::Initialize(&args.argc(), args.argv());                      \
        krav::bench::RelatorRazoes rel;                                        \
        benchmark::RunSpecifiedBenchmarks(&rel);                               \
        krav::bench::encerra();                                                \
        benchmark::Shutdown();                                                 \
        return 0;                                                              \
    }
