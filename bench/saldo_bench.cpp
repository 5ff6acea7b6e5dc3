// The monthly balance of one product, size, deposit and month rebuilt by
// AtualizaSaldoEstoque, beside the bare aggregate query that sums the same
// items (SQLite C API), on a company of a million items (KRAV_BENCH_ITENS
// sets another size for quick runs). Two groups: one as the generator
// leaves them (a few items) and one of 1000 items added for the bench.
// The cost must follow the group's items, not the table: compare the
// figures of two company sizes. The reading alone (the items query and the
// sum) is measured too, without the row's write.
//
// The company is generated into the run's folder (bench/comum/pasta_bench.h:
// reused from KRAV_BENCH_PASTA).

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <cstdio>

using namespace krav;

namespace {

struct Grupo {
    QString anoMes;
    int produto = 0;
    QString tamanho;
    int deposito = 0;
    int itens = 0;
};

struct Empresa {
    QString arquivo;
    Grupo tipico;
    Grupo grande;
};

constexpr int kItensGrande = 1000;

// 1000 items of one product, size, deposit and month, half entries and
// half exits, each in a document of its own (document type 9, which the
// generator does not use).
void acrescentaGrupoGrande(Banco& b, const Grupo& g)
{
    const QString notas = QStringLiteral("INSERT INTO notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Est_Hist) "
                                         "VALUES (1, ?, 9, 1, ?, ?)");
    const QString notai = QStringLiteral("INSERT INTO notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, "
                                         "Parametro, Cod_Reduz, Cod_Deposi, ANO_MES, TAMANHO, QUANTIDADE, Quantidade2) "
                                         "VALUES (1, ?, 9, 1, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
    Transacao tr(b);
    for (int n = 1; n <= kItensGrande; ++n) {
        const QDate dia = QDate::fromString(g.anoMes + QStringLiteral("01"), QStringLiteral("yyyyMMdd")).addDays(n % 28);
        const int hist = n % 2 ? 1 : 51;
        b.executa(notas, {n, dia, hist});
        b.executa(notai, {n, dia, hist, g.produto, g.deposito, g.anoMes, g.tamanho, double(n % 7 + 1), 0.5});
    }
    tr.confirma();
}

Grupo leGrupo(Banco& b, const QString& onde)
{
    QSqlQuery q = b.executa(QStringLiteral("SELECT ANO_MES, Cod_Reduz, COALESCE(TAMANHO, ''), Cod_Deposi, COUNT(*) FROM notai "
                                           "WHERE Filial = 1 AND %1 GROUP BY 1, 2, 3, 4 ORDER BY 5 DESC LIMIT 1")
                                .arg(onde));
    Grupo g;
    if (q.next())
        g = {q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(), q.value(4).toInt()};
    return g;
}

Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        const qint64 itens = bench::itensBench();
        r.arquivo = bench::pastaBench().filePath(QStringLiteral("krav_bench_saldo_%1.sqlite").arg(itens));
        registraTabelasEstoque();
        const Grupo grande{QStringLiteral("202412"), 1, QStringLiteral("P"), 1, kItensGrande};
        bench::empresaGerada(r.arquivo, bench::configBench(itens), [&](Banco& b, const gerador::Resultado&) {
            acrescentaGrupoGrande(b, grande);
            b.executa(QStringLiteral("ANALYZE"));
            return QByteArray();
        });
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        r.tipico = leGrupo(bancoEmpresa(), QStringLiteral("Tipo_Nota <> 9 AND ANO_MES = '202406'"));
        r.grande = grande;
        r.grande.itens = leGrupo(bancoEmpresa(), QStringLiteral("Tipo_Nota = 9")).itens;
        const qint64 total = bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM notai")).toLongLong();
        std::fprintf(stderr, "itens na empresa: %lld; grupo tipico %s/%d/'%s'/%d: %d itens; grupo grande: %d itens\n",
                     total, qPrintable(r.tipico.anoMes), r.tipico.produto, qPrintable(r.tipico.tamanho), r.tipico.deposito,
                     r.tipico.itens, r.grande.itens);
        contexto().FilialAtual = 1;
        return r;
    }();
    return e;
}

