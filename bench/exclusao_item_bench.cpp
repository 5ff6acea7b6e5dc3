// Deleting one item of a 100-item processing return through the item
// list's "Excluir" (the order item it delivered given back, its processing
// link removed and the origin's balance raised, its dependent rows, the
// month's stock balance rebuilt, the list read again), beside the same
// statements in bare SQL on the SQLite C API in one transaction (the same
// record locks taken and given back inside it), on a company of a million
// items (KRAV_BENCH_ITENS sets another size). KRAV_BENCH_MOTORES=postgres
// runs it on PostgreSQL instead (the server of the KRAV_TEST_PG_* settings,
// a schema per size), beside the same statements on libpq with the same
// advisory locks. The item, its order and its processing rows are put back
// from copies before each run, outside the timing, through a connection of
// their own, as another station's writes reach the one measured.

#include "comum/filial_fatura.h"
#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/pg_teste.h"
#include "comum/relator.h"
#include "comum/saldo_cru.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

/// The question of the deletion answered yes; any other stops the run.
class DialogosSim : public Dialogos {
public:
    // Only the exact confirmation text gets a yes. Any other question aborts the process, because
    // answering it blindly could send the deletion down a path the bare SQL side does not repeat.
    Botao mensagem(const Pergunta& p) override
    {
        if (p.texto == QStringLiteral("Confirma exclusao do item ?"))
            return Botao::Sim;
        std::fprintf(stderr, "pergunta inesperada: %s\n", qPrintable(p.texto));
        std::abort();
    }
    // An empty optional stands for an input box closed without a value.
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    // Returns 0, the value of QDialog::Rejected, without showing anything, so no window can hold
    // up a run.
    int executa(QDialog&) override { return 0; }
};

// The tables whose rows are put back before each repetition. Each has a copy named with the prefix
// copiaitem_, so Notai is kept in copiaitem_Notai, and linhas must know how to select the rows of
// every table added here.
const char* const kCopias[] = {"Notai", "NOTAI3", "ObsNotai", "Pdcpi", "Pdcps", "BENEF"};

// Builds the condition for item 1 with its values written into the text, so it can be appended
// both to statements that carry ? parameters and to the copy and restore statements. The key runs
// branch, note, type, client, entry date, in the order of e.chave.
QString ondeItem(const Empresa& e)
{
    // Each arg call fills the lowest marker still left, so the order of the calls matters. A key
    // of 1, 500, 2, 77 and 5 March 2024 gives Filial = 1 AND Num_Nota = 500 AND Tipo_Nota = 2 AND
    // Cod_Clifor = 77 AND DT_ENTRADA = '2024-03-05' AND Num_Item = 1.
    return QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Tipo_Nota = %3 AND Cod_Clifor = %4 AND DT_ENTRADA = '%5' AND "
                          "Num_Item = 1")
        .arg(e.chave[0].toInt())
        .arg(e.chave[1].toInt())
        .arg(e.chave[2].toInt())
        .arg(e.chave[3].toInt())
        .arg(e.chave[4].toDate().toString(Qt::ISODate));
}

/// The rows the deletion changes, by table, as a WHERE.
QString linhas(const Empresa& e, const QString& tabela)
{
    // The prefix catches both Pdcpi and Pdcps, which hold the order 900101 that prepara creates.
    if (tabela.startsWith(QLatin1String("Pdcp")))
        return QStringLiteral("Filial = %1 AND Num_Pdcp = 900101").arg(e.chave[0].toInt());
    // Selecting by the origin's number takes both BENEF rows made by prepara, the origin's balance
    // row and the link to the item. The deletion changes the first and removes the second.
    if (tabela == QLatin1String("BENEF"))
        return QStringLiteral("Filial = %1 AND ONum_Nota = 900102").arg(e.chave[0].toInt());
    // Notai, NOTAI3 and ObsNotai carry the item's full key, so one condition serves all three.
    return ondeItem(e);
}

