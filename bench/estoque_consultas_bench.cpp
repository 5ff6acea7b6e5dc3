// The stock queries of one product beside the bare SQL that reads the same
// rows (SQLite C API), on a company of a million items (KRAV_BENCH_ITENS
// sets another size):
//   - the balance grid's "OK" (sizes, the month's balance rows, the
//     quantities on approval, the work table written);
//   - the stock card's reading (prices, the opening balance, the month's
//     items with header, history and client, the open orders), with the
//     month closed so the average cost is not recomputed;
//   - the movement query's first page and totals for one product, one
//     month and a history list;
//   - the average cost of the product's month (every balance row of it:
//     its locks, the rows' items with header and history, the writes),
//     beside the same reads and writes with its lock rows in one
//     statement each way.
// The cost must follow the product's rows, not the tables: compare the
// figures of two company sizes. The bare statements are written as the
// indexes' expressions, as the routines' are.
//
// On top of the generated company the bench adds the stock side: sizes
// for four products in five, the monthly balances summed from the items,
// colours, the history of goods on approval (54) with documents of it and
// open order items copied from one sale in ten.

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "products/consulta_mov_produto.h"
#include "products/custo_medio.h"
#include "products/saldo_estoque.h"
#include "products/ficha_estoque.h"
#include "products/saldos_por_produto.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"

#include <QDate>
#include <QSqlQuery>
#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace krav;

namespace {

// The branch that every query of the bench filters by. empresa() puts the same number into the
// context, so the krav routines and the bare statements look at the same rows.
constexpr int kFilial = 1;
// Year and month run together, as ANO_MES stores them. The dates in filtroMovimento() and in
// BM_Movimento_sql spell out June 2024 by hand, so another month here has to be changed there as
// well.
const QString kMes = QStringLiteral("202406");

// What the benchmarks share: the database file, the product chosen for measuring and its item
// counts. The counts are reported as counters, so a time can be read against the rows behind it.
struct Empresa {
    QString arquivo;
    int produto = 0;
    int itensMes = 0;  ///< the product's items in the month
    int itensTodos = 0; ///< the product's items in every month
};

// Runs while the company is being generated. The tables are registered before they are asked for
// by name, and all the inserts go through one transaction.
void acrescentaEstoque(Banco& b)
{
    registraTabelasEstoque();
    registraTabelasProdutos();
    registraTabelasFilial();
    for (const char* t : {"Sldpr", "Tamanho", "Cores", "HISTEST", "Pdcpi", "Pdcps", "Estoqcfg"})
        b.garanteTabela(QString::fromLatin1(t));
    Transacao tr(b);
    // Pairs each chosen product with the four sizes; column1 is the name SQLite gives to the
    // column of a VALUES list. Product 11 gets four rows, product 10 gets none because 10 % 5 is
    // 0.
    b.executa(QStringLiteral("INSERT INTO Tamanho (Filial, Cod_Reduz, Tamanho) SELECT e.Filial, e.Cod_Reduz, t.column1 "
                             "FROM Estproma e, (VALUES ('P'), ('M'), ('G'), ('GG')) t WHERE e.Cod_Reduz % 5 <> 0"));
    // One balance row for each branch, month, product, size and deposit. Items with Parametro
    // below 50 add to the quantity and the others subtract: 10 pieces under 1 and 3 under 51 leave
    // Fisico at 7. Medio adds VLR_CUSTO without a sign. Each row holds its own month's movement
    // only, nothing is carried forward. COALESCE puts items with a NULL size together with those
    // of an empty one.
    b.executa(QStringLiteral("INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Medio) "
                             "SELECT Filial, ANO_MES, Cod_Reduz, COALESCE(TAMANHO, ''), Cod_Deposi, "
                             "SUM(CASE WHEN Parametro < 50 THEN QUANTIDADE ELSE -QUANTIDADE END), 0, SUM(VLR_CUSTO) "
                             "FROM Notai GROUP BY 1, 2, 3, 4, 5"));
    b.executa(QStringLiteral("INSERT OR IGNORE INTO Cores (Codigo, Descricao) VALUES (1, 'AZUL'), (2, 'VERDE'), (3, 'PRETO')"));
    b.executa(QStringLiteral("INSERT OR IGNORE INTO HISTEST (Est_Hist, DESCR_HIST, Param_Hist) VALUES (54, 'CONDICIONAL', 54)"));
    // Gives one sale in fifty the history that the grid's query on approval looks for. Multiples
    // of 50 are multiples of 10 too, so these documents also receive an order below.
    b.executa(QStringLiteral("UPDATE Notas SET Est_Hist = 54 WHERE Tipo_Nota = 1 AND Num_Nota % 50 = 0"));
    // Order headers take the number and client of the sale they come from. The items inserted next
    // use the same branch, SISTEMA, number and client, which are the four columns the stock card
    // joins on.
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, Tipo) "
                             "SELECT Filial, '0', Num_Nota, Cod_Clifor, 'PED' FROM Notas WHERE Tipo_Nota = 1 AND Num_Nota % 10 = 0"));
    // One piece of each item counts as delivered, so an item of 5 leaves 4 open in the card's
    // QUANTIDADE - QT_ENTREGE.
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Cod_Reduz, TAMANHO, "
                             "QUANTIDADE, QT_ENTREGE, QT_CANCELA) "
                             "SELECT Filial, '0', Num_Nota, Cod_Clifor, Num_Item, Cod_Reduz, TAMANHO, QUANTIDADE, 1, 0 "
                             "FROM Notai WHERE Tipo_Nota = 1 AND Num_Nota % 10 = 0"));
    // The stock module closed up to the end of 2024: the card only reads.
    b.executa(QStringLiteral("INSERT OR REPLACE INTO Estoqcfg (Filial, Data) VALUES (1, '2025-01-01'), (2, '2025-01-01')"));
    tr.confirma();
    // Gathers the planner's statistics once all the rows are in, so that they describe the tables
    // with the stock side included.
    b.executa(QStringLiteral("ANALYZE"));
}

