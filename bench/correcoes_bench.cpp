// The order-situation run over a million order items (KRAV_BENCH_ITENS sets
// another size, four items an order), beside the bare grouped query on the
// SQLite C API: once with every order to rewrite (beside the bare query and
// its updates in one transaction), once with nothing to mend (beside the
// bare query alone).

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "products/correcoes.h"
#include "products/tabelas_precos.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Each quantity is scaled by 10000 and rounded to an integer before summing, so the balance adds
// up without floating-point drift and can be compared with zero exactly: 5 ordered and 2 delivered
// over four items gives 4 * 30000 = 120000. The LEFT JOIN keeps an order without items, whose sums
// come out as 0.
constexpr const char* Agregado =
    "SELECT c.Filial, c.SISTEMA, c.Num_PdCp, c.Cod_Clifor, c.SITUACAO, "
    "SUM(CAST(ROUND(COALESCE(i.QUANTIDADE, 0) * 10000) AS BIGINT) - CAST(ROUND(COALESCE(i.QT_ENTREGE, 0) * 10000) AS BIGINT) "
    "- CAST(ROUND(COALESCE(i.QT_CANCELA, 0) * 10000) AS BIGINT)), SUM(CAST(ROUND(COALESCE(i.QT_PRODUCAO, 0) * 10000) AS BIGINT)) "
    "FROM Pdcps c LEFT JOIN Pdcpi i ON i.Filial = c.Filial AND i.SISTEMA = c.SISTEMA AND i.Num_Pdcp = c.Num_PdCp AND "
    "i.Cod_Clifor = c.Cod_Clifor WHERE c.SISTEMA <> '1' GROUP BY c.Filial, c.SISTEMA, c.Num_PdCp, c.Cod_Clifor, c.SITUACAO";

const QString& arquivo()
{
    // The static local runs the preparation at most once per process; later calls return the same
    // path.
    static const QString a = bench::arquivoPreparado("correcoes", [](const QString& a) {
        registraTabelasPrecos();
        {
            // The inner block ends this connection before the bare one opens the same file to fill
            // the tables.
            auto b = Banco::abreSQLite(a);
            b->garanteTabela(QStringLiteral("Pdcps"));
            b->garanteTabela(QStringLiteral("Pdcpi"));
        }
        sqlite3* db = nullptr;
        krav::bench::abreSqliteCru(a, &db);
        // One transaction holds all the inserts; otherwise SQLite would commit each row on its
        // own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* c = nullptr;
        sqlite3_stmt* i = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO) VALUES (1, '2', ?, 9, '0')",
                           -1, &c, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, QUANTIDADE, QT_ENTREGE, "
                           "QT_CANCELA, QT_PRODUCAO) VALUES (1, '2', ?, 9, ?, 5, ?, 0, ?)",
                           -1, &i, nullptr);
        // Four items make an order, and a tiny size still yields one order.
        const qint64 pedidos = std::max<qint64>(1, bench::itensBench() / 4);
        for (qint64 p = 1; p <= pedidos; ++p) {
            sqlite3_bind_int64(c, 1, p);
            sqlite3_step(c);
            sqlite3_reset(c);
            for (int n = 1; n <= 4; ++n) {
                sqlite3_bind_int64(i, 1, p);
                sqlite3_bind_int(i, 2, n);
                // Order 3 is fully delivered (5 of 5) and order 5 has a balance with production,
                // while order 1 has a balance and none. In cru these become '3', '4' and '2';
                // order 15 meets both tests and becomes '3', since the balance is tested first.
                sqlite3_bind_double(i, 3, p % 3 == 0 ? 5.0 : 2.0);
                sqlite3_bind_double(i, 4, p % 5 == 0 ? 1.0 : 0.0);
                sqlite3_step(i);
                sqlite3_reset(i);
            }
        }
        sqlite3_finalize(c);
        sqlite3_finalize(i);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    return a;
}

