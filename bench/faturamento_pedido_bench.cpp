// Invoicing a 100-item order (the chain up to the invoice screen's save:
// the checks, the reads, the number and the one transaction that writes the
// header, the items, the order items' deliveries and the products' last
// sale) beside the same reads and writes in bare SQL (the SQLite C API, or
// libpq with KRAV_BENCH_MOTORES=postgres) in one transaction, on a company
// of a million items (KRAV_BENCH_ITENS sets another size). The cost must
// follow the order's items, not the tables. A third case runs the chain
// with the item tax engine and the invoice screen's save, for its share of
// the whole command.
//
// The company is the order benchmark's (pedidos_bench builds it: a copy of
// its file, or its schema on the test server): order 9999999 with a
// hundred lines, given the branch row, nature and history the invoicing
// needs. Each repetition invoices it again: the invoice is removed and the
// deliveries cleared outside the timing.

#include "comum/contagem_idas.h"
#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/dias_atraso.h"
#include "orders/faturamento_pedido.h"
#include "orders/movpedidos_logica.h"
#include "services/saldo_limite_credito.h"

#include <QDialog>
#include <QFile>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace krav;

namespace {

// The timed chain, the bare SQL and the cleanup between repetitions take the branch and the order
// from these constants, so both sides work on the same rows. The order must already exist in the
// company: nothing here creates it.
constexpr int kFilial = 1;
constexpr int kPedido = 9999999;
constexpr int kInstalacao = 165; // no layout chooser, no last-number check

// A substring test that ignores case, so "SQLite,Postgres" also selects PostgreSQL. One process
// therefore measures one engine, and the answer must not change after the company has been opened.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }
// The item count is part of the schema's name, so companies of different sizes do not mix. With a
// million items the name handed on is bench_pedidos_1000000.
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_pedidos_%1").arg(bench::itensBench())); }

// Says yes to the invoicing's confirmation, no to the save's questions (its
// print among them).
class Sim : public Dialogos {
public:
    // Picks the answer from the question's text first and from its buttons second, so the chain
    // never waits for a user.
    Botao mensagem(const Pergunta& p) override
    {
        if (qEnvironmentVariableIsSet("KRAV_BENCH_TRACE"))
            std::fprintf(stderr, "  mensagem: %s\n", qPrintable(p.texto));
        // Matches the start of the text. If the invoicing's question is reworded, it falls to the
        // rule below and is answered with No when that button is offered.
        if (p.texto.startsWith(QLatin1String("Confirma faturamento")))
            return Botao::Sim;
        // No is preferred to Cancel, and Cancel to Ok: a question with Yes, No and Cancel gets No,
        // one with Ok and Cancel gets Cancel, and a plain notice gets Ok.
        return p.botoes & Botao::Nao ? Botao::Nao : p.botoes & Botao::Cancelar ? Botao::Cancelar : Botao::Ok;
    }
    // An empty optional, as if the input had been given up. The next method's 0 is Qt's Rejected,
    // so a dialog run through here counts as closed without acceptance.
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// What the benchmarks need to find the order again. On PostgreSQL arquivo stays empty, because the
// bare side there connects by schema name.
struct Empresa {
    QString arquivo; ///< SQLite: the copy of the order company
    int cliente = 0;
};

// Opens and prepares the company on the first call and returns the same object afterwards. The
// benchmarks call it before their loops, so the preparation stays out of the timing, and the
// static keeps it from running again when the library calls a benchmark several times to settle
// its iterations.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        registraTabelasMovPed();
        registraTabelasFilial();
        if (noPostgres()) {
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
            // The table serves as the sign that the order benchmark has filled this schema.
            // Without it there is no order to invoice, so the process ends with code 2 instead of
            // measuring an empty company.
            if (!bancoEmpresa().existeTabela(QStringLiteral("bench_pedidos"))) {
                std::fprintf(stderr, "rode antes KRAV_BENCH_MOTORES=postgres build/bench/pedidos_bench (esquema %s)\n",
                             qPrintable(esquemaPg()));
                std::exit(2);
            }
        } else {
            r.arquivo = bench::arquivoPreparado("faturamento_pedido", [](const QString& destino) {
                const QString origem = bench::arquivoBench("pedidos");
                // The .ok file beside the source must exist, so a company without its mark is not
                // copied. QFile::copy does not overwrite, so a destination that already exists
                // also ends the run here.
                if (!QFile::exists(origem + QStringLiteral(".ok")) || !QFile::copy(origem, destino)) {
                    std::fprintf(stderr, "rode antes build/bench/pedidos_bench (empresa %s)\n", qPrintable(origem));
                    std::exit(2);
                }
            });
            defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        }
        Banco& b = bancoEmpresa();
        // The client comes from the order itself. It is part of the key in the bare statements, so
        // a wrong client would make them match no lines.
        r.cliente = b.escalar(QStringLiteral("SELECT Cod_Clifor FROM Pdcps WHERE Num_PdCp = ?"), {kPedido}).toInt();
        // a nature, an exit history and a state the order can be invoiced with
        for (const char* t : {"Natuoper", "HISTEST", "Estado", "Conceito", "Carimbo", "Obserfat", "Precocli", "Filial"})
            b.garanteTabela(QString::fromLatin1(t));
        // Deleting before inserting lets the setup run again over a company that already holds
        // these rows. The codes 5102 and 51 must agree with the order's update below and with the
        // bare statements' literals.
        b.executa(QStringLiteral("DELETE FROM Natuoper WHERE Cod_NatOpe = 5102"));
        b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, DESC_NATOP, ICMS, IPI, PIS, COFINS, GERA_DUPL) "
                                 "VALUES (5102, '', 'VENDA', 'T', 'O', 'O', 'O', 'S')"));
        b.executa(QStringLiteral("DELETE FROM Estado WHERE ESTADO = 'RS'"));
        b.executa(QStringLiteral("INSERT INTO Estado (ESTADO, DESCRICAO, ICMS_SAI, REGIAOFISC) VALUES ('RS', 'RIO GRANDE DO SUL', 17, '1')"));
        b.executa(QStringLiteral("DELETE FROM HISTEST WHERE Est_Hist = 51"));
        b.executa(QStringLiteral("INSERT INTO HISTEST (Est_Hist, DESCR_HIST, Param_Hist) VALUES (51, 'VENDA', 51)"));
        b.executa(QStringLiteral("UPDATE Pdcps SET Nat_Oper = 5102, Est_Hist = 51 WHERE Num_PdCp = ?"), {kPedido});
        // A run that stopped halfway may have left lines delivered. With QT_ENTREGE back at zero,
        // a line's open quantity is its quantity less what was cancelled.
        b.executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = 0 WHERE Filial = ? AND Num_Pdcp = ?"), {kFilial, kPedido});
        b.executa(QStringLiteral("UPDATE Clifor SET ESTADO = 'RS', CGC = '12345678901', Ativo = ? WHERE Filial = ? AND Cod_Clifor = ?"),
                  {true, kFilial, r.cliente});
        // A branch row already present keeps its UltimaNota. A new one starts at 0, so the first
        // invoice takes number 1.
        if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Filial WHERE Filial = ?"), {kFilial}).toInt())
            b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME, UltimaNota) VALUES (?, 'MATRIZ', 0)"), {kFilial});
        // Applied whether the row was just inserted or came with the company, so both start from
        // the same settings.
        b.executa(QStringLiteral("UPDATE Filial SET FATQTITNF = 999, BLOQSLDNEG = 'N', FIL_ESTADO = 'RS' WHERE Filial = ?"), {kFilial});
        // the branch keeps receivables: the save writes the invoice's
        b.garanteTabela(QStringLiteral("FATURCFG"));
        b.executa(QStringLiteral("DELETE FROM FATURCFG WHERE Filial = ?"), {kFilial});
        b.executa(QStringLiteral("INSERT INTO FATURCFG (Filial, CreCob) VALUES (?, 'S')"), {kFilial});
        // receivables as many as a tenth of the items, each with a
        // settlement; the order's client holds fifty of them (of no
        // invoice: the repetitions remove their invoice's by its number)
        defineTabelasSaldoCliente();
        for (const char* t : {"Duplicat", "Baixadpl", "Histcc"})
            b.garanteTabela(QString::fromLatin1(t));
        // Receivables are generated when the branch has none. The rows go in under one
        // transaction, so an interrupted run leaves none behind and the next one starts over
        // instead of taking a partial set for a full one.
        if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Duplicat WHERE Filial = ?"), {kFilial}).toInt()) {
            std::fprintf(stderr, "gerando os titulos ...\n");
            Transacao tr(b);
            b.executa(QStringLiteral("DELETE FROM Histcc WHERE Cod_Histo = 1"));
            b.executa(QStringLiteral("INSERT INTO Histcc (Cod_Histo, DESC_HISTO, Tipo_Histo) VALUES (1, 'PAGAMENTO', '1')"));
            const bool pg = noPostgres();
            // Both forms yield the numbers 1 to n in a column named x, so the INSERTs below can be
            // written once for the two engines.
            const QString numeros = pg ? QStringLiteral("SELECT g AS x FROM generate_series(1, ?) g")
                                       : QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                                                        "SELECT x FROM n");
            // Dates cycle through 1000 days from 2022-01-01: x = 1 gives 2022-01-02 and x = 1000
            // gives 2022-01-01 again. The expression must give the same date in both INSERTs,
            // since the date is part of the key that joins a settlement to its receivable.
            const QString data = pg ? QStringLiteral("DATE '2022-01-01' + (x % 1000)")
                                    : QStringLiteral("date('2022-01-01', '+' || (x % 1000) || ' days')");
            // The first fifty go to the order's client and the others are spread over 2000 codes:
            // x = 51 belongs to client 1000051. With 100,000 receivables those clients also hold
            // about fifty each.
            const QString cliente = QStringLiteral("CASE WHEN x <= 50 THEN %1 ELSE 1000000 + x % 2000 END").arg(r.cliente);
            // A million items give 100,000 receivables. Below 500 items there would be fewer than
            // fifty, and the order's client would hold all of them.
            const QVariantList quantos{int(bench::itensBench() / 10)};
            // The first arg fills %1, and the three-argument one fills %2 to %4 in a single pass,
            // so text it inserts is not searched for placeholders again. The ? left inside the
            // number source is bound to the count.
            b.executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, VALOR, Saldo, "
                                     "DATA_VEN) SELECT %1, '0', %2, 'B' || x, %3, 0, 100, 50, %3 FROM (%4) v")
                          .arg(kFilial).arg(cliente, data, numeros),
                      quantos);
            // The settlement repeats the receivable's whole key and takes 50 of its 100, which
            // agrees with the Saldo of 50 written above. One settlement each keeps the joined
            // reads at one row per receivable.
            b.executa(QStringLiteral("INSERT INTO Baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_PAG, VALOR, "
                                     "Cod_Histo, Num_Seq) SELECT %1, '0', %2, 'B' || x, %3, %3, 50, 1, 1 FROM (%4) v")
                          .arg(kFilial).arg(cliente, data, numeros),
                      quantos);
            tr.confirma();
            // Gives the planner statistics of the filled tables, so neither side's queries are
            // planned as if the receivables were still missing.
            b.executa(QStringLiteral("ANALYZE"));
        }
        // Settings shared by the whole process, written once here; the benchmarks below rely on
        // them and do not set them again. SistemaPedido must stay '0', the value the bare
        // statements filter the order by.
        Contexto& c = contexto();
        c.FilialAtual = kFilial;
        c.FatModNf = kInstalacao;
        c.SistemaPedido = QStringLiteral("0");
        c.ControlaLimiteCredito = false;
        // Opened after the branch row has been written, so the dataset loads the values set above
        // and not older ones.
        DMFilial().TFilial.Open();
        DMFilial().PosicionaFilial(kFilial);
        // Must be installed before the first invoicing, whose confirmation this class accepts.
        instalaDialogos(std::make_unique<Sim>());
        return r;
    }();
    return e;
}

