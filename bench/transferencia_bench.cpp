// Fifty order lines brought into an invoice by the order picker's transfer
// (each line: its size rows read, the template opened by the screen's
// inclusion, the rows computed, the order row and product locked, then one
// transaction writing the item, the order balance and the product's last
// sale), beside the same writes in bare SQL on the SQLite C API, one
// transaction per line holding the same record locks (rows of krav_travas
// taken and given back inside it, as the program takes them on SQLite) and
// reading the line's product (conversion, commission, price lists).
// With KRAV_BENCH_MOTORES=postgres both sides run on the server of the
// KRAV_TEST_PG_* settings (a schema made anew for the run), the bare side
// on libpq's prepared statements, holding session advisory locks taken
// before the line's transaction and given back after it, as the program
// holds them there.
// The item tax engine is a stand-in on both sides: what is measured is the
// transfer's own reading, locking and writing.

#include "comum/empresa_pg.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/pedidos/transferencia_nota.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <string>

using namespace krav;

namespace {

// Number of lines seeded into the order, the upper bound of the bare loops and the count confere
// expects. The benchmark names at the end spell out 50, so they change with it.
constexpr int kLinhas = 50;
const QDate kDia(2026, 3, 10);
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_transferencia")); }

// A substring test that ignores case: a value such as "sqlite,Postgres" also selects the server,
// for both sides at once.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

// The company's file and the picker's choice, built once and shared by both benchmarks. The
// temporary directory lives as long as this object, so the database file stays in place between
// them.
struct Empresa {
    QTemporaryDir dir;
    QString arquivo;
    PassagemPedido passagem;
};

void executa(Banco& b, const QString& sql, const QVariantList& v = {}) { b.executa(sql, v); }

// Built on the first call and kept in a function static, so whichever benchmark runs first pays
// for the seeding outside its timed loop. It also sets the program's shared database, which
// callers then reach through bancoEmpresa().
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        r.arquivo = r.dir.filePath(QStringLiteral("transferencia.db"));
        // The table definitions are registered before garanteTabela asks for tables by name below.
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasMovPed();
        if (noPostgres()) {
            // A schema of its own, made anew: the rows below are the whole company.
            bench::PgCru limpa(QStringLiteral("public"));
            // Dropped through a separate connection on public, before the program opens the
            // schema. IF EXISTS lets a first run pass, and CASCADE takes the tables left by an
            // earlier one.
            limpa.executa(("DROP SCHEMA IF EXISTS " + esquemaPg().toStdString() + " CASCADE").c_str());
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
        } else {
            defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        }
        Banco& b = bancoEmpresa();
        for (const char* t : {"Filial", "FATURCFG", "Estado", "Clifor", "Notas", "NOTAS3", "Notai", "NOTAI3", "Natuoper", "HISTEST",
                              "Estproma", "Sldpr", "Pdcps", "Pdcpi", "ObsPdcpi", "ObsNotai", "Obserfat", "Precocli"})
            b.garanteTabela(QString::fromLatin1(t));
        const QVariant dia = b.paraMotor(kDia, TipoCampo::Date);
        executa(b, QStringLiteral("INSERT INTO Filial (Filial, NOME, FIL_ESTADO) VALUES (1, 'MATRIZ', 'SP')"));
        executa(b, QStringLiteral("INSERT INTO Estado (ESTADO, Icms_Sai) VALUES ('SP', 18)"));
        executa(b, QStringLiteral("INSERT INTO Clifor (Filial, Cod_Clifor, Sistema, NOME, ESTADO) VALUES (1, 5, '0', 'CLIENTE', 'SP')"));
        executa(b, QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, GERA_DUPL) VALUES (5102, '', 'S')"));
        executa(b, QStringLiteral("INSERT INTO HISTEST (Est_Hist, Param_Hist) VALUES (51, 60)"));
        // This key (branch 1, note 500, type 1, customer 5, kDia) is the one FindKey looks up
        // later and the one kInsereItem writes as literals. History 51 leads to the parameter 60
        // seeded just above, which the bare insert also writes as a literal.
        executa(b, QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Nat_Oper, Est_Hist) "
                                  "VALUES (1, 500, 1, 5, ?, 5102, 51)"),
                {dia});
        executa(b, QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO, Cod_Vend1, ORDCOMPCLI, "
                                  "Nat_Oper) VALUES (1, '0', 10, 5, '1', 7, 'OC10', 5102)"));
        {
            // One transaction around the seeding loop saves a commit per row.
            Transacao tr(b);
            for (int k = 1; k <= kLinhas; ++k) {
                executa(b, QStringLiteral("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1, UNID_PAD, CONVERSAO, SIT_TRIBUT) "
                                          "VALUES (1, ?, ?, 'UN', 1, '0')"),
                        {k, QStringLiteral("PRODUTO %1").arg(k)});
                // Num_Item, Sequencia and product all equal k, so each order line has a single
                // size row, 'U', and a product of its own. Quantity 2 at price 10 with nothing
                // delivered leaves a balance of 2, the state reinicia restores.
                executa(b, QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Sequencia, Cod_Reduz, "
                                          "TAMANHO, QUANTIDADE, QT_ENTREGE, QT_CANCELA, Saldo, PRECO_UNIT, DESCR_PROD, Cod_Deposi, "
                                          "Unid_Pad) VALUES (1, '0', 10, 5, ?, ?, ?, 'U', 2, 0, 0, 2, 10, 'CAMISA', 1, 'UN')"),
                        {k, k, k});
            }
            tr.confirma();
        }
        bench::abreFilialFatura(1);

        // The record locks' table, which the bare side writes too.
        b.travaRegistro(QStringLiteral("bench"), QStringLiteral("0"), 1);
        b.liberaRegistro(QStringLiteral("bench"), QStringLiteral("0"), 1);

        // The picker's own logic makes the choice, for customer 5, whose only seeded order is
        // number 10. The order and its lines are then kept in the passage, since the picker itself
        // is local to this block; front() needs at least one order listed.
        EscolhaPedidosLogica escolha(b);
        escolha.FormShow(5);
        escolha.DBGrid1DblClick();
        r.passagem.modo = QStringLiteral("PEDIDO");
        r.passagem.pedido = escolha.pedidos.front();
        r.passagem.linhas = escolha.linhas;
        return r;
    }();
    return e;
}

