// The totals pass of a processing-service invoice of 20 product and 20
// labour lines, among a million document lines (KRAV_BENCH_ITENS sets
// another size, 40 lines a document), beside the same work in bare SQL on
// the SQLite C API: the header and the lines read in two statements, every
// line and the header rewritten in one transaction that also takes and
// gives back the record locks of the header and the lines, as the pass
// does.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/beneficiamento/totais_nota_simples.h"
#include "data/modulos/dm_filial.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

using namespace krav;

namespace {

// The loader numbers documents from 1 and creates at least one, so this document exists whatever
// size is set.
constexpr int NotaAlvo = 1;
// The key parts must equal what the loader writes into Notas and Notai: branch 1, type 1, client 5
// and the same date. The raw statements repeat these values as literals, so a change here has to
// be made there too.
const ChaveDocumento Alvo{1, NotaAlvo, 1, 5, QDate(2026, 1, 15)};

// The static local prepares the file on the first call, and later calls return the same path. Both
// benchmarks therefore work on one database.
const QString& arquivo()
{
    static const QString a = bench::arquivoPreparado("nota_simples", [](const QString& a) {
        registraTabelasFilial();
        registraTabelasFatura();
        {
            // The inner block drops this handle before the raw connection below begins the bulk
            // load.
            auto b = Banco::abreSQLite(a);
            for (const char* t : {"Filial", "Natuoper", "Estado", "Clifor", "Estproma", "Aliqbase", "Notas", "Notai"})
                b->garanteTabela(QString::fromLatin1(t));
            b->executa(QStringLiteral("INSERT INTO Filial (Filial, PERTRIBFRE) VALUES (1, 40)"));
            b->executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, ICMS, IPI, GERA_DUPL) "
                                      "VALUES (6902, '', 'T', 'T', 'S')"));
            // The state links the rows together: client 5 is in RJ, RJ gives region B, and region
            // B selects the Aliqbase rows inserted below.
            b->executa(QStringLiteral("INSERT INTO Estado (ESTADO, ICMS_SAI, REGIAOFISC) VALUES ('RJ', 12, 'B')"));
            b->executa(QStringLiteral("INSERT INTO Clifor (Filial, Cod_Clifor, ESTADO) VALUES (1, 5, 'RJ')"));
            // Odd products carry 10 % IPI and even ones none. The multiples of 3 (3, 6, 9, 12, 15,
            // 18) also get a base of 60 % and a rate of 17 %, so the lines cover both the
            // product's own rate and the fallback to the header's.
            for (int p = 1; p <= 20; ++p) {
                b->executa(QStringLiteral("INSERT INTO Estproma (Filial, Cod_Reduz, SIT_TRIBUT, PER_IPI_S, CONVERSAO, PESO, "
                                          "PESOBRUTO) VALUES (1, ?, '0', ?, 1, 2, 3)"),
                           {p, p % 2 ? 10.0 : 0.0});
                if (p % 3 == 0)
                    b->executa(QStringLiteral("INSERT INTO Aliqbase (Filial, Cod_Reduz, REGIAOFISC, BASEICMS, ALIQUOTA) "
                                              "VALUES (1, ?, 'B', 60, 17)"),
                               {p});
            }
        }
        sqlite3* db = nullptr;
        krav::bench::abreSqliteCru(a, &db);
        // One transaction holds the whole load; otherwise each insert would commit by itself,
        // which is far too slow for a million lines.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* c = nullptr;
        sqlite3_stmt* i = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Nat_Oper, COMPLNATOP, "
                           "PERC_ICMS, FRETE_NO) VALUES (1, ?, 1, 5, '2026-01-15', 6902, '', 12, 100)",
                           -1, &c, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Cod_Reduz, "
                           "QUANTIDADE, PRECO_UNIT, Per_Comis1) VALUES (1, ?, 1, 5, '2026-01-15', ?, ?, ?, 12.5, 2)",
                           -1, &i, nullptr);
        // Forty lines go to each document, so a million lines make 25,000 documents. A size below
        // 40 still gives one.
        const qint64 notas = std::max<qint64>(1, bench::itensBench() / 40);
        for (qint64 n = 1; n <= notas; ++n) {
            sqlite3_bind_int64(c, 1, n);
            sqlite3_step(c);
            // A stepped statement must be reset before it is bound again. The reset keeps the old
            // bindings, and the next round overwrites them.
            sqlite3_reset(c);
            for (int k = 1; k <= 40; ++k) {
                // The first twenty lines are items 1 to 20 and the others start at 1001: k = 21
                // gives 1001 and k = 40 gives 1020. The lock keys built in the raw benchmark use
                // the same formula and must follow it.
                const int item = k <= 20 ? k : 1000 + k - 20;
                sqlite3_bind_int64(i, 1, n);
                sqlite3_bind_int(i, 2, item);
                // Products repeat after twenty lines, so k = 1 and k = 21 both use product 1.
                sqlite3_bind_int(i, 3, (k - 1) % 20 + 1);
                // Quantities cycle through 2, 3, 4, 1. Forty lines add up to 100 units, which at
                // 12.5 makes a document total of 1250.
                sqlite3_bind_double(i, 4, 1 + k % 4);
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

// Relies on the company database and branch that main sets up. The amount of 10 passed here is the
// same 10 that the raw version takes off its sum, so the two must change together.
void BM_PassoTotais(benchmark::State& st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(CalculaTotaisNotaSimples(bancoEmpresa(), Alvo, {Moeda::deInteiro(10), false},
                                                          QDate(2026, 1, 20)));
}

/// The same reads and writes with the arithmetic in doubles, and the same
/// locks: one row each for the header and the 40 lines, written in one
/// statement and deleted in another inside the transaction.
void BM_SqlPassoTotais(benchmark::State& st)
{
    // The lock table exists once a lock was taken.
    bancoEmpresa().travaRegistro(QStringLiteral("Filial"), QStringLiteral("1"), 7);
    // This has to come before the statements on krav_travas are prepared, because SQLite refuses
    // to prepare a statement that names a missing table. Giving the lock back leaves the key free.
    bancoEmpresa().liberaTudo(7);
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivo(), &db);
    sqlite3_stmt *cab = nullptr, *lin = nullptr, *upl = nullptr, *upc = nullptr, *trava = nullptr, *libera = nullptr;
    // One multi-row insert takes the header's lock and the forty line locks. A line's key is the
    // header's key plus its item number, as in 1|1|1|5|2026-01-15|1001 for k = 21.
    std::string travas = "INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES "
                         "('notas', '1|1|1|5|2026-01-15', 'bench', 1, 1, 7, '2026-01-20T00:00:00')";
    for (int k = 1; k <= 40; ++k)
        travas += ", ('notai', '1|1|1|5|2026-01-15|" + std::to_string(k <= 20 ? k : 1000 + k - 20) +
                  "', 'bench', 1, 1, 7, '2026-01-20T00:00:00')";
    // A key that is already locked is skipped and returns no row, so the number of rows returned
    // is the number of locks obtained.
    travas += " ON CONFLICT (tabela, chave) DO NOTHING RETURNING tabela, chave";
    sqlite3_prepare_v2(db, travas.c_str(), -1, &trava, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM krav_travas WHERE dono = 7 AND pid = 1", -1, &libera, nullptr);
    // The loop reads this row by position: column 1 is the header's rate and column 6 the region.
    // Reordering the select list would break it.
    sqlite3_prepare_v2(db,
                       "SELECT n.Nat_Oper, n.PERC_ICMS, n.FRETE_NO, o.ICMS, o.IPI, e.ICMS_SAI, e.REGIAOFISC, f.PERTRIBFRE "
                       "FROM Notas n LEFT JOIN Natuoper o ON o.Cod_NatOpe = n.Nat_Oper AND o.COMPLNATOP = COALESCE(n.COMPLNATOP, '') "
                       "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor LEFT JOIN Estado e ON "
                       "e.ESTADO = c.ESTADO LEFT JOIN Filial f ON f.Filial = 1 WHERE n.Filial = 1 AND n.Num_Nota = ? AND "
                       "n.Tipo_Nota = 1 AND n.Cod_Clifor = 5 AND n.DT_ENTRADA = '2026-01-15'",
                       -1, &cab, nullptr);
    // The region is tested in the join and not in the WHERE, so a product without an Aliqbase row
    // still returns its line, with nulls for base and rate.
    sqlite3_prepare_v2(db,
                       "SELECT i.Num_Item, i.QUANTIDADE, i.PRECO_UNIT, p.PER_IPI_S, a.BASEICMS, a.ALIQUOTA FROM Notai i "
                       "LEFT JOIN Estproma p ON p.Filial = 1 AND p.Cod_Reduz = i.Cod_Reduz LEFT JOIN Aliqbase a ON "
                       "a.Filial = 1 AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? WHERE i.Filial = 1 AND "
                       "i.Num_Nota = ? AND i.Tipo_Nota = 1 AND i.Cod_Clifor = 5 AND i.DT_ENTRADA = '2026-01-15' "
                       "ORDER BY i.Num_Item",
                       -1, &lin, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE Notai SET BT_ICMS = ?, BI_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ?, ALIQ_ICMS = ?, SIT_TRIBUT = '00', "
                       "BT_IPI = ?, BI_IPI = 0, BO_IPI = ?, VLR_IPI = ?, VLR_COMISS = ? WHERE Filial = 1 AND Num_Nota = ? AND "
                       "Tipo_Nota = 1 AND Cod_Clifor = 5 AND DT_ENTRADA = '2026-01-15' AND Num_Item = ?",
                       -1, &upl, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE Notas SET BT_ICMS = ?, VLR_ICMS = ?, VLR_IPI = ?, VLR_NOTA = ?, DT_LANCAM = '2026-01-20' "
                       "WHERE Filial = 1 AND Num_Nota = ? AND Tipo_Nota = 1 AND Cod_Clifor = 5 AND DT_ENTRADA = '2026-01-15'",
                       -1, &upc, nullptr);
    // The statements are prepared once outside the loop, so the timing covers binding, stepping
    // and the arithmetic but no SQL parsing.
    for (auto _ : st) {
        sqlite3_bind_int(cab, 1, NotaAlvo);
        double perc = 0;
        std::string regiao;
        if (sqlite3_step(cab) == SQLITE_ROW) {
            perc = sqlite3_column_double(cab, 1);
            // The text is copied into a string because SQLite's pointer stops being valid at the
            // reset below.
            regiao = reinterpret_cast<const char*>(sqlite3_column_text(cab, 6));
        }
        sqlite3_reset(cab);
        // The lines wait in memory because the discount factor depends on their total, which is
        // known only after the last one is read.
        struct L {
            int item;
            double bt, bi, icms, aliq, ipi, g, com;
        };
        std::vector<L> ls;
        sqlite3_bind_text(lin, 1, regiao.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(lin, 2, NotaAlvo);
        double soma = 0;
        while (sqlite3_step(lin) == SQLITE_ROW) {
            const double g = sqlite3_column_double(lin, 1) * sqlite3_column_double(lin, 2);
            // Without an Aliqbase row the whole value is taxed at the header's rate. Item 3 has
            // one: 4 x 12.5 = 50, base 60 % gives 30 taxed and 20 outside, and 17 % of 30 is 5.1.
            // Item 2 has none: 37.5 is taxed in full at 12 %, giving 4.5.
            const double base = sqlite3_column_type(lin, 4) == SQLITE_NULL ? 100 : sqlite3_column_double(lin, 4);
            const double aliq = sqlite3_column_type(lin, 5) == SQLITE_NULL ? perc : sqlite3_column_double(lin, 5);
            const double bt = g * base / 100;
            ls.push_back({sqlite3_column_int(lin, 0), bt, g - bt, bt * aliq / 100, aliq,
                          g * sqlite3_column_double(lin, 3) / 100, g, g * 0.02});
            soma += g;
        }
        sqlite3_reset(lin);
        // Spreads the discount of 10 in proportion to value: (1250 - 10) / 1250 = 0.992. A zero
        // total keeps the factor at 1 and avoids the division.
        const double fator = soma > 0 ? (soma - 10) / soma : 1;
        double totBt = 0, totIcms = 0, totIpi = 0;
        // IMMEDIATE takes the write lock at once, so the transaction does not start as a reader
        // and then have to upgrade.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        int travadas = 0;
        while (sqlite3_step(trava) == SQLITE_ROW)
            ++travadas;
        sqlite3_reset(trava);
        // The header and forty lines need 41 locks. Fewer means that a key was already held, and
        // the run is reported as failed.
        if (travadas != 41)
            st.SkipWithError("travas");
        // The factor reduces the ICMS bases and tax only; IPI and commission stay on the full
        // value. Item 3's base goes from 30 to 29.76, while its IPI remains 5.
        for (L& l : ls) {
            l.bt *= fator;
            l.bi *= fator;
            l.icms *= fator;
            totBt += l.bt;
            totIcms += l.icms;
            totIpi += l.ipi;
            // The order is that of the first nine placeholders of the Notai update. The two zeros
            // fill BO_ICMS and BO_IPI; BI_IPI is a literal in the SQL and has no place here.
            const double v[] = {l.bt, l.bi, 0, l.icms, l.aliq, l.g, 0, l.ipi, l.com};
            for (int k = 0; k < 9; ++k)
                sqlite3_bind_double(upl, k + 1, v[k]);
            sqlite3_bind_int(upl, 10, NotaAlvo);
            sqlite3_bind_int(upl, 11, l.item);
            sqlite3_step(upl);
            sqlite3_reset(upl);
        }
        sqlite3_bind_double(upc, 1, totBt);
        sqlite3_bind_double(upc, 2, totIcms);
        sqlite3_bind_double(upc, 3, totIpi);
        sqlite3_bind_double(upc, 4, totBt + totIpi);
        sqlite3_bind_int(upc, 5, NotaAlvo);
        sqlite3_step(upc);
        sqlite3_reset(upc);
        // Deleting the locks before the commit means other connections do not see them, and the
        // next iteration can insert the same keys again.
        sqlite3_step(libera);
        sqlite3_reset(libera);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(totBt);
    }
    // Statements must be finalized first, since sqlite3_close refuses to close a connection that
    // still has some.
    for (sqlite3_stmt* s : {cab, lin, upl, upc, trava, libera})
        sqlite3_finalize(s);
    sqlite3_close(db);
}

// A fixed iteration count becomes part of the benchmark's name, so the pair of names in main must
// carry the same number.
BENCHMARK(BM_PassoTotais)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SqlPassoTotais)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_PassoTotais/iterations:50", "BM_SqlPassoTotais/iterations:50"}},
                                    [] {
                                        // The tables are registered before the database is opened,
                                        // and both the database and the branch are in place before
                                        // BM_PassoTotais asks for bancoEmpresa().
                                        registraTabelasFilial();
                                        registraTabelasFatura();
                                        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
                                        contexto().FilialAtual = 1;
                                    });
}
