// The product save's and delete's checks beside bare SQL (the SQLite C
// API), on KRAV_BENCH_ITENS document items (default 1,000,000) spread over
// four branches and 20,000 products:
//   - the deactivation check (previous month's balance, this month's items);
//   - the delete's any-branch movement probe, for a product that never
//     moved (every branch probed);
//   - the "Entradas" tab of one product (30 days);
//   - the information panel (open order balances, month's balance);
//   - the fixed store copies of an altered product (installation 51's
//     seven stores), beside opening each store's file, checking its two
//     tables' columns and indexes with one catalogue read, and replacing
//     the product's rows there in a transaction.
// Each must stay within 1.5x of its statements and follow the product's
// rows, not the table.
//   build/bench/gravacao_produto_bench
#include "comum/principal_janelas.h"
#include "comum/sql_cru.h"
#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "products/cadastro_produto.h"
#include "products/gravacao_produto.h"
#include "products/observacoes_produto.h"
#include "products/replicacao_produto.h"
#include "products/tabelas_estoque.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <set>
#include <string>
#include <sqlite3.h>

using namespace krav;

namespace {

// Product codes in the items are 1 plus a remainder by this number, so no item goes above 20000.
// The movement probes rely on it: they ask for kProdutos + 5, that is 20005, which must stay
// outside the range.
constexpr int kProdutos = 20000;

// The one fixture the benchmarks share: a temporary data directory, the program's own connection
// to the company database, and a second raw connection to the same file. Product 77 of branch 1 is
// the row the timed queries ask for, so its code must stay in step with the literals in their SQL.
struct Base {
    QTemporaryDir dir;
    // Owned here and closed in the destructor body, which runs before the members are destroyed,
    // so the handle is released before the temporary directory is removed.
    sqlite3* db = nullptr;
    const QString diretorio = QStringLiteral("ITENS");
    // Taken once, before the rows are filled. The data and the query windows therefore count from
    // the same day, even if a long run passes midnight.
    const QDate hoje = QDate::currentDate();