// Puts back what a transfer changes so that each round finds all 50 lines open. The UPDATE has no
// WHERE because order 10 is the only one, and its balance of 2 must match the seeded quantity. The
// product's last-sale columns are left alone: the next transfer overwrites them.
void reinicia(Banco& b)
{
    b.executa(QStringLiteral("DELETE FROM Notai"));
    b.executa(QStringLiteral("DELETE FROM NOTAI3"));
    b.executa(QStringLiteral("UPDATE Pdcpi SET Saldo = 2, QT_ENTREGE = 0, NotaFiscal = NULL, DT_FATURA = NULL"));
}

// Takes the place of the tax engine, working on the current record of the shared item table: 2 x
// 10 gives a base of 20 and a tax of 3.60. The bare sides compute the base from the unconverted
// quantity, which agrees here because every product is seeded with conversion 1.
void valoraItem()
{
    Table& i = DMMovPed().TNotai;
    const double v = i[QStringLiteral("QUANTIDADE")].AsFloat() * i[QStringLiteral("PRECO_UNIT")].AsFloat();
    i[QStringLiteral("BT_ICMS")].SetAsFloat(v);
    i[QStringLiteral("VLR_ICMS")].SetAsFloat(v * 0.18);
}

// A side that wrote other than every line of the order is no measure.
void confere(benchmark::State& st, Banco& b, int itens)
{
    // Runs after the timing loop, so it sees the rows of the last round. The reported count, the
    // rows in Notai and the order rows with zero balance tied to note 500 must all come to 50; a
    // mismatch turns the result into an error.
    if (itens != kLinhas || b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai")).toInt() != itens ||
        b.escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcpi WHERE Saldo = 0 AND NotaFiscal = 500")).toInt() != kLinhas)
        st.SkipWithError("a transferência não gravou todas as linhas");
}

void BM_Transferencia_krav(benchmark::State& st)
{
    Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    TelaMovFaturaSemJanela tela;
    Table& notas = DMMovPed().TNotas;
    int itens = 0;
    for (auto _ : st) {
        // Everything down to ResumeTiming is preparation, kept off the clock: resetting the rows,
        // positioning the note and building the logic objects.
        st.PauseTiming();
        // The previous round left the note in edit state through the Edit call below; it is
        // cancelled before the rows are reset and the table is read again.
        if (notas.State() != dsBrowse)
            notas.Cancel();
        reinicia(b);
        if (!notas.Active())
            notas.Open();
        notas.Refresh();
        // The values follow the order branch, number, type, customer, date. The search has to land
        // on the seeded note, because Edit acts on the current record.
        notas.FindKey({1, 500, 1, 5, kDia});
        notas.Edit();
        // New logic objects each round, so no state of the previous transfer carries over.
        MovFaturaLogica logica(tela, DMMovPed());
        logica.calculaImpostosItem = valoraItem;
        logica.custoItemNota = [] {};
        logica.ModoEdicaoNota = QStringLiteral("I");
        // Well above the 50 lines, so the whole order fits in one note.
        logica.MaxItensNota = 999;
        // Fixes today's date to kDia, the same date the bare side writes, whatever day the
        // benchmark runs.
        logica.hoje = [] { return kDia; };
        TransferenciaPedido t(logica);
        st.ResumeTiming();
        t.executa(e.passagem);
        itens = int(t.itensGravados.size());
    }
    confere(st, b, itens);
    st.counters["itens"] = itens;
}

// One line of the bare side, as the program computes it.
struct LinhaCru {
    // The readers fill this struct by position, so the order of the fields must match their brace
    // lists: item, product, deposit, quantity, price, then the three texts.
    int item, cod, deposito;
    // The quantity is the order row's open balance, before the product's conversion is applied.
    double qtd, preco;
    std::string descricao, tamanho, unidade;
};

// The line's product: its conversion, commission and price lists.
struct ProdutoCru {
    // Stays 1 when the product is not found or its stored factor is zero or NULL, so the quantity
    // passes through unchanged.
    double conversao = 1;
    // LISTA2 to LISTA6 in that order, or empty when the product is not found.
    QList<Moeda> listas;
    // Optional, so that a NULL in the product is written as NULL in the item and not as zero.
    std::optional<double> comissao, lista3;
};

// The line's size rows, read by the order-line index as the program reads them.
const char* const kLeLinhas = "SELECT Num_Item, TAMANHO, Saldo, Cod_Reduz, PRECO_UNIT, DESCR_PROD, Cod_Deposi, Unid_Pad FROM Pdcpi "
                              "WHERE Filial = 1 AND SISTEMA = '0' AND Num_Pdcp = 10 AND Cod_Clifor = 5 AND "
                              "COALESCE(Sequencia, 0) = ? AND Sequencia IS NOT NULL ORDER BY Num_Item";
// Both readers take these columns by position: 0 is the conversion, 1 the commission, 2 to 6 the
// price lists. LISTA3, at position 3, is used twice, as a list and as a value of its own.
const char* const kLeProduto = "SELECT CONVERSAO, PER_COMIS1, LISTA2, LISTA3, LISTA4, LISTA5, LISTA6 FROM Estproma "
                               "WHERE Filial = 1 AND Cod_Reduz = ?";
// Fifteen parameters, bound in the order they appear; the rest are literals tied to the seeded
// note, order and parameter. The '202603' is the year and month of kDia and must change with it.
const char* const kInsereItem =
    "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Parametro, Cod_Reduz, Cod_Deposi, "
    "Ord_Compra, It_OrdComp, ANO_MES, DESCR_PROD, TAMANHO, QUANTIDADE, PRECO_UNIT, BT_ICMS, VLR_ICMS, COD_VENDA, ORDCOMPCLI, "
    "Cod_Vend2, Unid_Pad, Nat_Oper, ComplNatOp, CalcIcmIpi, TipoPreco, Per_Comis2, Lista3) "
    "VALUES (1, 500, 1, 5, ?, ?, 60, ?, ?, 10, ?, '202603', ?, ?, ?, ?, ?, ?, '3', 'OC10', 0, ?, 5102, '', 'N', ?, ?, ?)";
// The parameters are numbered because ?1 is used twice. The right-hand sides see the row as it was
// before the update, so the delivery is added again for the balance: with 2 ordered, none
// delivered and ?1 = 2, Saldo becomes 2 - (0 + 2 + 0) = 0.
const char* const kPedido = "UPDATE Pdcpi SET QT_ENTREGE = QT_ENTREGE + ?1, Saldo = QUANTIDADE - (QT_ENTREGE + ?1 + QT_CANCELA), "
                            "NotaFiscal = 500, DT_FATURA = ?2 WHERE Filial = 1 AND SISTEMA = '0' AND Num_Pdcp = 10 AND "
                            "Cod_Clifor = 5 AND Num_Item = ?3";
const char* const kProduto = "UPDATE Estproma SET Cod_Ult_Cl = 5, Nr_Ult_Nf = 500, DATA_VEND = ?, QTD_VEND = ?, "
                             "PRECO_VEND = ? WHERE Filial = 1 AND Cod_Reduz = ?";

// The bare transfer of every line on the SQLite C API; its own routine so
// an instruction count can take it alone.
[[gnu::noinline]] int transfereCruSqlite(bench::SqlCru& c, const QByteArray& dia)
{
    sqlite3* db = c.db_;
    // The five statements are prepared once per call and serve every line; each is reset after use
    // so that it can be bound and stepped again.
    sqlite3_stmt* const le = c.prepara(kLeLinhas);
    sqlite3_stmt* const leProduto = c.prepara(kLeProduto);
    sqlite3_stmt* const insere = c.prepara(kInsereItem);
    sqlite3_stmt* const pedido = c.prepara(kPedido);
    sqlite3_stmt* const produto = c.prepara(kProduto);
    int itens = 0;
    for (int seq = 1; seq <= kLinhas; ++seq) {
        // IMMEDIATE takes the write lock at the start, so the transaction does not have to upgrade
        // from reading to writing halfway through.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::vector<LinhaCru> linhas;
        // Copies the text, because SQLite's pointer is good only until the next step or reset. The
        // column must not be NULL; the seeded rows fill all three that are read this way.
        auto texto = [&](int k) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(le, k))); };
        sqlite3_bind_int(le, 1, seq);
        while (sqlite3_step(le) == SQLITE_ROW)
            linhas.push_back({sqlite3_column_int(le, 0), sqlite3_column_int(le, 3), sqlite3_column_int(le, 6),
                              sqlite3_column_double(le, 2), sqlite3_column_double(le, 4), texto(5), texto(1), texto(7)});
        // Ends the read before the writes to the same table begin.
        sqlite3_reset(le);
        // A line without size rows still has to close the transaction opened above; it uses up no
        // item number.
        if (linhas.empty()) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            continue;
        }
        sqlite3_bind_int(leProduto, 1, linhas.front().cod);
        ProdutoCru p;
        // A NULL read as a double gives 0, so a NULL conversion leaves the default of 1 and a NULL
        // list counts as zero. Commission and LISTA3 are tested for NULL by type, to keep the two
        // cases apart.
        if (sqlite3_step(leProduto) == SQLITE_ROW) {
            if (sqlite3_column_double(leProduto, 0) != 0)
                p.conversao = sqlite3_column_double(leProduto, 0);
            if (sqlite3_column_type(leProduto, 1) != SQLITE_NULL)
                p.comissao = sqlite3_column_double(leProduto, 1);
            if (sqlite3_column_type(leProduto, 3) != SQLITE_NULL)
                p.lista3 = sqlite3_column_double(leProduto, 3);
            for (int k = 2; k <= 6; ++k)
                p.listas << Moeda::deDouble(sqlite3_column_double(leProduto, k));
        }
        sqlite3_reset(leProduto);
        // The line's size rows and product, locked inside the transaction.
        std::vector<std::pair<std::string, std::string>> registros;
        // One key per size row, made of branch, system, order, customer and item: item 3 gives
        // "1|0|10|5|3". The product's key follows them.
        for (const LinhaCru& l : linhas)
            registros.emplace_back("pdcpi", "1|0|10|5|" + std::to_string(l.item));
        registros.emplace_back("estproma", "1|" + std::to_string(linhas.front().cod));
        // Counted before the vector is moved into the lock object, which may leave it empty.
        const size_t travas = registros.size();
        bench::TravasCru bloqueio(c, std::move(registros));
        // Every lock must be obtained; a partial take ends the program, as the timing would no
        // longer compare equal work.
        if (size_t(bloqueio.trava()) != travas)
            qFatal("travas");
        for (const LinhaCru& l : linhas) {
            // SQLITE_STATIC makes no copy: the date and the line's strings must stay alive and
            // unchanged until the step below, which they do.
            sqlite3_bind_text(insere, 1, dia.constData(), int(dia.size()), SQLITE_STATIC);
            // Item numbers run on from 1 across all lines of the order, not per line.
            sqlite3_bind_int(insere, 2, ++itens);
            sqlite3_bind_int(insere, 3, l.cod);
            sqlite3_bind_int(insere, 4, l.deposito);
            sqlite3_bind_int(insere, 5, l.item);
            sqlite3_bind_text(insere, 6, l.descricao.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insere, 7, l.tamanho.c_str(), -1, SQLITE_STATIC);
            // Only the stored quantity is converted; the base and the tax below use the order's
            // own quantity.
            sqlite3_bind_double(insere, 8, l.qtd * p.conversao);
            sqlite3_bind_double(insere, 9, l.preco);
            sqlite3_bind_double(insere, 10, l.qtd * l.preco);
            sqlite3_bind_double(insere, 11, l.qtd * l.preco * 0.18);
            sqlite3_bind_text(insere, 12, l.unidade.c_str(), -1, SQLITE_STATIC);
            const QByteArray tipo = tipoPrecoItem(Moeda::deDouble(l.preco), p.listas).toLatin1();
            // The text is local to this pass, so SQLite is told to keep its own copy.
            sqlite3_bind_text(insere, 13, tipo.constData(), int(tipo.size()), SQLITE_TRANSIENT);
            // NULL is bound explicitly because a reset keeps earlier bindings: without it, a
            // product with no commission would inherit the previous item's.
            for (auto [k, v] : {std::pair{14, p.comissao}, {15, p.lista3}}) {
                if (v)
                    sqlite3_bind_double(insere, k, *v);
                else
                    sqlite3_bind_null(insere, k);
            }
            sqlite3_step(insere);
            sqlite3_reset(insere);
            // The order is settled in its own units, so the quantity goes in without the
            // conversion.
            sqlite3_bind_double(pedido, 1, l.qtd);
            sqlite3_bind_text(pedido, 2, dia.constData(), int(dia.size()), SQLITE_STATIC);
            sqlite3_bind_int(pedido, 3, l.item);
            sqlite3_step(pedido);
            sqlite3_reset(pedido);
        }
        // The product's last sale is the line's last row.
        const LinhaCru& ultima = linhas.back();
        sqlite3_bind_text(produto, 1, dia.constData(), int(dia.size()), SQLITE_STATIC);
        sqlite3_bind_double(produto, 2, ultima.qtd * p.conversao);
        sqlite3_bind_double(produto, 3, ultima.preco);
        sqlite3_bind_int(produto, 4, ultima.cod);
        sqlite3_step(produto);
        sqlite3_reset(produto);
        bloqueio.libera();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return itens;
}

