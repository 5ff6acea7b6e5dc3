// The client registry beside bare SQL (the SQLite C API), on KRAV_BENCH_CLIENTES
// clients (default 1,000,000) of one branch:
//   - the list in "Nome" order moved to a typed prefix, one grid page read
//     (the registry holds whole rows, for its edit pages: so does the SQL);
//   - the general search's seek on the telephone order (every branch);
//   - one alteration's save, on the full table and on a table of 10,000
//     clients: its cost must follow the rows it touches, not the table.
//   build/bench/clientes_bench
#include "comum/principal_janelas.h"
#include "comum/sql_cru.h"
#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/pesquisas_clifor.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Rows read after each seek, the same on both sides so that the times compare.
constexpr int kPagina = 30;

QString nomeDe(int i)
{
    static const char* nomes[] = {"ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDA", "FABIO", "GABRIELA", "HUGO", "IARA", "JOAO"};
    static const char* sobrenomes[] = {"SILVA", "SOUZA", "MARTINS", "OLIVEIRA", "PEREIRA", "COSTA", "RIBEIRO", "ALMEIDA"};
    // First names repeat every 10 and surnames every 80 clients; the number at the end makes each
    // name unique. Client 1234 takes 1234 % 10 = 4 and 123 % 8 = 3: "EDUARDA OLIVEIRA 1234".
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(nomes[i % 10]), QLatin1String(sobrenomes[(i / 10) % 8])).arg(i);
}

// One company per size, filled through the C API with the catalogue's layout.
struct Base {
    // Deletes the company's files when destroyed. Members go after the destructor's body, so `db`
    // is already closed by then.
    QTemporaryDir dir;
    // A second connection to the same file, used for the filling and by the bare SQL benchmarks;
    // the registry works through the company's Banco.
    sqlite3* db = nullptr;
    QString diretorio;

