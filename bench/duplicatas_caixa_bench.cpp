// The closing screen's "Gravar" of a till sale: ten instalments computed
// from the client's term and written with their due-date keys in one
// transaction, for a client who already has 10,000 receivables, in the
// till's generated company (KRAV_BENCH_ITENS sets its size), beside the
// same reads and writes in bare SQL on the SQLite C API. The sale's
// receivables are removed outside the timing before each round. Compare
// two company sizes: the cost must follow the sale's rows, not the client's
// receivables.

#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "pos/duplicatas_cupom.h"
#include "products/tabelas_produtos.h"
#include "receivables/tabelas_receber.h"
#include "services/duplica2.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Code of the payment term. Setup replaces any Vencto row of this branch with this code, and both
// benchmarks then use it.
constexpr int kPrazo = 77;
// Serves as both the number of receivables to insert and the threshold that decides whether the
// history is already there.
constexpr int kHistorico = 10000;

// Prepares the company once and leaves process-wide state behind: the company database, the open
// branch, the dialogs and the context. Its steps also work on a file reused from an earlier run,
// since rows are added only when missing, updated, or deleted and written again.
bench::EmpresaComDocumento& empresa()
{
    static bench::EmpresaComDocumento e = [] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasProdutos();
        registraTabelasReceber();
        auto r = bench::empresaComDocumento(
            bench::pastaBench().filePath(QStringLiteral("krav_bench_caixa_%1.sqlite").arg(bench::itensBench())));
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        garanteTabelasReceber(b);
        for (const char* t : {"Filial", "Notas", "Vencto", "Clifor", "duplica2"})
            b.garanteTabela(QString::fromLatin1(t));
        const int filial = r.chave[0].toInt(), cliente = r.chave[3].toInt();
        if (!b.escalar(QStringLiteral("SELECT 1 FROM Filial WHERE Filial = ?"), {filial}).isValid())
            b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME) VALUES (?, 'MATRIZ')"), {filial});
        // Ten letters, one for each instalment. The bare SQL version takes the letter at k - 1, so
        // the first gets A and the tenth J; more instalments would need more letters.
        b.executa(QStringLiteral("UPDATE Filial SET TIPO_DUPL = 'ABCDEFGHIJ', TDoc_Cod = 1 WHERE Filial = ?"), {filial});
        // Opened after the update above, so the branch row already carries its letters and
        // document type.
        bench::abreFilialFatura(filial);
        instalaDialogos(std::make_unique<bench::DialogosSemPerguntas>());
        contexto().FilialAtual = filial;
        contexto().FatModNf = 1;
        // One transaction covers the term and the whole history. Left to commit singly, the 10,000
        // receivables and their keys would each cost a commit of their own.
        Transacao tr(b);
        // Ten slots of 30 days, 10 % each.
        b.executa(QStringLiteral("DELETE FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?"), {filial, kPrazo});
        QStringList colunas{QStringLiteral("Filial"), QStringLiteral("Vct_Codigo")};
        QVariantList valores{filial, kPrazo};
        // Column names and values grow in step: k = 1 adds Vct_Venc1 = 30 and Vct_Perc1 = 10, and
        // k = 10 adds Vct_Venc10 = 300. The percentages add up to 100, so the instalments cover
        // the whole sale.
        for (int k = 1; k <= 10; ++k) {
            colunas << QStringLiteral("Vct_Venc%1").arg(k) << QStringLiteral("Vct_Perc%1").arg(k);
            valores << 30 * k << 10;
        }
        // The question marks are counted from the column list, 22 here: two for the key and two
        // for each of the ten slots.
        b.executa(QStringLiteral("INSERT INTO Vencto (%1) VALUES (%2)")
                      .arg(colunas.join(QLatin1Char(',')), QStringList(colunas.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                  valores);
        // The client's history: 10,000 receivables of other sales.
        if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Duplicat WHERE Filial = ? AND Cod_Clifor = ? AND DUPLICATA LIKE 'H%'"),
                      {filial, cliente})
                .toInt() < kHistorico) {
            const QDate d0(2020, 1, 1);
            for (int k = 0; k < kHistorico; ++k) {
                // Integer division puts ten receivables on each entry date, spreading the 10,000
                // over 1,000 consecutive days from the start of 2020.
                const QDate ent = d0.addDays(k / 10);
                // Padded to eight digits: k = 42 gives H00000042.
                const QString dup = QStringLiteral("H%1").arg(k, 8, 10, QLatin1Char('0'));
                b.executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_VEN, Nota, VALOR, "
                                         "Saldo) VALUES (?, '0', ?, ?, ?, ?, ?, 10, 10)"),
                          {filial, cliente, dup, b.paraMotor(ent, TipoCampo::Date), b.paraMotor(ent.addDays(30), TipoCampo::Date),
                           800000 + k});
                // Each receivable needs its due-date key as well. The values follow the order
                // branch, system, due date, number, client, entry date.
                AtualizaDuplica2(b, {filial, QStringLiteral("0"), ent.addDays(30), dup, cliente, ent});
            }
        }
        tr.confirma();
        return r;
    }();
    return e;
}