// Messages (the closed month's) are answered at once.
struct DialogosMudos final : Dialogos {
    Botao mensagem(const Pergunta&) override { return Botao::Ok; }
    // No value is the answer to every request for input, so a routine that asks for one cannot
    // stop the run.
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return std::nullopt; }
    // Returns 0, the value of QDialog::Rejected, without showing the dialog.
    int executa(QDialog&) override { return 0; }
};

// Builds the company on the first call and returns the same object afterwards, since the lambda
// initialises a function static. The benchmarks call it before their timed loop, so the
// generation, the opening of the database and the choice of product stay out of the figures.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        r.arquivo = bench::arquivoBench("estoque_consultas");
        // The callback adds the stock tables to the generated data through the generator's own
        // connection; the krav routines use the one opened further down.
        bench::empresaGerada(r.arquivo, bench::configBench(bench::itensBench()), [](Banco& b, const gerador::Resultado&) {
            acrescentaEstoque(b);
            return QByteArray();
        });
        // Registered here as well, so that the connection opened next does not depend on the
        // callback having run.
        registraTabelasEstoque();
        registraTabelasProdutos();
        registraTabelasFilial();
        // From here on bancoEmpresa() gives this file, which the krav benchmarks read and write.
        // The bare ones open a second connection to it through Cru.
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        instalaDialogos(std::make_unique<DialogosMudos>());
        Banco& b = bancoEmpresa();
        // A product with sizes and the most items of the month.
        QSqlQuery q = b.executa(QStringLiteral("SELECT Cod_Reduz, COUNT(*) FROM Notai WHERE Filial = ? AND ANO_MES = ? "
                                               "AND Cod_Reduz % 5 <> 0 GROUP BY Cod_Reduz ORDER BY 2 DESC LIMIT 1"),
                                {kFilial, kMes});
        // If the month has no item of a product with sizes, the product and both counts stay 0 and
        // the benchmarks run on a product without rows.
        if (q.next()) {
            r.produto = q.value(0).toInt();
            r.itensMes = q.value(1).toInt();
        }
        // Ends the read early, so the statement does not stay active on the shared connection
        // while the next queries run.
        q.finish();
        // Counts across all months, because the grid's query of goods on approval has no month in
        // its filter.
        r.itensTodos = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai WHERE Filial = ? AND Cod_Reduz = ?"),
                                 {kFilial, r.produto})
                           .toInt();
        const qint64 total = b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai")).toLongLong();
        std::fprintf(stderr, "itens na empresa: %lld; produto %d: %d itens no mes, %d ao todo\n", total, r.produto,
                     r.itensMes, r.itensTodos);
        // The krav routines receive contexto() or have no branch among their arguments, so branch
        // and shop are set before the first of them runs.
        contexto().FilialAtual = kFilial;
        contexto().LojaAtual = 1;
        return r;
    }();
    return e;
}

/// A read-write connection of the C API (the grid's work table is a TEMP
/// table, so nothing reaches the file).
struct Cru {
    // Owned by this struct and closed by the destructor. sqlite3_close refuses to close while
    // statements are still open, which is why each benchmark finalizes its own before the Cru goes
    // out of scope.
    sqlite3* db = nullptr;
    explicit Cru(const QString& arquivo) { krav::bench::abreSqliteCru(arquivo, &db, SQLITE_OPEN_READWRITE); }
    ~Cru() { sqlite3_close(db); }
    // Compiles a statement that the caller must finalize. The persistent flag tells SQLite that it
    // will be kept and run many times. On an error the message goes to stderr and the result is
    // null, so a look at stderr belongs to reading the figures.
    sqlite3_stmt* prepara(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return s;
    }
};

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so v may be a temporary, as the
// upper-cased size in the average cost is.
void texto(sqlite3_stmt* s, int i, const QByteArray& v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); }