/// The document becomes a processing return whose item 1 delivered an
/// order item and settled a remittance origin; copies kept beside.
void prepara(Banco& b, const Empresa& e)
{
    registraTabelasGravacaoNota();
    registraTabelasFatura();
    for (const char* t : kCopias)
        b.garanteTabela(QString::fromLatin1(t));
    // Every table either side reads, so that whichever runs first on a
    // fresh schema finds them all.
    for (const char* t : {"Filial", "Condicio", "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp", "Sldpr", "HISTEST"})
        b.garanteTabela(QString::fromLatin1(t));
    // The copy of Notai doubles as the mark that the company is already prepared. Without this
    // return, a second run on the same company would insert the order and the BENEF rows again,
    // and copy whatever state the last run left.
    if (b.existeTabela(QStringLiteral("copiaitem_Notai")))
        return;
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    const QVariant data = b.paraMotor(e.chave[4].toDate(), TipoCampo::Date);
    // The changes and their copies are confirmed together at the end, so the mark tested above is
    // meant to appear along with the rows it vouches for.
    Transacao tr(b);
    // The branch row is added only when the generated company has none, since the table may
    // already hold it.
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Filial WHERE Filial = ?"), {filial}).toInt() == 0)
        b.executa(QStringLiteral("INSERT INTO Filial (Filial) VALUES (?)"), {filial});
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', COMPLNATOP = 'D' WHERE Filial = ? AND Num_Nota = ? AND "
                             "Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
              {filial, e.chave[1], e.chave[2], cliente, data});
    // Ties item 1 to item 1 of order 900101. Both sides read these two columns to find the order
    // to give the quantity back to, so they must match the Pdcps and Pdcpi rows inserted below.
    b.executa(QStringLiteral("UPDATE Notai SET Ord_Compra = 900101, It_OrdComp = 1, Nat_Oper = 5902 WHERE ") + ondeItem(e));
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO) VALUES (?, '0', 900101, ?, '3')"),
              {filial, cliente});
    // Ordered and delivered quantities both come from the note's item, so the order starts fully
    // delivered. For an item of 10 the row holds 10 ordered, 10 delivered, 0 cancelled and a
    // balance of 0.
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Cod_Reduz, QUANTIDADE, "
                             "QT_ENTREGE, QT_CANCELA, Saldo) SELECT Filial, '0', 900101, Cod_Clifor, 1, Cod_Reduz, QUANTIDADE, "
                             "QUANTIDADE, 0, 0 FROM Notai WHERE ") +
              ondeItem(e));
    // The remittance is dated 20 days before the return it is settled by: a return of 25 March has
    // its origin on 5 March.
    const QVariant remessa = b.paraMotor(e.chave[4].toDate().addDays(-20), TipoCampo::Date);
    // The origin's balance row: DCodClifor 0 means it has no destination, which is how the later
    // UPDATE tells it from a link. Saldo 0 says the whole remittance has been settled, so the
    // deletion has something to raise.
    b.executa(QStringLiteral("INSERT INTO BENEF (Filial, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DCodClifor, "
                             "Saldo, Saldo2) VALUES (?, ?, 900102, 1, ?, 1, 0, 0, 0)"),
              {filial, cliente, remessa});
    const QVariant quantidade = b.escalar(QStringLiteral("SELECT QUANTIDADE FROM Notai WHERE ") + ondeItem(e));
    // The link row repeats the origin's key and adds the item as destination, with the item's
    // whole quantity. Deleting an item of 10 therefore takes the origin's balance from 0 back to
    // 10.
    b.executa(QStringLiteral("INSERT INTO BENEF (Filial, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DCodClifor, "
                             "DNum_Nota, DTipo_Nota, DData_Ent, DNum_Item, Quantidade) VALUES (?, ?, 900102, 1, ?, 1, ?, ?, ?, ?, "
                             "1, ?)"),
              {filial, cliente, remessa, cliente, e.chave[1], e.chave[2], data, quantidade});
    // One observation line gives the delete on ObsNotai a row to remove.
    b.executa(QStringLiteral("INSERT INTO ObsNotai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Seq_Obs, "
                             "Observacao) VALUES (?, ?, ?, ?, ?, 1, 1, 'LINHA')"),
              {filial, e.chave[1], e.chave[2], cliente, data});
    // The copies are taken after every change above, so a restore brings back the item with its
    // order and its link, and not the item as it was generated.
    bench::guardaCopias(b, "copiaitem_", kCopias, [&](const QString& t) { return linhas(e, t); });
    tr.confirma();
}

// Matches anywhere in the value and in any case, so "Postgres" counts as well. With the variable
// unset the text is empty and SQLite is used.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

// With a million items the name is bench_exclusao_item_1000000. The size in the name keeps one
// size from finding another's prepared rows.
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_exclusao_item_%1").arg(bench::itensBench())); }

