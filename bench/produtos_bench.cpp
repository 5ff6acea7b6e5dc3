// The product registry beside bare SQL (the SQLite C API), on
// KRAV_BENCH_PRODUTOS products of branch 1 (default 100,000) among as many
// of branch 2:
//   - the list's first page in each of the nine orders;
//   - a nearest search in the "Nome" order;
//   - "Filtrar" by reference;
//   - "Alterar": the month's balance recompute and the service-order
//     commitment of one product;
//   - the reference check of one product;
//   - the supplier boxes' list over as many clients.
// Each must stay within 1.5x of its statement and follow the rows it
// shows or touches, not the table.
//   build/bench/produtos_bench
#include "comum/principal_janelas.h"
#include "comum/sql_cru.h"
#include "core/contexto.h"
#include "data/sessao.h"
#include "products/cadastro_produto.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

using namespace krav;

namespace {

// The LIMIT 30 in the bare statements repeats this number by hand, so change them together or the
// two sides read pages of different sizes.
constexpr int kPagina = 30;

// Owns the temporary folder and a raw SQLite connection to the same file the registry opens
// through bancoEmpresa(). Members are destroyed after the destructor body runs, so the connection
// is closed before dir removes the folder.
struct Base {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    const QString diretorio = QStringLiteral("PRODUTOS");