/// Steps every row, touching each column, and returns the rows read.
int percorre(sqlite3_stmt* s, double& soma)
{
    int n = 0;
    // Any result other than a row ends the loop, an error as well as the normal end, so the count
    // covers the rows actually delivered.
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0, k = sqlite3_column_count(s); c < k; ++c) {
            // Reading the value makes SQLite fetch and decode the column, as a real reader would.
            // Text adds its length in bytes, anything else its number, and NULL counts as 0. The
            // sum only gives the reads a result that the caller keeps.
            if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                soma += sqlite3_column_bytes(s, c);
            else
                soma += sqlite3_column_double(s, c);
        }
        ++n;
    }
    // Readies the statement for its next run and ends its read. SQLite accepts new bindings only
    // after a reset; the old ones stay until they are replaced.
    sqlite3_reset(s);
    return n;
}

// ---- the balance grid ----------------------------------------------------------------

void BM_Grade_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    // Both the reading and the writing of the work table are inside the timed loop, as they are in
    // the bare version.
    for (auto _ : st) {
        const SaldosPorProduto s = ConsultaSaldosPorProduto(bancoEmpresa(), contexto(), kMes, e.produto, false);
        gravaTmp019(bancoEmpresa(), s);
        benchmark::DoNotOptimize(s.linhas.size());
    }
    // The count over all months, not the month's, because the goods on approval are looked up in
    // the product's whole history.
    st.counters["itens"] = e.itensTodos;
}

