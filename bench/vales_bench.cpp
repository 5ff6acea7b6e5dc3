// The open-voucher listing on the generated company of a million items
// (KRAV_BENCH_ITENS sets another size), its sales copied as orders: 1,000
// vouchers of December 2024 deliver the items of the branch's first
// orders, and 9,000 older vouchers deliver the same items again. The
// listing's pages beside the bare query on the SQLite C API reading the
// same rows: the cost should follow the period's vouchers and their order
// items, not the voucher or order tables.

#include "comum/empresa_gerada.h"
#include "comum/pedidos_gerados.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "orders/orcamentos/vales_entrega.h"
#include "print/motor_impressao.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Builds the company on the first call and returns its path afterwards. The first call also sets
// the shared database and branch that the listing reads, so it must come before any use of
// bancoEmpresa() here.
const QString& arquivoEmpresa()
{
    static const QString arquivo = [] {
        const QString a = bench::arquivoBench("vales");
        registraTabelasFilial();
        registraTabelasClifor();
        registraTabelasOrcamentos();
        bench::empresaGerada(a, bench::configBench(bench::itensBench()), [](Banco& b, const gerador::Resultado&) {
            garanteTabelasOrcamentos(b);
            Transacao tr(b);
            // The orders have to exist before ped numbers them and the voucher items are copied
            // from them.
            bench::pedidosDasVendas(b);
            // Voucher n (1..10000) delivers order number n of branch 1 (in
            // number order, repeating); the last 1,000 are of the period.
            b.executa(QStringLiteral("CREATE TEMP TABLE ped AS SELECT Num_PdCp, Cod_Clifor,"
                                     " ROW_NUMBER() OVER (ORDER BY Num_PdCp) AS n FROM Pdcps WHERE Filial = 1"));
            // Lets each voucher find its order by number with one lookup in the joins below.
            b.executa(QStringLiteral("CREATE UNIQUE INDEX temp.ped_n ON ped (n)"));
            const int pedidos = b.escalar(QStringLiteral("SELECT COUNT(*) FROM ped")).toInt();
            // The remainder wraps the vouchers round the orders: with 1,000 orders, voucher 1000
            // takes order 1000 and voucher 1001 takes (1000 % 1000) + 1 = 1. With no orders the
            // remainder is NULL and no voucher joins.
            b.executa(QStringLiteral("CREATE TEMP TABLE vale AS WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s"
                                     " WHERE v < 10000) SELECT v, ((v - 1) % ?) + 1 AS n FROM s"),
                      {pedidos});
            // Vouchers above 9000 fall on December 1 plus 0 to 30 days, so never outside the
            // month: 9001 % 31 is 11, giving December 12. The others spread over 300 days from
            // January 1, 2023, ending on October 27, well clear of the period. The customer's
            // remainder allows at most 300 distinct names.
            b.executa(QStringLiteral(
                "INSERT INTO Orcam_C (Filial, Num_Orcam, Nome_Solic, Data_Cad, Cod_Clifor)"
                " SELECT 1, v.v, 'CLIENTE ' || (p.Cod_Clifor % 300), CASE WHEN v.v > 9000 THEN"
                " date('2024-12-01', '+' || (v.v % 31) || ' days') ELSE date('2023-01-01', '+' || (v.v % 300) || ' days') END,"
                " p.Cod_Clifor FROM vale v JOIN ped p ON p.n = v.n"));
            // Each voucher item keeps the order number and item it came from, the link both
            // queries need to reach Pdcpi.
            b.executa(QStringLiteral(
                "INSERT INTO Orcam_I (Filial, Num_Orcam, Num_Item, Cod_Reduz, Descr_Prod, Quantidade, Preco_Unit, Num_Pedido, It_Pedido)"
                " SELECT 1, v.v, i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, i.QUANTIDADE, i.PRECO_UNIT, i.Num_Pdcp, i.Num_Item"
                " FROM vale v JOIN ped p ON p.n = v.n JOIN Pdcpi i ON i.Filial = 1 AND i.SISTEMA = '0'"
                " AND i.Num_Pdcp = p.Num_PdCp AND i.Cod_Clifor = p.Cod_Clifor"));
            // Some of the period's order items delivered, some partly.
            b.executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = QUANTIDADE WHERE Filial = 1 AND Num_Item % 4 = 0"));
            // By item number, multiples of 4 are fully delivered and remainder 1 is half
            // delivered; remainders 2 and 3 keep the delivery they were copied with.
            b.executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = QUANTIDADE / 2 WHERE Filial = 1 AND Num_Item % 4 = 1"));
            tr.confirma();
            return QByteArray("ok");
        });
        defineBancoEmpresa(Banco::abreSQLite(a));
        contexto().FilialAtual = 1;
        contexto().FatModNf = 7;
        garanteTabelasOrcamentos(bancoEmpresa());
        return a;
    }();
    return arquivo;
}