/// The sale's receivables and keys gone, as before its "Gravar".
void limpa(const bench::EmpresaComDocumento& e)
{
    Banco& b = bancoEmpresa();
    // The date is converted to the form the engine stores, as the equality tests below compare it
    // with stored values.
    const QVariant data = b.paraMotor(e.chave[4].toDate(), TipoCampo::Date);
    Transacao tr(b);
    // The keys are removed by client and entry date, so the prefix test is what spares any history
    // key that falls on the sale's date. Duplicat below can be narrowed by note number instead.
    b.executa(QStringLiteral("DELETE FROM duplica2 WHERE Filial = ? AND Cod_Clifor = ? AND Data_Ent = ? AND Duplicata NOT LIKE 'H%'"),
              {e.chave[0], e.chave[3], data});
    b.executa(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ?"),
              {e.chave[0], e.chave[3], data, e.chave[1]});
    // Committed before returning because SQLite allows one writer at a time, and the bare SQL
    // benchmark next asks for the write lock on another connection.
    tr.confirma();
}

// Input of the closing for the generated sale. The total of 1,000 at 10 % a slot makes ten
// instalments of 100, the amounts the bare SQL version writes as literals.
DadosFechamentoCupom dados(const bench::EmpresaComDocumento& e)
{
    DadosFechamentoCupom d;
    d.filial = e.chave[0].toInt();
    d.numNota = e.chave[1].toInt();
    d.cliente = e.chave[3].toInt();
    d.entrada = e.chave[4].toDate();
    d.totalNota = Moeda::deDouble(1000);
    d.codPrazo = kPrazo;
    d.tdoc = 1;
    return d;
}

void BM_GravarDuplicatas(benchmark::State& st)
{
    bench::EmpresaComDocumento& e = empresa();
    Banco& b = bancoEmpresa();
    for (auto _ : st) {
        // Without the removal, each round after the first would meet the receivables of the one
        // before. It is paused out of the timing because it is not part of the work measured.
        st.PauseTiming();
        limpa(e);
        st.ResumeTiming();
        // Built anew each round, so no instalments or pending writes carry over from the previous
        // one.
        DadosFechamentoCupom d = dados(e);
        EscritasFechamento escritas;
        DuplicatasCupom dup(b, d, escritas);
        // The row count is looked at only once the click was accepted. Ten is the number of slots
        // in the term written by setup.
        if (!dup.btGravarClick() || dup.linhas().size() != 10)
            st.SkipWithError("vencimentos não gerados");
        // The writes object was handed to dup above; the database is written here, still inside
        // the timing.
        escritas.grava(b);
    }
}

