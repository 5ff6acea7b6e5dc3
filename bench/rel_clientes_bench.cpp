// The complete client listing over a range of codes, beside the bare range
// query on the SQLite C API reading the same columns, on a company of a
// million clients (KRAV_BENCH_ITENS sets another size). The argument is the
// number of codes in the range: the time should follow it, not the table.
// Also the city chooser's distinct cities, beside the same statement bare.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "registries/rel_clientes.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Both range benchmarks start at this code, so they cover the same clients: an argument of 1000
// means codes 100000 to 100999.
constexpr int Primeiro = 100000;

// Prepares the company on the first call and returns its path from then on. That call also opens
// it as the company database and selects branch 1, which is why some callers ignore the result.
const QString& arquivoEmpresa()
{
    static const QString arquivo = [] {
        const QString a = bench::arquivoBench("rel_clientes");
        gerador::Config c = bench::configBench(1);
        // The requested size is divided among the branches, but never below 2 clients. The other
        // sizes are set to 1 to keep the rest of the company small.
        c.clientes = int(std::max<qint64>(2, bench::itensBench() / c.filiais));
        c.produtos = 1;
        c.documentos = 1;
        c.itensMedio = 1;
        registraTabelasClifor();
        bench::empresaGerada(a, c, [](Banco&, const gerador::Resultado&) { return QByteArray("ok"); });
        defineBancoEmpresa(Banco::abreSQLite(a));
        contexto().FilialAtual = 1;
        return a;
    }();
    return arquivo;
}

void BM_ListagemCompleta(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao motor;
    // Supplies a default-constructed environment, so the engine does not depend on one set up
    // elsewhere.
    motor.fonteAmbiente = [] { return AmbienteImpressao(); };
    motor.DestinoImpressao = QLatin1Char('I');
    motor.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_rel_clientes.prn"));
    motor.ModoImpressao = QLatin1Char('T');
    motor.LinhasPorPagina = 66;
    const ConfigListagem config = configRelCadCliFor();
    RelCadCliForLogica l;
    l.ordem = RelCadCliForLogica::Codigo;
    for (auto _ : st) {
        // The engine is reused between passes, so the page state is put back before each one.
        // LinhaAtual starts at 99, beyond the 66 lines of a page.
        motor.NumeroPagina = 0;
        motor.QtdLinhasPagina = motor.LinhasPorPagina;
        motor.QtdColunasPagina = config.largura;
        motor.LinhaAtual = 99;
        motor.AbreSaidaImpressao();
        motor.LimpaPagina();
        // Both ends are inclusive, hence the minus one.
        escreveListagem(motor, config, l.abreDados(Primeiro, Primeiro + st.range(0) - 1));
        motor.ImprimePagina();
        motor.FechaSaidaImpressao();
    }
    // Counts codes in the range, not rows found, so the rates of both sides are comparable only
    // while they use the same formula.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The bare range query, every column read as text.
void BM_SqlFaixa(benchmark::State& st)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivoEmpresa(), &db, SQLITE_OPEN_READONLY);
    sqlite3_stmt* s = nullptr;
    // Every column, as the registry's cursor reads them.
    sqlite3_prepare_v2(db, "SELECT * FROM Clifor WHERE Filial = ? AND Cod_Clifor >= ? AND Cod_Clifor <= ? "
                       "ORDER BY Filial, Cod_Clifor", -1, &s, nullptr);
    const int colunas = sqlite3_column_count(s);
    for (auto _ : st) {
        // The last pass ran the statement to its end; it must be reset before new values can be
        // bound.
        sqlite3_reset(s);
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_int(s, 2, Primeiro);
        sqlite3_bind_int(s, 3, Primeiro + int(st.range(0)) - 1);
        size_t bytes = 0;
        // Reading as text makes SQLite convert numeric columns too. NULL columns return a null
        // pointer and are skipped, and the byte count is asked after the text so that it measures
        // the converted form. The product with 0 reads a character without changing the sum.
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < colunas; ++c)
                if (const unsigned char* t = sqlite3_column_text(s, c))
                    bytes += size_t(sqlite3_column_bytes(s, c)) + t[0] * 0;
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_CidadesDistintas(benchmark::State& st)
{
    arquivoEmpresa();
    for (auto _ : st) {
        // A new object in each pass, so that nothing loaded before is reused.
        EscolhaCidades e;
        e.carrega(bancoEmpresa());
        benchmark::DoNotOptimize(e.disponiveis.size());
    }
}

void BM_SqlCidadesDistintas(benchmark::State& st)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivoEmpresa(), &db, SQLITE_OPEN_READONLY);
    sqlite3_stmt* s = nullptr;
    // Covers all branches, since there is no Filial condition. NULL cities are left out, while an
    // empty text would count as one city.
    sqlite3_prepare_v2(db, "SELECT DISTINCT CIDADE FROM Clifor WHERE CIDADE IS NOT NULL ORDER BY CIDADE", -1, &s,
                       nullptr);
    for (auto _ : st) {
        sqlite3_reset(s);
        int n = 0;
        // Counting is enough: finding and ordering the distinct values happens inside the steps.
        while (sqlite3_step(s) == SQLITE_ROW)
            ++n;
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Each argument becomes part of the benchmark's name, as in BM_SqlFaixa/1000. The pairs given in
// main use those names, so a change here must be repeated there.
BENCHMARK(BM_ListagemCompleta)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlFaixa)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CidadesDistintas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlCidadesDistintas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each pair puts a benchmark beside its bare statement, and the last argument passes the
    // preparation of the company.
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ListagemCompleta/1000", "BM_SqlFaixa/1000"},
                                     {"BM_ListagemCompleta/10000", "BM_SqlFaixa/10000"},
                                     {"BM_CidadesDistintas", "BM_SqlCidadesDistintas"}},
                                    [] { arquivoEmpresa(); });
}