    explicit Base(int produtos)
    {
        // Both variables are set ahead of abreBancoDoDiretorio, so whatever reads them from there
        // on sees the temporary folder and sqlite.
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        qputenv("KRAV_BANCO", "sqlite");
        registraTabelasCadastroProduto();
        defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
        for (const char* t : {"Estproma", "Estniv3", "Sldpr", "Notai", "OrcaOfic", "OrcaOfii", "Clifor"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        // Opened after garanteTabela has run for the seven tables, because the INSERTs below are
        // prepared on this connection and preparing fails on a missing table.
        krav::bench::abreSqliteCru(arquivoDoDiretorio(diretorio), &db);
        // Two connections share one file. With this timeout a locked database is retried for up to
        // 15 seconds instead of returning SQLITE_BUSY at once.
        sqlite3_busy_timeout(db, 15000);
        std::fprintf(stderr, "preenchendo %d produtos por filial...\n", produtos);
        // One transaction holds the whole filling. Without it each INSERT would commit by itself,
        // and the hundreds of thousands of rows would take far longer.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Estproma (Filial, Cod_Reduz, NOME1, REFERENCIA, RefFornec, MARCA, CLAS_FISC, "
                           "Nivel1, Nivel2, Nivel3, Nivel4, Nivel5, Nivel6, Formula, SITUACAO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, '01', '002', ?, '004', '000005', '000006', ?, '1')",
                           -1, &st, nullptr);
        // Both branches get the same codes, names and references, so a query that lost its Filial
        // condition would meet every product twice. The default size gives 200000 rows.
        for (int f = 1; f <= 2; ++f)
            for (int i = 1; i <= produtos; ++i) {
                sqlite3_bind_int(st, 1, f);
                sqlite3_bind_int(st, 2, i);
                // Scatters the names so that name order differs from code order. With 100000
                // products, code 1 gets 7919 and code 13 gets 2947 (102947 % 100000); 7919 shares
                // no factor with 100000, so no name repeats within a branch.
                const std::string nome = "PRODUTO " + std::to_string((i * 7919) % produtos);
                // Unique within a branch and stored as both REFERENCIA and RefFornec, so a filter
                // by reference finds at most one product there.
                const std::string ref = "R" + std::to_string(i);
                // Brand, fiscal class and third level repeat on purpose. With 100000 products a
                // brand covers about 1031 of them, a class 100 and a level 2000, so those orders
                // have long runs of ties that fall back on Cod_Reduz.
                const std::string marca = "MARCA" + std::to_string(i % 97);
                const std::string ncm = std::to_string(84000000 + i % 1000);
                const std::string niv3 = std::to_string(1000 + i % 50);
                const std::string formula = "F" + std::to_string(i);
                // SQLITE_TRANSIENT makes SQLite copy the text during the bind. The strings die at
                // the end of each pass, so the statement must not keep their pointers.
                sqlite3_bind_text(st, 3, nome.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, ref.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 5, ref.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 6, marca.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 7, ncm.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 8, niv3.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 9, formula.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(st);
                // A stepped statement must be reset before it can take new values; without this
                // the binds of the next row would fail.
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        // As many clients as products: the supplier boxes list them all.
        sqlite3_prepare_v2(db, "INSERT INTO Clifor (Filial, Cod_Clifor, Nome) VALUES (1, ?, ?)", -1, &st, nullptr);
        // Clients exist in branch 1 only, and their names are scattered like the products', so
        // ORDER BY Nome does not match the order of insertion.
        for (int i = 1; i <= produtos; ++i) {
            const std::string nome = "CLIENTE " + std::to_string((i * 7919) % produtos);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // Until this commit the registry's own connection cannot see the rows.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Runs after the filling so that the planner's statistics describe the full tables and not
        // empty ones.
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses to close while a statement is still open, which is why each benchmark
    // finalizes what it prepared.
    ~Base() { sqlite3_close(db); }
};

// qEnvironmentVariableIntValue gives 0 for an unset or non-numeric variable, so those cases, zero
// and negative numbers fall back to 100000.
int produtosBench()
{
    const int n = qEnvironmentVariableIntValue("KRAV_BENCH_PRODUTOS");
    return n > 0 ? n : 100000;
}

// The static is built on the first call and shared afterwards. The benchmarks reach it before
// their timing loops, so the filling is never part of a measurement.
Base& base()
{
    static Base b(produtosBench());
    return b;
}

// Reads from wherever the cursor stands and leaves it after the last row read, so the caller must
// position the table first. A result shorter than a page ends at Eof.
void lePagina(Table& t)
{
    for (int i = 0; i < kPagina && !t.Eof(); ++i) {
        benchmark::DoNotOptimize(t["NOME1"].AsString());
        benchmark::DoNotOptimize(t["NomeNivel3"].AsString());
        t.Next();
    }
}

// Runs a bound statement to its end, touching each column of each row. A statement without rows,
// such as the INSERT in Alterar_SQL, does its work in the first step. The closing reset makes the
// statement ready for the next binding.
void sqlPagina(sqlite3_stmt* st)
{
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_value(st, c));
    sqlite3_reset(st);
}

// ---- the first page in each order -------------------------------------------------

void PrimeiraPagina_Cadastro(benchmark::State& s)
{
    base();
    // The bare statements have Filial = 1 written in them; the registry takes its branch from
    // here, so the two must agree.
    contexto().FilialAtual = 1;
    ProdutoLogica l;
    l.FormShow();
    const int ordem = int(s.range(0));
    for (auto _ : s) {
        l.mudaOrdem(ordem);
        // lePagina left the cursor up to 30 rows further on. Without going back to the first row,
        // the next pass would measure a later page.
        l.Tabela.First();
        lePagina(l.Tabela);
    }
    l.FormClose();
}

void PrimeiraPagina_SQL(benchmark::State& s)
{
    // Indexed by the same number that mudaOrdem receives, so the positions must stay in step: 5 is
    // the name order that Pesquisa_Cadastro selects. SQLite can use an index on an expression only
    // if the query repeats that expression, so rewording an entry may turn an index walk into a
    // full sort.
    static const char* ordens[] = {
        "Filial, Cod_Reduz",
        "Filial, COALESCE(Nivel1, ''), COALESCE(Nivel2, ''), COALESCE(Nivel3, ''), COALESCE(Nivel4, ''), "
        "COALESCE(Nivel5, ''), COALESCE(Nivel6, ''), Filial, Cod_Reduz",
        "Filial, COALESCE(CLAS_FISC, ''), Filial, Cod_Reduz",
        "Filial, UPPER(COALESCE(MARCA, '')), Filial, Cod_Reduz",
        "Filial, UPPER(COALESCE(Nivel1, '')), UPPER(COALESCE(Nivel2, '')), UPPER(COALESCE(Nivel3, '')), "
        "UPPER(COALESCE(Nivel4, '')), UPPER(COALESCE(Nivel5, '')), UPPER(COALESCE(NOME1, '')), Filial, Cod_Reduz",
        "Filial, UPPER(COALESCE(NOME1, '')), Filial, Cod_Reduz",
        "Filial, UPPER(COALESCE(REFERENCIA, '')), Filial, Cod_Reduz",
        "Filial, UPPER(COALESCE(RefFornec, '')), Filial, Cod_Reduz",
        "Filial, Cod_Reduz"};
    sqlite3_stmt* st = nullptr;
    // The filling gives every product SITUACAO '1', so this condition is evaluated but removes no
    // row.
    const std::string sql = std::string("SELECT * FROM Estproma WHERE Filial = 1 AND SITUACAO = '1' ORDER BY ")
        + ordens[s.range(0)] + " LIMIT 30";
    sqlite3_prepare_v2(base().db, sql.c_str(), -1, &st, nullptr);
    for (auto _ : s)
        sqlPagina(st);
    sqlite3_finalize(st);
}

// ---- a nearest search ---------------------------------------------------------------

void Pesquisa_Cadastro(benchmark::State& s)
{
    base();
    contexto().FilialAtual = 1;
    ProdutoLogica l;
    l.FormShow();
    l.mudaOrdem(5);
    int k = 0;
    for (auto _ : s) {
        // Typed in lower case while the stored names are in upper case, so the search has to
        // ignore case. Pass 0 looks for 0, pass 1 for 7717 and pass 12 for 2604 (92604 % 90000),
        // the same sequence as Pesquisa_SQL.
        l.pesquisa(QStringLiteral("produto %1").arg((k++ * 7717) % 90000));
        lePagina(l.Tabela);
    }
    l.FormClose();
}

void Pesquisa_SQL(benchmark::State& s)
{
    sqlite3_stmt* st = nullptr;
    // The nearest match is the first name not below the text, followed by the next ones in order.
    // Names compare as text, so "PRODUTO 7717" comes before "PRODUTO 772".
    sqlite3_prepare_v2(base().db,
                       "SELECT * FROM Estproma WHERE Filial = 1 AND SITUACAO = '1' AND UPPER(COALESCE(NOME1, '')) >= ? "
                       "ORDER BY Filial, UPPER(COALESCE(NOME1, '')), Filial, Cod_Reduz LIMIT 30",
                       -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        const std::string p = "PRODUTO " + std::to_string((k++ * 7717) % 90000);
        sqlite3_bind_text(st, 1, p.c_str(), -1, SQLITE_TRANSIENT);
        sqlPagina(st);
    }
    sqlite3_finalize(st);
}

// ---- "Filtrar" by reference ---------------------------------------------------------

void FiltroReferencia_Cadastro(benchmark::State& s)
{
    base();
    contexto().FilialAtual = 1;
    ProdutoLogica l;
    l.FormShow();
    int k = 0;
    for (auto _ : s) {
        // Passes ask for R1, R38, R75 and so on, up to R90000. The references stay within the
        // default 100000 products; with fewer products, some of them match nothing.
        l.filtro.referencia = QStringLiteral("R%1").arg(1 + (k++ * 37) % 90000);
        l.BotaoFiltrarClick();
        lePagina(l.Tabela);
    }
    l.FormClose();
}

void FiltroReferencia_SQL(benchmark::State& s)
{
    sqlite3_stmt* st = nullptr;
    // The UPPER comparison narrows the rows, then the plain one demands the exact case. The unary
    // plus keeps SQLite from choosing an index for that second term. Both use ?1, so one bind
    // serves them.
    sqlite3_prepare_v2(base().db,
                       "SELECT * FROM Estproma WHERE Filial = 1 AND SITUACAO = '1' "
                       "AND UPPER(COALESCE(REFERENCIA, '')) = UPPER(?1) AND +REFERENCIA = ?1 "
                       "ORDER BY Filial, UPPER(COALESCE(NOME1, '')), Filial, Cod_Reduz LIMIT 30",
                       -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        const std::string r = "R" + std::to_string(1 + (k++ * 37) % 90000);
        sqlite3_bind_text(st, 1, r.c_str(), -1, SQLITE_TRANSIENT);
        sqlPagina(st);
    }
    sqlite3_finalize(st);
}

// ---- "Alterar" and the reference check ---------------------------------------------

void Alterar_Cadastro(benchmark::State& s)
{
    base();
    contexto().FilialAtual = 1;
    ProdutoLogica l;
    l.FormShow();
    l.mudaOrdem(0);
    int k = 0;
    for (auto _ : s) {
        // Positioned by its key: the nearest search is measured apart.
        l.Tabela.Locate("Filial;Cod_Reduz", {1, 1 + (k++ * 37) % 90000});
        l.BotaoAlterarClick();
        benchmark::DoNotOptimize(l.edReferenciaExit(false));
        // Ends the edit that BotaoAlterarClick began, so the next pass starts its Locate with no
        // edit pending.
        l.BotaoCancelarClick();
    }
    l.FormClose();
}

// What "Alterar" must read and write at least: the product's row, the
// previous month's balance and the month's items of deposit 1, the
// month's balance row written, and the commitment.
void Alterar_SQL(benchmark::State& s)
{
    sqlite3* db = base().db;
    // Each statement takes the product code as ?1 and nothing else, which lets one loop bind and
    // run them all. INSERT OR REPLACE lets a code that comes round again overwrite its balance row
    // instead of failing on the key.
    const char* sqls[] = {
        "SELECT * FROM Estproma WHERE Filial = 1 AND Cod_Reduz = ?1",
        "SELECT * FROM Sldpr WHERE Filial = 1 AND Ano_Mes = '202001' AND Cod_Reduz = ?1 AND Tamanho = '' AND Cod_Deposi = 1",
        "SELECT * FROM Notai WHERE Filial = 1 AND Cod_Reduz = ?1 AND ANO_MES = '202002'",
        "INSERT OR REPLACE INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico) VALUES (1, '202002', ?1, '', 1, 0)",
        "SELECT SUM(I.Quantidade) FROM OrcaOfii I JOIN OrcaOfic C ON C.Filial = I.Filial AND C.Tipo = I.Tipo "
        "AND C.Codigo = I.NumOrca WHERE I.Filial = 1 AND I.Cod_Reduz = ?1 AND I.Tipo = 'Osv' AND I.NumOrca < 999999 "
        "AND I.TipoItem = 'Peca' AND COALESCE(C.Situacao, '') NOT IN ('B', 'F')"};
    std::vector<sqlite3_stmt*> st;
    for (const char* q : sqls) {
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(db, q, -1, &p, nullptr);
        st.push_back(p);
    }
    int k = 0;
    for (auto _ : s) {
        const int codigo = 1 + (k++ * 37) % 90000;
        // Groups the five statements so that the written row costs a single commit per pass.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* p : st) {
            sqlite3_bind_int(p, 1, codigo);
            sqlPagina(p);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* p : st)
        sqlite3_finalize(p);
}

// Asks on behalf of product 5 of branch 1. When the sequence reaches R5, the only holder in the
// branch is product 5 itself, which the bare statement leaves out with Cod_Reduz <> 5.
void Referencia_Cadastro(benchmark::State& s)
{
    base();
    int k = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(referenciaDuplicada(bancoEmpresa(), 1, 5, QStringLiteral("R%1").arg(1 + (k++ * 37) % 90000)));
}

void Referencia_SQL(benchmark::State& s)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(base().db,
                       "SELECT 1 FROM Estproma WHERE Filial = ? AND UPPER(COALESCE(REFERENCIA, '')) = UPPER(?) AND +REFERENCIA = ? "
                       "AND Cod_Reduz <> ? LIMIT 1",
                       -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        const std::string r = "R" + std::to_string(1 + (k++ * 37) % 90000);
        sqlite3_bind_int(st, 1, 1);
        // Plain question marks number separately, so the reference is bound twice, once for each
        // comparison.
        sqlite3_bind_text(st, 2, r.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, r.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, 5);
        sqlPagina(st);
    }
    sqlite3_finalize(st);
}

// ---- the supplier boxes' list -------------------------------------------------------

void Fornecedores_Cadastro(benchmark::State& s)
{
    base();
    contexto().FilialAtual = 1;
    ProdutoLogica l;
    for (auto _ : s)
        benchmark::DoNotOptimize(l.listaFornecedores());
}

void Fornecedores_SQL(benchmark::State& s)
{
    sqlite3_stmt* st = nullptr;
    // No LIMIT here: a pass reads every client of the branch, 100000 by default, so the time grows
    // with their number.
    sqlite3_prepare_v2(base().db, "SELECT Cod_Clifor, Nome FROM Clifor WHERE Filial = 1 ORDER BY Nome", -1, &st, nullptr);
    for (auto _ : s)
        sqlPagina(st);
    sqlite3_finalize(st);
}

} // namespace

BENCHMARK(Fornecedores_Cadastro)->Unit(benchmark::kMillisecond);
BENCHMARK(Fornecedores_SQL)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, giving the nine arguments 0 to 8. They must not go past the nine
// entries of ordens.
BENCHMARK(PrimeiraPagina_Cadastro)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrimeiraPagina_SQL)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pesquisa_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pesquisa_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiltroReferencia_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiltroReferencia_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Alterar_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Alterar_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Referencia_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Referencia_SQL)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return krav::bench::executaComJanelas(argc, argv); }