/// The company on PostgreSQL as the program's, generated into its schema
/// when missing (the document's key kept in a table of its own).
Empresa empresaPg()
{
    // The order matters here: bancoEmpresa hands back the database that defineBancoEmpresa has
    // just set, and the document must exist before prepara can turn it into a return.
    const ConfigPostgres c = bench::configPgTeste();
    defineBancoEmpresa(Banco::abrePostgres(c, esquemaPg()));
    Banco& b = bancoEmpresa();
    Empresa e;
    e.chave = bench::documentoGeradoPg(b, esquemaPg());
    prepara(b, e);
    return e;
}

// The first call opens and prepares the company, which can take long. Later calls return the same
// object, so both sides work on the same document.
Empresa& empresa()
{
    static Empresa e = noPostgres() ? empresaPg() : bench::empresaPreparada("exclusao_item", prepara);
    return e;
}

/// The rows put back through a connection of their own, as another
/// station's writes reach a connection: both sides start each repetition
/// with the same page cache (a side that wrote the copies back itself
/// would find its pages warm and the other side's emptied).
void restaura(const Empresa& e)
{
    // The same conditions that chose the rows to copy choose the rows to replace, so nothing
    // outside the document's own rows is touched.
    const auto onde = [&](const QString& t) { return linhas(e, t); };
    if (noPostgres()) {
        // The connection is opened on the first restore and kept for the rest of the process, so
        // later restores do not open another. The callers have called empresa() by then, so the
        // schema is there.
        static bench::PgCru outra(esquemaPg());
        // The whole restore goes as one text inside one transaction, so the measured connection
        // sees either the old rows or all the new ones.
        outra.executa(("BEGIN;" + bench::textoRestauro("copiaitem_", kCopias, onde) + "COMMIT;").constData());
        return;
    }
    static bench::SqlCru outra(e.arquivo, true);
    bench::restauraCopias(outra.db_, "copiaitem_", kCopias, onde);
}

// A NULL column becomes an empty string, since building a std::string from a null pointer is
// undefined. The pointer belongs to the statement and dies with its next step or reset, so callers
// copy it into a std::string at once.
const char* texto(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

/// The item key (?desde .. ?desde+5).
void chaveItem(sqlite3_stmt* s, int desde, const Empresa& e)
{
    // Branch, note, type and client take the first four places, the date the fifth and item number
    // 1 the sixth. With desde = 1 they fill parameters 1 to 6.
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_int(s, desde + i, e.chave[i].toInt());
    // The static buffer is what makes SQLITE_STATIC valid: SQLite keeps the pointer without
    // copying, and the bytes must outlive the statement. It is filled on the first call only,
    // which holds while the process works on a single document.
    static const QByteArray d = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(s, desde + 4, d.constData(), int(d.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, desde + 5, 1);
}

// Times the program's own deletion through the screen logic, with a screen object that has no
// window. Everything built before the loop is reused by all repetitions, as on a station that
// stays open.
void BM_ExclusaoItem(benchmark::State& st)
{
    Empresa& e = empresa();
    // Must come before the loop, because the deletion asks its confirmation through the installed
    // dialogs.
    instalaDialogos(std::make_unique<DialogosSim>());
    bench::abreFilialFatura(e.chave[0].toInt());
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, DMMovPed());
    logica.ModoEdicaoNota = QStringLiteral("A");
    Table& n = DMMovPed().TNotas;
    Table& i = DMMovPed().TNotai;
    n.Open();
    bool falhou = false;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(e);
        // The rows were written back by another connection, so the open tables have to read again
        // before the item can be found.
        n.Refresh();
        // A chain that stops at the first failure. The comma expressions run Open or Refresh and
        // then yield true, so only FindKey and Locate can fail it. TNotai is opened just when it
        // is not yet active, and Locate comes last to leave the cursor on item 1, the row
        // ExcluiItemCorrente takes as current.
        const bool posto = n.FindKey(e.chave) && (i.Active() || (i.Open(), true)) && (i.Refresh(), true) &&
                           i.Locate(QStringLiteral("Num_Item"), 1);
        st.ResumeTiming();
        // Only this call is timed. If the item was not found, posto is false and the deletion is
        // not tried on whichever row happens to be current.
        if (!posto || !ExcluiItemCorrente(logica)) {
            falhou = true;
            break;
        }
    }
    if (falhou)
        st.SkipWithError("o item não foi excluído");
    // The last repetition deleted the item. Putting it back leaves the company ready for the other
    // side and for a later run, which skips the preparation.
    restaura(e);
}