void esvaziaSituacoes()
{
    bancoEmpresa().executa(QStringLiteral("UPDATE Pdcps SET SITUACAO = '0'"));
}

void BM_CorrigeTudo(benchmark::State& st)
{
    for (auto _ : st) {
        st.PauseTiming();
        // The previous pass left the orders corrected, so they go back to '0' with the clock
        // stopped.
        esvaziaSituacoes();
        st.ResumeTiming();
        benchmark::DoNotOptimize(CorrigeSituacaoPedidos(bancoEmpresa(), 1));
    }
}

void BM_CorrigeNada(benchmark::State& st)
{
    // This untimed call does the rewriting, so the timed calls find the statuses already settled.
    CorrigeSituacaoPedidos(bancoEmpresa(), 1);
    for (auto _ : st)
        benchmark::DoNotOptimize(CorrigeSituacaoPedidos(bancoEmpresa(), 1));
}

/// The bare grouped read; with `atualiza`, every order rewritten in one
/// transaction as it is read.
void cru(benchmark::State& st, bool atualiza)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivo(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* u = nullptr;
    sqlite3_prepare_v2(db, Agregado, -1, &s, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Pdcps SET SITUACAO = ? WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND Cod_Clifor = ?", -1,
                       &u, nullptr);
    for (auto _ : st) {
        if (atualiza) {
            st.PauseTiming();
            sqlite3_exec(db, "UPDATE Pdcps SET SITUACAO = '0'", nullptr, nullptr, nullptr);
            st.ResumeTiming();
        }
        // Changes are gathered during the read and written only after it ends, so no update
        // touches the table under the open SELECT. Each entry holds the order number and the new
        // status character as an integer.
        std::vector<std::array<qint64, 3>> mudancas;
        sqlite3_reset(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const qint64 resto = sqlite3_column_int64(s, 5);
            const qint64 prod = sqlite3_column_int64(s, 6);
            // A zero balance wins over production, which is looked at only while something remains
            // to deliver.
            const char nova = resto == 0 ? '3' : prod > 0 ? '4' : '2';
            if (*reinterpret_cast<const char*>(sqlite3_column_text(s, 4)) != nova)
                mudancas.push_back({sqlite3_column_int64(s, 2), nova, 0});
        }
        if (atualiza) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (const auto& m : mudancas) {
                // The text lives for one turn of the loop, so SQLite copies it, while the literal
                // below can be bound in place. The fixed 1, '2' and 9 are the key values arquivo()
                // gave to every order.
                const char t[2] = {char(m[1]), 0};
                sqlite3_bind_text(u, 1, t, 1, SQLITE_TRANSIENT);
                sqlite3_bind_int(u, 2, 1);
                sqlite3_bind_text(u, 3, "2", 1, SQLITE_STATIC);
                sqlite3_bind_int64(u, 4, m[0]);
                sqlite3_bind_int(u, 5, 9);
                sqlite3_step(u);
                sqlite3_reset(u);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(mudancas.size());
    }
    sqlite3_finalize(s);
    sqlite3_finalize(u);
    sqlite3_close(db);
}

void BM_SqlAgregadoEAtualiza(benchmark::State& st) { cru(st, true); }
// Resets no status itself: it reads what the earlier cases left in the file, so the registration
// order below matters.
void BM_SqlAgregado(benchmark::State& st) { cru(st, false); }

// A fixed iteration count makes the library append /iterations:3 to the name, and the pairs in
// main must spell that suffix.
BENCHMARK(BM_CorrigeTudo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlAgregadoEAtualiza)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CorrigeNada)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlAgregado)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_CorrigeTudo/iterations:3", "BM_SqlAgregadoEAtualiza/iterations:3"},
                                     {"BM_CorrigeNada/iterations:3", "BM_SqlAgregado/iterations:3"}},
                                    [] {
                                        registraTabelasPrecos();
                                        // The first call to arquivo() may build the file here,
                                        // before the cases use the company's connection.
                                        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
                                        contexto().FilialAtual = 1;
                                    });
}
