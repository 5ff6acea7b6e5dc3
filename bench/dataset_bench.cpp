// Cursor operations beside the same work in bare prepared SQL (the SQLite C
// API), on one table of KRAV_BENCH_LINHAS rows (default 1,000,000).
//   build/bench/dataset_bench
#include "comum/relatorio_razao.h"
#include "data/dataset.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <random>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kItensPorNumero = 10;

struct Base {
    QTemporaryDir dir;
    QString arquivo;
    sqlite3* db = nullptr;
    int linhas = 0;
    int numeros = 0;

    Base()
    {
        linhas = qEnvironmentVariableIntValue("KRAV_BENCH_LINHAS");
        if (linhas <= 0)
            linhas = 1000000;
        numeros = linhas / kItensPorNumero;
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        qputenv("KRAV_BANCO", "sqlite");
        Catalogo::global().define(Tabela("BenchItem")
                                      .smallint("Filial").integer("Numero").smallint("Item")
                                      .str("Produto", 20).flt("Quantidade").flt("Preco").str("Descricao", 40)
                                      .chave("Filial;Numero;Item"));
        Catalogo::global().define(Tabela("BenchNovo")
                                      .smallint("Filial").integer("Numero").str("Produto", 20).flt("Quantidade")
                                      .chave("Filial;Numero"));
        defineBancoEmpresa(abreBancoDoDiretorio("BENCH"));
        bancoEmpresa().garanteTabela("BenchItem");
        bancoEmpresa().garanteTabela("BenchNovo");
        arquivo = arquivoDoDiretorio("BENCH");
        sqlite3_open(arquivo.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 15000);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        std::fprintf(stderr, "preenchendo %d linhas...\n", linhas);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BenchItem VALUES (1, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (int n = 1; n <= numeros; ++n)
            for (int i = 1; i <= kItensPorNumero; ++i) {
                sqlite3_bind_int(st, 1, n);
                sqlite3_bind_int(st, 2, i);
                const std::string prod = "P" + std::to_string((n * 7 + i) % 5000);
                sqlite3_bind_text(st, 3, prod.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 4, i * 1.5);
                sqlite3_bind_double(st, 5, 9.99);
                sqlite3_bind_text(st, 6, "DESCRICAO DO PRODUTO", -1, SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Base() { sqlite3_close(db); }
};

struct Linha {
    int filial, numero, item;
    QString produto;
    double quantidade, preco;
    QString descricao;
};

QString texto(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

Linha leLinhaBruta(sqlite3_stmt* st)
{
    return {sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), texto(st, 3),
            sqlite3_column_double(st, 4), sqlite3_column_double(st, 5), texto(st, 6)};
}

Base* g_base = nullptr;
Base& base()
{
    if (!g_base)
        g_base = new Base;
    return *g_base;
}

void BM_FindKey_krav(benchmark::State& s)
{
    Base& b = base();
    Table t("BenchItem");
    t.Open();
    std::mt19937 rnd(1);
    std::uniform_int_distribution<int> d(1, b.numeros);
    double soma = 0;
    // Fields taken once, as the modules keep them.
    Field& quantidade = t["Quantidade"];
    Field& produto = t["Produto"];
    for (auto _ : s) {
        if (t.FindKey({1, d(rnd), 5}))
            soma += quantidade.AsFloat() + produto.AsString().size();
    }
    benchmark::DoNotOptimize(soma);
}

void BM_FindKey_sql(benchmark::State& s)
{
    Base& b = base();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(b.db, "SELECT Filial, Numero, Item, Produto, Quantidade, Preco, Descricao FROM BenchItem "
                             "WHERE Filial = ? AND Numero = ? AND Item = ?", -1, &st, nullptr);
    std::mt19937 rnd(1);
    std::uniform_int_distribution<int> d(1, b.numeros);
    double soma = 0;
    for (auto _ : s) {
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_int(st, 2, d(rnd));
        sqlite3_bind_int(st, 3, 5);
        if (sqlite3_step(st) == SQLITE_ROW) {
            Linha l = leLinhaBruta(st);
            soma += l.quantidade + l.produto.size();
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(soma);
}

constexpr int kNumerosFaixa = 1000; // 10k rows

void BM_Faixa10k_krav(benchmark::State& s)
{
    Base& b = base();
    Table t("BenchItem");
    t.Open();
    std::mt19937 rnd(2);
    std::uniform_int_distribution<int> d(1, std::max(1, b.numeros - kNumerosFaixa));
    long n = 0;
    Field& item = t["Item"];
    Field& produto = t["Produto"];
    for (auto _ : s) {
        const int de = d(rnd);
        t.SetRange({1, de}, {1, de + kNumerosFaixa - 1});
        for (t.First(); !t.Eof(); t.Next()) {
            n += item.AsInteger();
            benchmark::DoNotOptimize(produto.AsString());
        }
    }
    s.SetItemsProcessed(long(s.iterations()) * kNumerosFaixa * kItensPorNumero);
    benchmark::DoNotOptimize(n);
}

void BM_Faixa10k_sql(benchmark::State& s)
{
    Base& b = base();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(b.db, "SELECT Filial, Numero, Item, Produto, Quantidade, Preco, Descricao FROM BenchItem "
                             "WHERE Filial = 1 AND Numero BETWEEN ? AND ? ORDER BY Filial, Numero, Item", -1, &st, nullptr);
    std::mt19937 rnd(2);
    std::uniform_int_distribution<int> d(1, std::max(1, b.numeros - kNumerosFaixa));
    long n = 0;
    for (auto _ : s) {
        const int de = d(rnd);
        sqlite3_bind_int(st, 1, de);
        sqlite3_bind_int(st, 2, de + kNumerosFaixa - 1);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The cursor reads whole rows; so does the bare side.
            Linha l = leLinhaBruta(st);
            n += l.item;
            benchmark::DoNotOptimize(l);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    s.SetItemsProcessed(long(s.iterations()) * kNumerosFaixa * kItensPorNumero);
    benchmark::DoNotOptimize(n);
}

constexpr int kInclusoes = 10000;
int g_proximo = 1;

void BM_Inclui10k_krav(benchmark::State& s)
{
    base();
    Table t("BenchNovo");
    t.Open();
    for (auto _ : s) {
        for (int i = 0; i < kInclusoes; ++i) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            t["Numero"].SetAsInteger(g_proximo++);
            t["Produto"].SetAsString("PRODUTO");
            t["Quantidade"].SetAsFloat(i);
            t.Post();
        }
    }
}

void BM_Inclui10k_sql(benchmark::State& s)
{
    Base& b = base();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(b.db, "INSERT INTO BenchNovo (Filial, Numero, Produto, Quantidade) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    for (auto _ : s) {
        for (int i = 0; i < kInclusoes; ++i) {
            sqlite3_bind_int(st, 1, 1);
            sqlite3_bind_int(st, 2, g_proximo++);
            sqlite3_bind_text(st, 3, "PRODUTO", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 4, i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
}

} // namespace

namespace krav::bench {
void encerra()
{
    fechaBancos();
    delete g_base;
    g_base = nullptr;
}
} // namespace krav::bench

BENCHMARK(BM_FindKey_krav)->Name("FindKey/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindKey_sql)->Name("FindKey/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Faixa10k_krav)->Name("Faixa10k/krav")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Faixa10k_sql)->Name("Faixa10k/sql")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inclui10k_krav)->Name("Inclui10k/krav")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Inclui10k_sql)->Name("Inclui10k/sql")->Unit(benchmark::kMillisecond)->Iterations(1);

KRAV_BENCHMARK_MAIN()