// The same deletion written by hand on one SQLite connection. Each repetition reads the item and
// its links, takes the locks, gives back the order quantity, removes the links, raises the
// origins, deletes the rows, rebuilds the balances and reads the list again.
void BM_ExclusaoItemSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo, true);
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    const std::string chaveTexto = e.textoChave();
    // The dependent rows go first and the item itself last. All six take the same six parameters
    // in the same order, so chaveItem can bind any of them.
    const char* const filhos[] = {
        "DELETE FROM ObsNotai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?",
        "DELETE FROM NOTAI3 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?",
        "DELETE FROM nfe_notai_medicamentos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
        "DT_ENTRADA = ? AND Num_Item = ?",
        "DELETE FROM nfe_notai_veic WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
        "AND Num_Item = ?",
        "DELETE FROM Nfe_notai_imp WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
        "AND Num_Item = ?",
        "DELETE FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?"};
    bool falhou = false;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(e);
        st.ResumeTiming();
        // IMMEDIATE takes the write lock at the start. A plain BEGIN would start as a reader and
        // could be refused with SQLITE_BUSY at the first write, after the reads were done.
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The LEFT JOIN keeps the item even when its product has no row in Estproma. CONVERSAO is
        // then NULL and is treated as 1 below.
        sqlite3_stmt* s = c.prepara("SELECT i.Ord_Compra, i.It_OrdComp, i.QUANTIDADE, p.CONVERSAO, i.ANO_MES, i.Cod_Reduz, "
                                    "i.TAMANHO, i.Cod_Deposi FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND "
                                    "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND "
                                    "i.Cod_Clifor = ? AND i.DT_ENTRADA = ? AND i.Num_Item = ?");
        chaveItem(s, 1, e);
        // Leaving the loop needs the transaction closed first, since the restore after the loop
        // writes through another connection and would meet the write lock.
        if (sqlite3_step(s) != SQLITE_ROW) {
            falhou = true;
            sqlite3_exec(c.db_, "ROLLBACK", nullptr, nullptr, nullptr);
            break;
        }
        const int pedido = sqlite3_column_int(s, 0), itemPedido = sqlite3_column_int(s, 1);
        // SQLite returns 0 for a NULL double, so a missing and a zero conversion both become 1.
        // The value is a divisor further down.
        const double conv = sqlite3_column_double(s, 3) == 0 ? 1 : sqlite3_column_double(s, 3);
        const double quantidade = sqlite3_column_double(s, 2);
        // Copied into strings now, because s is about to be given another statement.
        const std::string mes = texto(s, 4), tamanho = texto(s, 6);
        const int produto = sqlite3_column_int(s, 5), deposito = sqlite3_column_int(s, 7);
        // The order's key as the locks write it: branch 1 and client 77 give 1|0|900101|77. The 0
        // is the SISTEMA value used in the order's statements.
        const std::string ped = std::to_string(filial) + "|0|" + std::to_string(pedido) + "|" + std::to_string(cliente);
        // The links of the item as a destination, and their origins.
        s = c.prepara("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, COALESCE(Quantidade, 0) FROM BENEF WHERE "
                      "Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND DData_Ent = ? AND DNum_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_int(s, 4, e.chave[2].toInt());
        const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 6, 1);
        struct Origem {
            int cliente, nota, tipo, item;
            std::string data;
            double q;
        };
        std::vector<Origem> origens;
        // The links are read to the end before anything else, because each origin needs a lock of
        // its own and the rows are deleted before the balances are raised. The struct puts the
        // item before the date, so column 4 is read ahead of column 3.
        while (sqlite3_step(s) == SQLITE_ROW)
            origens.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                               sqlite3_column_int(s, 4), texto(s, 3), sqlite3_column_double(s, 5)});
        // One lock for the note's item, one for the order's item and one for the order, then one
        // per origin. The prepared document has a single origin, which makes four.
        std::vector<std::pair<std::string, std::string>> travas{{"notai", chaveTexto + "|1"},
                                                                 {"pdcpi", ped + "|" + std::to_string(itemPedido)},
                                                                 {"pdcps", ped}};
        for (const Origem& o : origens)
            travas.emplace_back("benef", std::to_string(filial) + "|" + std::to_string(o.cliente) + "|" +
                                             std::to_string(o.nota) + "|" + std::to_string(o.tipo) + "|" + o.data + "|" +
                                             std::to_string(o.item));
        bench::TravasCru bloqueio(c, travas);
        // The locks are held before the order's quantities are read, so the new figures are worked
        // out from values that other holders of these locks cannot be changing.
        bloqueio.trava();
        s = c.prepara("SELECT QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE Filial = ? AND SISTEMA = '0' AND Num_Pdcp = ? "
                      "AND Cod_Clifor = ? AND Num_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, pedido);
        sqlite3_bind_int(s, 3, cliente);
        sqlite3_bind_int(s, 4, itemPedido);
        // When the order item does not exist, the order is left alone and the deletion goes on.
        if (sqlite3_step(s) == SQLITE_ROW) {
            // The note's quantity is divided by the conversion to reach the order's unit. With 10
            // ordered and delivered, none cancelled and a conversion of 1, delivered becomes 0 and
            // the balance 10. A conversion of 2 gives back 5, leaving 5 delivered and a balance of
            // 5.
            const double entregue = sqlite3_column_double(s, 2) - quantidade / conv;
            const double saldo = sqlite3_column_double(s, 0) - (sqlite3_column_double(s, 1) + entregue);
            s = c.prepara("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ?, NotaFiscal = 0 WHERE Filial = ? AND SISTEMA = '0' AND "
                          "Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?");
            sqlite3_bind_double(s, 1, entregue);
            sqlite3_bind_double(s, 2, saldo);
            sqlite3_bind_int(s, 3, filial);
            sqlite3_bind_int(s, 4, pedido);
            sqlite3_bind_int(s, 5, cliente);
            sqlite3_bind_int(s, 6, itemPedido);
            sqlite3_step(s);
            // The order goes from the '3' set by prepara to '0', whatever balance its item ends
            // with.
            s = c.prepara("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = ? AND SISTEMA = '0' AND Num_PdCp = ? AND Cod_Clifor = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, pedido);
            sqlite3_bind_int(s, 3, cliente);
            sqlite3_step(s);
        }
        // Matching on the destination removes the links and spares the origin's balance row, whose
        // DCodClifor is 0.
        s = c.prepara("DELETE FROM BENEF WHERE Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND "
                      "DData_Ent = ? AND DNum_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_int(s, 4, e.chave[2].toInt());
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 6, 1);
        sqlite3_step(s);
        for (const Origem& o : origens) {
            // The last condition confines the update to the balance row. Without it, links from
            // the same origin to other notes would have their Saldo raised too.
            s = c.prepara("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + ? WHERE Filial = ? AND OCodClifor = ? AND ONum_Nota = ? "
                          "AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND (DCodClifor IS NULL OR DCodClifor = 0)");
            // A link with no quantity, read as 0 through the COALESCE, gives back the item's whole
            // quantity. A link of 4 on an item of 10 gives back 4.
            sqlite3_bind_double(s, 1, o.q != 0 ? o.q : quantidade);
            sqlite3_bind_int(s, 2, filial);
            sqlite3_bind_int(s, 3, o.cliente);
            sqlite3_bind_int(s, 4, o.nota);
            sqlite3_bind_int(s, 5, o.tipo);
            sqlite3_bind_text(s, 6, o.data.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 7, o.item);
            sqlite3_step(s);
        }
        for (const char* f : filhos) {
            s = c.prepara(f);
            chaveItem(s, 1, e);
            sqlite3_step(s);
        }
        // The item's balance month and the later months that exist.
        bench::refazSaldosDesdeMesCru(c, filial, mes, produto, tamanho, deposito);
        // On this side the locks go before the COMMIT, within the same transaction; the libpq side
        // gives them back after it.
        bloqueio.libera();
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
        // The item list read again with its totals, as the screen shows it.
        s = c.prepara("SELECT * FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                      "DT_ENTRADA = ? ORDER BY Num_Item LIMIT 100");
        chaveItem(s, 1, e);
        int lidas = 0;
        // SQLite produces rows only as they are stepped, so the loop is what makes the list be
        // read. The count goes to DoNotOptimize to keep it in use.
        while (sqlite3_step(s) == SQLITE_ROW)
            ++lidas;
        s = c.prepara("SELECT SUM(BT_ICMS + BI_ICMS + BO_ICMS + VLR_IPI), SUM(QUANTIDADE) FROM Notai WHERE Filial = ? AND "
                      "Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
        chaveItem(s, 1, e);
        sqlite3_step(s);
        // The SUM was stepped once and not run to its end. An unfinished SELECT keeps its read
        // transaction open in SQLite, so the reads are ended before the next restore writes from
        // the other connection.
        c.terminaLeituras();
        benchmark::DoNotOptimize(lidas);
    }
    if (falhou)
        st.SkipWithError("item não encontrado");
    restaura(e);
}

/// The same work on libpq: the values read as text, the locks as the data
/// layer takes them on PostgreSQL (session advisory locks on hashed keys,
/// taken in one statement and given back in another).
void BM_ExclusaoItemPgCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::PgCru c(esquemaPg());
    // The parameters are passed as text, so the key is turned into strings once, outside the
    // timing. Note that the client is element 3 and the date element 4.
    const std::string filial = e.chave[0].toString().toStdString(), nota = e.chave[1].toString().toStdString(),
                      tipo = e.chave[2].toString().toStdString(), cliente = e.chave[3].toString().toStdString(),
                      data = e.chave[4].toDate().toString(Qt::ISODate).toStdString();
    // In the order of $1 to $6 in onde, so the same vector serves the item's SELECT and all six
    // deletes.
    const std::vector<std::string> item{filial, nota, tipo, cliente, data, "1"};
    const char* const onde = "Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND DT_ENTRADA = $5 AND "
                             "Num_Item = $6";
    std::vector<std::string> filhos;
    // The same tables in the same order as the SQLite side, with the item's own row last.
    for (const char* t : {"ObsNotai", "NOTAI3", "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp", "Notai"})
        filhos.push_back(std::string("DELETE FROM ") + t + " WHERE " + onde);
    const auto chaveTrava = [&c](const std::string& s) { return c.chaveTrava(s); };
    bool falhou = false;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(e);
        st.ResumeTiming();
        c.executa("BEGIN");
        PGresult* r = c.consulta("SELECT i.Ord_Compra, i.It_OrdComp, i.QUANTIDADE, p.CONVERSAO, i.ANO_MES, i.Cod_Reduz, "
                                 "i.TAMANHO, i.Cod_Deposi FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND "
                                 "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = $1 AND i.Num_Nota = $2 AND i.Tipo_Nota = $3 AND "
                                 "i.Cod_Clifor = $4 AND i.DT_ENTRADA = $5 AND i.Num_Item = $6",
                                 item);
        // Anything other than exactly one row ends the run, after a ROLLBACK so that the restore
        // does not wait on an open transaction.
        if (PQntuples(r) != 1) {
            falhou = true;
            c.executa("ROLLBACK");
            break;
        }
        const std::string pedido = PQgetvalue(r, 0, 0), itemPedido = PQgetvalue(r, 0, 1);
        // libpq returns an empty string for NULL and atof turns that into 0, so a missing
        // conversion becomes 1 here as well.
        const double conv = std::atof(PQgetvalue(r, 0, 3)) == 0 ? 1 : std::atof(PQgetvalue(r, 0, 3));
        const double quantidade = std::atof(PQgetvalue(r, 0, 2));
        const std::string mes = PQgetvalue(r, 0, 4), produto = PQgetvalue(r, 0, 5), tamanho = PQgetvalue(r, 0, 6),
                          deposito = PQgetvalue(r, 0, 7);
        // The links of the item as a destination, and their origins.
        r = c.consulta("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, COALESCE(Quantidade, 0) FROM BENEF "
                       "WHERE Filial = $1 AND DCodClifor = $2 AND DNum_Nota = $3 AND DTipo_Nota = $4 AND DData_Ent = $5 AND "
                       "DNum_Item = $6",
                       {filial, cliente, nota, tipo, data, "1"});
        struct Origem {
            std::string cliente, nota, tipo, data, item;
            double q;
        };
        std::vector<Origem> origens;
        // Each value is copied into a std::string, because r is given other results further down
        // while the origins are still needed.
        for (int k = 0; k < PQntuples(r); ++k)
            origens.push_back({PQgetvalue(r, k, 0), PQgetvalue(r, k, 1), PQgetvalue(r, k, 2), PQgetvalue(r, k, 3),
                               PQgetvalue(r, k, 4), std::atof(PQgetvalue(r, k, 5))});
        const std::string ped = filial + "|0|" + pedido + "|" + cliente;
        // Builds a PostgreSQL array literal such as {k1,k2,k3,k4}, one hashed key per lock, with
        // the origins appended below. The text is kept because the unlock has to name the same
        // keys.
        std::string travas = "{" + chaveTrava("notai|" + e.textoChave() + "|1") + "," + chaveTrava("pdcpi|" + ped + "|" + itemPedido) +
                             "," + chaveTrava("pdcps|" + ped);
        for (const Origem& o : origens)
            travas += "," + chaveTrava("benef|" + filial + "|" + o.cliente + "|" + o.nota + "|" + o.tipo + "|" + o.data + "|" + o.item);
        travas += "}";
        // One statement covers every key, so the locks cost a single round trip.
        // pg_try_advisory_lock answers at once instead of waiting, and the query returns the keys
        // it was refused.
        c.consulta("SELECT u.k FROM unnest($1::bigint[]) AS u(k) WHERE NOT pg_try_advisory_lock(u.k)", {travas});
        r = c.consulta("SELECT QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE Filial = $1 AND SISTEMA = '0' AND "
                       "Num_Pdcp = $2 AND Cod_Clifor = $3 AND Num_Item = $4",
                       {filial, pedido, cliente, itemPedido});
        if (PQntuples(r) == 1) {
            // The same arithmetic as on SQLite: 10 delivered less 10 / 1 leaves 0, and 10 ordered
            // less 0 cancelled and 0 delivered leaves a balance of 10. to_string sends them as
            // 0.000000 and 10.000000.
            const double entregue = std::atof(PQgetvalue(r, 0, 2)) - quantidade / conv;
            const double saldo = std::atof(PQgetvalue(r, 0, 0)) - (std::atof(PQgetvalue(r, 0, 1)) + entregue);
            c.consulta("UPDATE Pdcpi SET QT_ENTREGE = $1, Saldo = $2, NotaFiscal = 0 WHERE Filial = $3 AND SISTEMA = '0' AND "
                       "Num_Pdcp = $4 AND Cod_Clifor = $5 AND Num_Item = $6",
                       {std::to_string(entregue), std::to_string(saldo), filial, pedido, cliente, itemPedido});
            c.consulta("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = $1 AND SISTEMA = '0' AND Num_PdCp = $2 AND Cod_Clifor = $3",
                       {filial, pedido, cliente});
        }
        c.consulta("DELETE FROM BENEF WHERE Filial = $1 AND DCodClifor = $2 AND DNum_Nota = $3 AND DTipo_Nota = $4 AND "
                   "DData_Ent = $5 AND DNum_Item = $6",
                   {filial, cliente, nota, tipo, data, "1"});
        // The origins come from the list read earlier, as their links have just been deleted. A
        // zero link quantity again stands for the item's whole quantity.
        for (const Origem& o : origens)
            c.consulta("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + $1 WHERE Filial = $2 AND OCodClifor = $3 AND "
                       "ONum_Nota = $4 AND OTipo_Nota = $5 AND OData_Ent = $6 AND ONum_Item = $7 AND (DCodClifor IS NULL OR "
                       "DCodClifor = 0)",
                       {std::to_string(o.q != 0 ? o.q : quantidade), filial, o.cliente, o.nota, o.tipo, o.data, o.item});
        for (const std::string& f : filhos)
            c.consulta(f.c_str(), item);
        // The item's balance month and the later months that exist, each
        // summed again from its lines.
        r = c.consulta("SELECT Ano_Mes FROM Sldpr WHERE Filial = $1 AND Cod_Reduz = $2 AND Tamanho = $3 AND Cod_Deposi = $4 "
                       "AND Ano_Mes >= $5 ORDER BY Ano_Mes",
                       {filial, produto, tamanho, deposito, mes});
        std::vector<std::string> meses;
        for (int k = 0; k < PQntuples(r); ++k)
            meses.emplace_back(PQgetvalue(r, k, 0));
        // With no balance row from the item's month onwards, that month alone is rebuilt and the
        // statement below inserts it.
        if (meses.empty())
            meses.push_back(mes);
        // A line's code p decides its sign: above 50 it subtracts, below 50 it adds, and 50 itself
        // counts nothing. A line of 10 with p 60 and one of 4 with p 10 give -6. p comes from
        // HISTEST when the note and its history exist, otherwise from the line's own Parametro. A
        // sum without GROUP BY yields one row even with no lines, so an emptied month is written
        // as 0. On conflict Financeiro and Dolar stay as they were.
        for (const std::string& m : meses)
            c.consulta(
                "INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Financeiro, Dolar) "
                "SELECT $1::int, $2::text, $3::int, $4::text, $5::int, COALESCE(SUM(CASE WHEN p > 50 THEN -q WHEN p < 50 "
                "THEN q ELSE 0 END), 0), COALESCE(SUM(CASE WHEN p > 50 THEN -q2 WHEN p < 50 THEN q2 ELSE 0 END), 0), 0, 0 "
                "FROM (SELECT CASE WHEN s.Filial IS NOT NULL AND h.Est_Hist IS NOT NULL THEN h.Param_Hist ELSE "
                "COALESCE(i.Parametro, 0) END p, i.QUANTIDADE q, i.Quantidade2 q2 FROM Notai i LEFT JOIN Notas s ON "
                "s.Filial = i.Filial AND s.Num_Nota = i.Num_Nota AND s.Tipo_Nota = i.Tipo_Nota AND s.Cod_Clifor = "
                "i.Cod_Clifor AND s.DT_ENTRADA = i.DT_ENTRADA LEFT JOIN HISTEST h ON h.Est_Hist = s.Est_Hist LEFT JOIN "
                "NOTAI3 n3 ON n3.Filial = i.Filial AND n3.Num_Nota = i.Num_Nota AND n3.Tipo_Nota = i.Tipo_Nota AND "
                "n3.Cod_Clifor = i.Cod_Clifor AND n3.DT_ENTRADA = i.DT_ENTRADA AND n3.Num_Item = i.Num_Item WHERE "
                "i.Filial = $1 AND UPPER(COALESCE(i.ANO_MES, '')) = UPPER($2) AND COALESCE(i.Cod_Reduz, 0) = $3 AND "
                "UPPER(COALESCE(i.TAMANHO, '')) = UPPER($4) AND COALESCE(i.Cod_Deposi, 0) = $5 AND "
                "COALESCE(n3.NaoAtualizaSaldos, '') <> 'S') x ON CONFLICT (Filial, Ano_Mes, "
                "Cod_Reduz, Tamanho, Cod_Deposi) DO UPDATE SET Fisico = excluded.Fisico, Fisico2 = excluded.Fisico2",
                {filial, m, produto, tamanho, deposito});
        c.executa("COMMIT");
        // Session advisory locks outlive the COMMIT and must be given back by name, or the next
        // repetition would stack another hold on each key. Releasing after the COMMIT means that
        // whoever gets a lock next already sees the committed rows.
        c.consulta("SELECT count(pg_advisory_unlock(u.k)) FROM unnest($1::bigint[]) AS u(k)", {travas});
        // The item list read again with its totals, as the screen shows it.
        r = c.consulta("SELECT * FROM Notai WHERE Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND "
                       "DT_ENTRADA = $5 ORDER BY Num_Item LIMIT 100",
                       {filial, nota, tipo, cliente, data});
        // The result is already whole in client memory when the query returns, so no loop over the
        // rows is needed to have them read.
        benchmark::DoNotOptimize(PQntuples(r));
        c.consulta("SELECT SUM(BT_ICMS + BI_ICMS + BO_ICMS + VLR_IPI), SUM(QUANTIDADE) FROM Notai WHERE Filial = $1 AND "
                   "Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND DT_ENTRADA = $5",
                   {filial, nota, tipo, cliente, data});
        c.limpa();
    }
    if (falhou)
        st.SkipWithError("item não encontrado");
    restaura(e);
}

} // namespace

// The engine is chosen once here, and decides both which bare side is registered and which name
// the report pairs with BM_ExclusaoItem. The names in the pair must match the registered ones.
int main(int argc, char** argv)
{
    const bool pg = noPostgres();
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ExclusaoItem", pg ? "BM_ExclusaoItemPgCru" : "BM_ExclusaoItemSqlCru"}},
                                    [pg] {
                                        // Opens and prepares the company before any benchmark
                                        // starts, so that its cost does not fall inside the first
                                        // one.
                                        empresa();
                                        benchmark::RegisterBenchmark("BM_ExclusaoItem", BM_ExclusaoItem)
                                            ->Unit(benchmark::kMillisecond);
                                        if (pg)
                                            benchmark::RegisterBenchmark("BM_ExclusaoItemPgCru", BM_ExclusaoItemPgCru)
                                                ->Unit(benchmark::kMillisecond);
                                        else
                                            benchmark::RegisterBenchmark("BM_ExclusaoItemSqlCru", BM_ExclusaoItemSqlCru)
                                                ->Unit(benchmark::kMillisecond);
                                    });
}
