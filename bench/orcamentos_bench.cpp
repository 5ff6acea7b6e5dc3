// Quotes and service orders on the generated company of a million items
// (KRAV_BENCH_ITENS sets another size), its sales copied as service orders:
// - the pages of a 100-item quote in text and as PDF, and of a 100-item
//   service order's general form (no bare side: the layout is the cost);
// - the list of a month's service orders beside the bare query on the
//   SQLite C API reading the same rows (the cost should follow the month's
//   rows, not the table);
// - the next number (one MAX on the key) beside the same statement bare.
//
// KRAV_BENCH_MOTORES=postgres runs them on scripts/pg-temp's server: the
// company in a schema of its own, the bare side on libpq.

#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "orders/orcamentos/cadastro_orcamento.h"
#include "orders/orcamentos/impressao_ordem_servico.h"
#include "orders/orcamentos/impressao_orcamento.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/motor_impressao.h"
#include "print/relatorio_grafico.h"

#include <QDir>
#include <QSqlQuery>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace krav;

namespace {

// Both documents go into branch 1, whose service orders are numbered from 1 by date, so the big
// order keeps a number of its own only while the branch has fewer than 999001 sales. With this
// quote the highest in the branch, the bare next-number query gives 999002.
constexpr int Orcamento = 999001;
constexpr int OrdemGrande = 999001;

// A substring test: a list such as "sqlite,postgres" also selects PostgreSQL, and an unset
// variable selects SQLite.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

// The item count is part of the name, so each size has its own schema and the marker table in it
// speaks for that size alone.
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_orcamentos_%1").arg(bench::itensBench())); }

// The sales become service orders, numbered per branch by date; a quote
// and a service order of 100 items each.
void geraDocumentos(Banco& b)
{
    garanteTabelasOrcamentos(b);
    Transacao tr(b);
    // Numbers restart at 1 in each branch. Ordering by the other four key columns after the branch
    // breaks ties between sales of one day, so the same company gets the same numbers each time it
    // is generated.
    b.executa(QStringLiteral("CREATE TEMP TABLE mapa AS SELECT Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA,"
                             " ROW_NUMBER() OVER (PARTITION BY Filial ORDER BY DT_ENTRADA, Num_Nota, Tipo_Nota, Cod_Clifor) AS n"
                             " FROM Notas"));
    b.executa(QStringLiteral("INSERT INTO OrdSer_C (Filial, Num_OS, Cod_CliFor, Data_Cad, Nome_Clifor, Vlr_Servico)"
                             " SELECT Filial, n, Cod_Clifor, DT_ENTRADA, 'CLIENTE', 10 FROM mapa"));
    // The join uses all five columns of the sale: notes that share a number but differ in type,
    // client or date became different orders, and each must receive its own items.
    b.executa(QStringLiteral("INSERT INTO OrdSer_I (Filial, Num_OS, Num_Item, Cod_Reduz, Descr_Prod, Quantidade, Preco_Unit)"
                             " SELECT i.Filial, m.n, i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, i.QUANTIDADE, i.PRECO_UNIT"
                             "   FROM Notai i JOIN mapa m ON m.Filial = i.Filial AND m.Num_Nota = i.Num_Nota"
                             "    AND m.Tipo_Nota = i.Tipo_Nota AND m.Cod_Clifor = i.Cod_Clifor AND m.DT_ENTRADA = i.DT_ENTRADA"));
    b.executa(QStringLiteral("INSERT INTO Orcam_C (Filial, Num_Orcam, Nome_Solic, Data_Cad, Cod_Clifor) VALUES (1, ?, 'MARIA', ?, 1)"),
              {Orcamento, QDate(2024, 12, 1)});
    // Dated the first day of the listed month, so its 100 items fall into both the 7-day and the
    // 31-day list.
    b.executa(QStringLiteral("INSERT INTO OrdSer_C (Filial, Num_OS, Cod_CliFor, Data_Cad, Nome_Clifor, Vlr_Servico)"
                             " VALUES (1, ?, 1, ?, 'CLIENTE', 10)"),
              {OrdemGrande, QDate(2024, 12, 1)});
    // Item n uses product code n. The line products are not whole cents: 2.5 x 3.333 = 8.3325 on
    // the quote and 1.5 x 7.77 = 11.655 on the service order.
    for (int n = 1; n <= 100; ++n) {
        b.executa(QStringLiteral("INSERT INTO Orcam_I (Filial, Num_Orcam, Num_Item, Cod_Reduz, Descr_Prod, Quantidade, Preco_Unit)"
                                 " VALUES (1, ?, ?, ?, 'PRODUTO DO ORCAMENTO', 2.5, 3.333)"),
                  {Orcamento, n, n});
        b.executa(QStringLiteral("INSERT INTO OrdSer_I (Filial, Num_OS, Num_Item, Cod_Reduz, Descr_Prod, Quantidade, Preco_Unit)"
                                 " VALUES (1, ?, ?, ?, 'PECA', 1.5, 7.77)"),
                  {OrdemGrande, n, n});
    }
    tr.confirma();
    // A temporary table lasts as long as its connection, and on PostgreSQL this same connection
    // goes on to serve the benchmarks.
    b.executa(QStringLiteral("DROP TABLE mapa"));
}

/// The SQLite file (empty on PostgreSQL, whose schema is the company's).
const QString& arquivoEmpresa()
{
    // A static initialised by a lambda: the first call opens or generates the company, later calls
    // just return the path. Every benchmark starts with this call, outside its timed loop.
    static const QString arquivo = [] {
        registraTabelasFilial();
        registraTabelasClifor();
        registraTabelasOrcamentos();
        QString a;
        if (noPostgres()) {
            // On PostgreSQL the company's database is set before generation, because the documents
            // are written through it. The SQLite branch generates through the Banco given to the
            // callback and opens the company's own afterwards.
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
            Banco& b = bancoEmpresa();
            bench::documentoGeradoPg(b, esquemaPg());
            // The marker table is created last, after the documents are committed and ANALYZE has
            // run, so finding it means that generation reached its end.
            if (!b.existeTabela(QStringLiteral("bench_orcamentos"))) {
                std::fprintf(stderr, "gerando as ordens de serviço ...\n");
                geraDocumentos(b);
                // Gives the planner statistics on the tables just filled, before any plan is
                // measured.
                b.executa(QStringLiteral("ANALYZE"));
                b.executa(QStringLiteral("CREATE TABLE bench_orcamentos (pronto int)"));
            }
        } else {
            a = bench::arquivoBench("orcamentos");
            bench::empresaGerada(a, bench::configBench(bench::itensBench()), [](Banco& b, const gerador::Resultado&) {
                geraDocumentos(b);
                return QByteArray("ok");
            });
            defineBancoEmpresa(Banco::abreSQLite(a));
        }
        // Branch 1 is the one that holds the measured documents and that the bare statements bind.
        // The 7 is also the value passed to the service order's form below.
        contexto().FilialAtual = 1;
        contexto().FatModNf = 7;
        // Needed here as well, since a PostgreSQL schema that already has its marker does not go
        // through geraDocumentos.
        garanteTabelasOrcamentos(bancoEmpresa());
        std::fprintf(stderr, "ordens de serviço: %lld; itens: %lld\n",
                     bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM OrdSer_C")).toLongLong(),
                     bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM OrdSer_I")).toLongLong());
        return a;
    }();
    return arquivo;
}

// Both bare readers address the columns by position (0 number, 1 date, 3 name, 6 quantity, 7
// price), so a column added in the middle would shift them. The LEFT JOINs keep an order without
// items as one row with null item columns, and both dates are inclusive.
const char* const kRelacaoCru =
    "SELECT o.Num_OS, o.Data_Cad, o.Cod_CliFor, c.NOME, o.Vlr_Servico, o.Data_Fatura, i.Quantidade, i.Preco_Unit"
    "  FROM OrdSer_C o"
    "  LEFT JOIN Clifor c ON c.Filial = o.Filial AND c.Cod_Clifor = o.Cod_CliFor"
    "  LEFT JOIN OrdSer_I i ON i.Filial = o.Filial AND i.Num_OS = o.Num_OS"
    " WHERE o.Filial = ? AND o.Data_Cad >= ? AND o.Data_Cad <= ?"
    " ORDER BY o.Data_Cad, o.Num_OS, i.Num_Item";

// Points the printer port at a temporary file and supplies a default-built AmbienteImpressao. The
// page length is set in two fields that must agree, and callers change the width afterwards if
// they need to.
void prepara(MotorImpressao& m, int linhas)
{
    m.fonteAmbiente = [] { return AmbienteImpressao(); };
    m.DestinoImpressao = QLatin1Char('I');
    m.PortaImpressora = QDir::temp().filePath(QStringLiteral("krav_bench_orcamentos.prn"));
    m.ModoImpressao = QLatin1Char('T');
    m.LinhasPorPagina = linhas;
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = linhas;
    m.QtdColunasPagina = 80;
}

void BM_OrcamentoTexto(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao m;
    prepara(m, 66);
    for (auto _ : st) {
        // The quote is read again in each repetition, so the time covers the queries as well as
        // the layout.
        DadosOrcamento d;
        d.le(bancoEmpresa(), 1, Orcamento);
        // The engine object is shared by all repetitions, so the page number has to go back to 1
        // before each document.
        m.NumeroPagina = 1;
        m.AbreSaidaImpressao();
        m.LimpaPagina();
        escreveOrcamentoTexto(m, d, {});
        m.FechaSaidaImpressao();
    }
}

void BM_OrcamentoPdf(benchmark::State& st)
{
    arquivoEmpresa();
    const QString arquivo = QDir::temp().filePath(QStringLiteral("krav_bench_orcamento.pdf"));
    // The function takes the database and the quote's number, so reading is timed together with
    // drawing and writing. Every repetition targets the same temporary file.
    for (auto _ : st)
        benchmark::DoNotOptimize(gravaOrcamentoPdf(bancoEmpresa(), 1, Orcamento, QStringLiteral("MARIA"), arquivo));
}

void BM_OrdemServicoTexto(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao m;
    prepara(m, 66);
    for (auto _ : st) {
        DadosOrdemServico d;
        d.le(bancoEmpresa(), 1, OrdemGrande);
        m.NumeroPagina = 1;
        m.AbreSaidaImpressao();
        m.LimpaPagina();
        escreveOrdemServicoGeral(m, d, 7, 1);
        m.FechaSaidaImpressao();
    }
}

// A month of December 2024 (range 0: days of the period, 1 to 31).
void BM_RelacaoMes_krav(benchmark::State& st)
{
    arquivoEmpresa();
    MotorImpressao m;
    prepara(m, 66);
    m.QtdColunasPagina = 110;
    // The first day counts, hence the minus 1: an argument of 7 ends on 7 December and 31 ends on
    // 31 December.
    const QDate fim = QDate(2024, 12, 1).addDays(st.range(0) - 1);
    for (auto _ : st) {
        m.NumeroPagina = 0;
        m.LinhaAtual = 99;
        m.AbreSaidaImpressao();
        m.LimpaPagina();
        escreveRelacaoOrdensServico(m, bancoEmpresa(), 1, QDate(2024, 12, 1), fim, TipoRelacaoOrdens::Todas);
        m.FechaSaidaImpressao();
    }
}

void BM_RelacaoMes_sql(benchmark::State& st)
{
    arquivoEmpresa();
    // ISO text sorts in date order, so it works as a bound even where dates are compared as
    // strings.
    const std::string fim = QDate(2024, 12, 1).addDays(st.range(0) - 1).toString(Qt::ISODate).toStdString();
    if (noPostgres()) {
        bench::PgCru c(esquemaPg());
        double soma = 0;
        for (auto _ : st) {
            PGresult* r = c.executa(kRelacaoCru, {"1", "2024-12-01", fim});
            for (int l = 0; l < PQntuples(r); ++l) {
                // The sum has no meaning; it forces the columns to be read and converted. A row of
                // the big order adds 1.5 x 7.77 + 999001 = 999012.655, while an order without
                // items adds just its number, because libpq gives null as an empty string and atof
                // turns that into 0.
                soma += std::atof(PQgetvalue(r, l, 6)) * std::atof(PQgetvalue(r, l, 7)) + std::atoi(PQgetvalue(r, l, 0));
                benchmark::DoNotOptimize(PQgetvalue(r, l, 3));
                benchmark::DoNotOptimize(PQgetvalue(r, l, 1));
            }
            PQclear(r);
        }
        benchmark::DoNotOptimize(soma);
        return;
    }
    bench::SqlCru cru(arquivoEmpresa());
    for (auto _ : st) {
        sqlite3_stmt* s = cru.prepara(kRelacaoCru);
        sqlite3_bind_int(s, 1, 1);
        sqlite3_bind_text(s, 2, "2024-12-01", -1, SQLITE_STATIC);
        // The bound is copied by SQLite, whereas the literal above can be passed as static because
        // it outlives the statement.
        sqlite3_bind_text(s, 3, fim.c_str(), -1, SQLITE_TRANSIENT);
        double soma = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            soma += sqlite3_column_double(s, 6) * sqlite3_column_double(s, 7) + sqlite3_column_int(s, 0);
            benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
        }
        benchmark::DoNotOptimize(soma);
    }
}

void BM_ProximoNumero_krav(benchmark::State& st)
{
    arquivoEmpresa();
    // The library may call this function several times while it settles the number of iterations;
    // the static keeps one form, shown once, so neither its creation nor FormShow is timed.
    static OrcamentoLogica* l = [] {
        auto* x = new OrcamentoLogica;
        x->FormShow();
        return x;
    }();
    for (auto _ : st)
        benchmark::DoNotOptimize(l->proximoNumero());
}

void BM_ProximoNumero_sql(benchmark::State& st)
{
    arquivoEmpresa();
    const char* sql = "SELECT MAX(Num_Orcam) FROM Orcam_C WHERE Filial = ?";
    if (noPostgres()) {
        bench::PgCru c(esquemaPg());
        for (auto _ : st) {
            PGresult* r = c.executa(sql, {"1"});
            // MAX without GROUP BY returns exactly one row, so row 0 exists even for a branch
            // without quotes. Its null then reads as an empty string, atoi gives 0 and the next
            // number is 1.
            benchmark::DoNotOptimize(std::atoi(PQgetvalue(r, 0, 0)) + 1);
            PQclear(r);
        }
        return;
    }
    bench::SqlCru cru(arquivoEmpresa());
    for (auto _ : st) {
        sqlite3_stmt* s = cru.prepara(sql);
        sqlite3_bind_int(s, 1, 1);
        sqlite3_step(s);
        benchmark::DoNotOptimize(sqlite3_column_int(s, 0) + 1);
    }
}

BENCHMARK(BM_OrcamentoTexto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrcamentoPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdemServicoTexto)->Unit(benchmark::kMillisecond);
// The arguments become part of the benchmark's name, as in BM_RelacaoMes_krav/7, and the pairs in
// main are matched on those names.
BENCHMARK(BM_RelacaoMes_krav)->Arg(7)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelacaoMes_sql)->Arg(7)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProximoNumero_krav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProximoNumero_sql)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The PDF is laid out with fonts: a GUI application, offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable must already be set.
    QGuiApplication app(argc, argv);
    bench::ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    // Generating a company can take long, so it is done before the first benchmark starts.
    arquivoEmpresa();
    // Each pair names a krav benchmark and its bare counterpart exactly as registered. The text
    // and PDF documents have no counterpart and are left out.
    bench::RelatorRazoes r({{"BM_RelacaoMes_krav/7", "BM_RelacaoMes_sql/7"},
                            {"BM_RelacaoMes_krav/31", "BM_RelacaoMes_sql/31"},
                            {"BM_ProximoNumero_krav", "BM_ProximoNumero_sql"}});
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    // Lets go of the company's database while the Qt application still exists.
    defineBancoEmpresa(nullptr);
    return 0;
}
