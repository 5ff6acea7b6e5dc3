// The natures, sellers and carriers registries beside bare SQL (the SQLite
// C API), on one company of KRAV_BENCH_LINHAS sellers and carriers (default
// 1,000,000 each) and 20,000 natures (their code is a small integer):
//   - each list opened on its first grid page (the registries hold whole
//     rows, for their edit pages: so does the SQL);
//   - the carriers' case-sensitive "contains" search on the name, one page.
// Each must stay within 1.5x of its statement and follow the rows shown.
//   build/bench/cadastros_fiscais_bench
#include "comum/principal_janelas.h"
#include "comum/sql_cru.h"
#include "core/contexto.h"
#include "data/sessao.h"
#include "registries/TFoCadNatuOper.h"
#include "registries/TFoCadTranspor.h"
#include "registries/TFoCadastroVendedores.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Rows the registry loops read per round. The SQL side spells the same figure out as LIMIT 30 in
// each statement, so both must change together or the pairs would read different amounts.
constexpr int kPagina = 30;
constexpr int kNaturezas = 20000;

// Fills one temporary company database and keeps a bare SQLite connection to it, while the
// registries reach the same file through bancoEmpresa(). The destructor closes that connection
// before the members go, so the temporary directory is removed after db has let go of its file.
struct Base {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    const QString diretorio = QStringLiteral("CADASTROS");