void BM_GravarDuplicatasSqlCru(benchmark::State& st)
{
    bench::EmpresaComDocumento& e = empresa();
    bench::SqlCru cru(e.arquivo, true);
    sqlite3* db = cru.db_;
    // With synchronous at FULL, each commit in WAL mode waits for the log to be synced, so the
    // time includes making the sale durable.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const int filial = e.chave[0].toInt(), nota = e.chave[1].toInt(), cliente = e.chave[3].toInt();
    const QDate entrada = e.chave[4].toDate();
    const QByteArray data = entrada.toString(Qt::ISODate).toUtf8();
    for (auto _ : st) {
        st.PauseTiming();
        cru.terminaLeituras();
        limpa(e);
        st.ResumeTiming();
        // The branch, the client, the header and the term.
        sqlite3_stmt* s = cru.prepara("SELECT TIPO_DUPL, TDoc_Cod, Cod_Histo, Reduzido, Cod_CCusto FROM Filial WHERE Filial = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_step(s);
        // SQLite returns a null pointer for a NULL column, which std::string cannot be built from,
        // hence the empty fallback. The text is copied because SQLite's pointer does not survive a
        // reset of the statement.
        const std::string letras = reinterpret_cast<const char*>(sqlite3_column_text(s, 0) ? sqlite3_column_text(s, 0) : (const unsigned char*)"");
        s = cru.prepara("SELECT MaxDiasPrz, LIMITCRED FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_step(s);
        s = cru.prepara("SELECT VLR_NOTA, VLR_ICMS, VLR_IPI, Cod_Vend1, Cod_Vend2 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND "
                        "Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, nota);
        sqlite3_bind_int(s, 3, cliente);
        sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_step(s);
        s = cru.prepara("SELECT * FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, kPrazo);
        sqlite3_step(s);
        // A SELECT stepped once stays on its row and keeps its read snapshot open. The reads are
        // ended here so the write transaction starts from the current state of the file.
        cru.terminaLeituras();
        // IMMEDIATE takes the write lock at the start, not at the first INSERT. The ten
        // receivables and ten keys then share one commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int k = 1; k <= 10; ++k) {
            const std::string dup = QStringLiteral("%1-%2").arg(nota, 7, 10, QLatin1Char('0')).toStdString() + letras.substr(size_t(k - 1), 1);
            // Due dates repeat the term's slots by arithmetic: 30 days after entry for k = 1, 300
            // for k = 10.
            const QByteArray ven = entrada.addDays(30 * k).toString(Qt::ISODate).toUtf8();
            s = cru.prepara("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_EMI, DATA_VEN, Nota, VALOR, "
                            "Saldo, VALOR_NOTA, VALOR_ICMS, VALOR_IPI, VALOR_MERC, TDoc_Cod, Cod_Banco, Cod_Histo, Reduzido, "
                            "Cod_CCusto, Cod_Vend1, Cod_Vend2, COMISS1, COMISS2, OBS1, OBS2, Vlr_Inss, DEVE_JURO, TIPO_VCTO, "
                            "Usuario, TipoMovimento) VALUES (?, '0', ?, ?, ?, ?, ?, ?, 100, 100, 1000, 0, 0, 1000, 1, 0, 0, 0, "
                            "0, 0, 0, 0, 0, '', '', 0, 'N', ' ', NULL, NULL)");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, cliente);
            // SQLITE_TRANSIENT makes SQLite copy the text, needed because dup and ven die at the
            // end of each pass. The entry date lives outside the loop, so it is bound without a
            // copy.
            sqlite3_bind_text(s, 3, dup.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 6, ven.constData(), int(ven.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 7, nota);
            if (sqlite3_step(s) != SQLITE_DONE)
                st.SkipWithError(sqlite3_errmsg(db));
            // A key that already exists is left as it is and raises no error.
            s = cru.prepara("INSERT INTO duplica2 (Filial, Sistema, Data_Ven, Duplicata, Cod_Clifor, Data_Ent) VALUES (?, '0', ?, ?, ?, ?) "
                            "ON CONFLICT DO NOTHING");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_text(s, 2, ven.constData(), int(ven.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, dup.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 4, cliente);
            sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
            sqlite3_step(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        cru.terminaLeituras();
    }
}

// These macros register the benchmarks before main starts, but the company is built later, from
// the callback given in main.
BENCHMARK(BM_GravarDuplicatas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GravarDuplicatasSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_GravarDuplicatas", "BM_GravarDuplicatasSqlCru"}}, [] { empresa(); });
}