// The invoice removed (with what the save wrote beside it) and the order
// open again, outside the timing.
void reabrePedido(Banco& b)
{
    // The invoice to remove is found by the branch's counter, so this must run exactly once after
    // a repetition that raised it, and the number must be read before it is lowered below. The
    // generated receivables carry Nota 0 and so do not match an issued number.
    const QVariant ultima = b.escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = ?"), {kFilial});
    // Some of these tables may not exist in the company, so they are checked first. Duplicat keeps
    // the invoice number in Nota, the others in Num_Nota. Receivables have to go as well, or the
    // case with the save would leave more of them after each repetition.
    for (const char* t : {"Notai", "NOTAI3", "Notas", "NOTAS3", "Duplicat", "NOTAS_Carimbos"})
        if (b.existeTabela(QString::fromLatin1(t)))
            b.executa(QStringLiteral("DELETE FROM %1 WHERE Filial = ? AND %2 = ?")
                          .arg(QLatin1String(t), QLatin1String(qstrcmp(t, "Duplicat") == 0 ? "Nota" : "Num_Nota")),
                      {kFilial, ultima});
    // Takes the counter back by one, so the repetitions reuse one number: from 0 an invoice gets
    // 1, is removed as 1, and the counter returns to 0.
    b.executa(QStringLiteral("UPDATE Filial SET UltimaNota = UltimaNota - 1 WHERE Filial = ?"), {kFilial});
    // Without this the next repetition would find no open quantity and invoice nothing. The lines'
    // NotaFiscal and Dt_Fatura keep the values of the last repetition.
    b.executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = 0 WHERE Filial = ? AND Num_Pdcp = ?"), {kFilial, kPedido});
    b.executa(QStringLiteral("UPDATE Pdcps SET SITUACAO = '1' WHERE Filial = ? AND Num_PdCp = ?"), {kFilial, kPedido});
    // The UPDATE above went around the dataset, whose branch row would still show the raised
    // number.
    DMFilial().TFilial.Refresh();
}

