// The receivable inquiries on the generated company of a million items and
// a million receivables (KRAV_BENCH_ITENS sets another size), each beside
// the same reads and writes in bare SQL on the SQLite C API:
//   - the client inquiry's walk for a client with 5000 receivables: the
//     rows held elsewhere read, the receivables and their settlements with
//     histories read, the changed balances written, in one transaction;
//   - one step of the inquiry by due date over a month of due dates: the
//     list with each row's paid part, walked for the totals;
//   - the inquiry across 10 stores for a client with 500 open receivables
//     in each (a store of 100,000 receivables, KRAV_BENCH_ITENS / 10): each
//     store attached, read and detached in turn, then sorted with days and
//     interest.
// The data are the settlement benchmark's (bench/comum/receber_gerado.h).
// Costs must follow the client's or the month's rows, not the table.

#include "comum/receber_gerado.h"
#include "comum/pasta_bench.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "receivables/consulta_cliente.h"
#include "receivables/consulta_lojas.h"
#include "receivables/consulta_vencimento.h"
#include "receivables/tabelas_receber.h"

#include <QDir>
#include <unordered_set>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// A fixed "today" for both sides, so days and interest do not change with the day of the run. A
// receivable due on 2024-06-01 is always 223 days late.
const QDate kHoje(2025, 1, 10);

// The static is filled at the first call, which comes from the setup in main(), and later calls
// return the same path, so the program's side and the bare side open one file.
QString arquivo()
{
    static const QString a = bench::arquivoReceber("consultas_receber");
    return a;
}

constexpr int kLojas = 10;
// Also the least number of receivables a store gets, and with kLojas the row count BM_Lojas
// demands: 10 x 500 = 5000. The stores' folder name carries only the item count, so files already
// made are reused after a change here until that folder is removed.
constexpr int kTitulosLoja = 500;