void atualiza(benchmark::State& st, const Grupo& g)
{
    Table sldpr(QStringLiteral("Sldpr")), notai(QStringLiteral("Notai")), estproma(QStringLiteral("Estproma"));
    for (auto _ : st)
        AtualizaSaldoEstoque(g.anoMes, g.produto, g.tamanho, g.deposito, sldpr, notai, estproma, false);
    st.counters["itens"] = g.itens;
}

void le(benchmark::State& st, const Grupo& g)
{
    Banco& b = bancoEmpresa();
    for (auto _ : st) {
        const auto itens = itensDoMesEstoque(b, 1, g.anoMes, g.produto, g.tamanho, g.deposito);
        benchmark::DoNotOptimize(calculaSaldoMes({}, itens, 0));
    }
    st.counters["itens"] = g.itens;
}

// The same sum in one aggregate statement over the same index range.
void agrega(benchmark::State& st, const Grupo& g)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(empresa().arquivo, &db, SQLITE_OPEN_READONLY);
    const char* sql =
        "SELECT SUM(CASE WHEN COALESCE(h.Param_Hist, i.Parametro, 0) < 50 THEN i.QUANTIDADE "
        "WHEN COALESCE(h.Param_Hist, i.Parametro, 0) > 50 THEN -i.QUANTIDADE ELSE 0 END), "
        "SUM(CASE WHEN COALESCE(h.Param_Hist, i.Parametro, 0) < 50 THEN i.Quantidade2 "
        "WHEN COALESCE(h.Param_Hist, i.Parametro, 0) > 50 THEN -i.Quantidade2 ELSE 0 END) "
        "FROM notai i LEFT JOIN notas s ON s.Filial = i.Filial AND s.Num_Nota = i.Num_Nota AND s.Tipo_Nota = i.Tipo_Nota "
        "AND s.Cod_Clifor = i.Cod_Clifor AND s.DT_ENTRADA = i.DT_ENTRADA "
        "LEFT JOIN histest h ON h.Est_Hist = s.Est_Hist "
        "LEFT JOIN notai3 c ON c.Filial = i.Filial AND c.Num_Nota = i.Num_Nota AND c.Tipo_Nota = i.Tipo_Nota "
        "AND c.Cod_Clifor = i.Cod_Clifor AND c.DT_ENTRADA = i.DT_ENTRADA AND c.Num_Item = i.Num_Item "
        "WHERE i.Filial = ? AND UPPER(COALESCE(i.ANO_MES, '')) = ? AND COALESCE(i.Cod_Reduz, 0) = ? "
        "AND UPPER(COALESCE(i.TAMANHO, '')) = ? AND COALESCE(i.Cod_Deposi, 0) = ? "
        "AND COALESCE(c.NaoAtualizaSaldos, '') <> 'S'";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        st.SkipWithError(sqlite3_errmsg(db));
    const QByteArray mes = g.anoMes.toUtf8(), tam = g.tamanho.toUpper().toUtf8();
    double soma = 0;
    for (auto _ : st) {
        sqlite3_reset(s);
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_text(s, 2, mes.constData(), int(mes.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, g.produto);
        sqlite3_bind_text(s, 4, tam.constData(), int(tam.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 5, g.deposito);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 0) + sqlite3_column_double(s, 1);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["itens"] = g.itens;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_SaldoTipico_krav(benchmark::State& st) { atualiza(st, empresa().tipico); }
void BM_SaldoTipico_sql(benchmark::State& st) { agrega(st, empresa().tipico); }
void BM_Saldo1000_krav(benchmark::State& st) { atualiza(st, empresa().grande); }
void BM_Saldo1000_sql(benchmark::State& st) { agrega(st, empresa().grande); }
void BM_Leitura1000_krav(benchmark::State& st) { le(st, empresa().grande); }
void BM_Leitura1000_sql(benchmark::State& st) { agrega(st, empresa().grande); }

} // namespace

namespace krav::bench {
void encerra() { fechaBancos(); }
} // namespace krav::bench

BENCHMARK(BM_SaldoTipico_krav)->Name("SaldoTipico/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaldoTipico_sql)->Name("SaldoTipico/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Saldo1000_krav)->Name("Saldo1000itens/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Saldo1000_sql)->Name("Saldo1000itens/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Leitura1000_krav)->Name("Leitura1000itens/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Leitura1000_sql)->Name("Leitura1000itens/sql")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