// Runs the order screen's invoicing without a window. comGravacao keeps the real tax, cost and
// save steps; without it they are replaced below, which leaves the work the bare SQL is compared
// with.
void fatura(benchmark::State& st, bool comGravacao)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    TDMMovPed& dm = DMMovPed();
    TelaMovPedidosSemJanela tela;
    MovPedidosLogica logica(tela, dm);
    // Accepts whatever password level is asked for, since no one is there to type one.
    logica.autorizaSenha = [](int) { return true; };
    Query& lista = dm.QPdcps;
    // The data module's query is refilled with the single row of the order, in place of the list a
    // user would have chosen from. It is closed before its SQL is changed and opened again once
    // the three parameters are set.
    lista.Close();
    lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps "
                                "WHERE Filial = :F AND Num_PdCp = :N AND Cod_Clifor = :C"));
    lista.ParamByName(QStringLiteral("F"), kFilial);
    lista.ParamByName(QStringLiteral("N"), kPedido);
    lista.ParamByName(QStringLiteral("C"), e.cliente);
    lista.Open();
    FaturamentoPedido f(logica, tela, dm);
    if (!comGravacao) {
        // These hooks are replaced on this FaturamentoPedido alone, which lives for one call, so
        // the case with the save is not affected.
        f.calculaImpostosItem = [] {};
        f.custoItemNota = [] {};
        f.gravaNota = [&dm] {
            // Drops the header edit that the real save would have posted, so the dataset is not
            // left in edit state for the next repetition. Returning true lets the chain carry on
            // as after a successful save.
            dm.TNotas.Cancel();
            return true;
        };
    }
    int itens = 0;
    quint64 idas = 0;
    for (auto _ : st) {
        // A new counter per repetition, so what the previous cleanup sent to the database is not
        // included.
        const bench::Idas contagem(b);
        if (!f.BotaoFaturarClick())
            st.SkipWithError("faturamento parado");
        st.PauseTiming();
        // Read before the COUNT and the cleanup below, which go through the same connection and
        // would otherwise be added to the chain's commands.
        idas += contagem.agora();
        if (qEnvironmentVariableIsSet("KRAV_BENCH_TRACE"))
            std::fprintf(stderr, "  comandos: %llu\n", static_cast<unsigned long long>(contagem.agora()));
        // Counts what was really written under the number the chain reports. It must come before
        // the cleanup, which deletes those rows. A figure that differs from the bare side's means
        // the two did not do the same work.
        itens = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai WHERE Filial = ? AND Num_Nota = ?"),
                          {kFilial, f.NumeroNota})
                    .toInt();
        reabrePedido(b);
        st.ResumeTiming();
    }
    st.counters["itens"] = itens;
    // The library divides the sum by the iterations: 1200 commands over 3 repetitions are shown as
    // 400.
    st.counters["comandos"] = benchmark::Counter(double(idas), benchmark::Counter::kAvgIterations);
}

