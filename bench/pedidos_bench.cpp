// The order screen beside the bare SQL that reads the same rows (SQLite C
// API), on a company of a million items (KRAV_BENCH_ITENS sets another
// size): the order list's first page filtered by situation and by one
// client, and the totals of a 100-item order. The cost must follow the page
// and the order's items, not the tables: compare two company sizes.
//
// On top of the generated company every fifth sale becomes an order with
// its items as order lines; one client of branch 1 takes fifty of them, and
// order 9999999 of that client holds a hundred lines.
//
// KRAV_BENCH_MOTORES=postgres runs both on scripts/pg-temp's server: the
// company in a schema of its own, the bare side on libpq.

#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/pedidos_gerados.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "orders/movpedidos_logica.h"

#include <QSqlQuery>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace krav;

namespace {

// Branch of the filters and the bound values. The inserts in geraPedidos write the branch as a
// literal 1 in their SQL, so a change here must be made there too.
constexpr int kFilial = 1;
// empresa() finds the client through this number alone, with no branch in the condition, so no
// other order may carry it.
constexpr int kPedidoGrande = 9999999;
constexpr int kPagina = 25;

// The client is read back from the 100-line order. On PostgreSQL arquivo stays empty, and the bare
// side connects through the schema name instead.
struct Empresa {
    QString arquivo;
    int cliente = 0;
};

// A case-blind substring test: "sqlite,Postgres" also selects PostgreSQL, and an unset variable
// gives an empty text and so SQLite.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

// The name carries the item count, bench_pedidos_1000000 for a million, so that each company size
// keeps its own tables and its own bench_pedidos marker.
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_pedidos_%1").arg(bench::itensBench())); }

// The orders over the generated sales and the 100-line order.
void geraPedidos(Banco& b)
{
    // The sales' orders, the large order's header and its lines are committed together.
    Transacao tr(b);
    const QVariant cliente = bench::pedidosDasVendas(b);
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO, Cod_Vend1) "
                             "VALUES (1, '0', ?, ?, '1', 1)"),
              {kPedidoGrande, cliente});
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Sequencia, Cod_Reduz, "
                             "QUANTIDADE, PRECO_UNIT, PER_IPI, VLR_DESCIT, DES_PR_VLR) SELECT 1, '0', ?, ?, n, n, "
                             "Cod_Reduz, 3, PRECO_UNIT, 10, 2.5, 'P' FROM (SELECT ROW_NUMBER() OVER (ORDER BY "
                             "Num_Nota, Num_Item) AS n, Cod_Reduz, PRECO_UNIT FROM Notai WHERE Filial = 1 LIMIT 100) v"),
              {kPedidoGrande, cliente});
    tr.confirma();
    // Run after the commit, so that the planner's statistics count the new orders and lines.
    b.executa(QStringLiteral("ANALYZE"));
}

