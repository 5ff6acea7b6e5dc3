// "Baixar" and "OK" of the settlement screen on one receivable of a client
// with 5000 receivables, on the generated company of a million items and a
// million receivables (KRAV_BENCH_ITENS sets another size), beside the same
// reads and writes in bare SQL on the SQLite C API: the closed-period reads,
// the next sequence, the lock rows, the rebuild (the receivable joined with
// its settlements and histories, then its balance), the receivable read
// back, the settlement row and the audit row in one transaction, and the
// list's first page, the receivable and its settlements read again. Each
// run's settlement is taken back outside the timing, so every run settles
// a receivable with the same settlements: the cost must follow those, not
// the client's receivables nor the table.

#include "comum/receber_gerado.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "receivables/baixa_tela.h"
#include "receivables/tabelas_receber.h"
#include "services/log_sistema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kGrande = bench::kTitulosClienteUm;
const QDate kHoje(2025, 1, 10);
const QDate kEntrada = bench::kEntradaAlvo;
const char* const kAlvo = bench::kTituloAlvo;
// The list's columns (the key and what the grid shows).
#define COLUNAS_LISTA                                                                                                      \
    "Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, VALOR, DATA_EMI, DATA_VEN, Saldo, Dias, TDoc_Cod, Dias_Prorr, " \
    "Vlr_Desag, Vlr_AdVal, Taxa_Cobr, Vlr_IOF, Vlr_CPMF, OBS2"

QString arquivo()
{
    static const QString a = bench::arquivoReceber("baixa");
    return a;
}

/// The target's settlements as the company was generated: the run's own go.
void desfazBaixa(Banco& b)
{
    b.executa(QStringLiteral("DELETE FROM Baixadpl WHERE COALESCE(Filial, 0) = 1 AND COALESCE(SISTEMA, '') = '0' AND "
                             "COALESCE(Cod_Clifor, 0) = 1 AND COALESCE(DUPLICATA, '') = ? AND COALESCE(DATA_ENT, '') = ? AND "
                             "Num_Seq > 1"),
              {QString::fromLatin1(kAlvo), kEntrada.toString(Qt::ISODate)});
}

// ---- the screen ---------------------------------------------------------------

struct Tela {
    Tela()
    {
        l.hoje = kHoje;
        l.FormShow();
        // What a grid of 16 rows asks of its cursor.
        l.duplicatas().SetPaginaInicial(17);
        l.edCodCliforChange(QStringLiteral("1"));
        l.Button1Click();
        l.duplicatas().Locate(QStringLiteral("DUPLICATA"), QVariantList{QString::fromLatin1(kAlvo)});
    }
    BaixaDupliLogica l;
};

void BM_BaixarEOk(benchmark::State& st)
{
    Tela t;
    for (auto _ : st) {
        t.l.BotaoIncluirClick();
        t.l.baixa.historico = 1;
        t.l.baixa.valor = Moeda::deInteiro(1);
        t.l.BotaoOkClick();
        st.PauseTiming();
        if (t.l.tela.abaBaixa || !t.l.ultimaBaixa || t.l.duplicatas()[QStringLiteral("DUPLICATA")].AsString() != QLatin1String(kAlvo))
            st.SkipWithError("a baixa não foi gravada");
        desfazBaixa(bancoEmpresa());
        st.ResumeTiming();
    }
}

// ---- the same reads and writes, bare ----------------------------------------------

class Cru {
public:
    Cru() : c_(arquivo(), true) {}