void BM_Faturamento_krav(benchmark::State& st) { fatura(st, false); }
void BM_FaturamentoGravado_krav(benchmark::State& st) { fatura(st, true); }

// The bare work: the number raised, the header, then per open line the
// invoice item, the line's delivery and the product's last sale.
constexpr const char* kNumero = "UPDATE Filial SET UltimaNota = UltimaNota + 1 WHERE Filial = ? RETURNING UltimaNota";
// The parameters are branch, number and client. Dates, nature and history are literals, equal on
// both engines; 5102 and 51 are the rows the setup inserted.
constexpr const char* kCabecalho =
    "INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, DT_EMISSAO, DT_LANCAM, SISTEMA, "
    "Nat_Oper, Est_Hist, SERIE) VALUES (?, ?, 1, ?, '2026-12-18', '2026-12-18', '2026-12-18', 'F', 5102, 51, ' ')";
// The third column is the open quantity, with nulls counted as zero: 10 ordered, nothing delivered
// and 2 cancelled leave 8. The left join keeps a line whose product is missing. The loops read the
// columns by position, so their order matters.
constexpr const char* kLinhas =
    "SELECT i.Num_Item, i.Cod_Reduz, i.QUANTIDADE - COALESCE(i.QT_ENTREGE, 0) - COALESCE(i.QT_CANCELA, 0), "
    "i.PRECO_UNIT, i.DESCR_PROD, p.CONVERSAO FROM Pdcpi i LEFT JOIN Estproma p ON p.Filial = i.Filial AND "
    "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.SISTEMA = '0' AND i.Num_Pdcp = ? AND i.Cod_Clifor = ? "
    "ORDER BY i.Sequencia, i.Num_Item";
