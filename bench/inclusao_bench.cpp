// The reads of a new invoice's inclusion beside bare SQL (SQLite C API) on a
// company of a million items (KRAV_BENCH_ITENS sets another size): the
// number check against the branch's last 30 days (one aggregate) and the
// client's open balance (receivables with their settlements). Their cost
// must follow the last 30 days and the client's receivables, not the
// tables: compare the figures of two company sizes.
//
// Every client gets 50 receivables, each with one settlement, on top of
// what the generator writes; the company is generated into the run's
// folder (bench/comum/pasta_bench.h: reused from KRAV_BENCH_PASTA).

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "invoicing/inclusao/inclusao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/saldo_limite_credito.h"

#include <QDir>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kTitulosPorCliente = 50;
const QDate kHoje(2024, 12, 31);
constexpr int kCliente = 7;

void acrescentaTitulos(Banco& b, int clientes)
{
    Transacao tr(b);
    b.executa(QStringLiteral("INSERT INTO histcc (Cod_Histo, Tipo_Histo) VALUES (1, '1')"));
    for (int c = 1; c <= clientes; ++c)
        for (int n = 1; n <= kTitulosPorCliente; ++n) {
            const QDate venc = kHoje.addDays(-n * 7);
            const QVariantList chave{c, QString::number(n), b.paraMotor(venc, TipoCampo::Date)};
            b.executa(QStringLiteral("INSERT INTO duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, DATA_VEN) "
                                     "VALUES (1, '0', ?, ?, ?, 100, ?)"),
                      chave + QVariantList{chave[2]});
            b.executa(QStringLiteral("INSERT INTO baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, Cod_Histo) "
                                     "VALUES (1, '0', ?, ?, ?, 30, 1)"),
                      chave);
        }
    tr.confirma();
}

const QString& arquivo()
{
    static const QString a = [] {
        const qint64 itens = bench::itensBench();
        const QString f = bench::pastaBench().filePath(QStringLiteral("krav_bench_inclusao_%1.sqlite").arg(itens));
        registraTabelasFatura();
        const gerador::Config cfg = bench::configBench(itens);
        bench::empresaGerada(f, cfg, [&](Banco& b, const gerador::Resultado&) {
            for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor", "Notas"})
                b.garanteTabela(QString::fromLatin1(t));
            acrescentaTitulos(b, cfg.clientes);
            b.executa(QStringLiteral("ANALYZE"));
            return QByteArray();
        });
        defineBancoEmpresa(Banco::abreSQLite(f));
        contexto().FilialAtual = 1;
        std::fprintf(stderr, "notas: %lld, titulos: %lld\n",
                     bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM notas")).toLongLong(),
                     bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM duplicat")).toLongLong());
        return f;
    }();
    return a;
}

/// Runs the statements with `liga` binding their values, reading every row.
void puro(benchmark::State& st, const std::vector<const char*>& sqls, const std::function<void(sqlite3_stmt*)>& liga)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivo(), &db, SQLITE_OPEN_READONLY);
    std::vector<sqlite3_stmt*> stmts;
    for (const char* sql : sqls) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            st.SkipWithError(sqlite3_errmsg(db));
        stmts.push_back(s);
    }
    double soma = 0;
    for (auto _ : st) {
        for (sqlite3_stmt* s : stmts) {
            sqlite3_reset(s);
            liga(s);
            while (sqlite3_step(s) == SQLITE_ROW)
                soma += sqlite3_column_double(s, 0);
        }
    }
    benchmark::DoNotOptimize(soma);
    for (sqlite3_stmt* s : stmts)
        sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_Numero_krav(benchmark::State& st)
{
    arquivo();
    for (auto _ : st)
        benchmark::DoNotOptimize(MaiorNumeroNotaRecente(1, kHoje, 1));
}
void BM_Numero_sql(benchmark::State& st)
{
    const QByteArray desde = kHoje.addDays(-30).toString(Qt::ISODate).toUtf8();
    puro(st,
         {"SELECT MAX(NUM_NOTA) FROM notas WHERE Filial = ? AND DT_ENTRADA > ? AND SISTEMA = 'F' "
         "AND COALESCE(SERIE, '') <> 'CUP' AND TIPO_NOTA <> 3"},
         [&](sqlite3_stmt* s) {
             sqlite3_bind_int(s, 1, 1);
             sqlite3_bind_text(s, 2, desde.constData(), int(desde.size()), SQLITE_STATIC);
         });
}
void BM_Saldo_krav(benchmark::State& st)
{
    arquivo();
    for (auto _ : st)
        benchmark::DoNotOptimize(SaldoLimiteCredito(kCliente, 0));
}
void BM_Saldo_sql(benchmark::State& st)
{
    // The settlements' index is on these expressions (their fields may be
    // empty); "+d.x" lets the engine seek it from the join.
    puro(st,
         {"SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT, "
          "bx.Filial, bx.Cod_Histo, bx.VALOR, h.Cod_Histo, h.Tipo_Histo FROM duplicat d "
          "LEFT JOIN clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
          "LEFT JOIN baixadpl bx ON COALESCE(bx.Filial, 0) = +d.Filial AND COALESCE(bx.SISTEMA, '') = +d.SISTEMA "
          "AND COALESCE(bx.Cod_Clifor, 0) = +d.Cod_Clifor AND COALESCE(bx.DUPLICATA, '') = +d.DUPLICATA "
          "AND COALESCE(bx.DATA_ENT, '') = +d.DATA_ENT "
          "LEFT JOIN histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
          "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? ORDER BY d.DUPLICATA, d.DATA_ENT"},
         [](sqlite3_stmt* s) {
             sqlite3_bind_int(s, 1, 1);
             sqlite3_bind_int(s, 2, kCliente);
         });
}

} // namespace

namespace krav::bench {
void encerra() { fechaBancos(); }
} // namespace krav::bench

BENCHMARK(BM_Numero_krav)->Name("NumeroUltimos30Dias/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Numero_sql)->Name("NumeroUltimos30Dias/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Saldo_krav)->Name("SaldoEmAberto/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Saldo_sql)->Name("SaldoEmAberto/sql")->Unit(benchmark::kMicrosecond);
KRAV_BENCHMARK_MAIN()