Empresa& empresa()
{
    // The static makes the set-up run once, on the first call. It also defines the company
    // database, so a benchmark has to call empresa() before bancoEmpresa().
    static Empresa e = [] {
        Empresa r;
        registraTabelasMovPed();
        if (noPostgres()) {
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
            Banco& b = bancoEmpresa();
            bench::documentoGeradoPg(b, esquemaPg());
            if (!b.existeTabela(QStringLiteral("bench_pedidos"))) {
                std::fprintf(stderr, "gerando os pedidos ...\n");
                geraPedidos(b);
                // Created only after geraPedidos has returned: finding the table means the orders
                // are there, and a later run on the same schema does not insert them twice.
                b.executa(QStringLiteral("CREATE TABLE bench_pedidos (pronto int)"));
            }
        } else {
            r.arquivo = bench::arquivoBench("pedidos");
            bench::empresaGerada(r.arquivo, bench::configBench(bench::itensBench()), [](Banco& b, const gerador::Resultado&) {
                geraPedidos(b);
                return QByteArray();
            });
            defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        }
        Banco& b = bancoEmpresa();
        r.cliente = b.escalar(QStringLiteral("SELECT Cod_Clifor FROM Pdcps WHERE Num_PdCp = ?"), {kPedidoGrande}).toInt();
        std::fprintf(stderr, "pedidos na empresa: %lld; linhas: %lld\n",
                     b.escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcps")).toLongLong(),
                     b.escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcpi")).toLongLong());
        contexto().FilialAtual = kFilial;
        return r;
    }();
    return e;
}

// Both sides build their statement from this one filter, which keeps the rows they read the same.
FiltroListaPedidos filtro(const Empresa& e)
{
    FiltroListaPedidos f;
    f.filial = kFilial;
    f.situacao = QStringLiteral("Em Aberto");
    f.clientes = QString::number(e.cliente);
    return f;
}

void BM_Lista_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    Query q(&bancoEmpresa());
    // The reading loop calls Next after row 25 and only then tests linhas, so it steps onto row
    // 26, which a first page of 26 rows still covers.
    q.SetPaginaInicial(kPagina + 1); // as the grid asks for its visible rows
    MovPedidosLogica l(q);
    std::vector<Field*> campos;
    double soma = 0;
    int linhas = 0;
    for (auto _ : st) {
        l.CarregaListaPedidos(filtro(e));
        // The columns are looked up by name once per opening, inside the timing; the row loop then
        // goes through the pointers alone.
        campos.clear(); // the fields of this opening
        for (const QString& c : ColunasListaPedidos())
            campos.push_back(&q[c]);
        linhas = 0;
        for (q.First(); !q.Eof() && linhas < kPagina; q.Next(), ++linhas)
            for (Field* f : campos)
                soma += f->Value().isValid();
    }
    benchmark::DoNotOptimize(soma);
    st.counters["linhas"] = linhas;
}

// The list's text with its named values as ?N, and the values as text.
std::pair<std::string, std::vector<std::string>> listaPg(const ConsultaListaPedidos& m)
{
    QString sql = m.sql;
    std::vector<std::string> valores;
    // Each name becomes its position in parametros, so ?N matches the Nth value pushed below, and
    // a name used several times keeps one number.
    for (int i = int(m.parametros.size()); i >= 1; --i) // ":P10" before ":P1"
        sql.replace(QStringLiteral(":") + m.parametros[size_t(i - 1)].first, QStringLiteral("?%1").arg(i));
    for (const auto& p : m.parametros)
        valores.push_back(p.second.toString().toStdString());
    return {sql.toStdString(), valores};
}

void BM_Lista_pg(benchmark::State& st, const Empresa& e)
{
    bench::PgCru c(esquemaPg());
    // Built once, outside the timing. std::get throws if MontaListaPedidos answers with another
    // alternative than a query.
    const auto [sql, valores] = listaPg(std::get<ConsultaListaPedidos>(MontaListaPedidos(filtro(e))));
    double soma = 0;
    int linhas = 0;
    for (auto _ : st) {
        PGresult* r = c.executa(sql, valores);
        const int n = PQnfields(r);
        for (linhas = 0; linhas < kPagina && linhas < PQntuples(r); ++linhas)
            for (int k = 0; k < n; ++k)
                soma += PQgetlength(r, linhas, k);
        // Each run gets a new result, which must be freed here or memory grows with the
        // iterations.
        PQclear(r);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["linhas"] = linhas;
}

void BM_Lista_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    if (noPostgres())
        return BM_Lista_pg(st, e);
    bench::SqlCru c(e.arquivo);
    const auto montada = std::get<ConsultaListaPedidos>(MontaListaPedidos(filtro(e)));
    const QByteArray sql = montada.sql.toUtf8();
    sqlite3_stmt* s = c.prepara(sql.constData());
    double soma = 0;
    int linhas = 0;
    for (auto _ : st) {
        for (const auto& [nome, valor] : montada.parametros) {
            // SQLite matches a named parameter together with its prefix, hence the colon put
            // before the name.
            const int i = sqlite3_bind_parameter_index(s, (QStringLiteral(":") + nome).toUtf8().constData());
            if (valor.typeId() == QMetaType::QString) {
                const QByteArray t = valor.toString().toUtf8();
                // t dies at the end of this block, before the statement is stepped, so SQLite has
                // to take its own copy.
                sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(s, i, valor.toLongLong());
            }
        }
        linhas = 0;
        // The count is tested first, so no 26th row is stepped.
        while (linhas < kPagina && sqlite3_step(s) == SQLITE_ROW) {
            for (int k = 0; k < sqlite3_column_count(s); ++k)
                soma += sqlite3_column_bytes(s, k);
            ++linhas;
        }
        // The loop may leave with rows still pending. Without the reset the next iteration could
        // not bind values again, and stepping would go on from row 26.
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(soma);
    st.counters["linhas"] = linhas;
}

void BM_Totais_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    Moeda total;
    // Each iteration reads the items again, so the time covers both the query and the calculation.
    for (auto _ : st)
        total = CalculaTotaisPedido(LeItensTotalPedido(b, kFilial, QStringLiteral("0"), kPedidoGrande, e.cliente), QString(), 1)
                    .valorTotal;
    benchmark::DoNotOptimize(total);
}