// Ord_Compra and It_OrdComp tie the invoice item back to the order and its line. ANO_MES is
// written out and has to match the month of the literal entry date.
constexpr const char* kItem =
    "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Cod_Reduz, QUANTIDADE, "
    "PRECO_UNIT, DESCR_PROD, Nat_Oper, Ord_Compra, It_OrdComp, Parametro, ANO_MES) "
    "VALUES (?, ?, 1, ?, '2026-12-18', ?, ?, ?, ?, ?, 5102, ?, ?, 51, '202612')";
// Adds to what was already delivered instead of replacing it, so a line delivered in part before
// ends with the sum: 3 delivered and 5 now give 8.
constexpr const char* kEntrega =
    "UPDATE Pdcpi SET QT_ENTREGE = COALESCE(QT_ENTREGE, 0) + ?, NotaFiscal = ?, Dt_Fatura = '2026-12-18' "
    "WHERE Filial = ? AND SISTEMA = '0' AND Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?";
constexpr const char* kUltimaVenda =
    "UPDATE Estproma SET Cod_Ult_Cl = ?, Nr_Ult_Nf = ?, Data_Vend = '2026-12-18', Qtd_Vend = ?, Preco_Vend = ? "
    "WHERE Filial = ? AND Cod_Reduz = ?";