// The bare side of the grid. Statements are compiled once before the loop, so the time holds only
// binding, stepping and the writing of the work table.
void BM_Grade_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    Cru c(e.arquivo);
    // The same shape of table as a grid of ten sizes, a T and a C column for each. The inserts
    // below fill only the first pair; the other columns stay NULL.
    sqlite3_exec(c.db, "CREATE TEMP TABLE IF NOT EXISTS Tmp019 (Linha INTEGER PRIMARY KEY, Cor TEXT, Loja INTEGER, "
                       "T1 REAL, C1 REAL, T2 REAL, C2 REAL, T3 REAL, C3 REAL, T4 REAL, C4 REAL, T5 REAL, C5 REAL, "
                       "T6 REAL, C6 REAL, T7 REAL, C7 REAL, T8 REAL, C8 REAL, T9 REAL, C9 REAL, T10 REAL, C10 REAL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* tam = c.prepara("SELECT DISTINCT Tamanho FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? ORDER BY Tamanho");
    sqlite3_stmt* cores = c.prepara("SELECT Codigo, Descricao FROM Cores");
    sqlite3_stmt* sld = c.prepara("SELECT Cod_Deposi, Tamanho, Fisico FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? "
                                  "AND Cod_Reduz = ? ORDER BY Cod_Deposi, Tamanho");
    // Sums by deposit and size the items whose header has history 54 or 55 and which carry no
    // COD_VENDA. COALESCE around Cod_Reduz is needed although the value sought is never NULL:
    // SQLite uses an index on an expression only when the query repeats that expression.
    sqlite3_stmt* cond = c.prepara(
        "SELECT SUM(A.QUANTIDADE), A.Cod_Deposi, A.TAMANHO FROM Notai A JOIN Notas B ON B.Filial = A.Filial "
        "AND B.Num_Nota = A.Num_Nota AND B.Tipo_Nota = A.Tipo_Nota AND B.Cod_Clifor = A.Cod_Clifor "
        "AND B.DT_ENTRADA = A.DT_ENTRADA WHERE A.Filial = ? AND B.Est_Hist IN (54, 55) "
        "AND COALESCE(A.Cod_Reduz, 0) = ? AND (A.COD_VENDA = '' OR A.COD_VENDA IS NULL) "
        "GROUP BY A.Cod_Deposi, A.TAMANHO ORDER BY A.Cod_Deposi, A.TAMANHO");
    sqlite3_stmt* apaga = c.prepara("DELETE FROM Tmp019");
    sqlite3_stmt* grava = c.prepara("INSERT INTO Tmp019 (Linha, Cor, Loja, T1, C1) VALUES (?, ?, 1, ?, ?)");
    const QByteArray mes = kMes.toUtf8();
    double soma = 0;
    for (auto _ : st) {
        sqlite3_bind_int(tam, 1, kFilial);
        sqlite3_bind_int(tam, 2, e.produto);
        percorre(tam, soma);
        percorre(cores, soma);
        sqlite3_bind_int(sld, 1, kFilial);
        texto(sld, 2, mes);
        sqlite3_bind_int(sld, 3, e.produto);
        // The number of balance rows decides below how many lines the work table gets.
        const int linhas = percorre(sld, soma);
        sqlite3_bind_int(cond, 1, kFilial);
        sqlite3_bind_int(cond, 2, e.produto);
        percorre(cond, soma);
        // One transaction around the delete and the inserts, so there is a single commit instead
        // of one for each statement.
        sqlite3_exec(c.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_step(apaga);
        sqlite3_reset(apaga);
        // Four balance rows make one line, as the products have four sizes: 9 rows give 2 lines.
        // Fewer than four would give 0, and qMax raises that to 1 so that something is still
        // written.
        for (int n = 1; n <= qMax(1, linhas / 4); ++n) {
            sqlite3_bind_int(grava, 1, n);
            // The literal lives for the whole program, so SQLite may keep the pointer without
            // copying.
            sqlite3_bind_text(grava, 2, "AZUL (1)", -1, SQLITE_STATIC);
            sqlite3_bind_double(grava, 3, soma);
            sqlite3_bind_double(grava, 4, 0);
            sqlite3_step(grava);
            sqlite3_reset(grava);
        }
        sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["itens"] = e.itensTodos;
    // Must happen while c still exists, since its destructor closes the connection.
    for (sqlite3_stmt* s : {tam, cores, sld, cond, apaga, grava})
        sqlite3_finalize(s);
}

// ---- the stock card ------------------------------------------------------------------

void BM_Ficha_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    FiltroFicha f;
    f.produto = e.produto;
    // The filter takes a date, so the first day is added to the month: 202406 becomes 1 June 2024.
    f.mes = QDate::fromString(kMes + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
    // Both deposit bounds are left empty; the bare statements have no condition on the deposit
    // either.
    f.depositoDe.clear();
    f.depositoAte.clear();
    for (auto _ : st) {
        const FichaEstoque ficha = MontaFichaEstoque(bancoEmpresa(), contexto(), VarianteFicha::Completa, f);
        benchmark::DoNotOptimize(ficha.paginas.size());
    }
    // The month's items, since the card lists one month and takes what came before from the
    // balance rows.
    st.counters["itens"] = e.itensMes;
}

// Five reads in each iteration: the closing date, the prices, the opening balance, the month's
// items and the open orders. Nothing is written.
void BM_Ficha_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    Cru c(e.arquivo);
    sqlite3_stmt* processo = c.prepara("SELECT Data FROM Estoqcfg WHERE Filial = ?");
    sqlite3_stmt* precos = c.prepara("SELECT LISTA1, LISTA2, LISTA3, LISTA4, LISTA5, LISTA6, ULTIMOCUST FROM Estproma "
                                     "WHERE Filial = ? AND Cod_Reduz = ?");
    // A sum without GROUP BY gives one row even when no balance exists. Its columns are then NULL,
    // which percorre() adds as 0.
    sqlite3_stmt* anterior = c.prepara("SELECT SUM(Fisico), SUM(Medio) FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? "
                                       "AND Cod_Reduz = ?");
    // The left joins keep an item whose header, history or client is not found, so the rows
    // returned follow the items alone. The order groups them by size and deposit, then by date,
    // with the document's key to settle ties.
    sqlite3_stmt* itens = c.prepara(
        "SELECT a.DT_ENTRADA, a.Num_Nota, a.Tipo_Nota, a.Cod_Clifor, a.QUANTIDADE, a.Quantidade2, a.VLR_MEDIO, "
        "a.BT_ICMS, a.BI_ICMS, a.BO_ICMS, a.Parametro, n.Num_Nota, n.Est_Hist, h.Param_Hist, cl.NOME "
        "FROM Notai a LEFT JOIN Notas n ON n.Filial = a.Filial AND n.Num_Nota = a.Num_Nota "
        "AND n.Tipo_Nota = a.Tipo_Nota AND n.Cod_Clifor = a.Cod_Clifor AND n.DT_ENTRADA = a.DT_ENTRADA "
        "LEFT JOIN HISTEST h ON h.Est_Hist = n.Est_Hist "
        "LEFT JOIN Clifor cl ON cl.Filial = a.Filial AND cl.Cod_Clifor = a.Cod_Clifor "
        "WHERE a.Filial = ? AND UPPER(COALESCE(a.ANO_MES, '')) = ? AND COALESCE(a.Cod_Reduz, 0) = ? "
        "ORDER BY a.TAMANHO, a.Cod_Deposi, a.DT_ENTRADA, a.Parametro, a.Num_Nota, a.Tipo_Nota, a.Cod_Clifor, a.Num_Item");
    // Three open quantities in one pass over the product's order items. The orders made by
    // acrescentaEstoque() have SISTEMA '0' and type PED, so they enter the second sum only: an
    // item of 5 with 1 delivered adds 4 there and 0 to the other two.
    sqlite3_stmt* pedidos = c.prepara(
        "SELECT SUM(CASE WHEN i.SISTEMA = '0' AND p.Tipo = 'VAL' THEN i.QUANTIDADE - i.QT_ENTREGE ELSE 0 END), "
        "SUM(CASE WHEN i.SISTEMA = '0' THEN i.QUANTIDADE - i.QT_ENTREGE ELSE 0 END), "
        "SUM(CASE WHEN i.SISTEMA = '1' THEN i.QUANTIDADE - i.QT_ENTREGE ELSE 0 END) "
        "FROM Pdcpi i LEFT JOIN Pdcps p ON p.Filial = i.Filial AND p.SISTEMA = i.SISTEMA "
        "AND p.Num_PdCp = i.Num_Pdcp AND p.Cod_Clifor = i.Cod_Clifor WHERE i.Filial = ? AND COALESCE(i.Cod_Reduz, 0) = ?");
    const QByteArray mes = kMes.toUtf8();
    // Goes through a real date so that the year turns correctly: 202406 gives 202405, and 202401
    // would give 202312.
    const QByteArray antes = QDate::fromString(kMes + QStringLiteral("01"), QStringLiteral("yyyyMMdd"))
                                 .addMonths(-1)
                                 .toString(QStringLiteral("yyyyMM"))
                                 .toUtf8();
    double soma = 0;
    for (auto _ : st) {
        sqlite3_bind_int(processo, 1, kFilial);
        percorre(processo, soma);
        sqlite3_bind_int(precos, 1, kFilial);
        sqlite3_bind_int(precos, 2, e.produto);
        percorre(precos, soma);
        sqlite3_bind_int(anterior, 1, kFilial);
        texto(anterior, 2, antes);
        sqlite3_bind_int(anterior, 3, e.produto);
        percorre(anterior, soma);
        sqlite3_bind_int(itens, 1, kFilial);
        texto(itens, 2, mes);
        sqlite3_bind_int(itens, 3, e.produto);
        percorre(itens, soma);
        sqlite3_bind_int(pedidos, 1, kFilial);
        sqlite3_bind_int(pedidos, 2, e.produto);
        percorre(pedidos, soma);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["itens"] = e.itensMes;
    for (sqlite3_stmt* s : {processo, precos, anterior, itens, pedidos})
        sqlite3_finalize(s);
}

// ---- the movement query ----------------------------------------------------------------

constexpr int kPrimeiraPagina = 16;

// The filter as text, with dates as day, month and year. The period and the histories 1, 51 and 54
// are repeated in the bare statements and must stay equal to them, or the two sides read different
// rows.
FiltroMovProduto filtroMovimento(const Empresa& e)
{
    FiltroMovProduto f;
    f.dataInicial = QStringLiteral("01/06/2024");
    f.dataFinal = QStringLiteral("30/06/2024");
    f.historicos = QStringLiteral("1,51,54");
    f.produtos = QString::number(e.produto);
    return f;
}

void BM_Movimento_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    const FiltroMovProduto f = filtroMovimento(e);
    // One query object serves all iterations and is closed at the start of each, so the result set
    // of the previous round does not stay open under the new SQL.
    Query q(&bancoEmpresa());
    for (auto _ : st) {
        q.Close();
        // Made anew each time, so building the SQL and its parameters counts in the time. The
        // object must outlive the page, because totais() is called on it afterwards.
        ConsultaMovProduto c(bancoEmpresa());
        c.prepara(f, kFilial);
        q.SetSQL(c.sqlLinhas(QStringLiteral("DT_ENTRADA")));
        for (const auto& [nome, valor] : c.parametros())
            q.ParamByName(nome, valor);
        q.Open();
        int n = 0;
        // Stops after 16 rows, the same as the LIMIT of the bare statement, or earlier if the
        // product has fewer.
        for (q.First(); !q.Eof() && n < kPrimeiraPagina; q.Next())
            ++n;
        const TotaisMovProduto t = c.totais();
        benchmark::DoNotOptimize(t.valor);
    }
    q.Close();
    st.counters["itens"] = e.itensMes;
}

void BM_Movimento_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    Cru c(e.arquivo);
    // The joins and conditions shared by the page and the totals, so both cover the same rows.
    // These are inner joins: an item without header, client, product or history is in neither.
    const char* de = "FROM Notai i JOIN Notas n ON n.Filial = i.Filial AND n.Num_Nota = i.Num_Nota "
                     "AND n.Tipo_Nota = i.Tipo_Nota AND n.Cod_Clifor = i.Cod_Clifor AND n.DT_ENTRADA = i.DT_ENTRADA "
                     "JOIN Clifor c ON c.Filial = i.Filial AND c.Cod_Clifor = i.Cod_Clifor "
                     "JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                     "JOIN HISTEST h ON h.Est_Hist = n.Est_Hist "
                     "WHERE i.Filial = ? AND i.DT_ENTRADA BETWEEN ? AND ? AND n.Est_Hist IN (1, 51, 54) "
                     "AND COALESCE(i.Cod_Reduz, 0) = ? ";
    // The limit of 16 is kPrimeiraPagina written out, and the two must change together. After the
    // date, the order uses the rest of the item's key, which makes the page the same on every run.
    const QByteArray linhas =
        QByteArray("SELECT i.Filial, i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.DT_ENTRADA, i.Num_Item, i.Cod_Reduz, "
                   "i.DESCR_PROD, i.TAMANHO, i.QUANTIDADE, i.PRECO_UNIT, i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, i.AliquotaIPI, "
                   "n.Est_Hist, n.DT_EMISSAO, h.DESCR_HIST, c.NOME, p.REFERENCIA, p.RefFornec, p.MARCA, p.Nivel1, "
                   "p.Nivel2, p.Nivel3, p.Nivel4, p.Nivel5, p.Nivel6, "
                   "COALESCE(i.BT_ICMS, 0) + COALESCE(i.BO_ICMS, 0) + COALESCE(i.BI_ICMS, 0) ")
        + de
        + "ORDER BY i.DT_ENTRADA, i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.DT_ENTRADA, i.Num_Item LIMIT 16";
    // Each part of the value has its own COALESCE, since one NULL would make the whole addition
    // NULL: 100, NULL and 5 add up to 105.
    const QByteArray totais =
        QByteArray("SELECT SUM(i.QUANTIDADE), SUM(COALESCE(i.BT_ICMS, 0) + COALESCE(i.BO_ICMS, 0) + COALESCE(i.BI_ICMS, 0)) ")
        + de;
    sqlite3_stmt* sl = c.prepara(linhas.constData());
    sqlite3_stmt* st2 = c.prepara(totais.constData());
    double soma = 0;
    for (auto _ : st) {
        // One loop can bind both statements because their four parameters come from the shared
        // text and so have the same positions.
        for (sqlite3_stmt* s : {sl, st2}) {
            sqlite3_bind_int(s, 1, kFilial);
            sqlite3_bind_text(s, 2, "2024-06-01", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 3, "2024-06-30", -1, SQLITE_STATIC);
            sqlite3_bind_int(s, 4, e.produto);
            percorre(s, soma);
        }
    }
    benchmark::DoNotOptimize(soma);
    st.counters["itens"] = e.itensMes;
    sqlite3_finalize(sl);
    sqlite3_finalize(st2);
}