    explicit Base(int linhas)
    {
        qputenv("KRAV_DADOS", dir.path().toLocal8Bit());
        qputenv("KRAV_BANCO", "sqlite");
        configNatuOper();
        configTranspor();
        defineBancoEmpresa(abreBancoDoDiretorio(diretorio));
        // The tables have to exist before the INSERT statements below are prepared, because SQLite
        // resolves table and column names when it prepares.
        for (const char* t : {"Natuoper", "Vendedor", "Transpor", "Banco", "Carimbo", "HISTEST", "Contas"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        krav::bench::abreSqliteCru(arquivoDoDiretorio(diretorio), &db, SQLITE_OPEN_READWRITE);
        // Waits up to 15 seconds for a lock held by the other connection, where SQLite would
        // otherwise return busy at once.
        sqlite3_busy_timeout(db, 15000);
        std::fprintf(stderr, "preenchendo %d vendedores e transportadoras...\n", linhas);
        // One transaction around the whole fill; without it each INSERT would commit on its own,
        // millions of times at the default size.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* vend = nullptr;
        sqlite3_stmt* transp = nullptr;
        sqlite3_stmt* nat = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Vendedor (Filial, Cod_Vende, NOME_VENDE, COMISSAO) VALUES (1, ?, ?, 2)", -1, &vend, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Transpor (Tr_Codigo, TR_NOME, TR_CIDADE, TR_ESTADO, CodMunic) VALUES (?, ?, 'PORTO ALEGRE', 'RS', '4314902')",
                           -1, &transp, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, DESC_NATOP, ICMS, IPI) VALUES (?, ?, ?, 'T', 'N')", -1, &nat,
                           nullptr);
        for (int i = 1; i <= linhas; ++i) {
            // Odd numbers get the mixed-case name and even ones the capitals, so carrier 1 is
            // "Transportes Rapido 1" and carrier 2 "TRANSPORTES LENTO 2". The search benchmark
            // depends on this pattern.
            const std::string nome = (i % 2 ? "Transportes Rapido " : "TRANSPORTES LENTO ") + std::to_string(i);
            sqlite3_bind_int(vend, 1, i);
            sqlite3_bind_text(vend, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(vend);
            // A statement that has been stepped must be reset before its parameters can be bound
            // again in the next turn.
            sqlite3_reset(vend);
            sqlite3_bind_int(transp, 1, i);
            sqlite3_bind_text(transp, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(transp);
            sqlite3_reset(transp);
        }
        for (int i = 0; i < kNaturezas; ++i) {
            // Keeps code and complement unique as a pair, with codes from 1 to 9999: i = 0 gives
            // 1/A, i = 9999 gives 1/B and i = 19999 gives 2/C.
            const std::string compl_(1, char('A' + i / 9999));
            const std::string desc = "NATUREZA " + std::to_string(i);
            sqlite3_bind_int(nat, 1, 1 + i % 9999);
            sqlite3_bind_text(nat, 2, compl_.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(nat, 3, desc.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(nat);
            sqlite3_reset(nat);
        }
        for (auto* st : {vend, transp, nat})
            sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Run after the rows are in, so the planner's statistics describe the filled tables and
        // not empty ones.
        sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    }
    ~Base() { sqlite3_close(db); }
};

Base& base()
{
    // Built on first use and shared by the benchmarks, so the fill happens once. An unset,
    // non-numeric, zero or negative setting falls back to a million rows.
    static Base b([] {
        const int n = qEnvironmentVariableIntValue("KRAV_BENCH_LINHAS");
        return n > 0 ? n : 1000000;
    }());
    return b;
}

/// The registry opened on its list and one page of it read.
template <class Logica>
void abreLista(benchmark::State& s, const char* campo)
{
    base();
    // Matches the Filial = 1 given to the sellers in the fill and asked for in the sellers' SQL.
    contexto().FilialAtual = 1;
    for (auto _ : s) {
        // A new object each round, so construction, opening, one page and closing are all timed.
        // base() is called before the loop to keep the fill out of the figure.
        Logica l;
        l.autorizaSenha = [](int) { return true; };
        if (!l.FormShow())
            s.SkipWithError("lista recusada");
        // The grid finds its columns' fields once and reads them per row.
        const Field& f = l.Tabela[QString::fromLatin1(campo)];
        for (int i = 0; i < kPagina && !l.Tabela.Eof(); ++i) {
            benchmark::DoNotOptimize(f.AsString());
            l.Tabela.Next();
        }
        l.FormClose();
    }
}

void pagina(benchmark::State& s, const char* sql, const char* texto = nullptr)
{
    base();
    sqlite3_stmt* st = nullptr;
    // Prepared once outside the loop, so the rounds time binding, stepping and reading but not the
    // parsing of the SQL.
    sqlite3_prepare_v2(base().db, sql, -1, &st, nullptr);
    const int colunas = sqlite3_column_count(st);
    for (auto _ : s) {
        // Only the search passes a text; the list statements have no parameter to bind.
        // SQLITE_STATIC suffices because the caller hands over a string literal, which outlives
        // the statement.
        if (texto)
            sqlite3_bind_text(st, 1, texto, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < colunas; ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

void Naturezas_Cadastro(benchmark::State& s) { abreLista<NatuOperLogica>(s, "DESC_NATOP"); }
void Naturezas_SQL(benchmark::State& s) { pagina(s, "SELECT * FROM Natuoper ORDER BY Cod_NatOpe, COMPLNATOP LIMIT 30"); }
void Vendedores_Cadastro(benchmark::State& s) { abreLista<VendedoresLogica>(s, "NOME_VENDE"); }
void Vendedores_SQL(benchmark::State& s) { pagina(s, "SELECT * FROM Vendedor WHERE Filial = 1 ORDER BY Filial, Cod_Vende LIMIT 30"); }
void Transportadoras_Cadastro(benchmark::State& s) { abreLista<TransporLogica>(s, "TR_NOME"); }
void Transportadoras_SQL(benchmark::State& s) { pagina(s, "SELECT * FROM Transpor ORDER BY Tr_Codigo LIMIT 30"); }

// "Lento" is in every other name, case for case: a page comes quickly.
void PesquisaTransportadora_Cadastro(benchmark::State& s)
{
    base();
    // Opened once before the timing, unlike in abreLista, so a round holds just the search and its
    // page.
    TransporLogica l;
    l.autorizaSenha = [](int) { return true; };
    l.FormShow();
    for (auto _ : s) {
        // Only even carriers carry LENTO in capitals, so the first thirty matches by code are 90,
        // 92, 94, 96 and 98, then the even numbers from 900 to 948.
        l.pesquisaTransportadora(1, QStringLiteral("LENTO 9"));
        for (int i = 0; i < kPagina && !l.Tabela.Eof(); ++i) {
            benchmark::DoNotOptimize(l.Tabela[QStringLiteral("TR_NOME")].AsString());
            l.Tabela.Next();
        }
    }
    l.FormClose();
}
void PesquisaTransportadora_SQL(benchmark::State& s)
{
    // SQLite's instr compares case for case, as the registry's search does.
    pagina(s, "SELECT * FROM Transpor WHERE instr(TR_NOME, ?) > 0 ORDER BY Tr_Codigo LIMIT 30", "LENTO 9");
}

} // namespace

BENCHMARK(Naturezas_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Naturezas_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Vendedores_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Vendedores_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(Transportadoras_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(Transportadoras_SQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(PesquisaTransportadora_Cadastro)->Unit(benchmark::kMicrosecond);
BENCHMARK(PesquisaTransportadora_SQL)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return krav::bench::executaComJanelas(argc, argv); }