void BM_Faturamento_sqlite(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    // The bare side has its own connection to the same file, while the cleanup goes through b.
    // SQLite admits one writer at a time, so one connection's transaction must be over before the
    // other writes.
    bench::SqlCru c(e.arquivo, true);
    int itens = 0;
    for (auto _ : st) {
        // Takes the write lock at the start, so the transaction cannot read first and then fail to
        // become a writer.
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* n = c.prepara(kNumero);
        sqlite3_bind_int(n, 1, kFilial);
        sqlite3_step(n);
        const int nota = sqlite3_column_int(n, 0);
        // The number has to be copied out before the reset, which invalidates the column's value.
        // The reset also ends the statement, which stopped on its returned row, so it does not
        // stand in the way of the COMMIT.
        sqlite3_reset(n);
        sqlite3_stmt* h = c.prepara(kCabecalho);
        sqlite3_bind_int(h, 1, kFilial);
        sqlite3_bind_int(h, 2, nota);
        sqlite3_bind_int(h, 3, e.cliente);
        sqlite3_step(h);
        sqlite3_stmt* le = c.prepara(kLinhas);
        sqlite3_bind_int(le, 1, kFilial);
        sqlite3_bind_int(le, 2, kPedido);
        sqlite3_bind_int(le, 3, e.cliente);
        sqlite3_stmt* ni = c.prepara(kItem);
        sqlite3_stmt* pi = c.prepara(kEntrega);
        sqlite3_stmt* pr = c.prepara(kUltimaVenda);
        itens = 0;
        while (sqlite3_step(le) == SQLITE_ROW) {
            const double aberto = sqlite3_column_double(le, 2);
            // Lines with nothing left to deliver are passed over before the item counter moves, so
            // the invoice's items are numbered without gaps.
            if (aberto <= 0)
                continue;
            const int produto = sqlite3_column_int(le, 1);
            const double preco = sqlite3_column_double(le, 3);
            sqlite3_bind_int(ni, 1, kFilial);
            sqlite3_bind_int(ni, 2, nota);
            sqlite3_bind_int(ni, 3, e.cliente);
            sqlite3_bind_int(ni, 4, ++itens);
            sqlite3_bind_int(ni, 5, produto);
            sqlite3_bind_double(ni, 6, aberto);
            sqlite3_bind_double(ni, 7, preco);
            // Hands the description over as SQLite holds it, a null included, without turning it
            // into a C++ string.
            sqlite3_bind_value(ni, 8, sqlite3_column_value(le, 4));
            sqlite3_bind_int(ni, 9, kPedido);
            sqlite3_bind_int(ni, 10, sqlite3_column_int(le, 0));
            sqlite3_step(ni);
            // A statement must be reset before it can be bound and run for the next line. Bindings
            // survive a reset, but the next line sets all ten again.
            sqlite3_reset(ni);
            sqlite3_bind_double(pi, 1, aberto);
            sqlite3_bind_int(pi, 2, nota);
            sqlite3_bind_int(pi, 3, kFilial);
            sqlite3_bind_int(pi, 4, kPedido);
            sqlite3_bind_int(pi, 5, e.cliente);
            sqlite3_bind_int(pi, 6, sqlite3_column_int(le, 0));
            sqlite3_step(pi);
            sqlite3_reset(pi);
            sqlite3_bind_int(pr, 1, e.cliente);
            sqlite3_bind_int(pr, 2, nota);
            sqlite3_bind_double(pr, 3, aberto);
            sqlite3_bind_double(pr, 4, preco);
            sqlite3_bind_int(pr, 5, kFilial);
            sqlite3_bind_int(pr, 6, produto);
            sqlite3_step(pr);
            sqlite3_reset(pr);
        }
        // The reader is finished before the COMMIT, so the transaction ends with no open cursor of
        // its own.
        sqlite3_reset(le);
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
        st.PauseTiming();
        c.terminaLeituras();
        // Runs after the COMMIT because it writes through the other connection, which would meet
        // this one's write lock otherwise.
        reabrePedido(b);
        st.ResumeTiming();
    }
    st.counters["itens"] = itens;
}