std::string txt(int v) { return std::to_string(v); }
std::string txt(double v)
{
    char b[32];
    // Seventeen significant digits bring any double back unchanged from text. The longest such
    // number takes 24 characters, so 32 bytes are enough.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The bare transfer of every line on libpq: the line's reads, its session
// advisory locks (one statement taking them all, one giving them back after
// the commit), then its transaction.
[[gnu::noinline]] int transfereCruPg(bench::PgCru& c, const std::string& dia)
{
    const std::string le = c.prepara(kLeLinhas), leProduto = c.prepara(kLeProduto), insere = c.prepara(kInsereItem),
                             pedido = c.prepara(kPedido), produto = c.prepara(kProduto),
                             trava = c.prepara("SELECT u.k FROM unnest(?::bigint[]) AS u(k) WHERE NOT pg_try_advisory_lock(u.k)"),
                             libera = c.prepara("SELECT count(pg_advisory_unlock(u.k)) FROM unnest(?::bigint[]) AS u(k)");
    int itens = 0;
    // libpq hands values over as text and gives an empty string for NULL, which atof reads as 0,
    // the same outcome as on the SQLite side.
    auto numero = [](PGresult* r, int l, int k) { return std::atof(PQgetvalue(r, l, k)); };
    for (int seq = 1; seq <= kLinhas; ++seq) {
        const std::string sequencia = txt(seq);
        PGresult* r = c.roda(le, {sequencia.c_str()});
        std::vector<LinhaCru> linhas;
        for (int l = 0; l < PQntuples(r); ++l)
            linhas.push_back({std::atoi(PQgetvalue(r, l, 0)), std::atoi(PQgetvalue(r, l, 3)), std::atoi(PQgetvalue(r, l, 6)),
                              numero(r, l, 2), numero(r, l, 4), PQgetvalue(r, l, 5), PQgetvalue(r, l, 1), PQgetvalue(r, l, 7)});
        PQclear(r);
        // No lock is held and no transaction is open yet, so an empty line can simply be skipped.
        if (linhas.empty())
            continue;
        const std::string cod = txt(linhas.front().cod);
        r = c.roda(leProduto, {cod.c_str()});
        ProdutoCru p;
        if (PQntuples(r) > 0) {
            if (numero(r, 0, 0) != 0)
                p.conversao = numero(r, 0, 0);
            if (!PQgetisnull(r, 0, 1))
                p.comissao = numero(r, 0, 1);
            if (!PQgetisnull(r, 0, 3))
                p.lista3 = numero(r, 0, 3);
            for (int k = 2; k <= 6; ++k)
                p.listas << Moeda::deDouble(numero(r, 0, k));
        }
        PQclear(r);
        // The line's size rows and product, as keys of the server's
        // advisory locks.
        std::string chaves = "{";
        // Builds a PostgreSQL array literal such as {k1,k2}; a length above 1 means a key already
        // follows the opening brace, so a comma is due.
        auto chave = [&](const std::string& id) {
            if (chaves.size() > 1)
                chaves += ',';
            chaves += c.chaveTrava(id);
        };
        for (const LinhaCru& l : linhas)
            chave("pdcpi.1|0|10|5|" + txt(l.item));
        chave("estproma.1|" + cod);
        chaves += '}';
        // The statement returns only the keys it failed to lock, so an empty result means all were
        // taken.
        r = c.roda(trava, {chaves.c_str()});
        if (PQntuples(r) != 0)
            qFatal("travas");
        PQclear(r);
        c.executa("BEGIN");
        // Kept outside the item loop so their characters outlive each call; an absent value is
        // sent as a null pointer, which libpq takes as SQL NULL, and not as the empty string.
        const std::string comissao = p.comissao ? txt(*p.comissao) : std::string(), lista3 = p.lista3 ? txt(*p.lista3) : std::string();
        for (const LinhaCru& l : linhas) {
            const std::string tipo = tipoPrecoItem(Moeda::deDouble(l.preco), p.listas).toStdString();
            // The same sums as on the SQLite side, turned into named strings because the call
            // receives only pointers to them.
            const std::string item = txt(++itens), codigo = txt(l.cod), deposito = txt(l.deposito), ordem = txt(l.item),
                              qtd = txt(l.qtd * p.conversao), preco = txt(l.preco), base = txt(l.qtd * l.preco),
                              icms = txt(l.qtd * l.preco * 0.18), entregue = txt(l.qtd);
            PQclear(c.roda(insere, {dia.c_str(), item.c_str(), codigo.c_str(), deposito.c_str(), ordem.c_str(), l.descricao.c_str(),
                                    l.tamanho.c_str(), qtd.c_str(), preco.c_str(), base.c_str(), icms.c_str(), l.unidade.c_str(),
                                    tipo.c_str(), p.comissao ? comissao.c_str() : nullptr, p.lista3 ? lista3.c_str() : nullptr}));
            PQclear(c.roda(pedido, {entregue.c_str(), dia.c_str(), ordem.c_str()}));
        }
        // The product's last sale is the line's last row.
        const LinhaCru& ultima = linhas.back();
        const std::string qtd = txt(ultima.qtd * p.conversao), preco = txt(ultima.preco);
        PQclear(c.roda(produto, {dia.c_str(), qtd.c_str(), preco.c_str(), cod.c_str()}));
        c.executa("COMMIT");
        // Session advisory locks outlast COMMIT, so each key is released explicitly; the array is
        // the one used for taking them.
        PQclear(c.roda(libera, {chaves.c_str()}));
    }
    return itens;
}

void BM_Transferencia_sql(benchmark::State& st)
{
    Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    // The date in the engine's own form, as text, so that the bare side stores what the program
    // stores.
    const QByteArray dia = b.paraMotor(kDia, TipoCampo::Date).toString().toUtf8();
    // Only one of the two is opened, before timing starts, and the loop picks the routine by
    // whether pg holds a connection.
    std::optional<bench::SqlCru> sqlite;
    std::optional<bench::PgCru> pg;
    if (noPostgres())
        pg.emplace(esquemaPg());
    else
        sqlite.emplace(e.arquivo, true);
    int itens = 0;
    for (auto _ : st) {
        st.PauseTiming();
        // The reset goes through the program's connection, off the clock, and the bare connection
        // then works on the same rows.
        reinicia(b);
        st.ResumeTiming();
        itens = pg ? transfereCruPg(*pg, dia.toStdString()) : transfereCruSqlite(*sqlite, dia);
    }
    confere(st, b, itens);
    st.counters["itens"] = itens;
}

} // namespace

namespace krav::bench {
// The data modules are released before the databases are closed, so their tables do not outlive
// the connections under them.
void encerra()
{
    liberaDMMovPed();
    liberaDMFilial();
    fechaBancos();
}
} // namespace krav::bench

BENCHMARK(BM_Transferencia_krav)->Name("Transferencia50Linhas/krav")->Unit(benchmark::kMillisecond)->Apply(bench::voltasFixas);
BENCHMARK(BM_Transferencia_sql)->Name("Transferencia50Linhas/sql")->Unit(benchmark::kMillisecond)->Apply(bench::voltasFixas);

KRAV_BENCHMARK_MAIN()
