// Opening one document of 100 items and walking its items and companions
// through the movement module's cursors, beside the same reads in bare SQL
// on the SQLite C API, on a company of a million items (KRAV_BENCH_ITENS
// sets another size for quick runs). The company is generated into the run's
// folder (bench/comum/pasta_bench.h: reused from KRAV_BENCH_PASTA). With the
// KRAV_TEST_PG_* settings of scripts/pg-temp the same is measured on
// PostgreSQL (a company generated into a schema named by its size, the run's own)
// beside libpq's prepared statements, with the round trips of each
// ("idas": statements the cursors sent on libpq, Qt's driver not counted).

#include "comum/pg_teste.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "data/modulos/dm_movped.h"
#include "data/motor_interno.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

// The company is generated or reused on the first call and kept in a function-local static, so
// later callers get the same object and its key. Building it also registers the movement tables
// and sets the process-wide company database, which BM_Cursores depends on because it passes no
// Banco of its own.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r = bench::empresaComDocumento(bench::arquivoBench("documento"));
        registraTabelasMovPed();
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        return r;
    }();
    return e;
}

// The company on PostgreSQL, when the settings are there.
struct EmpresaPg : bench::EsquemaPg {
    // Document key in the order the queries use it: Filial, Num_Nota, Tipo_Nota, Cod_Clifor, then
    // DT_ENTRADA. Index 4 is read as a date, the others as plain values.
    QVariantList chave;
};

// Returns null when KRAV_TEST_PG_HOST is not set. The answer, null included, is kept for the whole
// run, so the environment is looked at once. main tests it before registering the PostgreSQL
// benchmarks, which is why those dereference it without a check.
EmpresaPg* empresaPg()
{
    static std::unique_ptr<EmpresaPg> e = []() -> std::unique_ptr<EmpresaPg> {
        if (!qEnvironmentVariableIsSet("KRAV_TEST_PG_HOST"))
            return nullptr;
        const ConfigPostgres c = bench::configPgTeste();
        // The item count is part of the schema name, so companies of different sizes do not share
        // tables: 1000 items gives bench_documento_1000 as the name passed on.
        const QString esquema = bench::esquemaBench(QStringLiteral("bench_documento_%1").arg(bench::itensBench()));
        auto r = std::make_unique<EmpresaPg>();
        r->banco = Banco::abrePostgres(c, esquema);
        Banco& b = *r->banco;
        r->chave = bench::documentoGeradoPg(b, esquema);
        // The libpq connection is opened after the document has been generated through banco, on
        // the same schema. Cursors and prepared statements therefore read the same rows over
        // separate connections.
        r->pg = bench::conectaPgCru(c, esquema);
        return r;
    }();
    return e.get();
}