// The items the totals read, with the three letters they tell apart.
constexpr const char* kItensTotais =
    "SELECT i.QUANTIDADE, i.QT_ENTREGE, i.QT_CANCELA, i.PRECO_UNIT, i.PER_IPI, i.VLR_DESCIT, i.Qtd_Pecas, "
    "CASE WHEN i.DES_PR_VLR = 'V' THEN 1 ELSE 0 END, CASE WHEN TRIM(i.UnidPreco) = 'M3' THEN 1 ELSE 0 END, "
    "CASE WHEN TRIM(p.UNID_PAD) = 'M3' THEN 1 ELSE 0 END FROM Pdcpi i "
    "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
    "WHERE i.Filial = ? AND i.SISTEMA = ? AND i.Num_Pdcp = ? AND i.Cod_Clifor = ? ORDER BY i.Num_Item";

void BM_Totais_pg(benchmark::State& st, const Empresa& e)
{
    bench::PgCru c(esquemaPg());
    // In the order of the four question marks of kItensTotais: branch, system, order number,
    // client.
    const std::vector<std::string> valores{std::to_string(kFilial), "0", std::to_string(kPedidoGrande),
                                           std::to_string(e.cliente)};
    double total = 0;
    for (auto _ : st) {
        PGresult* r = c.executa(kItensTotais, valores);
        total = 0;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            // libpq gives an empty text for a null, which atof turns into 0, the same value
            // sqlite3_column_double gives on the SQLite side.
            const auto d = [&](int k) { return std::atof(PQgetvalue(r, i, k)); };
            const double aberto = d(0) - (d(1) + d(2));
            double base = d(3) * aberto;
            const double ipi = base * d(4) / 100;
            base -= base * d(5) / 100;
            total += base + ipi;
        }
        PQclear(r);
    }
    benchmark::DoNotOptimize(total);
}

void BM_Totais_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    if (noPostgres())
        return BM_Totais_pg(st, e);
    bench::SqlCru c(e.arquivo);
    sqlite3_stmt* s = c.prepara(kItensTotais);
    double total = 0;
    for (auto _ : st) {
        sqlite3_bind_int(s, 1, kFilial);
        // The literal outlives the statement, so SQLite may keep the pointer without copying.
        sqlite3_bind_text(s, 2, "0", 1, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, kPedidoGrande);
        sqlite3_bind_int(s, 4, e.cliente);
        // Cleared on each run, so the total is that of one order and not of all the iterations.
        total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const double aberto = sqlite3_column_double(s, 0) - (sqlite3_column_double(s, 1) + sqlite3_column_double(s, 2));
            double base = sqlite3_column_double(s, 3) * aberto;
            const double ipi = base * sqlite3_column_double(s, 4) / 100;
            // Same order of steps as in BM_Totais_pg; the two must change together to stay
            // comparable.
            base -= base * sqlite3_column_double(s, 5) / 100;
            total += base + ipi;
        }
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(total);
}

} // namespace

namespace krav::bench {
// Outside the unnamed namespace, so that it can be linked from other units.
void encerra() { fechaBancos(); }
} // namespace krav::bench

// The part before the slash pairs the two sides of one measurement, the part after it names the
// side; the unit is the same so the times compare directly.
BENCHMARK(BM_Lista_krav)->Name("ListaPedidos/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lista_sql)->Name("ListaPedidos/sql")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Totais_krav)->Name("TotaisPedido100/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Totais_sql)->Name("TotaisPedido100/sql")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