// The libpq side sends its parameters as text, integers included.
std::string txt(int v) { return std::to_string(v); }

void BM_Faturamento_pg(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    bench::PgCru c(esquemaPg());
    const std::string filial = txt(kFilial), pedido = txt(kPedido), cliente = txt(e.cliente);
    int itens = 0;
    for (auto _ : st) {
        c.executa("BEGIN");
        PGresult* n = c.consulta(kNumero, {filial});
        // Copied into a string, since PQgetvalue's pointer lives no longer than its result. The
        // number is then passed on as text without being parsed.
        const std::string nota = PQgetvalue(n, 0, 0);
        c.consulta(kCabecalho, {filial, nota, cliente});
        PGresult* le = c.consulta(kLinhas, {filial, pedido, cliente});
        itens = 0;
        for (int r = 0; r < PQntuples(le); ++r) {
            // The number is parsed for this test alone. The quantity goes back to the server as
            // the text it came in, so no rounding takes place on the way.
            if (std::atof(PQgetvalue(le, r, 2)) <= 0)
                continue;
            const std::string item = PQgetvalue(le, r, 0), produto = PQgetvalue(le, r, 1), aberto = PQgetvalue(le, r, 2),
                              preco = PQgetvalue(le, r, 3);
            c.consulta(kItem, {filial, nota, cliente, txt(++itens), produto, aberto, preco, PQgetvalue(le, r, 4), pedido, item});
            c.consulta(kEntrega, {aberto, nota, filial, pedido, cliente, item});
            c.consulta(kUltimaVenda, {cliente, nota, aberto, preco, filial, produto});
        }
        c.executa("COMMIT");
        // Called after the last value from the result set has been used, and still inside the
        // timing.
        c.limpa();
        st.PauseTiming();
        reabrePedido(b);
        st.ResumeTiming();
    }
    st.counters["itens"] = itens;
}

// Gives both engines the same benchmark name, so the pairing with the chain's case does not depend
// on the engine chosen.
void BM_Faturamento_sql(benchmark::State& st)
{
    if (noPostgres())
        BM_Faturamento_pg(st);
    else
        BM_Faturamento_sqlite(st);
}

// The order inclusion's credit reads (the client's open balance and its
// overdue days, each a pass over the client's receivables with their
// settlements) beside the same read twice in bare SQL: their cost follows
// the client's receivables, not the company.
void BM_Credito_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    // The two reads make one repetition together, which is why the bare side runs its query twice.
    // DoNotOptimize keeps the compiler from dropping calls whose results are not used.
    for (auto _ : st) {
        benchmark::DoNotOptimize(SaldoLimiteCredito(e.cliente, 0));
        benchmark::DoNotOptimize(DiasAtrasoCliente(e.cliente, QStringLiteral("D")));
    }
}