// Shared body of both cursor benchmarks. With a null b the tables keep the company database and no
// round trips are counted; otherwise every table is pointed at b. The tables are opened once,
// before the loop, so a round measures finding the document and walking it, not opening cursors.
void cursores(benchmark::State& st, Banco* b, const QVariantList& chave)
{
    TDMMovPed mp;
    for (Table* t : {&mp.TNotas, &mp.TNotai, &mp.TNotas_3, &mp.TNotai_3, &mp.TObserfat, &mp.TCarimbosNotas}) {
        // The database has to be chosen before Open, since opening is what ties the cursor to it.
        if (b)
            t->setBanco(b);
        t->Open();
    }
    // Taken after the tables are open, so the statements sent by opening them stay out of the
    // counter.
    const quint64 idas0 = b ? direto(*b).idas : 0;
    qint64 linhas = 0;
    double soma = 0;
    for (auto _ : st) {
        // This is the only positioning by key in a round. Everything read below relies on the
        // item, companion, observation and stamp cursors following the header to this document.
        if (!mp.TNotas.FindKey(chave)) {
            st.SkipWithError("documento não encontrado");
            // SkipWithError marks the run as failed but does not leave the loop body. The break
            // keeps the reads below from running on a header that was not found.
            break;
        }
        soma += mp.TNotas["VLR_NOTA"].AsFloat();
        benchmark::DoNotOptimize(mp.TNotas_3["ModeloNFe"].AsString());
        for (mp.TNotai.First(); !mp.TNotai.Eof(); mp.TNotai.Next()) {
            soma += mp.TNotai["Cod_Reduz"].AsInteger() + mp.TNotai["QUANTIDADE"].AsFloat() + mp.TNotai["PRECO_UNIT"].AsFloat()
                    + mp.TNotai["CalcTotalItem"].AsCurrency();
            benchmark::DoNotOptimize(mp.TNotai["DESCR_PROD"].AsString());
            // The companion is read without a lookup of its own, so TNotai_3 must move along with
            // TNotai at each Next. The bare SQL versions get this value by a join or by one query
            // per item.
            benchmark::DoNotOptimize(mp.TNotai_3["NaoAtualizaSaldos"].AsString());
            ++linhas;
        }
        for (mp.TObserfat.First(); !mp.TObserfat.Eof(); mp.TObserfat.Next())
            benchmark::DoNotOptimize(mp.TObserfat["OBSERFAT"].AsString());
        for (mp.TCarimbosNotas.First(); !mp.TCarimbosNotas.Eof(); mp.TCarimbosNotas.Next())
            soma += mp.TCarimbosNotas["Cod_Carimbo"].AsInteger();
    }
    benchmark::DoNotOptimize(soma);
    // Average per round: 5,000 rows walked in 50 rounds reports 100. A figure other than the
    // document's item count means the cursors walked the wrong rows.
    st.counters["itens"] = double(linhas) / double(st.iterations());
    if (b)
        st.counters["idas"] = double(direto(*b).idas - idas0) / double(st.iterations());
}

void BM_Cursores(benchmark::State& st) { cursores(st, nullptr, empresa().chave); }

void BM_Cursores_pg(benchmark::State& st)
{
    EmpresaPg& e = *empresaPg();
    cursores(st, e.banco.get(), e.chave);
}