    void baixarEOk()
    {
        // "Baixar": the lock rows go with the rebuild's one commit, as the
        // data layer keeps them on SQLite.
        processamento();
        int seq = proximaSequencia();
        transacao("BEGIN IMMEDIATE");
        trava();
        refazSaldo();
        libera();
        transacao("COMMIT");
        leDuplicata();

        // "OK".
        processamento();
        transacao("BEGIN IMMEDIATE");
        trava();
        seq = proximaSequencia();
        sqlite3_stmt* s = c_.prepara("INSERT INTO Baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Num_Seq, DATA_PAG, "
                                     "DATA_CON, VALOR, Cod_Histo, TipoBaixa, DATA_LANC, Hora_Lanc, PAGOVEND, TDoc_Cod, NR_CHEQUE, "
                                     "OBS1, Obs2) VALUES (1, '0', 1, ?, ?, ?, ?, ?, 1.0, 1, NULL, ?, '10:00:00', 'ANA', 2, NULL, "
                                     "NULL, NULL)");
        sqlite3_bind_text(s, 1, kAlvo, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "2024-06-03", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, seq);
        for (int i : {4, 5, 6})
            sqlite3_bind_text(s, i, "2025-01-10", -1, SQLITE_STATIC);
        sqlite3_step(s);
        refazSaldo();
        sqlite3_stmt* log = c_.prepara(qPrintable(QStringLiteral("INSERT INTO %1 (Filial, Data, Hora, Janela, Acao, Usuario, Tabela, Log) "
                                                                 "VALUES (1, '2025-01-10', '10:00:00', 'FoBaixaDupli', 'I', 'ANA', "
                                                                 "NULL, 'Inclusao de Baixa de Duplicata ALVO |CodClifor 1')")
                                                      .arg(TabelaLogSistema(QDate::currentDate()))));
        sqlite3_step(log);
        libera();
        transacao("COMMIT");
        // The list reopened on its first page, the receivable found and
        // its settlements read.
        sqlite3_stmt* p = c_.prepara("SELECT " COLUNAS_LISTA " FROM Duplicat WHERE Filial = 1 AND SISTEMA = '0' AND Cod_Clifor = 1 "
                                     "ORDER BY COALESCE(DATA_VEN, ''), DUPLICATA, DATA_ENT LIMIT 17");
        while (sqlite3_step(p) == SQLITE_ROW)
            soma_ += sqlite3_column_double(p, 6);
        sqlite3_stmt* k = c_.prepara("SELECT " COLUNAS_LISTA " FROM Duplicat WHERE Filial = 1 AND SISTEMA = '0' AND Cod_Clifor = 1 "
                                     "AND DUPLICATA = ? AND DATA_ENT = '2024-06-03'");
        sqlite3_bind_text(k, 1, kAlvo, -1, SQLITE_STATIC);
        while (sqlite3_step(k) == SQLITE_ROW)
            soma_ += sqlite3_column_double(k, 6);
        sqlite3_stmt* b = c_.prepara("SELECT * FROM Baixadpl x WHERE COALESCE(x.Filial, 0) = 1 AND COALESCE(x.SISTEMA, '') = '0' AND "
                                     "COALESCE(x.Cod_Clifor, 0) = 1 AND COALESCE(x.DUPLICATA, '') = ? AND "
                                     "COALESCE(x.DATA_ENT, '') = '2024-06-03' ORDER BY COALESCE(x.Num_Seq, 0)");
        sqlite3_bind_text(b, 1, kAlvo, -1, SQLITE_STATIC);
        while (sqlite3_step(b) == SQLITE_ROW)
            soma_ += sqlite3_column_double(b, 6);
    }
    double soma_ = 0;

private:
    void transacao(const char* sql) { sqlite3_exec(c_.db_, sql, nullptr, nullptr, nullptr); }
    void processamento()
    {
        for (const char* sql : {"SELECT DataProces FROM Filial WHERE Filial = 1", "SELECT Data FROM CRECFG WHERE Filial = 1"}) {
            sqlite3_stmt* s = c_.prepara(sql);
            while (sqlite3_step(s) == SQLITE_ROW)
                soma_ += sqlite3_column_bytes(s, 0);
        }
    }
    int proximaSequencia()
    {
        sqlite3_stmt* s = c_.prepara("SELECT MAX(x.Num_Seq) FROM Baixadpl x WHERE COALESCE(x.Filial, 0) = 1 AND "
                                     "COALESCE(x.SISTEMA, '') = '0' AND COALESCE(x.Cod_Clifor, 0) = 1 AND "
                                     "COALESCE(x.DUPLICATA, '') = ? AND COALESCE(x.DATA_ENT, '') = '2024-06-03'");
        sqlite3_bind_text(s, 1, kAlvo, -1, SQLITE_STATIC);
        const int r = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        return r + 1;
    }
    void trava()
    {
        sqlite3_stmt* s = c_.prepara("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES "
                                     "('Duplicat', '1|0|1|ALVO|2024-06-03', 'bench', 1, 1, 7, '2026-01-20T00:00:00') "
                                     "ON CONFLICT (tabela, chave) DO NOTHING RETURNING tabela");
        while (sqlite3_step(s) == SQLITE_ROW)
            ;
    }
    void libera() { sqlite3_step(c_.prepara("DELETE FROM krav_travas WHERE dono = 7 AND pid = 1")); }
    void refazSaldo()
    {
        sqlite3_stmt* s = c_.prepara(
            "SELECT d.VALOR, d.DATA_VEN, d.Dias, bx.VALOR, bx.DATA_PAG, COALESCE(bx.Cod_Histo, 0), h.Cod_Histo, h.Tipo_Histo "
            "FROM Duplicat d LEFT JOIN Baixadpl bx ON COALESCE(bx.Filial, 0) = +d.Filial AND COALESCE(bx.SISTEMA, '') = "
            "+d.SISTEMA AND COALESCE(bx.Cod_Clifor, 0) = +d.Cod_Clifor AND COALESCE(bx.DUPLICATA, '') = +d.DUPLICATA AND "
            "COALESCE(bx.DATA_ENT, '') = +d.DATA_ENT LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
            "WHERE d.Filial = 1 AND d.SISTEMA = '0' AND d.Cod_Clifor = 1 AND d.DUPLICATA = ? AND d.DATA_ENT = '2024-06-03' "
            "ORDER BY COALESCE(bx.Num_Seq, 0)");
        sqlite3_bind_text(s, 1, kAlvo, -1, SQLITE_STATIC);
        double saldo = 0;
        bool primeira = true;
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (primeira)
                saldo = sqlite3_column_double(s, 0);
            primeira = false;
            if (sqlite3_column_type(s, 7) != SQLITE_NULL && sqlite3_column_bytes(s, 7) == 1)
                saldo -= sqlite3_column_double(s, 3);
        }
        sqlite3_stmt* u = c_.prepara("UPDATE Duplicat SET Saldo = ?, Dias = ? WHERE Filial = 1 AND SISTEMA = '0' AND Cod_Clifor = 1 "
                                     "AND DUPLICATA = ? AND DATA_ENT = '2024-06-03'");
        sqlite3_bind_double(u, 1, saldo);
        sqlite3_bind_double(u, 2, 191);
        sqlite3_bind_text(u, 3, kAlvo, -1, SQLITE_STATIC);
        sqlite3_step(u);
    }
    void leDuplicata()
    {
        sqlite3_stmt* s = c_.prepara("SELECT VALOR, Saldo, DATA_VEN, Nota, TDoc_Cod, Contratant, Dias FROM Duplicat WHERE Filial = 1 "
                                     "AND SISTEMA = '0' AND Cod_Clifor = 1 AND DUPLICATA = ? AND DATA_ENT = '2024-06-03'");
        sqlite3_bind_text(s, 1, kAlvo, -1, SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW)
            soma_ += sqlite3_column_double(s, 0);
    }
    bench::SqlCru c_;
};

void BM_BaixarEOkSql(benchmark::State& st)
{
    Cru c;
    for (auto _ : st) {
        c.baixarEOk();
        st.PauseTiming();
        desfazBaixa(bancoEmpresa());
        st.ResumeTiming();
    }
    benchmark::DoNotOptimize(c.soma_);
}

} // namespace

BENCHMARK(BM_BaixarEOk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaixarEOkSql)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_BaixarEOk", "BM_BaixarEOkSql"}}, [] {
        bench::abreEmpresaReceber(arquivo());
        // The month's audit table exists before the runs, as on a working
        // station.
        GravaLogSistema(1, QStringLiteral("FoBaixaDupli"), QStringLiteral("A"), QStringLiteral("ANA"), QString(),
                        QStringLiteral("bench"));
        desfazBaixa(bancoEmpresa());
    });
}