// A receivable gives one row per settlement, or a single row with nulls if it has none. The unary
// plus turns a receivable's column into an expression, which has no affinity in SQLite and cannot
// be matched with an index on that column.
constexpr const char* kTitulosSqlite =
    "SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT, bx.Filial, bx.Cod_Histo, bx.VALOR, "
    "h.Cod_Histo, h.Tipo_Histo FROM duplicat d LEFT JOIN clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
    "LEFT JOIN baixadpl bx ON COALESCE(bx.Filial, 0) = +d.Filial AND COALESCE(bx.SISTEMA, '') = +d.SISTEMA "
    "AND COALESCE(bx.Cod_Clifor, 0) = +d.Cod_Clifor AND COALESCE(bx.DUPLICATA, '') = +d.DUPLICATA "
    "AND COALESCE(bx.DATA_ENT, '') = +d.DATA_ENT LEFT JOIN histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
    "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? ORDER BY d.DUPLICATA, d.DATA_ENT";
// The same read without the unary plus. A missing date becomes '0001-01-01' here, because
// PostgreSQL does not accept an empty string as a date.
constexpr const char* kTitulosPg =
    "SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT, bx.Filial, bx.Cod_Histo, bx.VALOR, "
    "h.Cod_Histo, h.Tipo_Histo FROM duplicat d LEFT JOIN clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
    "LEFT JOIN baixadpl bx ON COALESCE(bx.Filial, 0) = d.Filial AND COALESCE(bx.SISTEMA, '') = d.SISTEMA "
    "AND COALESCE(bx.Cod_Clifor, 0) = d.Cod_Clifor AND COALESCE(bx.DUPLICATA, '') = d.DUPLICATA "
    "AND COALESCE(bx.DATA_ENT, '0001-01-01') = d.DATA_ENT LEFT JOIN histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
    "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? ORDER BY d.DUPLICATA, d.DATA_ENT";

void BM_Credito_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    int linhas = 0;
    if (noPostgres()) {
        bench::PgCru c(esquemaPg());
        for (auto _ : st)
            for (int vez = 0; vez < 2; ++vez) {
                PGresult* r = c.consulta(kTitulosPg, {txt(kFilial), txt(e.cliente)});
                linhas = PQntuples(r);
                double soma = 0;
                // A receivable without a settlement has a null in column 8, which libpq shows as
                // an empty string and atof reads as 0. The fifty generated ones give 50 × (100 −
                // 50) = 2500.
                for (int k = 0; k < linhas; ++k)
                    soma += std::atof(PQgetvalue(r, k, 0)) - std::atof(PQgetvalue(r, k, 8));
                benchmark::DoNotOptimize(soma);
                c.limpa();
            }
    } else {
        bench::SqlCru c(e.arquivo);
        for (auto _ : st)
            for (int vez = 0; vez < 2; ++vez) {
                sqlite3_stmt* s = c.prepara(kTitulosSqlite);
                sqlite3_bind_int(s, 1, kFilial);
                sqlite3_bind_int(s, 2, e.cliente);
                double soma = 0;
                linhas = 0;
                while (sqlite3_step(s) == SQLITE_ROW) {
                    // SQLite returns 0 for a null read as a double, so an unsettled receivable
                    // counts in full, as on the PostgreSQL side.
                    soma += sqlite3_column_double(s, 0) - sqlite3_column_double(s, 8);
                    ++linhas;
                }
                sqlite3_reset(s);
                benchmark::DoNotOptimize(soma);
            }
    }
    st.counters["linhas"] = linhas;
}

} // namespace

namespace krav::bench {
// Defined outside the unnamed namespace, so code in other translation units can call it to close
// the databases that empresa() opened.
void encerra() { fechaBancos(); }
} // namespace krav::bench

// The names pair the cases: what stands before /krav and /sql has to be identical. The case with
// the save has no bare counterpart and so carries no suffix.
BENCHMARK(BM_Faturamento_krav)->Name("FaturamentoPedido100/krav")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Faturamento_sql)->Name("FaturamentoPedido100/sql")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaturamentoGravado_krav)->Name("FaturamentoPedido100ComGravacao")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Credito_krav)->Name("CreditoInclusaoPedido/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Credito_sql)->Name("CreditoInclusaoPedido/sql")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