/// The stores' data root and the stores' directories below it.
QString raizLojas() { return bench::pastaBench().filePath(QStringLiteral("krav_bench_lojas_%1").arg(bench::itensBench())); }
std::vector<LojaConsulta> lojas()
{
    std::vector<LojaConsulta> r;
    // For i = 3 this gives the code "03" and the directory "Bench\Loja03". arquivoLoja() builds
    // the same place with forward slashes, <root>/Bench/Loja03/dados.sqlite, so the two must
    // change together.
    for (int i = 1; i <= kLojas; ++i)
        r.push_back({QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Bench\\Loja%1").arg(i, 2, 10, QLatin1Char('0'))});
    return r;
}
QString arquivoLoja(const LojaConsulta& l) { return raizLojas() + QStringLiteral("/Bench/Loja") + l.loja + QStringLiteral("/dados.sqlite"); }

/// Ten stores, each with its share of the receivables: client 1 with
/// kTitulosLoja open ones, 900 clients the rest. Made once per size.
void preparaLojas()
{
    // Set before the early return below, because a run that finds the stores ready needs the
    // variable too.
    qputenv("KRAV_DADOS", raizLojas().toLocal8Bit());
    // The marker is written after the last store is complete. A run interrupted halfway leaves
    // none, and the next one builds every store again.
    const QString pronto = raizLojas() + QStringLiteral("/.ok");
    if (QFile::exists(pronto))
        return;
    registraTabelasReceber();
    // A tenth of the items: 1,000,000 give 100,000 a store. A small size such as 2000 would give
    // 200, so it is raised to 500 to keep client 1 whole.
    const qint64 porLoja = std::max<qint64>(kTitulosLoja, bench::itensBench() / kLojas);
    for (const LojaConsulta& l : lojas()) {
        const QString f = arquivoLoja(l);
        QDir().mkpath(QFileInfo(f).absolutePath());
        // What an unfinished run left is dropped, or its rows would be mixed with the new ones.
        QFile::remove(f);
        auto b = Banco::abreSQLite(f);
        std::fprintf(stderr, "loja %s ...\n", qPrintable(l.loja));
        gerador::detalhe::Insercao dup(*b, QStringLiteral("Duplicat"),
                                       QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT;DATA_EMI;VALOR;Saldo;DATA_VEN;TDoc_Cod"));
        gerador::detalhe::Lotes lotes(*b, 5000);
        for (qint64 n = 0; n < porLoja; ++n) {
            // The first 500 rows are client 1's; the rest go round clients 2 to 900, so n = 500
            // falls to client 502.
            const int cliente = n < kTitulosLoja ? 1 : int(2 + n % 899);
            // Issue dates cycle through 1090 days, 2022-01-01 to 2024-12-25. Client 1 has only the
            // first 500 of them, so with 30 days to pay all its receivables are past due at kHoje.
            const QDate e = QDate(2022, 1, 1).addDays(n % 1090);
            const double valor = double(100 + n % 900);
            // Store 03 and n = 7 make the number "03000000007", unique within the store and across
            // stores. The balance is half of a value between 100 and 999, so it is never zero and
            // every row passes the "open" test of the inquiry.
            dup.insere({1, QStringLiteral("0"), cliente, QStringLiteral("%1%2").arg(l.loja).arg(n, 9, 10, QLatin1Char('0')), e, e, valor,
                        valor / 2, e.addDays(30), 2});
            lotes.linha();
        }
        lotes.fim();
        // Gathers the statistics SQLite's planner chooses indexes by, once the rows are in.
        b->executa(QStringLiteral("ANALYZE"));
    }
    QFile ok(pronto);
    ok.open(QIODevice::WriteOnly);
}

// ---- the program ---------------------------------------------------------------

void BM_RecalculaCliente(benchmark::State& st)
{
    for (auto _ : st) {
        const TotaisCliente t = RecalculaDuplicatasCliente(bancoEmpresa(), 1, QStringLiteral("0"), 1, kHoje, 1);
        benchmark::DoNotOptimize(t.saldo);
    }
}

void BM_PassoVencimento(benchmark::State& st)
{
    // Opened and filled in before the loop, so only the steps are timed.
    ConsDupliVenctoLogica l;
    l.hoje = kHoje;
    l.abre();
    // The same limits are written as literals in Cru::passo(); change both, or the two sides read
    // different rows. The issue dates span years so that the due dates do the narrowing.
    l.vencimentoDe = QStringLiteral("01/06/2024");
    l.vencimentoAte = QStringLiteral("30/06/2024");
    l.emissaoDe = QStringLiteral("01/01/2020");
    l.emissaoAte = QStringLiteral("31/12/2025");
    l.tipo = QStringLiteral("TODAS");
    for (auto _ : st) {
        l.IniciarClick();  // a run starts with its first step
        benchmark::DoNotOptimize(l.total);
        l.IniciarClick();  // and stops
    }
}

void BM_Lojas(benchmark::State& st)
{
    const std::vector<LojaConsulta> l = lojas();
    for (auto _ : st) {
        const ConsultaLojas c = ConsultaDuplicatasLojas(bancoEmpresa(), l, 1, QStringLiteral("0"), 1, kHoje);
        // A store that was not read would make the routine look fast. The error takes this run's
        // figures out of the report, which prints the message instead.
        if (!c.valida || c.linhas.size() != size_t(kLojas * kTitulosLoja))
            st.SkipWithError(qPrintable(QStringLiteral("lojas: %1 linhas %2").arg(c.linhas.size()).arg(c.falha)));
        benchmark::DoNotOptimize(c.total);
    }
}

// ---- the same reads and writes, bare ----------------------------------------------

class Cru {
public:
    // Opened for writing because recalcula() updates balances.
    Cru() : c_(arquivo(), true) {}

    void recalcula()
    {
        // One write transaction: no one takes a lock row until it ends, so
        // the rows already held are read by the client's key prefix and
        // their receivables left as they are.
        transacao("BEGIN IMMEDIATE");
        std::unordered_set<std::string> presas;
        // The prefix "1|0|1|" has six characters, so substr from 7 leaves "DUPLICATA|DATA_ENT",
        // the form looked up below. '}' is the character right after '|', which makes the range
        // exactly that prefix: a key of client 10, "1|0|10|...", sorts below it and stays out.
        sqlite3_stmt* t = c_.prepara("SELECT substr(chave, 7) FROM krav_travas WHERE tabela = 'duplicat' AND chave >= '1|0|1|' "
                                     "AND chave < '1|0|1}'");
        while (sqlite3_step(t) == SQLITE_ROW)
            presas.insert(reinterpret_cast<const char*>(sqlite3_column_text(t, 0)));
        // The entry date stays text, since it serves only as part of the key and is bound back
        // unchanged; the due date is parsed because days are counted from it.
        struct D {
            std::string dup, ent;
            double valor, saldo, dias;
            QDate ven;
        };
        std::vector<D> ds;
        sqlite3_stmt* s = c_.prepara("SELECT DUPLICATA, DATA_ENT, VALOR, DATA_VEN, Saldo, Dias FROM Duplicat WHERE Filial = 1 AND "
                                     "SISTEMA = '0' AND Cod_Clifor = 1 ORDER BY Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT");
        while (sqlite3_step(s) == SQLITE_ROW)
            ds.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_double(s, 2),
                          sqlite3_column_double(s, 4), sqlite3_column_double(s, 5),
                          QDate::fromString(QString::fromLatin1(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))),
                                            Qt::ISODate)});
        // Sum paid for each receivable, by "DUPLICATA|DATA_ENT".
        std::unordered_map<std::string, double> pagos;
        sqlite3_stmt* b = c_.prepara("SELECT x.DUPLICATA, x.DATA_ENT, x.VALOR, x.DATA_PAG, x.Cod_Histo, h.Cod_Histo, h.Tipo_Histo "
                                     "FROM Baixadpl x LEFT JOIN Histcc h ON h.Cod_Histo = x.Cod_Histo WHERE COALESCE(x.Filial, 0) = 1 "
                                     "AND COALESCE(x.SISTEMA, '') = '0' AND COALESCE(x.Cod_Clifor, 0) = 1 ORDER BY x.DUPLICATA, "
                                     "x.DATA_ENT, COALESCE(x.Num_Seq, 0)");
        // A settlement whose history does not exist has a NULL Tipo_Histo, zero bytes long, and is
        // not added.
        while (sqlite3_step(b) == SQLITE_ROW)
            if (sqlite3_column_bytes(b, 6) == 1)
                pagos[std::string(reinterpret_cast<const char*>(sqlite3_column_text(b, 0))) + '|' +
                      reinterpret_cast<const char*>(sqlite3_column_text(b, 1))] += sqlite3_column_double(b, 2);
        sqlite3_stmt* u = c_.prepara("UPDATE Duplicat SET Saldo = ?, Dias = ? WHERE Filial = 1 AND SISTEMA = '0' AND Cod_Clifor = 1 "
                                     "AND DUPLICATA = ? AND DATA_ENT = ?");
        for (const D& d : ds) {
            if (!presas.empty() && presas.count(d.dup + '|' + d.ent))
                continue;
            // A receivable without settlements gets 0 from the map's operator[], so its whole
            // value remains; 300 with 100 paid leaves 200.
            const double resta = d.valor - pagos[d.dup + '|' + d.ent];
            // Negative before the due date: due on 2025-01-20 gives -10. lojas() cuts this at
            // zero, this routine does not.
            const double dias = d.ven.daysTo(kHoje);
            soma_ += resta;
            // Only changed rows are written. A second pass over the same data finds balance and
            // days equal and runs no UPDATE, so it measures the reads and the comparison.
            if (resta == d.saldo && dias == d.dias)
                continue;
            // The statement serves every row, and SQLite refuses new bindings on one that was
            // stepped and not reset.
            sqlite3_reset(u);
            sqlite3_bind_double(u, 1, resta);
            sqlite3_bind_double(u, 2, dias);
            sqlite3_bind_text(u, 3, d.dup.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(u, 4, d.ent.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(u);
        }
        transacao("COMMIT");
    }

    void passo()
    {
        // The unary + takes the column affinity off d's columns, so they meet the COALESCE
        // expressions of the settlements without a conversion. The sum is NULL for a receivable
        // with nothing paid.
        sqlite3_stmt* s = c_.prepara(
            "SELECT d.*, c.NOME, b.ABREV, k.NOME, (SELECT SUM(x.VALOR) FROM Baixadpl x JOIN Histcc h ON h.Cod_Histo = x.Cod_Histo "
            "WHERE COALESCE(x.Filial, 0) = +d.Filial AND COALESCE(x.SISTEMA, '') = +d.SISTEMA AND COALESCE(x.Cod_Clifor, 0) = "
            "+d.Cod_Clifor AND COALESCE(x.DUPLICATA, '') = +d.DUPLICATA AND COALESCE(x.DATA_ENT, '') = +d.DATA_ENT AND "
            "h.Tipo_Histo = '1') FROM Duplicat d JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
            "LEFT JOIN Banco b ON b.Filial = d.Filial AND b.Cod_Banco = d.Cod_Banco LEFT JOIN Clifor k ON k.Filial = d.Filial AND "
            "k.Cod_Clifor = d.Contratant WHERE d.Filial = 1 AND d.SISTEMA = '0' AND d.DATA_EMI >= '2020-01-01' AND "
            "d.DATA_EMI <= '2025-12-31' AND COALESCE(d.DATA_VEN, '') >= '2024-06-01' AND COALESCE(d.DATA_VEN, '') <= "
            "'2024-06-30' ORDER BY d.Filial, d.SISTEMA, COALESCE(d.DATA_VEN, ''), d.Cod_Clifor, d.DUPLICATA");
        const int colunas = sqlite3_column_count(s);
        // Each cell is measured as text, which makes SQLite convert the numbers too; a NULL adds
        // 0.
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < colunas; ++i)
                soma_ += sqlite3_column_bytes(s, i);
    }
    /// Each store attached, its client's open receivables read with the
    /// company's document types, detached; then by due date with days and
    /// interest.
    void lojas()
    {
        // `loja` is the store's position from 1, used to order equal due dates.
        struct L {
            int loja;
            std::string duplicata;
            QDate emissao, vencimento;
            double valor, saldo;
            std::string tipo;
        };
        std::vector<L> ls;
        sqlite3_stmt* anexa = c_.prepara("ATTACH DATABASE ? AS loja");
        int i = 0;
        // The :: is needed: inside the class, lojas() would be this very method.
        for (const LojaConsulta& l : ::lojas()) {
            ++i;
            const QByteArray f = arquivoLoja(l).toUtf8();
            sqlite3_reset(anexa);
            sqlite3_bind_text(anexa, 1, f.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(anexa);
            sqlite3_stmt* s;
            // Prepared for each store and finalized before the DETACH, which SQLite refuses while
            // a statement is still reading the attached database. The document types come from the
            // company's own file, so a receivable whose type is not there drops out of the join.
            sqlite3_prepare_v2(c_.db_, "SELECT A.DUPLICATA, A.DATA_EMI, A.DATA_VEN, A.VALOR, A.SALDO, B.TDOC_NOME FROM loja.Duplicat A "
                                       "JOIN TIPOD_CC B ON B.TDoc_Cod = A.TDoc_Cod WHERE A.Filial = 1 AND A.SISTEMA = '0' AND "
                                       "A.Cod_Clifor = 1 AND A.SALDO > 0", -1, &s, nullptr);
            const auto texto = [&](int k) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, k))); };
            while (sqlite3_step(s) == SQLITE_ROW)
                ls.push_back({i, texto(0).toStdString(), QDate::fromString(texto(1), Qt::ISODate),
                              QDate::fromString(texto(2), Qt::ISODate), sqlite3_column_double(s, 3), sqlite3_column_double(s, 4),
                              texto(5).toStdString()});
            sqlite3_finalize(s);
            sqlite3_exec(c_.db_, "DETACH DATABASE loja", nullptr, nullptr, nullptr);
        }
        // By due date, then store; being stable, the sort keeps the order read within a store.
        std::stable_sort(ls.begin(), ls.end(), [](const L& a, const L& b) {
            return a.vencimento != b.vencimento ? a.vencimento < b.vencimento : a.loja < b.loja;
        });
        for (const L& l : ls) {
            // Nothing is charged before the due date. A balance of 50 due on 2022-01-31 is 1075
            // days late, so it adds 50 + 50 x 0.001 x 1075 = 103.75.
            const qint64 dias = std::max<qint64>(0, l.vencimento.daysTo(kHoje));
            soma_ += l.saldo + l.saldo * 0.001 * double(dias);
        }
    }
    // Grows over all iterations and is handed to DoNotOptimize at the end, so the compiler cannot
    // drop the work; its value is not checked.
    double soma_ = 0;

