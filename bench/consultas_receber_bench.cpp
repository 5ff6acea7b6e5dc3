// The receivable inquiries on the generated company of a million items and
// a million receivables (KRAV_BENCH_ITENS sets another size), each beside
// the same reads and writes in bare SQL on the SQLite C API:
//   - the client inquiry's walk for a client with 5000 receivables: every
//     lock row, the receivables and their settlements with histories read,
//     the changed balances written, in one transaction;
//   - one step of the inquiry by due date over a month of due dates: the
//     list with each row's paid part, walked for the totals.
// The data are the settlement benchmark's (bench/comum/receber_gerado.h).
// Costs must follow the client's or the month's rows, not the table.

#include "comum/receber_gerado.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "receivables/consulta_cliente.h"
#include "receivables/consulta_vencimento.h"
#include "receivables/tabelas_receber.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

const QDate kHoje(2025, 1, 10);

QString arquivo()
{
    static const QString a = bench::arquivoReceber("consultas_receber");
    return a;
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
    ConsDupliVenctoLogica l;
    l.hoje = kHoje;
    l.abre();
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

// ---- the same reads and writes, bare ----------------------------------------------

class Cru {
public:
    Cru() : c_(arquivo(), true) {}

    void recalcula()
    {
        // The lock rows of every receivable, in one statement as the data
        // layer takes them, then the transaction.
        transacao("BEGIN IMMEDIATE");
        sqlite3_stmt* t = c_.prepara("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) SELECT "
                                     "'Duplicat', Filial || '|' || SISTEMA || '|' || Cod_Clifor || '|' || DUPLICATA || '|' || "
                                     "DATA_ENT, 'bench', 1, 1, 9, '2026-01-20T00:00:00' FROM Duplicat WHERE Filial = 1 AND "
                                     "SISTEMA = '0' AND Cod_Clifor = 1 ON CONFLICT (tabela, chave) DO NOTHING");
        sqlite3_step(t);
        transacao("COMMIT");
        transacao("BEGIN IMMEDIATE");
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
        std::unordered_map<std::string, double> pagos;
        sqlite3_stmt* b = c_.prepara("SELECT x.DUPLICATA, x.DATA_ENT, x.VALOR, x.DATA_PAG, x.Cod_Histo, h.Cod_Histo, h.Tipo_Histo "
                                     "FROM Baixadpl x LEFT JOIN Histcc h ON h.Cod_Histo = x.Cod_Histo WHERE COALESCE(x.Filial, 0) = 1 "
                                     "AND COALESCE(x.SISTEMA, '') = '0' AND COALESCE(x.Cod_Clifor, 0) = 1 ORDER BY x.DUPLICATA, "
                                     "x.DATA_ENT, COALESCE(x.Num_Seq, 0)");
        while (sqlite3_step(b) == SQLITE_ROW)
            if (sqlite3_column_bytes(b, 6) == 1)
                pagos[std::string(reinterpret_cast<const char*>(sqlite3_column_text(b, 0))) + '|' +
                      reinterpret_cast<const char*>(sqlite3_column_text(b, 1))] += sqlite3_column_double(b, 2);
        sqlite3_stmt* u = c_.prepara("UPDATE Duplicat SET Saldo = ?, Dias = ? WHERE Filial = 1 AND SISTEMA = '0' AND Cod_Clifor = 1 "
                                     "AND DUPLICATA = ? AND DATA_ENT = ?");
        for (const D& d : ds) {
            const double resta = d.valor - pagos[d.dup + '|' + d.ent];
            const double dias = d.ven.daysTo(kHoje);
            soma_ += resta;
            if (resta == d.saldo && dias == d.dias)
                continue;
            sqlite3_reset(u);
            sqlite3_bind_double(u, 1, resta);
            sqlite3_bind_double(u, 2, dias);
            sqlite3_bind_text(u, 3, d.dup.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(u, 4, d.ent.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(u);
        }
        transacao("COMMIT");
        sqlite3_step(c_.prepara("DELETE FROM krav_travas WHERE dono = 9 AND pid = 1"));
    }

    void passo()
    {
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
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < colunas; ++i)
                soma_ += sqlite3_column_bytes(s, i);
    }
    double soma_ = 0;

private:
    void transacao(const char* sql) { sqlite3_exec(c_.db_, sql, nullptr, nullptr, nullptr); }
    bench::SqlCru c_;
};

void BM_RecalculaClienteSql(benchmark::State& st)
{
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

} // namespace

BENCHMARK(BM_RecalculaCliente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaClienteSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassoVencimento)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassoVencimentoSql)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_RecalculaCliente", "BM_RecalculaClienteSql"},
                                                 {"BM_PassoVencimento", "BM_PassoVencimentoSql"}},
                                    [] {
                                        bench::abreEmpresaReceber(arquivo());
                                    });
}