void BM_ValesEmAberto_krav(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao m;
    m.fonteAmbiente = [] { return AmbienteImpressao(); };
    m.DestinoImpressao = QLatin1Char('I');
    // The output path is a file in the temporary directory, rewritten by the rounds, rather than a
    // printer port.
    m.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_vales.prn"));
    m.ModoImpressao = QLatin1Char('T');
    m.LinhasPorPagina = 66;
    m.QtdLinhasPagina = 66;
    m.QtdColunasPagina = 80;
    FiltroValesEmAberto f;
    f.inicio = QDate(2024, 12, 1);
    f.fim = QDate(2024, 12, 31);
    // Argument 1 asks for all vouchers and argument 0 leaves the filter's option off.
    f.todos = st.range(0) == 1;
    for (auto _ : st) {
        // Restarted each round, so the counter read after the loop gives the pages of one listing
        // and not the sum of all rounds.
        m.NumeroPagina = 0;
        m.AbreSaidaImpressao();
        m.LimpaPagina();
        escreveValesEmAberto(m, bancoEmpresa(), f);
        m.FechaSaidaImpressao();
    }
    st.counters["paginas"] = m.NumeroPagina;
}

void BM_ValesEmAberto_sql(benchmark::State& st)
{
    bench::SqlCru cru(arquivoEmpresa());
    for (auto _ : st) {
        // In SQLite, CROSS JOIN fixes the nesting: the period's vouchers are read first, then
        // their items. The LEFT JOIN keeps a voucher item whose order item is not found; its
        // amounts are NULL and add 0 to the sum.
        sqlite3_stmt* s = cru.prepara(
            "SELECT c.Num_Orcam, c.Cod_Clifor, c.Nome_Solic, c.Data_Cad, p.QUANTIDADE, p.QT_CANCELA, p.QT_ENTREGE, p.PRECO_UNIT"
            "  FROM Orcam_C c CROSS JOIN Orcam_I i"
            "  LEFT JOIN Pdcpi p ON p.Filial = c.Filial AND p.SISTEMA = '0' AND p.Num_Pdcp = i.Num_Pedido"
            "   AND p.Cod_Clifor = c.Cod_Clifor AND p.Num_Item = i.It_Pedido"
            " WHERE c.Filial = ? AND COALESCE(c.Data_Cad, '') >= ? AND COALESCE(c.Data_Cad, '') <= ?"
            "   AND i.Filial = c.Filial AND i.Num_Orcam = c.Num_Orcam AND i.Num_Pedido <> 0"
            " ORDER BY c.Nome_Solic, c.Num_Orcam, i.Num_Item");
        sqlite3_bind_int(s, 1, 1);
        // The same December bounds as the listing's filter; they must change together.
        sqlite3_bind_text(s, 2, "2024-12-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "2024-12-31", -1, SQLITE_STATIC);
        double soma = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Open quantity times price: 10 ordered, none cancelled and 5 delivered at 3.00 add
            // 15.00. Summing makes the loop really fetch the four numbers.
            soma += (sqlite3_column_double(s, 4) - sqlite3_column_double(s, 5) - sqlite3_column_double(s, 6))
                    * sqlite3_column_double(s, 7);
            benchmark::DoNotOptimize(sqlite3_column_text(s, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
        }
        benchmark::DoNotOptimize(soma);
    }
}

// Run with the filter's option off and on; only the first has a bare counterpart, so main pairs
// that one alone.
BENCHMARK(BM_ValesEmAberto_krav)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValesEmAberto_sql)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    // Generates the company ahead of the run, so its long build falls inside no benchmark.
    arquivoEmpresa();
    bench::RelatorRazoes r(std::vector<std::pair<std::string, std::string>>{{"BM_ValesEmAberto_krav/0", "BM_ValesEmAberto_sql"}});
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    // Drops the shared database before main returns, rather than leaving it to the destruction of
    // statics.
    defineBancoEmpresa(nullptr);
    return 0;
}
