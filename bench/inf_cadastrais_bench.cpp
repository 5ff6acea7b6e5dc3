// The client's open balance (SaldoLimiteCredito) and the client information
// query, beside the bare statements on the SQLite C API reading the same
// rows, on a company of a million receivables (KRAV_BENCH_ITENS sets another
// size). Client 1 has 1000 receivables and 1000 invoices; client 2 about the
// company's average. The cost must follow the client's rows, not the table:
// compare the two clients and two company sizes.
//
// The company is generated into the run's folder (bench/comum/pasta_bench.h).

#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "registries/inf_cadastrais.h"
#include "services/saldo_limite_credito.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Client 1 keeps this count at any company size of 1000 or more, so its timings compare directly
// between sizes. Client 2's first receivable is n = 1798, so a company must be larger than that to
// give it rows.
constexpr int kGrande = 1000;
// Entry dates span 1090 days from kInicio and end on 2024-12-25, so every invoice added here falls
// inside the period consulta() asks for. Cru::notas binds the same two days as literal text and
// must change with them.
const QDate kInicio(2022, 1, 1), kFim(2024, 12, 31);

// Receivables of branch 1: client 1 gets kGrande, the others share the rest;
// every second one has a settlement, one invoice per receivable for client
// 1 and one per ten for the others.
void acrescentaTitulos(Banco& b)
{
    const qint64 total = bench::itensBench();
    const int clientes = 900;
    gerador::detalhe::Insercao dup(b, QStringLiteral("Duplicat"),
                          QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT;Nota;VALOR;DATA_VEN;TIPO_VCTO"));
    gerador::detalhe::Insercao bx(b, QStringLiteral("Baixadpl"),
                         QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT;DATA_PAG;VALOR;Cod_Histo"));
    gerador::detalhe::Insercao nf(b, QStringLiteral("Notas"),
                         QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Nat_Oper;VLR_NOTA;Est_Hist"));
    gerador::detalhe::Insercao hist(b, QStringLiteral("Histcc"), QStringLiteral("Cod_Histo;Tipo_Histo"));
    gerador::detalhe::Lotes lotes(b, 5000);
    hist.insere({1, QStringLiteral("1")});
    hist.insere({2, QStringLiteral("2")});
    for (qint64 n = 0; n < total; ++n) {
        // Past the first kGrande rows the remainder by 899 spreads receivables over clients 2 to
        // 900: n = 1000 goes to client 103 and n = 1798 to client 2. With a million receivables
        // client 2 gets 1111, with 100,000 it gets 110.
        const int cliente = n < kGrande ? 1 : int(2 + n % (clientes - 1));
        const int nota = int(1000000 + n);
        const QDate entrada = kInicio.addDays(n % 1090);
        // Zero padding to nine digits makes the text order of DUPLICATA match the numeric order: n
        // = 42 becomes 000000042.
        const QString numero = QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
        dup.insere({1, QStringLiteral("0"), cliente, numero, entrada, nota, double(100 + n % 900), entrada.addDays(30),
                    QStringLiteral("N")});
        // The settlement of 50 stays below the smallest value, 100, so no receivable is fully
        // paid. Since n is even here, payment comes 25, 27, 29, 31 or 33 days after entry, on both
        // sides of the 30-day due date. History 2 is used when n % 3 is 1 (n = 4), history 1
        // otherwise (n = 0, n = 2).
        if (n % 2 == 0)
            bx.insere({1, QStringLiteral("0"), cliente, numero, entrada, entrada.addDays(25 + n % 10), 50.0,
                       int(1 + n % 3 % 2)});
        // Each fourth n gets nature 1102, which the invoice query filters out, so 750 of client
        // 1's 1000 invoices are read. For the other clients only multiples of ten have an invoice,
        // and half of those are 1102: n = 1810 gets 5102, n = 1820 gets 1102.
        if (cliente == 1 || n % 10 == 0)
            nf.insere({1, nota, 9, cliente, entrada, n % 4 ? 5102 : 1102, double(100 + n % 900), 51});
        lotes.linha();
    }
    lotes.fim();
}

struct Empresa {
    QString arquivo;
    int titulosTipico = 0;
};

// The first call generates and opens the company; later calls return the same object. The tables
// are registered before the generation, and the database is set as the company's before the count
// below, which goes through bancoEmpresa(). Each benchmark calls this ahead of its loop to keep
// the setup out of the timing.
const Empresa& empresa()
{
    static const Empresa e = [] {
        Empresa r;
        r.arquivo = bench::arquivoBench("inf_cadastrais");
        // The generator's own documents and products are cut to one each, because the rows that
        // matter here come from acrescentaTitulos.
        gerador::Config c = bench::configBench(1);
        c.documentos = 1;
        c.produtos = 1;
        c.itensMedio = 1;
        registraTabelasClifor();
        registraTabelasMovPed();
        defineTabelasSaldoCliente();
        bench::empresaGerada(r.arquivo, c, [](Banco& b, const gerador::Resultado&) {
            acrescentaTitulos(b);
            // Run after the inserts, so the planner's statistics describe the full tables.
            b.executa(QStringLiteral("ANALYZE"));
            return QByteArray("ok");
        });
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        contexto().FilialAtual = 1;
        r.titulosTipico = int(bancoEmpresa()
                                  .escalar(QStringLiteral("SELECT COUNT(*) FROM Duplicat WHERE Filial = 1 AND "
                                                          "SISTEMA = '0' AND Cod_Clifor = 2"))
                                  .toLongLong());
        return r;
    }();
    return e;
}

// The statements the routines run, read bare: the receivables with their
// settlements and histories, and the client's invoices with their receivable
// test.
const QString& sqlTitulos()
{
    static const QString sql = [] {
        Banco& b = bancoEmpresa();
        QStringList ligacao;
        // The join is built from the five key fields, each with its type, as expressaoOrdem writes
        // them for this database. In SQLite the unary plus strips the column's affinity from the
        // right side, which lets an index on the left expression be used for the seek.
        // bancoEmpresa() must already be set when this first runs.
        for (const auto& [campo, tipo] : {std::pair{"Filial", TipoCampo::Smallint}, {"SISTEMA", TipoCampo::String},
                                          {"Cod_Clifor", TipoCampo::Integer}, {"DUPLICATA", TipoCampo::String},
                                          {"DATA_ENT", TipoCampo::Date}})
            ligacao << expressaoOrdem(b, QStringLiteral("bx.") + QLatin1String(campo), tipo, true, false) +
                           QStringLiteral(" = +d.") + QLatin1String(campo);
        return QStringLiteral("SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT, "
                              "bx.Filial, bx.Cod_Histo, bx.VALOR, h.Cod_Histo, h.Tipo_Histo, d.TIPO_VCTO, bx.DATA_PAG "
                              "FROM Duplicat d LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
                              "LEFT JOIN Baixadpl bx ON %1 LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
                              "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? ORDER BY d.DUPLICATA, d.DATA_ENT")
            .arg(ligacao.join(QStringLiteral(" AND ")));
    }();
    return sql;
}

// Parameters 1 and 2 feed the receivable test, 3 and 4 the invoice's branch and client, 5 and 6
// the period. The nature is compared as text, so 5102 passes '499' and 1102 does not. The subquery
// does not depend on the outer row, so one result can serve all the invoices.
const char* const kSqlNotas =
    "SELECT n.Num_Nota, n.VLR_NOTA, n.DT_ENTRADA, CASE WHEN n.Num_Nota IN (SELECT d.Nota FROM Duplicat d "
    "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ?) THEN 1 ELSE 0 END FROM Notas n "
    "WHERE n.Filial = ? AND n.Cod_Clifor = ? AND CAST(n.Nat_Oper AS TEXT) > '499' AND n.DT_ENTRADA BETWEEN ? AND ? "
    "ORDER BY COALESCE(n.VLR_NOTA, 0), n.DT_ENTRADA, n.Num_Nota";

// The client's row, bank, concept and payment term as the query reads them.
const char* const kSqlCliente =
    "SELECT c.NOME, c.LIMITCRED, c.FANTASIA, c.CGC, c.TELEFONE1, c.E_Mail, c.OBSERVACAO, c.Observa2, c.DATA_CAD, "
    "c.DATA_ULTC, c.VALOR_ULTC, b.NOME, k.Cod_Conc, k.DESC_CONC, v.Descricao, v.VCT_VENC1, v.VCT_VENC2, v.VCT_VENC3, "
    "v.VCT_VENC4, v.VCT_VENC5, v.VCT_VENC6, v.VCT_VENC7, v.VCT_VENC8, v.VCT_VENC9, v.VCT_VENC10 FROM Clifor c "
    "LEFT JOIN Banco b ON b.Filial = c.Filial AND b.Cod_Banco = c.Cod_Banco "
    "LEFT JOIN Conceito k ON k.Cod_Conc = c.Cod_Conc "
    "LEFT JOIN Vencto v ON v.Filial = c.Filial AND v.Vct_Codigo = c.Vct_Codigo WHERE c.Filial = ? AND c.Cod_Clifor = ?";

// Owns one read-only connection and three statements prepared once, so the timed calls only bind,
// step and read columns. Each method resets its statement before binding, because SQLite refuses
// to bind one that has been stepped and not reset.
class Cru {
public:
    Cru()
    {
        krav::bench::abreSqliteCru(empresa().arquivo, &db_, SQLITE_OPEN_READONLY);
        const QByteArray t = sqlTitulos().toUtf8();
        sqlite3_prepare_v2(db_, t.constData(), -1, &titulos_, nullptr);
        sqlite3_prepare_v2(db_, kSqlNotas, -1, &notas_, nullptr);
        sqlite3_prepare_v2(db_, kSqlCliente, -1, &cliente_, nullptr);
    }
    ~Cru()
    {
        // Statements go before the connection: sqlite3_close refuses to close while any is still
        // open.
        sqlite3_finalize(titulos_);
        sqlite3_finalize(notas_);
        sqlite3_finalize(cliente_);
        sqlite3_close(db_);
    }
    // Sums columns from each row so that the values are really fetched; the total has no business
    // meaning. Without a settlement, columns 8 and 12 are NULL and read as 0: n = 1 gives 101 for
    // the value plus 9 for the length of its number, 110.
    double titulos(int cliente)
    {
        double soma = 0;
        sqlite3_reset(titulos_);
        sqlite3_bind_int(titulos_, 1, 1);
        sqlite3_bind_int(titulos_, 2, cliente);
        while (sqlite3_step(titulos_) == SQLITE_ROW)
            soma += sqlite3_column_double(titulos_, 0) - sqlite3_column_double(titulos_, 8) +
                    sqlite3_column_bytes(titulos_, 1) + sqlite3_column_bytes(titulos_, 12);
        return soma;
    }
    double notas(int cliente)
    {
        double soma = 0;
        sqlite3_reset(notas_);
        for (int i : {1, 3})
            sqlite3_bind_int(notas_, i, 1);
        for (int i : {2, 4})
            sqlite3_bind_int(notas_, i, cliente);
        sqlite3_bind_text(notas_, 5, "2022-01-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(notas_, 6, "2024-12-31", -1, SQLITE_STATIC);
        while (sqlite3_step(notas_) == SQLITE_ROW)
            soma += sqlite3_column_double(notas_, 1) + sqlite3_column_int(notas_, 3) + sqlite3_column_bytes(notas_, 2);
        return soma;
    }

    double cliente(int codigo)
    {
        double soma = 0;
        sqlite3_reset(cliente_);
        sqlite3_bind_int(cliente_, 1, 1);
        sqlite3_bind_int(cliente_, 2, codigo);
        while (sqlite3_step(cliente_) == SQLITE_ROW)
            soma += sqlite3_column_bytes(cliente_, 0) + sqlite3_column_double(cliente_, 1);
        return soma;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* cliente_ = nullptr;
    sqlite3_stmt* titulos_ = nullptr;
    sqlite3_stmt* notas_ = nullptr;
};

void saldo(benchmark::State& st, int cliente)
{
    empresa();
    for (auto _ : st)
        benchmark::DoNotOptimize(SaldoLimiteCredito(cliente, 0));
}

void saldoCru(benchmark::State& st, int cliente)
{
    empresa();
    Cru c;
    for (auto _ : st)
        benchmark::DoNotOptimize(c.titulos(cliente));
}

void consulta(benchmark::State& st, int cliente)
{
    empresa();
    for (auto _ : st)
        benchmark::DoNotOptimize(ConsultaInfCadastrais(1, cliente, kInicio, kFim, QString()));
}

// The information query reads the client's row, the receivables twice (its
// own walk and the open balance) and the invoices.
void consultaCru(benchmark::State& st, int cliente)
{
    empresa();
    Cru c;
    for (auto _ : st) {
        benchmark::DoNotOptimize(c.cliente(cliente));
        benchmark::DoNotOptimize(c.titulos(cliente));
        benchmark::DoNotOptimize(c.titulos(cliente));
        benchmark::DoNotOptimize(c.notas(cliente));
    }
}

// The 1000 cases use client 1, whose rows do not grow with the company. The Tipico cases use
// client 2, whose receivables grow in proportion to it, so compare those between sizes per
// receivable.
void BM_Saldo1000(benchmark::State& st) { saldo(st, 1); }
void BM_Saldo1000Sql(benchmark::State& st) { saldoCru(st, 1); }
void BM_SaldoTipico(benchmark::State& st) { saldo(st, 2); }
void BM_SaldoTipicoSql(benchmark::State& st) { saldoCru(st, 2); }
void BM_Consulta1000(benchmark::State& st) { consulta(st, 1); }
void BM_Consulta1000Sql(benchmark::State& st) { consultaCru(st, 1); }
void BM_ConsultaTipico(benchmark::State& st) { consulta(st, 2); }
void BM_ConsultaTipicoSql(benchmark::State& st) { consultaCru(st, 2); }

} // namespace

BENCHMARK(BM_Saldo1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Saldo1000Sql)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaldoTipico)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaldoTipicoSql)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Consulta1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Consulta1000Sql)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsultaTipico)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsultaTipicoSql)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_Saldo1000", "BM_Saldo1000Sql"},
                                     {"BM_SaldoTipico", "BM_SaldoTipicoSql"},
                                     {"BM_Consulta1000", "BM_Consulta1000Sql"},
                                     {"BM_ConsultaTipico", "BM_ConsultaTipicoSql"}},
                                    [] {
                                        // Prints client 2's real count, the divisor needed to read
                                        // the Tipico timings per receivable.
                                        const Empresa& e = empresa();
                                        std::fprintf(stderr, "cliente típico: %d títulos\n", e.titulosTipico);
                                    });
}