    explicit Base(int clientes, const QString& nome) : diretorio(nome)
    {
        // The folder travels in the environment, since abreBancoDoDiretorio gets only the
        // directory's name: it must be set before the opening. Building a Base therefore also
        // makes it the current company.
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        qputenv("KRAV_BANCO", "sqlite");
        registraTabelasClifor();
        registraTabelasFilial();
        defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
        for (const char* t : {"CLIFOR", "CLIFOR2", "Limitcod", "Contas", "Conceito", "FATURCFG"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        // Gives branch 1 the code range 1 to 9999999, which holds the codes made below for any
        // size up to that.
        bancoEmpresa().executa(QStringLiteral("INSERT INTO Limitcod (Filial, Cod_IniCli, Cod_FimCli, UltCod_Cli) VALUES (1, 1, 9999999, 0)"));
        krav::bench::abreSqliteCru(arquivoDoDiretorio(diretorio), &db);
        // Two connections share the file, so a statement that finds it locked waits up to 15
        // seconds instead of failing at once.
        sqlite3_busy_timeout(db, 15000);
        std::fprintf(stderr, "preenchendo %d clientes...\n", clientes);
        // Without one transaction around the loop, every insert would commit by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO CLIFOR (Filial, Cod_Clifor, Sistema, NOME, CIDADE, TELEFONE1, Tipo, Ativo, Cod_Pais) "
                           "VALUES (?, ?, '0', ?, 'PORTO ALEGRE', ?, 1, 1, '1058')",
                           -1, &st, nullptr);
        for (int i = 1; i <= clientes; ++i) {
            // Every tenth client goes to branch 2: of 1,000,000, branch 1 has 900,000. The codes
            // are not renumbered, so those ending in 0 are missing from branch 1.
            sqlite3_bind_int(st, 1, i % 10 == 0 ? 2 : 1);
            sqlite3_bind_int(st, 2, i);
            const QByteArray n = nomeDe(i).toUtf8();
            sqlite3_bind_text(st, 3, n.constData(), n.size(), SQLITE_TRANSIENT);
            const std::string fone = "51" + std::to_string(30000000 + (i * 7919) % 60000000);
            sqlite3_bind_text(st, 4, fone.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement must be reset before it can be bound and stepped again.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Run after the commit, on the full table, so the planner's statistics reflect its real
        // size.
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    }
    ~Base() { sqlite3_close(db); }
    // Both the environment and the company's database are global to the process, and the other
    // Base may have changed them since: call this before creating any form logic on this company.
    void usa()
    {
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
    }
};

int clientesBench()
{
    // An unset or non-numeric variable reads as 0, so it falls to the default like a negative one.
    const int n = qEnvironmentVariableIntValue("KRAV_BENCH_CLIENTES");
    return n > 0 ? n : 1000000;
}

Base& grande()
{
    // Filled on first use and kept until the program ends: the library may call a benchmark
    // several times, and the million rows are written once.
    static Base b(clientesBench(), QStringLiteral("GRANDE"));
    return b;
}
Base& pequena()
{
    static Base b(10000, QStringLiteral("PEQUENA"));
    return b;
}

// Lower-case entries test that case is ignored. The generated names run from ANA to JOAO, so "MAR"
// and "ZZ" sort after all of them, and the bare query returns no rows for those two.
const char* const kPrefixos[] = {"MAR", "joao s", "FABIO COSTA 4", "hugo", "ZZ"};

// ---- the list in "Nome" order ----------------------------------------------------

void ListaNome_Cadastro(benchmark::State& s)
{
    grande().usa();
    // Set before FormShow, and equal to the branch bound in the bare query, so both sides list the
    // same clients.
    contexto().FilialAtual = 1;
    ClienteLogica l;
    // Grants every authorisation, so no password has to be typed.
    l.autorizaSenha = [](int) { return true; };
    l.FormShow();
    int k = 0;
    for (auto _ : s) {
        // The form stays open over all the rounds: only the move to the prefix and the reading of
        // the page are timed.
        l.pesquisa(QString::fromLatin1(kPrefixos[k++ % 5]));
        for (int i = 0; i < kPagina && !l.Tabela.Eof(); ++i) {
            benchmark::DoNotOptimize(l.Tabela["NOME"].AsString());
            l.Tabela.Next();
        }
    }
    l.FormClose();
    liberaDMClifor();
}

void ListaNome_SQL(benchmark::State& s)
{
    sqlite3* db = grande().db;
    sqlite3_stmt* st = nullptr;
    // The filter and the order use the same expression, so an index on it can find the first row
    // and deliver the rest already sorted, stopping at the LIMIT without reading the whole branch.
    sqlite3_prepare_v2(db,
                       "SELECT * FROM CLIFOR WHERE Filial = ? AND "
                       "UPPER(COALESCE(NOME, '')) >= ? ORDER BY UPPER(COALESCE(NOME, '')), Filial, Cod_Clifor LIMIT ?",
                       -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        // The column side is in UPPER, so the prefix must be too: "joao s" is searched as "JOAO
        // S".
        const QByteArray p = QString::fromLatin1(kPrefixos[k++ % 5]).toUpper().toUtf8();
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_text(st, 2, p.constData(), p.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, kPagina);
        // Every column is touched, to match a registry that loads whole rows.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// ---- the general search's seek ---------------------------------------------------

const char* const kFones[] = {"5130", "51899", "5145678", "517", "5199999"};

void PesquisaGeral_Cadastro(benchmark::State& s)
{
    grande().usa();
    PesquisaGeralLogica g;
    g.abre(3); // "FONE"
    int k = 0;
    for (auto _ : s) {
        g.busca(QString::fromLatin1(kFones[k++ % 5]));
        for (int i = 0; i < kPagina && !g.Clifor.Eof(); ++i) {
            benchmark::DoNotOptimize(g.Clifor["TELEFONE1"].AsString());
            g.Clifor.Next();
        }
    }
}

void PesquisaGeral_SQL(benchmark::State& s)
{
    sqlite3* db = grande().db;
    sqlite3_stmt* st = nullptr;
    // No branch in the WHERE, unlike the list by name: the branch only breaks ties between equal
    // telephones.
    sqlite3_prepare_v2(db,
                       "SELECT * FROM CLIFOR WHERE "
                       "UPPER(COALESCE(TELEFONE1, '')) >= ? ORDER BY UPPER(COALESCE(TELEFONE1, '')), Filial, Cod_Clifor LIMIT ?",
                       -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        // STATIC is enough here, as the literals live as long as the program; being digits, they
        // need no upper-casing.
        sqlite3_bind_text(st, 1, kFones[k++ % 5], -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, kPagina);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// ---- one alteration's save -------------------------------------------------------

void SalvaAlteracao(benchmark::State& s, Base& base)
{
    base.usa();
    contexto().FilialAtual = 1;
    ClienteLogica l;
    l.autorizaSenha = [](int) { return true; };
    l.FormShow();
    int k = 0;
    for (auto _ : s) {
        // Codes go 1, 38, 75 and so on, never above 9000, so the table of 10,000 and the large one
        // are asked for the same clients. As 37 shares no factor with 9000, a code repeats only
        // after 9000 rounds.
        l.Tabela.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{1, 1 + (k * 37) % 9000});
        l.BotaoAlterarClick();
        // The text carries k, so no two saves of a run write the same value: round 9001 returns to
        // code 1 with "F9000" where it had "F0". The increment comes here because the Locate above
        // needs the old k.
        l.defineValor(QStringLiteral("EdFantasia"), QStringLiteral("F%1").arg(k++));
        // A refused save writes nothing and would be timed as a fast one, so it fails the run.
        if (!l.BotaoGravarClick())
            s.SkipWithError("gravação recusada");
    }
    l.FormClose();
    liberaDMClifor();
}

void SalvaAlteracao_Grande(benchmark::State& s) { SalvaAlteracao(s, grande()); }
void SalvaAlteracao_10mil(benchmark::State& s) { SalvaAlteracao(s, pequena()); }

void SalvaAlteracao_SQL(benchmark::State& s)
{
    sqlite3* db = grande().db;
    sqlite3_stmt* st = nullptr;
    // Outside any transaction, each step is its own commit, so the time includes the commit as
    // well as the change of the row.
    sqlite3_prepare_v2(db, "UPDATE CLIFOR SET FANTASIA = ? WHERE Filial = 1 AND Cod_Clifor = ?", -1, &st, nullptr);
    int k = 0;
    for (auto _ : s) {
        // The "S" keeps these values apart from the "F" ones that the registry's benchmark writes
        // to the same clients.
        const std::string f = "S" + std::to_string(k);
        sqlite3_bind_text(st, 1, f.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, 1 + (k++ * 37) % 9000);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

} // namespace

BENCHMARK(ListaNome_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListaNome_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(PesquisaGeral_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(PesquisaGeral_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(SalvaAlteracao_10mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(SalvaAlteracao_Grande)->Unit(benchmark::kMicrosecond);
BENCHMARK(SalvaAlteracao_SQL)->Unit(benchmark::kMicrosecond);

// No company is built here; each is made when the first benchmark that needs it asks for it, so
// the first run starts with the filling.
int main(int argc, char** argv) { return krav::bench::executaComJanelas(argc, argv); }