// ---- the average cost ------------------------------------------------------------------

const QString kPeriodo = kMes.mid(4, 2) + kMes.left(4);

void BM_CustoMedio_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    // The table objects are made once and handed to every recalculation, so creating them is not
    // part of the time.
    Table notas(QStringLiteral("Notas")), notai(QStringLiteral("Notai")), estproma(QStringLiteral("Estproma")),
        sldpr(QStringLiteral("Sldpr")), hist(QStringLiteral("HISTEST"));
    // The product is given as both ends of the range, so only its rows are recalculated. kPeriodo
    // has the month first, 062024 for 202406.
    for (auto _ : st)
        RecalculaCustoMedio(kPeriodo, e.produto, e.produto, notas, notai, estproma, sldpr, hist);
    st.counters["itens"] = e.itensMes;
}

// Unlike the other bare benchmarks, this one writes to the company's file. Each iteration is one
// transaction: read the balance rows, value their items in memory, insert the locks, write items,
// balances and product cost, remove the locks and commit. Collecting the changes first is what
// lets all the locks go into one statement.
void BM_CustoMedio_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    Cru c(e.arquivo);
    // The company's own connection is open on the same file, so a lock held there is waited for,
    // up to five seconds, instead of failing at once.
    sqlite3_busy_timeout(c.db, 5000);
    // Created only if the company does not have it yet. The primary key on table and key is what
    // the ON CONFLICT clause of the insert below refers to.
    sqlite3_exec(c.db, "CREATE TABLE IF NOT EXISTS krav_travas (tabela TEXT NOT NULL, chave TEXT NOT NULL, "
                       "estacao TEXT NOT NULL, pid INTEGER NOT NULL, inicio INTEGER NOT NULL, dono INTEGER NOT NULL, "
                       "momento TEXT, PRIMARY KEY (tabela, chave))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* linhas = c.prepara("SELECT Cod_Reduz, Tamanho, Cod_Deposi FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? "
                                     "AND Cod_Reduz BETWEEN ? AND ? ORDER BY 1, 2, 3");
    sqlite3_stmt* produto = c.prepara("SELECT ULTIMOCUST, CustoMedio FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?");
    sqlite3_stmt* anterior = c.prepara("SELECT Fisico, Fisico2, Medio FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? "
                                       "AND Cod_Reduz = ? AND Tamanho = ? AND Cod_Deposi = ?");
    // The order is part of the calculation, not just of the output: each item is valued with the
    // balance left by the ones before it, so they must come by date and, within a day, by
    // Parametro.
    sqlite3_stmt* itens = c.prepara(
        "SELECT i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.DT_ENTRADA, i.Num_Item, i.QUANTIDADE, i.Quantidade2, i.Parametro, "
        "i.CUSTO_INF, i.VLR_CUSTO, i.VLR_MEDIO, s.Num_Nota, s.COMPLNATOP, h.Param_Hist FROM Notai i "
        "LEFT JOIN Notas s ON s.Filial = i.Filial AND s.Num_Nota = i.Num_Nota AND s.Tipo_Nota = i.Tipo_Nota "
        "AND s.Cod_Clifor = i.Cod_Clifor AND s.DT_ENTRADA = i.DT_ENTRADA LEFT JOIN HISTEST h ON h.Est_Hist = s.Est_Hist "
        "WHERE i.Filial = ? AND UPPER(COALESCE(i.ANO_MES, '')) = ? AND COALESCE(i.Cod_Reduz, 0) = ? "
        "AND UPPER(COALESCE(i.TAMANHO, '')) = ? AND COALESCE(i.Cod_Deposi, 0) = ? "
        "ORDER BY i.DT_ENTRADA, i.Parametro, i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.Num_Item");
    sqlite3_stmt* item = c.prepara("UPDATE Notai SET VLR_CUSTO = ?, VLR_MEDIO = ? WHERE Filial = ? AND Num_Nota = ? "
                                   "AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");
    sqlite3_stmt* saldo = c.prepara("UPDATE Sldpr SET Medio = ?, Fisico = ?, Fisico2 = ? WHERE Filial = ? AND Ano_Mes = ? "
                                    "AND Cod_Reduz = ? AND Tamanho = ? AND Cod_Deposi = ?");
    sqlite3_stmt* custo = c.prepara("UPDATE Estproma SET CustoMedio = ? WHERE Filial = ? AND Cod_Reduz = ?");
    const QByteArray mes = kMes.toUtf8();
    const QByteArray antes = mesAnterior(kMes).toUtf8();
    // A balance row of the month, copied out of the statement so that it can be reset before the
    // items are read.
    struct Linha {
        int produto;
        QByteArray tamanho;
        int deposito;
    };
    // An item whose cost changed: the parts of its key besides the branch, and the two new values.
    struct Mudanca {
        int nota, tipo, clifor, num;
        QByteArray dia;
        double custo, medio;
    };
    for (auto _ : st) {
        // Takes the write lock before the first read. No other connection can then change the rows
        // between reading and writing, and the transaction does not have to turn from reader into
        // writer halfway.
        sqlite3_exec(c.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::vector<Linha> ls;
        sqlite3_bind_int(linhas, 1, kFilial);
        texto(linhas, 2, mes);
        sqlite3_bind_int(linhas, 3, e.produto);
        sqlite3_bind_int(linhas, 4, e.produto);
        // The size is copied into a QByteArray at once, because SQLite's pointer is valid only
        // until the next step or reset.
        while (sqlite3_step(linhas) == SQLITE_ROW)
            ls.push_back({sqlite3_column_int(linhas, 0), QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(linhas, 1))),
                          sqlite3_column_int(linhas, 2)});
        sqlite3_reset(linhas);
        // Both stay 0 when the product is not found.
        double ultimo = 0, medioProduto = 0;
        sqlite3_bind_int(produto, 1, kFilial);
        sqlite3_bind_int(produto, 2, e.produto);
        if (sqlite3_step(produto) == SQLITE_ROW) {
            ultimo = sqlite3_column_double(produto, 0);
            medioProduto = sqlite3_column_double(produto, 1);
        }
        sqlite3_reset(produto);
        std::vector<Mudanca> mudancas;
        // Holds pointers into ls, which therefore must not grow or shrink until the balances have
        // been written.
        std::vector<std::pair<const Linha*, ValoresCusto>> valores;
        for (const Linha& l : ls) {
            // The running balance of one size and deposit. It starts from the previous month's
            // row, or keeps its initial values if there is none, and then passes from item to
            // item.
            ValoresCusto run;
            sqlite3_bind_int(anterior, 1, kFilial);
            texto(anterior, 2, antes);
            sqlite3_bind_int(anterior, 3, l.produto);
            texto(anterior, 4, l.tamanho);
            sqlite3_bind_int(anterior, 5, l.deposito);
            if (sqlite3_step(anterior) == SQLITE_ROW)
                run = {sqlite3_column_double(anterior, 0), sqlite3_column_double(anterior, 1), sqlite3_column_double(anterior, 2)};
            sqlite3_reset(anterior);
            sqlite3_bind_int(itens, 1, kFilial);
            texto(itens, 2, mes);
            sqlite3_bind_int(itens, 3, l.produto);
            // Compared in upper case because the statement applies UPPER to the item's size.
            texto(itens, 4, l.tamanho.toUpper());
            sqlite3_bind_int(itens, 5, l.deposito);
            while (sqlite3_step(itens) == SQLITE_ROW) {
                // Column 11 is the header's number; NULL there means the left join found no
                // header, and the item is left out of the calculation.
                if (sqlite3_column_type(itens, 11) == SQLITE_NULL)
                    continue;
                // The history's Param_Hist decides how the item is treated; the item's own
                // Parametro is used only when no history gives one.
                const int param = sqlite3_column_type(itens, 13) == SQLITE_NULL ? sqlite3_column_int(itens, 7)
                                                                                 : sqlite3_column_int(itens, 13);
                double vc = sqlite3_column_double(itens, 9), vm = sqlite3_column_double(itens, 10);
                // Kept to see whether valorizaItem(), which receives vc and vm to work on, leaves
                // them different.
                const double vc0 = vc, vm0 = vm;
                valorizaItem(run, param, sqlite3_column_double(itens, 5), sqlite3_column_double(itens, 6),
                             sqlite3_column_double(itens, 8), ultimo, medioProduto, vc, vm);
                // Only items with a new value are remembered, so an unchanged one costs neither a
                // lock row nor an update.
                if (vc != vc0 || vm != vm0)
                    mudancas.push_back({sqlite3_column_int(itens, 0), sqlite3_column_int(itens, 1), sqlite3_column_int(itens, 2),
                                        sqlite3_column_int(itens, 4),
                                        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(itens, 3))), vc, vm});
            }
            sqlite3_reset(itens);
            valores.push_back({&l, run});
        }
        // The record locks of every row written, in one statement, and
        // given back in one.
        QByteArray insere = "INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES ";
        // The same keys as in the insert, collected for the delete at the end.
        QByteArray chaves;
        // Adds one lock to both lists, with a comma before all but the first. The key joins the
        // row's key columns with bars: the balance of product 11, size P, deposit 1 becomes
        // 1|202406|11|P|1.
        auto trava = [&](const char* tabela, const QByteArray& chave) {
            if (!chaves.isEmpty()) {
                insere += ", ";
                chaves += ", ";
            }
            insere += "('" + QByteArray(tabela) + "', '" + chave + "', 'bench', " + QByteArray::number(getpid()) + ", 0, 1, '')";
            chaves += "'" + chave + "'";
        };
        for (const Mudanca& m : mudancas)
            trava("Notai", QByteArray::number(kFilial) + "|" + QByteArray::number(m.nota) + "|" + QByteArray::number(m.tipo) + "|"
                               + QByteArray::number(m.clifor) + "|" + m.dia + "|" + QByteArray::number(m.num));
        for (const auto& [l, run] : valores)
            trava("Sldpr", QByteArray::number(kFilial) + "|" + mes + "|" + QByteArray::number(l->produto) + "|" + l->tamanho + "|"
                               + QByteArray::number(l->deposito));
        // Added whatever changed, so the lists are never empty and both statements stay valid SQL
        // even for a month without rows.
        trava("Estproma", QByteArray::number(kFilial) + "|" + QByteArray::number(e.produto));
        sqlite3_exec(c.db, (insere + " ON CONFLICT (tabela, chave) DO NOTHING").constData(), nullptr, nullptr, nullptr);
        // Parameters 1 and 2 are the new values, 3 to 8 the item's full key, so each update
        // touches a single item.
        for (const Mudanca& m : mudancas) {
            sqlite3_bind_double(item, 1, m.custo);
            sqlite3_bind_double(item, 2, m.medio);
            sqlite3_bind_int(item, 3, kFilial);
            sqlite3_bind_int(item, 4, m.nota);
            sqlite3_bind_int(item, 5, m.tipo);
            sqlite3_bind_int(item, 6, m.clifor);
            texto(item, 7, m.dia);
            sqlite3_bind_int(item, 8, m.num);
            sqlite3_step(item);
            sqlite3_reset(item);
        }
        for (const auto& [l, run] : valores) {
            // With no quantity left, the value and the second quantity are written as 0 too, so no
            // remainder stays on an empty balance.
            sqlite3_bind_double(saldo, 1, run.q == 0 ? 0 : run.v);
            sqlite3_bind_double(saldo, 2, run.q);
            sqlite3_bind_double(saldo, 3, run.q == 0 ? 0 : run.q2);
            sqlite3_bind_int(saldo, 4, kFilial);
            texto(saldo, 5, mes);
            sqlite3_bind_int(saldo, 6, l->produto);
            texto(saldo, 7, l->tamanho);
            sqlite3_bind_int(saldo, 8, l->deposito);
            sqlite3_step(saldo);
            sqlite3_reset(saldo);
            // Only deposit 1 sets the product's average cost, and only when quantity and value are
            // both nonzero, which also keeps the division defined: a value of 200 over 8 pieces
            // gives 25. Several sizes write to the same product row in the order of ls, so the
            // last one that qualifies remains.
            if (l->deposito == 1 && run.q != 0 && run.v != 0) {
                sqlite3_bind_double(custo, 1, run.v / run.q);
                sqlite3_bind_int(custo, 2, kFilial);
                sqlite3_bind_int(custo, 3, l->produto);
                sqlite3_step(custo);
                sqlite3_reset(custo);
            }
        }
        // Removed within the transaction that inserted them, so other connections do not see these
        // lock rows.
        sqlite3_exec(c.db, ("DELETE FROM krav_travas WHERE chave IN (" + chaves + ")").constData(), nullptr, nullptr, nullptr);
        // Inside the timed loop, so every iteration pays for its own commit.
        sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    st.counters["itens"] = e.itensMes;
    for (sqlite3_stmt* s : {linhas, produto, anterior, itens, item, saldo, custo})
        sqlite3_finalize(s);
}

} // namespace

namespace krav::bench {
// Stands outside the unnamed namespace so that it can be called from other units. It closes the
// databases, among them the one empresa() opened.
void encerra() { fechaBancos(); }
} // namespace krav::bench

// Each operation is registered as a pair with the same name, ending in krav or sql, and in the
// same unit, so the two lines can be compared directly. The first benchmark to run is the one that
// triggers the building of the company.
BENCHMARK(BM_Grade_krav)->Name("GradeSaldosOK/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grade_sql)->Name("GradeSaldosOK/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ficha_krav)->Name("FichaEstoque/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ficha_sql)->Name("FichaEstoque/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Movimento_krav)->Name("MovimentoPrimeiraPaginaETotais/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Movimento_sql)->Name("MovimentoPrimeiraPaginaETotais/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CustoMedio_krav)->Name("CustoMedioDoMes/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CustoMedio_sql)->Name("CustoMedioDoMes/sql")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