    explicit Base(int itens)
    {
        // The environment must be set before the database is opened below, so that the program
        // works in the temporary directory and on SQLite.
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        qputenv("KRAV_BANCO", "sqlite");
        registraTabelasCadastroProduto();
        defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
        // Some of these tables get no rows here, such as Sldpr, Pdcpi and HISTEST, but the raw
        // statements name them and SQLite refuses to prepare a statement over a table that does
        // not exist.
        for (const char* t : {"Estproma", "Sldpr", "Notai", "Notas", "Clifor", "Pdcpi", "HISTEST", "NOTAI3"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        // Opened after the program has made the tables, so both sides of each comparison read the
        // same file and the same indexes.
        krav::bench::abreSqliteCru(arquivoDoDiretorio(diretorio), &db);
        sqlite3_busy_timeout(db, 15000);
        std::fprintf(stderr, "preenchendo %d itens...\n", itens);
        // One transaction around the whole fill. Without it each INSERT would commit on its own,
        // two commits per item.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* item = nullptr;
        sqlite3_stmt* nota = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Cod_Reduz, ANO_MES, "
                           "Parametro, QUANTIDADE, VLR_CUSTO, Cod_Deposi, TAMANHO) VALUES (?, ?, 1, 7, ?, 1, ?, ?, ?, 1, 2, 1, '')",
                           -1, &item, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Est_Hist) VALUES (?, ?, 1, 7, ?, 1)",
                           -1, &nota, nullptr);
        // Each pass writes an item and its header with the same branch, number, type, Cod_Clifor
        // and date, so the five-column joins used later find exactly one header per item.
        for (int i = 0; i < itens; ++i) {
            // Branch and day both come from i: i = 5 gives branch 2, five days ago. As 400 is a
            // multiple of 4, branch 1 only has items at 0, 4, 8 and so on days back, eight
            // distinct days within a 30-day window. Changing either divisor changes how many rows
            // the queries find.
            const int filial = 1 + i % 4;
            const QDate dia = hoje.addDays(-(i % 400));
            const std::string data = dia.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            const std::string mes = dia.toString(QStringLiteral("yyyyMM")).toStdString();
            sqlite3_bind_int(item, 1, filial);
            sqlite3_bind_int(item, 2, i);
            // SQLITE_TRANSIENT makes SQLite keep its own copy. The binding outlives the reset,
            // while this string ends with the pass.
            sqlite3_bind_text(item, 3, data.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(item, 4, 1 + (i * 7919) % kProdutos);
            sqlite3_bind_text(item, 5, mes.c_str(), -1, SQLITE_TRANSIENT);
            // One item in three gets 51 and the others 1, so both sides of the comparison with 50
            // in the deactivation totals have rows to add.
            sqlite3_bind_int(item, 6, i % 3 == 0 ? 51 : 1);
            sqlite3_step(item);
            sqlite3_reset(item);
            sqlite3_bind_int(nota, 1, filial);
            sqlite3_bind_int(nota, 2, i);
            sqlite3_bind_text(nota, 3, data.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(nota);
            sqlite3_reset(nota);
        }
        sqlite3_finalize(item);
        sqlite3_finalize(nota);
        sqlite3_exec(db, "INSERT INTO Estproma (Filial, Cod_Reduz, NOME1) VALUES (1, 77, 'P')", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Gathers the planner's statistics once the rows are in. Run before the fill, it would
        // describe empty tables.
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    }
    ~Base() { sqlite3_close(db); }
};

// Built on the first call and kept until the program ends. Benchmarks call it ahead of their timed
// loop, so the fill is not measured. An unset, non-numeric, zero or negative KRAV_BENCH_ITENS
// reads as not above zero and gives 1,000,000.
Base& base()
{
    static Base b([] {
        const int n = qEnvironmentVariableIntValue("KRAV_BENCH_ITENS");
        return n > 0 ? n : 1000000;
    }());
    return b;
}

// Runs a bound statement to its end and returns the number of rows. Touching each column's value
// keeps the raw side from being credited for rows it stepped over without reading.
int leTudo(sqlite3_stmt* st)
{
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        ++n;
    }
    // A statement must be reset before it can be bound again. The reset keeps the bindings, so
    // statements without parameters can simply be run again.
    sqlite3_reset(st);
    return n;
}

/// The statement with the index expressions the engine seeks by: %P the
/// product column of the items' indexes, %M the month column (%I, %A, %T, %D: the items' product, month,
/// size and deposit under the alias i).
sqlite3_stmt* prepara(const char* sql)
{
    // Makes sure the company database has been defined before bancoEmpresa() is used below.
    base();
    QString texto = QString::fromUtf8(sql);
    Banco& b = bancoEmpresa();
    // SQLite seeks by an index on an expression only when the query holds the same expression, so
    // the text is built by expressaoOrdem instead of being typed here. The replacements are plain
    // and case-sensitive: SQL passed in must not contain these uppercase marks for another
    // purpose, for example in a LIKE pattern.
    texto.replace(QStringLiteral("%P"), expressaoOrdem(b, QStringLiteral("Cod_Reduz"), TipoCampo::Integer, true, false));
    texto.replace(QStringLiteral("%I"), expressaoOrdem(b, QStringLiteral("i.Cod_Reduz"), TipoCampo::Integer, true, false));
    texto.replace(QStringLiteral("%M"), expressaoOrdem(b, QStringLiteral("ANO_MES"), TipoCampo::String, true, true));
    texto.replace(QStringLiteral("%A"), expressaoOrdem(b, QStringLiteral("i.ANO_MES"), TipoCampo::String, true, true));
    texto.replace(QStringLiteral("%T"), expressaoOrdem(b, QStringLiteral("i.TAMANHO"), TipoCampo::String, true, true));
    texto.replace(QStringLiteral("%D"), expressaoOrdem(b, QStringLiteral("i.Cod_Deposi"), TipoCampo::Integer, true, false));
    const QByteArray u = texto.toUtf8();
    sqlite3_stmt* st = nullptr;
    // A failed prepare prints the expanded SQL with SQLite's message and returns null, so check
    // the error output when a raw time looks implausibly small.
    if (sqlite3_prepare_v2(base().db, u.constData(), -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", u.constData(), sqlite3_errmsg(base().db));
    return st;
}

// ---- deactivation ------------------------------------------------------------------

void Desativacao_Produto(benchmark::State& s)
{
    Base& b = base();
    for (auto _ : s)
        benchmark::DoNotOptimize(saldoDesativacao(bancoEmpresa(), 1, 77, b.hoje));
}

// The raw counterpart of saldoDesativacao for the same branch, product and day: three statements
// per pass, the balance for the previous month and the items and deposits for the current one.
void Desativacao_SQL(benchmark::State& s)
{
    Base& b = base();
    sqlite3_stmt* saldo = prepara("SELECT SUM(Fisico) FROM Sldpr WHERE Filial = 1 AND Ano_Mes = ? AND Cod_Reduz = 77");
    // The aggregates return one row even when no item matches, with a count of 0 and NULL sums. A
    // Parametro of exactly 50 would be counted but enter neither sum.
    sqlite3_stmt* itens = prepara("SELECT COUNT(*), SUM(CASE WHEN Parametro < 50 THEN QUANTIDADE ELSE 0 END), "
                                  "SUM(CASE WHEN Parametro > 50 THEN QUANTIDADE ELSE 0 END) FROM Notai "
                                  "WHERE Filial = 1 AND %M = ? AND %P = 77");
    sqlite3_stmt* depositos = prepara("SELECT Cod_Deposi FROM Sldpr WHERE Filial = 1 AND Ano_Mes = ? AND Cod_Reduz = 77");
    const std::string mes = b.hoje.toString(QStringLiteral("yyyyMM")).toStdString();
    // addMonths clamps the day, so the 31st of March becomes the last day of February and the text
    // is still the month before. Subtracting 30 days would stay in March.
    const std::string anterior = b.hoje.addMonths(-1).toString(QStringLiteral("yyyyMM")).toStdString();
    for (auto _ : s) {
        sqlite3_bind_text(saldo, 1, anterior.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(saldo);
        sqlite3_bind_text(itens, 1, mes.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(itens);
        sqlite3_bind_text(depositos, 1, mes.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(depositos);
    }
    for (auto* st : {saldo, itens, depositos})
        sqlite3_finalize(st);
}

// ---- the delete's movement probe -------------------------------------------------

void Movimento_Produto(benchmark::State& s)
{
    base();
    for (auto _ : s)
        benchmark::DoNotOptimize(produtoMovimentado(bancoEmpresa(), kProdutos + 5));
}

// Walks the branches through the index instead of scanning the items: each step asks for the
// smallest branch above the last one, then probes the product there. With four branches a pass
// runs the first statement five times and the probe four times, so the cost follows the branches
// and not the items.
void Movimento_SQL(benchmark::State& s)
{
    base();
    sqlite3_stmt* proxima = prepara("SELECT MIN(Filial) FROM Notai WHERE Filial > ?");
    sqlite3_stmt* sonda = prepara("SELECT 1 FROM Notai WHERE Filial = ? AND %P = ? LIMIT 1");
    for (auto _ : s) {
        // Starts below the lowest branch number the fill uses, so branch 1 is found by the first
        // step.
        int filial = -1;
        for (;;) {
            sqlite3_bind_int(proxima, 1, filial);
            // MIN over no rows still returns a row, holding NULL. That NULL, not the absence of a
            // row, is what ends the walk after branch 4.
            if (sqlite3_step(proxima) != SQLITE_ROW || sqlite3_column_type(proxima, 0) == SQLITE_NULL) {
                sqlite3_reset(proxima);
                break;
            }
            // The value has to be read before the reset, which discards the current row.
            filial = sqlite3_column_int(proxima, 0);
            sqlite3_reset(proxima);
            sqlite3_bind_int(sonda, 1, filial);
            sqlite3_bind_int(sonda, 2, kProdutos + 5);
            leTudo(sonda);
        }
    }
    sqlite3_finalize(proxima);
    sqlite3_finalize(sonda);
}

// ---- entries and the panel -------------------------------------------------------

void Entradas_Produto(benchmark::State& s)
{
    Base& b = base();
    for (auto _ : s)
        benchmark::DoNotOptimize(entradasProduto(bancoEmpresa(), 1, 77, b.hoje.addDays(-30), b.hoje));
}

// Reads what the tab shows with one statement. The inner join drops items without a header, while
// the left join keeps those whose Cod_Clifor has no row in Clifor, as is the case for the rows
// filled here.
void Entradas_SQL(benchmark::State& s)
{
    Base& b = base();
    sqlite3_stmt* st = prepara(
        "SELECT i.Cod_Clifor, c.Nome, i.Num_Nota, i.DT_ENTRADA, i.QUANTIDADE, i.VLR_CUSTO, "
        "COALESCE(i.BT_ICMS, 0) + COALESCE(i.BI_ICMS, 0) + COALESCE(i.BO_ICMS, 0) FROM Notai i JOIN Notas n ON n.Filial = i.Filial "
        "AND n.Num_Nota = i.Num_Nota AND n.Tipo_Nota = i.Tipo_Nota AND n.Cod_Clifor = i.Cod_Clifor AND n.DT_ENTRADA = i.DT_ENTRADA "
        "LEFT JOIN Clifor c ON c.Filial = i.Filial AND c.Cod_Clifor = i.Cod_Clifor WHERE i.Filial = 1 AND %I = 77 "
        "AND i.DT_ENTRADA >= ? AND i.DT_ENTRADA <= ? AND n.Est_Hist = 1 ORDER BY i.DT_ENTRADA DESC, i.Num_Nota DESC, i.Num_Item DESC");
    // Both ends are included, so the window covers 31 calendar days. The dates compare correctly
    // as text because year, month and day are written from largest to smallest with fixed widths.
    const std::string de = b.hoje.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string ate = b.hoje.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (auto _ : s) {
        sqlite3_bind_text(st, 1, de.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, ate.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(st);
    }
    sqlite3_finalize(st);
}

void Painel_Produto(benchmark::State& s)
{
    Base& b = base();
    // Opening the table and locating the product stay outside the loop, so the time covers only
    // informacoesAdicionais on a table already positioned at branch 1, product 77.
    Table produto(QStringLiteral("Estproma"));
    produto.Open();
    produto.Locate(QStringLiteral("Filial;Cod_Reduz"), {1, 77});
    for (auto _ : s)
        benchmark::DoNotOptimize(informacoesAdicionais(bancoEmpresa(), produto, b.hoje));
}

void Painel_SQL(benchmark::State& s)
{
    Base& b = base();
    // What deciding whether the balance is up to date reads: the month's
    // items of the product with their header, history and complement, and
    // the balance rows of the month and the months either side; then the
    // open order balances.
    sqlite3_stmt* itens = prepara(
        "SELECT i.DT_ENTRADA, i.Num_Nota, i.QUANTIDADE, i.Quantidade2, i.Parametro, n.Filial, n.COMPLNATOP, h.Param_Hist, "
        "c.NaoAtualizaSaldos FROM Notai i LEFT JOIN Notas n ON n.Filial = i.Filial AND n.Num_Nota = i.Num_Nota "
        "AND n.Tipo_Nota = i.Tipo_Nota AND n.Cod_Clifor = i.Cod_Clifor AND n.DT_ENTRADA = i.DT_ENTRADA "
        "LEFT JOIN HISTEST h ON h.Est_Hist = n.Est_Hist LEFT JOIN NOTAI3 c ON c.Filial = i.Filial AND c.Num_Nota = i.Num_Nota "
        "AND c.Tipo_Nota = i.Tipo_Nota AND c.Cod_Clifor = i.Cod_Clifor AND c.DT_ENTRADA = i.DT_ENTRADA AND c.Num_Item = i.Num_Item "
        "WHERE i.Filial = 1 AND %A = ? AND %I = 77 AND %T = '' AND %D = 1");
    sqlite3_stmt* pedidos = prepara("SELECT SUM(Saldo) FROM Pdcpi WHERE Filial = 1 AND %P = 77 AND Sistema = '0' AND Saldo > 0");
    sqlite3_stmt* saldo = prepara("SELECT Ano_Mes, Tamanho, Cod_Deposi, Fisico, Fisico2 FROM Sldpr WHERE Filial = 1 AND "
                                  "Ano_Mes IN (?, ?, ?) AND Cod_Reduz = 77");
    // The three months come from date arithmetic so that the year turns over properly: in January
    // the previous month is December of the year before, which subtracting 1 from the yyyyMM
    // number would not give.
    const std::string mes = b.hoje.toString(QStringLiteral("yyyyMM")).toStdString();
    const std::string anterior = b.hoje.addMonths(-1).toString(QStringLiteral("yyyyMM")).toStdString();
    const std::string seguinte = b.hoje.addMonths(1).toString(QStringLiteral("yyyyMM")).toStdString();
    for (auto _ : s) {
        leTudo(pedidos);
        sqlite3_bind_text(saldo, 1, anterior.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(saldo, 2, mes.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(saldo, 3, seguinte.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(saldo);
        sqlite3_bind_text(itens, 1, mes.c_str(), -1, SQLITE_TRANSIENT);
        leTudo(itens);
    }
    for (auto* st : {itens, pedidos, saldo})
        sqlite3_finalize(st);
}

// ---- the seven store copies ------------------------------------------------------

const std::vector<instalacoes::LojaReplicacao>& lojas()
{
    static const std::vector<instalacoes::LojaReplicacao> l = [] {
        // Must come first: it sets the data directory under which the stores are opened, and it
        // defines the company database used further down.
        base();
        auto r = instalacoes::lojasReplicacaoPadrao(51);
        for (const auto& loja : r) {
            // The connection is closed at the end of each pass, so no store is left open by this
            // preparation when the benchmarks open it again.
            std::unique_ptr<Banco> b = abreBancoDoDiretorio(loja.diretorio);
            for (const char* t : {"Estproma", "Tamanho"})
                b->garanteTabela(QString::fromLatin1(t));
        }
        bancoEmpresa().garanteTabela(QStringLiteral("Tamanho"));
        // Gives product 77 three size rows, so each store copy writes one Estproma row and three
        // Tamanho rows. The quotes are part of the strings because they are spliced into the SQL
        // as literals.
        for (const char* t : {"'P'", "'M'", "'G'"})
            bancoEmpresa().executa(QStringLiteral("INSERT INTO Tamanho (Filial, Cod_Reduz, Tamanho) VALUES (1, 77, %1)").arg(QLatin1String(t)));
        return r;
    }();
    return l;
}

void CopiaLojas_Produto(benchmark::State& s)
{
    const auto n = lojas().size();
    for (auto _ : s)
        benchmark::DoNotOptimize(CopiaProdutoLojas(bancoEmpresa(), 77, true, 51, 0));
    // Counts store copies rather than passes: with seven stores, 10 iterations report 70 items.
    // The raw side counts the same way, which keeps the two rates comparable.
    s.SetItemsProcessed(s.iterations() * qint64(n));
}

void CopiaLojas_SQL(benchmark::State& s)
{
    // Has to precede the statements below: the company's Tamanho table is made in lojas(), not in
    // the fixture's constructor, and preparing against a missing table fails.
    const auto& l = lojas();
    sqlite3_stmt* leProduto = prepara("SELECT * FROM Estproma WHERE Filial = 1 AND Cod_Reduz = 77");
    sqlite3_stmt* leTamanhos = prepara("SELECT * FROM Tamanho WHERE Filial = 1 AND Cod_Reduz = 77");
    // Reads the product's rows once so that they can be written to every store. A column value is
    // only valid until the next step or reset, hence the duplicates, which belong to the caller
    // and must be released with sqlite3_value_free.
    auto copia = [](sqlite3_stmt* st) {
        std::vector<std::vector<sqlite3_value*>> linhas;
        while (sqlite3_step(st) == SQLITE_ROW) {
            linhas.emplace_back();
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                linhas.back().push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        }
        sqlite3_reset(st);
        return linhas;
    };
    // Replaces the product's rows in one store table. The DELETE runs even when there is nothing
    // to insert, so an empty source leaves the store without rows for the product.
    auto insere = [](sqlite3* db, const char* tabela, const std::vector<std::vector<sqlite3_value*>>& linhas) {
        sqlite3_stmt* apaga = nullptr;
        sqlite3_prepare_v2(db, (std::string("DELETE FROM ") + tabela + " WHERE Filial = 1 AND Cod_Reduz = 77").c_str(), -1, &apaga,
                           nullptr);
        sqlite3_step(apaga);
        sqlite3_finalize(apaga);
        if (linhas.empty())
            return;
        // One placeholder per source column: three columns give VALUES (?, ?, ?). No column names
        // are listed, so the store's table must have the same columns in the same order as the
        // company's.
        std::string sql = std::string("INSERT INTO ") + tabela + " VALUES (?";
        for (size_t c = 1; c < linhas[0].size(); ++c)
            sql += ", ?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (const auto& linha : linhas) {
            // Parameters are numbered from 1 and the vector from 0, hence c + 1.
            for (size_t c = 0; c < linha.size(); ++c)
                sqlite3_bind_value(st, int(c + 1), linha[c]);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    };
    // The program must find both tables in each store with every column and
    // index before writing (else it makes them first): one catalogue read
    // checked against the names it expects, known beforehand.
    std::set<std::string> esperados;
    // Builds lowercase keys of table, kind and name, where 1 marks a column and 0 an index:
    // estproma|1|cod_reduz, estproma|0|estproma__ix1. The kind keeps a column and an index of the
    // same name apart. It is done outside the loop because only the catalogue read belongs to the
    // measured work.
    for (const char* tabela : {"Estproma", "Tamanho"}) {
        const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(tabela));
        const std::string t = def.nome.toLower().toStdString();
        for (const DefCampo& c : def.campos)
            esperados.insert(t + "|1|" + c.nome.toLower().toStdString());
        for (size_t n = 1; n <= def.indices.size(); ++n)
            esperados.insert(t + "|0|" + t + "__ix" + std::to_string(n));
    }
    const char* catalogo =
        "SELECT 0, lower(tbl_name), lower(name) FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) IN ('estproma', "
        "'tamanho') UNION ALL SELECT 1, 'estproma', lower(name) FROM pragma_table_info('estproma') UNION ALL SELECT 1, "
        "'tamanho', lower(name) FROM pragma_table_info('tamanho')";
    // Counts the catalogue rows that are expected and compares the count with the size of the set.
    // Names do not repeat within a table's columns or a database's indexes, so equal numbers mean
    // nothing is missing. Extra columns or indexes add 0, and a missing table yields no rows and
    // so fails the check.
    auto confere = [&](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, catalogo, -1, &st, nullptr);
        size_t achados = 0;
        std::string chave;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Copies the text, since SQLite's pointer is only good until the next step.
            chave.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            chave += sqlite3_column_int(st, 0) ? "|1|" : "|0|";
            chave += reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            achados += esperados.count(chave);
        }
        sqlite3_finalize(st);
        return achados == esperados.size();
    };
    for (auto _ : s) {
        // The source rows are read again in each iteration, as part of the measured work, but only
        // once for all the stores.
        const auto produto = copia(leProduto);
        const auto tamanhos = copia(leTamanhos);
        for (const auto& loja : l) {
            sqlite3* db = nullptr;
            krav::bench::abreSqliteCru(arquivoDoDiretorio(loja.diretorio), &db);
            sqlite3_busy_timeout(db, 15000);
            if (!confere(db)) {
                s.SkipWithError("tabelas incompletas na loja");
                sqlite3_close(db);
                break;
            }
            // IMMEDIATE takes the write lock at once, so any wait for another connection, up to
            // the 15 seconds set above, happens here and not between the delete and the inserts.
            // Both tables are replaced in the same transaction, so a reader never sees the product
            // without its sizes.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            insere(db, "Estproma", produto);
            insere(db, "Tamanho", tamanhos);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        // The duplicates are shared by all the stores of the iteration, so they can only be freed
        // after the store loop has ended.
        for (const auto* linhas : {&produto, &tamanhos})
            for (const auto& linha : *linhas)
                for (sqlite3_value* v : linha)
                    sqlite3_value_free(v);
    }
    sqlite3_finalize(leProduto);
    sqlite3_finalize(leTamanhos);
    s.SetItemsProcessed(s.iterations() * qint64(l.size()));
}

} // namespace

// Each program benchmark is registered right before its raw counterpart, so the two times to
// compare appear on neighbouring lines. The store copies use milliseconds because each iteration
// opens and writes several files.
BENCHMARK(Desativacao_Produto)->Unit(benchmark::kMicrosecond);
BENCHMARK(Desativacao_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Movimento_Produto)->Unit(benchmark::kMicrosecond);
BENCHMARK(Movimento_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Entradas_Produto)->Unit(benchmark::kMicrosecond);
BENCHMARK(Entradas_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Painel_Produto)->Unit(benchmark::kMicrosecond);
BENCHMARK(Painel_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopiaLojas_Produto)->Unit(benchmark::kMillisecond);
BENCHMARK(CopiaLojas_SQL)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return krav::bench::executaComJanelas(argc, argv); }