// The same rows by libpq: header, complement, items joined to their
// complements, observation lines and stamps, each a prepared statement.
void BM_PgCru_Juncao(benchmark::State& st)
{
    EmpresaPg& e = *empresaPg();
    // All five statements receive the same five parameters in key order, which lets one array
    // serve them all. The observation query does not filter on Tipo_Nota, so it mentions $3 in a
    // cast with a null test: PostgreSQL refuses a statement when it cannot determine a parameter's
    // type, and $3 would otherwise be a gap in the numbering.
    const char* const sqls[] = {
        "SELECT * FROM notas WHERE Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND DT_ENTRADA = $5",
        "SELECT * FROM notas3 WHERE Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND DT_ENTRADA = $5",
        "SELECT i.*, c.NaoAtualizaSaldos FROM notai i LEFT JOIN notai3 c ON c.Filial = i.Filial AND c.Num_Nota = i.Num_Nota "
        "AND c.Tipo_Nota = i.Tipo_Nota AND c.Cod_Clifor = i.Cod_Clifor AND c.DT_ENTRADA = i.DT_ENTRADA AND c.Num_Item = "
        "i.Num_Item WHERE i.Filial = $1 AND i.Num_Nota = $2 AND i.Tipo_Nota = $3 AND i.Cod_Clifor = $4 AND i.DT_ENTRADA = $5 "
        "ORDER BY i.Num_Item",
        "SELECT * FROM obserfat WHERE Filial = $1 AND Cod_Clifor = $4 AND Num_Nota = $2 AND DT_ENTRADA = $5 AND Seq_Obs < 1000 "
        "AND $3::int IS NOT NULL ORDER BY Seq_Obs",
        "SELECT * FROM notas_carimbos WHERE Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND "
        "Dt_Entrada = $5 ORDER BY Cod_Carimbo"};
    std::vector<std::string> nomes;
    for (const char* q : sqls) {
        // The size is read before the push, so the names run doc0 to doc4, one per statement. They
        // must differ within a connection.
        nomes.push_back("doc" + std::to_string(nomes.size()));
        PGresult* r = PQprepare(e.pg, nomes.back().c_str(), q, 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("libpq: %s", PQerrorMessage(e.pg));
        PQclear(r);
    }
    std::vector<std::string> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(e.chave[i].toString().toStdString());
    // ISO form, such as 2024-03-05, is read by PostgreSQL the same way whatever its date style.
    v.push_back(e.chave[4].toDate().toString(Qt::ISODate).toStdString());
    const char* p[5];
    // These pointers look into the strings of v, so v must not be changed or destroyed while p is
    // in use.
    for (int i = 0; i < 5; ++i)
        p[i] = v[size_t(i)].c_str();
    double soma = 0;
    for (auto _ : st) {
        for (const auto& n : nomes) {
            // Parameters go as null-terminated text, so no lengths or formats are needed, and the
            // final 0 asks for text results. The call returns with the whole result already in
            // client memory.
            PGresult* r = PQexecPrepared(e.pg, n.c_str(), 5, p, nullptr, nullptr, 0);
            for (int i = 0; i < PQntuples(r); ++i)
                soma += PQgetlength(r, i, 0) + PQgetlength(r, i, PQnfields(r) - 1);
            PQclear(r);
        }
    }
    benchmark::DoNotOptimize(soma);
    // One execution per statement makes five round trips a round. The number is set from the list,
    // not measured as it is for the cursors.
    st.counters["idas"] = double(nomes.size());
    // The connection outlives this function, which may be run again. Without this, preparing doc0
    // a second time would fail because the name is taken.
    PGresult* r = PQexec(e.pg, "DEALLOCATE ALL");
    PQclear(r);
}

// The same rows in bare SQL: header, complement, items with their
// complements, observation lines and stamps.
class Cru : public bench::SqlCru {
public:
    using SqlCru::SqlCru;
    // Binds the document key (or the observation key) from column 1.
    static void chave(sqlite3_stmt* s, const QVariantList& k, const QByteArray& data, bool observacao = false)
    {
        // The observation query orders its placeholders as branch, client, note, date, so indexes
        // 0, 3 and 1 are bound before the date, and Tipo_Nota (index 2) is left out.
        if (observacao) {
            sqlite3_bind_int(s, 1, k[0].toInt());
            sqlite3_bind_int(s, 2, k[3].toInt());
            sqlite3_bind_int(s, 3, k[1].toInt());
            sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
            return;
        }
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_int(s, i + 1, k[i].toInt());
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the caller's data must
        // outlive the stepping. BM_SqlCru holds it outside its loop.
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
    }
};

// The placeholder order must match the binding in Cru::chave. A query may append further
// conditions, whose parameters then start at 6.
constexpr const char* kChave = "Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?";

// Steps once and adds nothing when there is no row, so a document without a complement is
// accepted.
void lePrimeiro(sqlite3_stmt* s, double& soma)
{
    if (sqlite3_step(s) == SQLITE_ROW)
        soma += sqlite3_column_double(s, 0) + sqlite3_column_bytes(s, 1);
}

// One body gives two benchmarks. With false, items and complements come from a single join; with
// true, each item runs its own complement query, so 100 items cost 100 more lookups.
template <bool porItem>
void BM_SqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    Cru c(e.arquivo);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    const std::string cab = std::string("SELECT * FROM notas WHERE ") + kChave;
    const std::string cab3 = std::string("SELECT * FROM notas3 WHERE ") + kChave;
    // The LEFT JOIN keeps items that have no complement. NaoAtualizaSaldos is selected after i.*,
    // so it is the last column, and the loop finds it by the column count.
    const std::string itens = porItem ? std::string("SELECT * FROM notai WHERE ") + kChave + " ORDER BY Num_Item"
                                      : std::string("SELECT i.*, c.NaoAtualizaSaldos FROM notai i LEFT JOIN notai3 c ON c.Filial = i.Filial "
                                                    "AND c.Num_Nota = i.Num_Nota AND c.Tipo_Nota = i.Tipo_Nota AND c.Cod_Clifor = "
                                                    "i.Cod_Clifor AND c.DT_ENTRADA = i.DT_ENTRADA AND c.Num_Item = i.Num_Item "
                                                    "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? "
                                                    "AND i.DT_ENTRADA = ? ORDER BY i.Num_Item");
    const std::string item3 = std::string("SELECT * FROM notai3 WHERE ") + kChave + " AND Num_Item = ?";
    const char* obs = "SELECT * FROM obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ? "
                      "AND Seq_Obs < 1000 ORDER BY Seq_Obs";
    const std::string car = std::string("SELECT * FROM notas_carimbos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                        "Cod_Clifor = ? AND Dt_Entrada = ? ORDER BY Cod_Carimbo");
    qint64 linhas = 0;
    double soma = 0;
    for (auto _ : st) {
        sqlite3_stmt* s = c.prepara(cab.c_str());
        Cru::chave(s, e.chave, data);
        lePrimeiro(s, soma);
        s = c.prepara(cab3.c_str());
        Cru::chave(s, e.chave, data);
        lePrimeiro(s, soma);
        s = c.prepara(itens.c_str());
        Cru::chave(s, e.chave, data);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Cod_Reduz, QUANTIDADE, PRECO_UNIT, DESCR_PROD by position in the layout.
            soma += sqlite3_column_int(s, 7) + sqlite3_column_double(s, 20) + sqlite3_column_double(s, 21)
                    + sqlite3_column_bytes(s, 18);
            if (porItem) {
                sqlite3_stmt* s3 = c.prepara(item3.c_str());
                Cru::chave(s3, e.chave, data);
                // Column 5 of the item row supplies Num_Item, the sixth parameter. Like the other
                // positions read here, it depends on the column order of SELECT *, so a layout
                // change must be carried into these numbers.
                sqlite3_bind_int(s3, 6, sqlite3_column_int(s, 5));
                if (sqlite3_step(s3) == SQLITE_ROW)
                    soma += sqlite3_column_bytes(s3, 6);
            } else {
                soma += sqlite3_column_bytes(s, sqlite3_column_count(s) - 1);
            }
            ++linhas;
        }
        s = c.prepara(obs);
        Cru::chave(s, e.chave, data, true);
        while (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_bytes(s, 5);
        s = c.prepara(car.c_str());
        Cru::chave(s, e.chave, data);
        while (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_int(s, 5);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["itens"] = double(linhas) / double(st.iterations());
}


} // namespace

int main(int argc, char** argv)
{
    // The pairs name each cursor benchmark and what it is set against. The PostgreSQL pair is
    // listed even when its benchmarks are not registered.
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_Cursores", "BM_SqlCru_Juncao"}, {"BM_Cursores", "BM_SqlCru_PorItem"},
                                     {"BM_Cursores_pg", "BM_PgCru_Juncao"}},
                                    [] {
                                        // Builds the company before any benchmark is registered,
                                        // so the tables and database are in place by the time one
                                        // runs.
                                        empresa();
                                        for (auto* bm : {benchmark::RegisterBenchmark("BM_Cursores", BM_Cursores),
                                                         benchmark::RegisterBenchmark("BM_SqlCru_Juncao", BM_SqlCru<false>),
                                                         benchmark::RegisterBenchmark("BM_SqlCru_PorItem", BM_SqlCru<true>)})
                                            bench::voltasFixas(bm->Unit(benchmark::kMicrosecond));
                                        if (empresaPg()) {
                                            bench::voltasFixas(benchmark::RegisterBenchmark("BM_Cursores_pg", BM_Cursores_pg)
                                                                   ->Unit(benchmark::kMicrosecond));
                                            bench::voltasFixas(benchmark::RegisterBenchmark("BM_PgCru_Juncao", BM_PgCru_Juncao)
                                                                   ->Unit(benchmark::kMicrosecond));
                                        }
                                    });
}