private:
    void transacao(const char* sql) { sqlite3_exec(c_.db_, sql, nullptr, nullptr, nullptr); }
    bench::SqlCru c_;
};

void BM_RecalculaClienteSql(benchmark::State& st)
{
    // Built outside the loop: opening the connection is not timed, and the statements kept by
    // SqlCru are prepared in the first iteration and only reset in the next ones.
    Cru c;
    for (auto _ : st)
        c.recalcula();
    benchmark::DoNotOptimize(c.soma_);
}

void BM_PassoVencimentoSql(benchmark::State& st)
{
    Cru c;
    for (auto _ : st)
        c.passo();
    benchmark::DoNotOptimize(c.soma_);
}

void BM_LojasSql(benchmark::State& st)
{
    // Here only the ATTACH statement is kept between iterations; each store's SELECT is prepared
    // again, within the measured time.
    Cru c;
    for (auto _ : st)
        c.lojas();
    benchmark::DoNotOptimize(c.soma_);
}

} // namespace

// The function names become the case names, and main() pairs them by these exact strings; a pair
// with a name that did not run is left out of the ratio table. The unit affects the usual table
// only, as the ratio table picks its own.
BENCHMARK(BM_RecalculaCliente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaClienteSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassoVencimento)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassoVencimentoSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lojas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LojasSql)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The names lack the "/krav" and "/sql" endings, so the report cannot find the pairs by itself
    // and gets them here, routine first.
    return bench::executaBenchmarks(argc, argv, {{"BM_RecalculaCliente", "BM_RecalculaClienteSql"},
                                                 {"BM_PassoVencimento", "BM_PassoVencimentoSql"},
                                                 {"BM_Lojas", "BM_LojasSql"}},
                                    [] {
                                        // Runs before any case. The stores come first, which sets
                                        // KRAV_DADOS before the company is opened, and the company
                                        // must be open before bancoEmpresa() is used.
                                        preparaLojas();
                                        bench::abreEmpresaReceber(arquivo());
                                        // The stores' receivables carry document type 2, and the
                                        // bare query joins on it: without this row it would return
                                        // none. The NOT EXISTS lets later runs on the same file
                                        // pass without a second row.
                                        bancoEmpresa().executa(
                                            "INSERT INTO TIPOD_CC (TDoc_Cod, TDOC_NOME) SELECT 2, 'DUPLICATA' WHERE NOT "
                                            "EXISTS (SELECT 1 FROM TIPOD_CC WHERE TDoc_Cod = 2)");
                                    });
}
