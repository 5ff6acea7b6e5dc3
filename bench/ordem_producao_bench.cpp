// A sales-order item's production order from a 30-row technical sheet of
// three levels (10 components, 10 sub-components under five of them, 10
// more under five of those), beside the same reads and writes in bare SQL
// (SQLite C API) in one transaction, on a company of a million items
// (KRAV_BENCH_ITENS sets another size) whose other products carry sheets
// too (three rows each), so the cost must follow the sheet's rows, not the
// tables. Each repetition replaces the order written by the one before.
//
// And the text export of a 100-item order of the same company (its lines
// built and the file written through a temporary file), beside the same
// reads through the C API with the lines formatted by snprintf.
//
// KRAV_BENCH_MOTORES=postgres runs both on scripts/pg-temp's server (with
// fsync on, KRAV_PG_FSYNC=on): the company in a schema of its own, the bare
// side on libpq's prepared statements.

#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "orders/exportacao_texto_pedido.h"
#include "orders/ordem_producao_pedido.h"

#include <QDir>
#include <QFile>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace krav;

namespace {

constexpr int kFilial = 1;
// Both sides write the order under this one number. Reusing it keeps the tables from growing with
// the number of repetitions.
constexpr int kNumero = 777777;
constexpr int kInstalacao = 62; // quantities follow the item

bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_ordem_producao_%1").arg(bench::itensBench())); }

// What the benchmarks need to know of the company: the SQLite path, empty on PostgreSQL, and the
// code of the product whose sheet is measured, called P below.
struct Empresa {
    QString arquivo;
    int produto = 0;
};

// The sheets: every product of the branch has one component row and two
// sub-component rows; product P's sheet "01" is the measured one.
QByteArray geraFichas(Banco& b)
{
    registraTabelasOrdemProducao();
    // The tables are created before the transaction opens, since the inserts below need them.
    for (const char* t : {"Fichatec", "Fichatit", "Os", "Osi", "ConsuOsi", "Aplica"})
        b.garanteTabela(QString::fromLatin1(t));
    Transacao tr(b);
    // P is the lowest product code of the branch, so every other product lies above it and the
    // ranges below can be written as offsets from P.
    const int p = b.escalar(QStringLiteral("SELECT MIN(Cod_Reduz) FROM Estproma WHERE Filial = ?"), {kFilial}).toInt();
    b.executa(QStringLiteral("INSERT INTO Fichatec (Filial, Cod_Reduz, COMPLFICHA, Referencia) SELECT Filial, Cod_Reduz, '01', "
                             "'REF' FROM Estproma WHERE Filial = ?"),
              {kFilial});
    // Gives each product other than P one component, the next code up. The rows this creates for
    // P+1 to P+40 are deleted further down, to leave room for the measured tree.
    b.executa(QStringLiteral("INSERT INTO Fichatit (Filial, Cod_Reduz, COMPLFICHA, OrdComp, Sequencia, Componente, Quantidade) "
                             "SELECT Filial, Cod_Reduz, '01', 1, 0, Cod_Reduz + 1, 1 FROM Estproma WHERE Filial = ? AND Cod_Reduz <> ?"),
              {kFilial, p});
    // The two-row subquery o doubles each product: P+50 gets sub-components P+53 and P+54 at 0.5
    // each. Codes up to P+40 are left out, otherwise the measured sheet would grow extra branches.
    b.executa(QStringLiteral("INSERT INTO Fichatit (Filial, Cod_Reduz, COMPLFICHA, OrdComp, Sequencia, Componente, Quantidade) "
                             "SELECT Filial, Cod_Reduz, '', o, 0, Cod_Reduz + 2 + o, 0.5 FROM Estproma, (SELECT 1 AS o UNION "
                             "SELECT 2) o WHERE Filial = ? AND Cod_Reduz > ? + 40"),
              {kFilial, p});
    // P: components P+1 .. P+10; P+1 .. P+5 have two each (P+11 .. P+20);
    // P+11 .. P+15 have two each (P+21 .. P+30).
    b.executa(QStringLiteral("DELETE FROM Fichatit WHERE Filial = ? AND Cod_Reduz BETWEEN ? AND ?"), {kFilial, p, p + 40});
    // Writes one sheet row for the measured tree. The sheet code is "01" for P's own components
    // and empty for a sub-component list, and that empty code is what the level query of the bare
    // sides filters on.
    const auto linha = [&](int produto, const char* compl_, int ordem, int componente, double qtd) {
        b.executa(QStringLiteral("INSERT INTO Fichatit (Filial, Cod_Reduz, COMPLFICHA, OrdComp, Sequencia, Componente, "
                                 "Quantidade, Observ, Aplicacao) VALUES (?, ?, ?, ?, 0, ?, ?, 'OBS', 1)"),
                  {kFilial, produto, QString::fromLatin1(compl_), ordem, componente, qtd});
    };
    for (int i = 1; i <= 10; ++i)
        linha(p, "01", i, p + i, 2);
    // One pass fills two levels. For i = 1, P+1 gets P+11 and P+12, and P+11 gets P+21 and P+22;
    // for i = 5 the codes are P+19, P+20 and P+29, P+30. With the 10 components above this makes
    // 30 rows, at quantities 2, 3 and 4 per level.
    for (int i = 1; i <= 5; ++i) {
        linha(p + i, "", 1, p + 10 + 2 * i - 1, 3);
        linha(p + i, "", 2, p + 10 + 2 * i, 3);
        linha(p + 10 + i, "", 1, p + 20 + 2 * i - 1, 4);
        linha(p + 10 + i, "", 2, p + 20 + 2 * i, 4);
    }
    tr.confirma();
    // Statistics are gathered once the rows are committed, so that both sides are planned on the
    // real table sizes.
    b.executa(QStringLiteral("ANALYZE"));
    // The code travels as text because the generator's callback returns bytes; the caller turns it
    // back into a number.
    return QByteArray::number(p);
}

Empresa& empresa()
{
    // Built on the first call and shared from then on. Calling it at the top of a benchmark keeps
    // the generation out of the timed loop.
    static Empresa e = [] {
        Empresa r;
        registraTabelasOrdemProducao();
        if (noPostgres()) {
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
            Banco& b = bancoEmpresa();
            bench::documentoGeradoPg(b, esquemaPg());
            // The marker table doubles as storage: it is written after the sheets and holds P's
            // code.
            if (!b.existeTabela(QStringLiteral("bench_ordem_producao"))) {
                std::fprintf(stderr, "gerando as fichas técnicas ...\n");
                const QByteArray p = geraFichas(b);
                b.executa(QStringLiteral("CREATE TABLE bench_ordem_producao (produto int)"));
                b.executa(QStringLiteral("INSERT INTO bench_ordem_producao VALUES (?)"), {p.toInt()});
            }
            // Read back on every run, since geraFichas runs just once per schema and later runs
            // have no other source for the code.
            r.produto = b.escalar(QStringLiteral("SELECT produto FROM bench_ordem_producao")).toInt();
        } else {
            r.arquivo = bench::arquivoBench("ordem_producao");
            // empresaGerada hands back the bytes its callback returned, here P's code. The
            // company's own connection is opened after that, on the finished file.
            r.produto = bench::empresaGerada(r.arquivo, bench::configBench(bench::itensBench()),
                                             [](Banco& b, const gerador::Resultado&) { return geraFichas(b); })
                            .toInt();
            defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        }
        Banco& b = bancoEmpresa();
        std::fprintf(stderr, "linhas de fichas: %lld; itens: %lld\n",
                     b.escalar(QStringLiteral("SELECT COUNT(*) FROM Fichatit")).toLongLong(),
                     b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notai")).toLongLong());
        contexto().FilialAtual = kFilial;
        contexto().FatModNf = kInstalacao;
        return r;
    }();
    return e;
}

// The item being produced. The bare sides repeat these values as literals (client 5, order 12,
// item 1, quantity 5, 2026-12-18), so a change here must be made in their SQL and arithmetic too,
// or the two sides stop writing the same order.
ItemOrdemProducao item(const Empresa& e)
{
    ItemOrdemProducao i;
    i.filial = kFilial;
    i.cliente = 5;
    i.pedido = 12;
    i.sequencia = 1;
    i.produto = e.produto;
    i.complFicha = QStringLiteral("01");
    i.entregaPrevista = QDate(2026, 12, 18);
    i.quantidade = 5;
    i.descricao = QStringLiteral("PRODUTO");
    return i;
}

void BM_Ordem_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    Banco& b = bancoEmpresa();
    DialogosComponentes d;
    size_t linhas = 0;
    for (auto _ : st) {
        // The plan is built by reading alone, before the transaction opens, so the transaction
        // spans just the writing. The bare sides split their work in the same way.
        const auto plano = MontaPlanoOrdem(b, item(e), kNumero, kInstalacao, d);
        if (!plano) {
            // The benchmark library requires leaving the loop after SkipWithError, hence the
            // break.
            st.SkipWithError("sem ficha");
            break;
        }
        Transacao t(b);
        GravaPlanoOrdem(b, *plano, kInstalacao);
        t.confirma();
        // Reported as a counter, which allows a check that both sides wrote the same number of
        // rows.
        linhas = plano->componentes.size();
    }
    st.counters["linhas"] = double(linhas);
}

// The same reads (header, components with product and application, the
// sub-component closure) and writes (old order out, header and rows in).
// A sheet row as the bare sides read it.
struct Linha {
    // The braces that build a Linha follow this order, not that of the SELECT: the application
    // (column 4) comes before the quantity (column 3).
    int codReduz, ordComp, componente, aplicacao;
    double quantidade;
    std::string observ;
};

// One level of sub-component lists: the codes of the level are appended
// as "?, ?, ..." and the list closed.
const char* const kNivelCru = "SELECT I.Cod_Reduz, I.OrdComp, I.Componente, I.Quantidade, I.Aplicacao, I.Observ, E.NOME1, "
                              "E.Producao FROM Fichatit I LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = "
                              "I.Componente WHERE I.Filial = ? AND I.COMPLFICHA = '' AND I.Cod_Reduz IN (";

// The components and, numbered on from 1001, the sub-components of each
// row reached, with their quantities multiplied down the path.
std::vector<Linha> expandeCru(const std::vector<Linha>& comp, std::map<int, std::vector<Linha>>& listas)
{
    // The list grows while it is walked, level by level: the components come first, then their
    // sub-components, then the next level. This ends only if no product contains itself.
    std::vector<Linha> todas = comp;
    int contador = 1000;
    for (size_t i = 0; i < todas.size(); ++i) {
        // A copy, because push_back may move the vector's storage and would leave a reference
        // dangling. The loop uses an index for the same reason.
        const Linha pai = todas[i];
        // Taken by value, so the list in the map keeps its own quantities and can serve another
        // parent. A component without sub-components yields an empty list.
        for (Linha n : listas[pai.componente]) {
            n.ordComp = ++contador;
            n.codReduz = pai.componente;
            // For an item quantity of 5, P+1 needs 5 x 2 = 10, P+11 needs 10 x 3 = 30 and P+21
            // needs 30 x 4 = 120. Their order numbers are 1, 1001 and 1011.
            n.quantidade *= pai.quantidade;
            todas.push_back(n);
        }
    }
    return todas;
}

// The same on libpq: every statement prepared once, one transaction.
void ordemPg(benchmark::State& st, const Empresa& e)
{
    bench::PgCru c(esquemaPg());
    const std::string filial = std::to_string(kFilial), produto = std::to_string(e.produto),
                      numero = std::to_string(kNumero);
    const auto le = [](PGresult* r, int l, int k) { return PQgetisnull(r, l, k) ? 0 : std::atoi(PQgetvalue(r, l, k)); };
    // Prepared outside the timed loop on the raw connection, and therefore written with $1 to $11
    // instead of the question marks that executa accepts. No parameter types are given, so the
    // server infers them and the values can be sent as text.
    PQclear(PQprepare(c.pg_, "osi_cru",
                      "INSERT INTO Osi (Filial, NumOrdServ, OrdComp, Cod_Clifor, Pedido, Item, Cod_Reduz, Componente, "
                      "QUANTIDADE, APLICACAO, OBSERV) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                      0, nullptr));
    size_t linhas = 0;
    for (auto _ : st) {
        PGresult* cab = c.executa("SELECT Referencia, Cor, ClassiCli, Navalha, Carimbo, Observ1, Observ2, Observ3, Observ4 "
                                  "FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?",
                                  {filial, produto, "01"});
        // Copied into a string before PQclear, which frees the memory that PQgetvalue points to. A
        // missing header leaves it empty.
        const std::string referencia = PQntuples(cab) ? PQgetvalue(cab, 0, 0) : "";
        PQclear(cab);
        PGresult* f = c.executa(
            "SELECT I.Cod_Reduz, I.OrdComp, I.Componente, I.Quantidade, I.Aplicacao, I.Observ, E.NOME1, E.Producao, "
            "A.Confirma FROM Fichatit I LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Componente "
            "LEFT JOIN Aplica A ON A.Cod_Aplica = I.Aplicacao WHERE I.Filial = ? AND I.Cod_Reduz = ? AND "
            "I.COMPLFICHA = ? AND I.OrdComp <= 999 ORDER BY I.OrdComp",
            {filial, produto, "01"});
        std::vector<Linha> comp;
        // The sheet's quantity is per unit, so it is multiplied here by the item's 5; the lower
        // levels inherit that factor through expandeCru.
        for (int l = 0; l < PQntuples(f); ++l)
            comp.push_back({le(f, l, 0), le(f, l, 1), le(f, l, 2), le(f, l, 4), std::atof(PQgetvalue(f, l, 3)) * 5,
                            PQgetvalue(f, l, 5)});
        PQclear(f);
        // the sub-components level by level, one keyed read per level (as
        // the program reads them: a recursive read is planned blind here)
        std::map<int, std::vector<Linha>> listas;
        std::vector<int> nivel;
        for (const Linha& l : comp)
            nivel.push_back(l.componente);
        // Three reads for this sheet: P+1 to P+10 return ten rows, P+11 to P+20 return ten more,
        // and P+21 to P+30 return none, which leaves the next level empty and ends the loop.
        while (!nivel.empty()) {
            std::string sql = kNivelCru;
            // The branch is the first parameter and each code of the level adds one question mark
            // and one value, so the two stay in step. Two codes give "IN (?, ?)" and three values.
            std::vector<std::string> v{filial};
            for (size_t k = 0; k < nivel.size(); ++k) {
                sql += k ? ", ?" : "?";
                v.push_back(std::to_string(nivel[k]));
                // Indexing the map creates an empty list, which records the code as read even if
                // no row comes back for it.
                listas[nivel[k]];
            }
            sql += ") ORDER BY I.Cod_Reduz, I.OrdComp";
            PGresult* sub = c.executa(sql, v);
            std::vector<int> proximo;
            for (int l = 0; l < PQntuples(sub); ++l) {
                const Linha x{le(sub, l, 0), le(sub, l, 1), le(sub, l, 2), le(sub, l, 4), std::atof(PQgetvalue(sub, l, 3)),
                              PQgetvalue(sub, l, 5)};
                // A code that already has an entry belongs to this level or an earlier one and is
                // not queued again. Two parents in one level may queue the same code twice, which
                // only repeats it in the IN list.
                if (!listas.count(x.componente))
                    proximo.push_back(x.componente);
                listas[x.codReduz].push_back(x);
            }
            PQclear(sub);
            nivel = std::move(proximo);
        }
        const std::vector<Linha> todas = expandeCru(comp, listas);
        // From here to COMMIT everything is one transaction, so the cost of reaching the disk is
        // paid once per order, not once per row.
        c.executa("BEGIN");
        // Removes what the previous repetition left, dependent rows before the header. On a new
        // company the first pass deletes nothing.
        for (const char* del : {"DELETE FROM ConsuOsi WHERE Filial = ? AND NumOrdServ = ?",
                                "DELETE FROM Osi WHERE Filial = ? AND NumOrdServ = ?",
                                "DELETE FROM Os WHERE Filial = ? AND NumOrdServ = ?"})
            PQclear(c.executa(del, {filial, numero}));
        PQclear(c.executa("INSERT INTO Os (Filial, NumOrdServ, Item, Cod_Clifor, Pedido, Cod_Reduz, Dt_Produca, Referencia, "
                          "Situacao, Posicao) VALUES (?, ?, 1, 5, 12, ?, '2026-12-18', ?, '0', 'PC')",
                          {filial, numero, produto, referencia}));
        for (const Linha& l : todas) {
            // The number tells the two kinds apart: components are read with OrdComp up to 999,
            // and sub-components are numbered from 1001.
            const bool principal = l.ordComp < 1000;
            std::vector<std::string> v{filial,
                                       numero,
                                       std::to_string(l.ordComp),
                                       principal ? "5" : "",
                                       principal ? "12" : "",
                                       principal ? "1" : "",
                                       std::to_string(l.codReduz),
                                       std::to_string(l.componente),
                                       std::to_string(l.quantidade),
                                       std::to_string(l.aplicacao),
                                       l.observ};
            // the sub-components carry no client, order or item
            std::vector<const char*> p;
            // The pointers refer to the strings in v, which must stay unchanged until the
            // statement has run. A null pointer is how libpq sends SQL NULL; positions 3 to 5 are
            // client, order and item.
            for (size_t k = 0; k < v.size(); ++k)
                p.push_back(!principal && k >= 3 && k <= 5 ? nullptr : v[k].c_str());
            PGresult* r = PQexecPrepared(c.pg_, "osi_cru", int(p.size()), p.data(), nullptr, nullptr, 0);
            // A failed insert stops the program, as timing an order that was not written would
            // give a meaningless figure.
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                qFatal("libpq: %s", PQerrorMessage(c.pg_));
            PQclear(r);
        }
        c.executa("COMMIT");
        linhas = todas.size();
    }
    st.counters["linhas"] = double(linhas);
}

void BM_Ordem_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    if (noPostgres())
        return ordemPg(st, e);
    // This is the bare SQLite connection that writes, and it passes true as second argument; the
    // export's connection reads only and leaves it out.
    bench::SqlCru c(e.arquivo, true);
    size_t linhas = 0;
    for (auto _ : st) {
        sqlite3_stmt* cab = c.prepara("SELECT Referencia, Cor, ClassiCli, Navalha, Carimbo, Observ1, Observ2, Observ3, "
                                      "Observ4 FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?");
        sqlite3_bind_int(cab, 1, kFilial);
        sqlite3_bind_int(cab, 2, e.produto);
        sqlite3_bind_text(cab, 3, "01", -1, SQLITE_STATIC);
        std::string referencia;
        if (sqlite3_step(cab) == SQLITE_ROW)
            referencia = reinterpret_cast<const char*>(sqlite3_column_text(cab, 0));
        // Ends the read and makes the statement ready for new values: SQLite rejects bindings on a
        // statement that has been stepped and not reset.
        sqlite3_reset(cab);
        sqlite3_stmt* f = c.prepara(
            "SELECT I.Cod_Reduz, I.OrdComp, I.Componente, I.Quantidade, I.Aplicacao, I.Observ, E.NOME1, E.Producao, "
            "A.Confirma FROM Fichatit I LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Componente "
            "LEFT JOIN Aplica A ON A.Cod_Aplica = I.Aplicacao WHERE I.Filial = ? AND I.Cod_Reduz = ? AND "
            "I.COMPLFICHA = ? AND I.OrdComp <= 999 ORDER BY I.OrdComp");
        sqlite3_bind_int(f, 1, kFilial);
        sqlite3_bind_int(f, 2, e.produto);
        sqlite3_bind_text(f, 3, "01", -1, SQLITE_STATIC);
        std::vector<Linha> comp;
        // Same field order and same factor of 5 as on the libpq side. The text is copied into the
        // string at once, since the next step invalidates the pointer.
        while (sqlite3_step(f) == SQLITE_ROW)
            comp.push_back({sqlite3_column_int(f, 0), sqlite3_column_int(f, 1), sqlite3_column_int(f, 2),
                            sqlite3_column_int(f, 4), sqlite3_column_double(f, 3) * 5,
                            reinterpret_cast<const char*>(sqlite3_column_text(f, 5))});
        sqlite3_reset(f);
        // the sub-components level by level, one keyed read per level
        std::map<int, std::vector<Linha>> listas;
        std::vector<int> nivel;
        for (const Linha& l : comp)
            nivel.push_back(l.componente);
        while (!nivel.empty()) {
            std::string sql = kNivelCru;
            for (size_t k = 0; k < nivel.size(); ++k)
                sql += k ? ", ?" : "?";
            sql += ") ORDER BY I.Cod_Reduz, I.OrdComp";
            // The text depends on the number of codes in the level. In the measured sheet every
            // level has ten, so the three reads use identical SQL.
            sqlite3_stmt* s = c.prepara(sql.c_str());
            sqlite3_bind_int(s, 1, kFilial);
            for (size_t k = 0; k < nivel.size(); ++k) {
                // SQLite counts parameters from 1 and the branch takes the first, so code k goes
                // to k + 2.
                sqlite3_bind_int(s, int(k) + 2, nivel[k]);
                listas[nivel[k]];
            }
            std::vector<int> proximo;
            while (sqlite3_step(s) == SQLITE_ROW) {
                const Linha x{sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                              sqlite3_column_int(s, 4), sqlite3_column_double(s, 3),
                              reinterpret_cast<const char*>(sqlite3_column_text(s, 5))};
                if (!listas.count(x.componente))
                    proximo.push_back(x.componente);
                listas[x.codReduz].push_back(x);
            }
            sqlite3_reset(s);
            nivel = std::move(proximo);
        }
        const std::vector<Linha> todas = expandeCru(comp, listas);
        // IMMEDIATE takes the write lock at the start instead of at the first DELETE.
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const char* del : {"DELETE FROM ConsuOsi WHERE Filial = ? AND NumOrdServ = ?",
                                "DELETE FROM Osi WHERE Filial = ? AND NumOrdServ = ?",
                                "DELETE FROM Os WHERE Filial = ? AND NumOrdServ = ?"}) {
            sqlite3_stmt* d = c.prepara(del);
            sqlite3_bind_int(d, 1, kFilial);
            sqlite3_bind_int(d, 2, kNumero);
            sqlite3_step(d);
            sqlite3_reset(d);
        }
        sqlite3_stmt* os = c.prepara("INSERT INTO Os (Filial, NumOrdServ, Item, Cod_Clifor, Pedido, Cod_Reduz, Dt_Produca, "
                                     "Referencia, Situacao, Posicao) VALUES (?, ?, 1, 5, 12, ?, '2026-12-18', ?, '0', 'PC')");
        sqlite3_bind_int(os, 1, kFilial);
        sqlite3_bind_int(os, 2, kNumero);
        sqlite3_bind_int(os, 3, e.produto);
        // The other columns are fixed in the SQL, so the reference is the fourth parameter.
        sqlite3_bind_text(os, 4, referencia.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(os);
        sqlite3_reset(os);
        sqlite3_stmt* osi = c.prepara("INSERT INTO Osi (Filial, NumOrdServ, OrdComp, Cod_Clifor, Pedido, Item, Cod_Reduz, "
                                      "Componente, QUANTIDADE, APLICACAO, OBSERV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const Linha& l : todas) {
            sqlite3_bind_int(osi, 1, kFilial);
            sqlite3_bind_int(osi, 2, kNumero);
            sqlite3_bind_int(osi, 3, l.ordComp);
            const bool principal = l.ordComp < 1000;
            // Bindings survive a reset, so the nulls must be set explicitly: without them a
            // sub-component would keep the client, order and item of the last component.
            for (int k : {4, 5, 6})
                if (principal)
                    sqlite3_bind_int(osi, k, k == 4 ? 5 : k == 5 ? 12 : 1);
                else
                    sqlite3_bind_null(osi, k);
            sqlite3_bind_int(osi, 7, l.codReduz);
            sqlite3_bind_int(osi, 8, l.componente);
            sqlite3_bind_double(osi, 9, l.quantidade);
            sqlite3_bind_int(osi, 10, l.aplicacao);
            sqlite3_bind_text(osi, 11, l.observ.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(osi);
            sqlite3_reset(osi);
        }
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
        linhas = todas.size();
    }
    st.counters["linhas"] = double(linhas);
}

// ---- the text export of a 100-item order ---------------------------------------------------------

constexpr int kPedido = 8888888;

// Makes sure the 100-item order exists and returns its client, which is part of the order's key.
// The static limits the work to once per process, and the count finds an order left by an earlier
// run.
int pedidoExportado(const Empresa& e)
{
    static const int cliente = [&e] {
        Banco& b = bancoEmpresa();
        for (const char* t : {"Pdcps", "Pdcpi", "Vendedor", "Transpor", "Filial"})
            b.garanteTabela(QString::fromLatin1(t));
        // The lowest client code of the branch, so a later run on the same company looks for the
        // order under the client it was written with.
        const int c = b.escalar(QStringLiteral("SELECT MIN(Cod_Clifor) FROM Clifor WHERE Filial = ?"), {kFilial}).toInt();
        if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcps WHERE Num_PdCp = ?"), {kPedido}).toInt()) {
            Transacao t(b);
            b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO, Cod_Vend1, "
                                     "DT_EMISSAO) VALUES (?, '0', ?, ?, '1', 1, '2026-12-18')"),
                      {kFilial, kPedido, c});
            // Takes the first 100 products of the branch by code and numbers them from 1. Each
            // line is 3 x 12.50 less 2.5 percent: 37.50 - 0.94 = 36.56, which makes 3656.00 for
            // 100 lines.
            b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Sequencia, Cod_Reduz, "
                                     "DESCR_PROD, QUANTIDADE, PRECO_UNIT, VLR_DESCIT, DES_PR_VLR, DT_ENTITEM) SELECT ?, '0', ?, ?, "
                                     "n, n, Cod_Reduz, NOME1, 3, 12.5, 2.5, 'P', '2026-12-20' FROM (SELECT ROW_NUMBER() OVER "
                                     "(ORDER BY Cod_Reduz) AS n, Cod_Reduz, NOME1 FROM Estproma WHERE Filial = ? LIMIT 100) v"),
                      {kFilial, kPedido, c, kFilial});
            t.confirma();
        }
        (void)e;
        return c;
    }();
    return cliente;
}

// Both sides write this same file, so each repetition replaces an existing one except the very
// first.
QString arquivoExportado() { return QDir::temp().filePath(QStringLiteral("krav_bench_ordem_producao_PD.TXT")); }

void BM_Exporta_krav(benchmark::State& st)
{
    const Empresa& e = empresa();
    const ChavePedido k{kFilial, QStringLiteral("0"), kPedido, pedidoExportado(e)};
    Banco& b = bancoEmpresa();
    int linhas = 0;
    for (auto _ : st) {
        const auto l = LinhasPedidoTexto(b, k, 7, QStringLiteral("MATRIZ"));
        // Two ways to fail: no lines for the order, or a non-empty result from the write, which is
        // empty on success. Lines and file are timed together.
        if (!l || !GravaLinhasPedidoTexto(arquivoExportado(), *l).isEmpty()) {
            st.SkipWithError("exportação falhou");
            break;
        }
        linhas = int(l->size());
    }
    st.counters["linhas"] = linhas;
}

// Formats with a comma for decimals and dots between thousands: 3656 with two places gives
// "3.656,00". It needs at least one decimal place, as the text is split at the point.
std::string br(double v, int casas)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.*f", casas, v);
    std::string s(t), inteiro = s.substr(0, s.find('.')), r;
    for (size_t i = 0; i < inteiro.size(); ++i) {
        // A dot goes in wherever a multiple of three digits remains, but not first and not right
        // after a minus sign, so -365 does not become "-.365".
        if (i && (inteiro.size() - i) % 3 == 0 && inteiro[i - 1] != '-')
            r += '.';
        r += inteiro[i];
    }
    return r + "," + s.substr(s.find('.') + 1);
}

using Valores = std::vector<std::string>;

// The export's lines as both bare sides build them from what they read.
std::vector<std::string> cabecalhoCru(const Valores& h, const Valores& f, const Valores& cl, const Valores& v,
                                      const Valores& t)
{
    // An empty vector means that the query found no row, and its fields are then left blank. With
    // a row, the positions are those of the SELECT lists in the two callers. These 13 lines, 100
    // items and 4 closing lines give a file of 117 lines.
    std::vector<std::string> l;
    const std::string traco(80, '-');
    l.push_back(traco);
    l.push_back("MATRIZ");
    l.push_back((f.empty() ? std::string() : f[0] + ", " + f[1] + " - " + f[2]));
    l.push_back("FONE: " + (f.empty() ? std::string() : f[3]));
    l.push_back(traco);
    char b[160];
    // The width 6 is a minimum, so the seven digits of this order's number are printed in full.
    std::snprintf(b, sizeof b, "PEDIDO...: %06d     DATA: %s", kPedido, h.empty() ? "" : h[1].c_str());
    l.push_back(b);
    l.push_back("CLIENTE: " + (cl.empty() ? std::string() : cl[0] + "  -  " + cl[1] + "  FONE:" + cl[2]));
    // Fixed text: the order inserted for this benchmark sets none of its PRZ_VENC columns.
    l.push_back("COND.PAG.:0/0/0/0/0/0/0/0/0/0");
    l.push_back("VENDEDOR: " + (v.empty() ? std::string() : v[0]));
    l.push_back("TRANSPORTADOR: " + (t.empty() ? std::string() : t[0]));
    l.push_back(traco);
    l.push_back("IT CODIGO DESCRICAO                    ENTREGA  QUANTIDADE   UNITARIO      TOTAL");
    l.push_back(traco);
    return l;
}

/// One item line; its total returned for the sum.
double linhaItemCru(std::vector<std::string>& l, int seq, int codigo, const char* descricao, const char* data, double q,
                    double p, double d)
{
    // d is a percentage, so q x p x d is the discount in cents and is rounded as such: 3 x 12.5 x
    // 2.5 = 93.75 becomes 94, or 0.94 off 37.50.
    const double total = q * p - std::round(q * p * d) / 100.0;
    char b[160];
    // The offsets pick day, month and two-digit year from an ISO date: "2026-12-20" prints as
    // 20/12/26. The description is cut or padded to 28 characters, which gives a line of 80
    // columns like the dashes.
    std::snprintf(b, sizeof b, "%02d %06d %-28.28s %.2s/%.2s/%.2s %10.4f %10.4f %10s", seq, codigo, descricao, data + 8,
                  data + 5, data + 2, q, p, br(total, 2).c_str());
    l.push_back(b);
    return total;
}

/// The total lines, and the file written through a temporary one, on disk
/// before it replaces the file, as the program's write is.
void gravaCru(std::vector<std::string>& l, double soma, const std::string& arquivo)
{
    const std::string traco(80, '-');
    l.push_back(" ");
    l.push_back(traco);
    l.push_back(std::string(63, ' ') + "TOTAL: " + br(soma, 2));
    l.push_back(traco);
    // The temporary file sits beside the target, because rename replaces a file in one step only
    // within the same file system.
    const std::string temp = arquivo + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    for (const std::string& x : l) {
        std::fputs(x.c_str(), out);
        // The file is opened in binary mode, so this line ending is written as it stands.
        std::fputs("\r\n", out);
    }
    // The order matters: fflush passes the C library's buffer to the system and fsync then forces
    // it to disk. Syncing first would miss whatever was still buffered.
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::rename(temp.c_str(), arquivo.c_str());
}

// The export's reads on libpq, the lines as the SQLite side builds them.
void exportaPg(benchmark::State& st, int cliente)
{
    bench::PgCru c(esquemaPg());
    const std::string arquivo = arquivoExportado().toStdString();
    const std::string filial = std::to_string(kFilial), pedido = std::to_string(kPedido), cli = std::to_string(cliente);
    int linhas = 0;
    // Returns the first row as strings, or an empty vector when there is none, which is what
    // cabecalhoCru tests for. Nulls arrive as empty strings.
    const auto um = [&c](const char* sql, const std::vector<std::string>& v, int colunas) {
        PGresult* r = c.executa(sql, v);
        std::vector<std::string> x;
        if (PQntuples(r))
            for (int i = 0; i < colunas; ++i)
                x.emplace_back(PQgetvalue(r, 0, i));
        PQclear(r);
        return x;
    };
    for (auto _ : st) {
        const auto h = um("SELECT Tipo, DT_EMISSAO, Cod_Vend1, Tr_Codigo, PRZ_VENC1, PRZ_VENC2, PRZ_VENC3 FROM Pdcps WHERE "
                          "Filial = ? AND SISTEMA = '0' AND Num_PdCp = ? AND Cod_Clifor = ?",
                          {filial, pedido, cli}, 7);
        const auto f = um("SELECT FIL_ENDERE, FIL_NUMERO, FIL_CIDADE, FIL_FONE FROM Filial WHERE Filial = ?", {filial}, 4);
        const auto cl = um("SELECT NOME, CIDADE, TELEFONE1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?", {filial, cli}, 3);
        const auto v = um("SELECT Nome_Vende FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?", {filial, "1"}, 1);
        const auto t = um("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = ?", {"0"}, 1);
        std::vector<std::string> l = cabecalhoCru(h, f, cl, v, t);
        PGresult* i = c.executa(
            "SELECT I.Sequencia, I.Cod_Reduz, I.DESCR_PROD, I.DT_ENTITEM, I.QUANTIDADE, I.PRECO_UNIT, I.Qtd_Pecas, "
            "I.VLR_DESCIT, I.DES_PR_VLR, I.UnidPreco, I.Observacao, E.UNID_PAD, E.NOME1, E.NOME3, E.Cod_Reduz FROM Pdcpi I "
            "LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Cod_Reduz WHERE I.Filial = ? AND I.SISTEMA = "
            "'0' AND I.Num_Pdcp = ? AND I.Cod_Clifor = ? ORDER BY I.Sequencia, I.Num_Item",
            {filial, pedido, cli});
        double soma = 0;
        // Column 6 and those after 7 are fetched because the read is meant to match the program's,
        // but the line does not use them.
        for (int k = 0; k < PQntuples(i); ++k)
            soma += linhaItemCru(l, std::atoi(PQgetvalue(i, k, 0)), std::atoi(PQgetvalue(i, k, 1)), PQgetvalue(i, k, 2),
                                 PQgetvalue(i, k, 3), std::atof(PQgetvalue(i, k, 4)), std::atof(PQgetvalue(i, k, 5)),
                                 std::atof(PQgetvalue(i, k, 7)));
        PQclear(i);
        gravaCru(l, soma, arquivo);
        linhas = int(l.size());
    }
    st.counters["linhas"] = linhas;
}

void BM_Exporta_sql(benchmark::State& st)
{
    const Empresa& e = empresa();
    // Called before the engines part ways, so the order is already committed when either bare side
    // opens its own connection.
    const int cliente = pedidoExportado(e);
    if (noPostgres())
        return exportaPg(st, cliente);
    bench::SqlCru c(e.arquivo);
    const std::string arquivo = arquivoExportado().toStdString();
    int linhas = 0;
    // The SQLite twin of the helper in exportaPg. All keys are integers, so a list of int is
    // enough, and numeric columns come back converted to text.
    const auto um = [&c](const char* sql, std::initializer_list<int> v, int colunas) {
        sqlite3_stmt* s = c.prepara(sql);
        int k = 0;
        for (int x : v)
            sqlite3_bind_int(s, ++k, x);
        std::vector<std::string> r;
        // sqlite3_column_text gives a null pointer for SQL NULL, and a std::string cannot be built
        // from one, hence the test. The reset comes after the copying, as it invalidates the
        // pointers.
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < colunas; ++i)
                r.emplace_back(sqlite3_column_text(s, i) ? reinterpret_cast<const char*>(sqlite3_column_text(s, i)) : "");
        sqlite3_reset(s);
        return r;
    };
    for (auto _ : st) {
        const auto h = um("SELECT Tipo, DT_EMISSAO, Cod_Vend1, Tr_Codigo, PRZ_VENC1, PRZ_VENC2, PRZ_VENC3 FROM Pdcps WHERE "
                          "Filial = ? AND SISTEMA = '0' AND Num_PdCp = ? AND Cod_Clifor = ?",
                          {kFilial, kPedido, cliente}, 7);
        const auto f = um("SELECT FIL_ENDERE, FIL_NUMERO, FIL_CIDADE, FIL_FONE FROM Filial WHERE Filial = ?", {kFilial}, 4);
        const auto cl = um("SELECT NOME, CIDADE, TELEFONE1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?", {kFilial, cliente}, 3);
        const auto v = um("SELECT Nome_Vende FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?", {kFilial, 1}, 1);
        const auto t = um("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = ?", {0}, 1);
        std::vector<std::string> l = cabecalhoCru(h, f, cl, v, t);
        sqlite3_stmt* i = c.prepara(
            "SELECT I.Sequencia, I.Cod_Reduz, I.DESCR_PROD, I.DT_ENTITEM, I.QUANTIDADE, I.PRECO_UNIT, I.Qtd_Pecas, "
            "I.VLR_DESCIT, I.DES_PR_VLR, I.UnidPreco, I.Observacao, E.UNID_PAD, E.NOME1, E.NOME3, E.Cod_Reduz FROM Pdcpi I "
            "LEFT JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Cod_Reduz WHERE I.Filial = ? AND I.SISTEMA = "
            "'0' AND I.Num_Pdcp = ? AND I.Cod_Clifor = ? ORDER BY I.Sequencia, I.Num_Item");
        sqlite3_bind_int(i, 1, kFilial);
        sqlite3_bind_int(i, 2, kPedido);
        sqlite3_bind_int(i, 3, cliente);
        // The total starts again in each repetition. It adds amounts already rounded per line, so
        // it agrees with the sum of the printed lines.
        double soma = 0;
        while (sqlite3_step(i) == SQLITE_ROW)
            soma += linhaItemCru(l, sqlite3_column_int(i, 0), sqlite3_column_int(i, 1),
                                 reinterpret_cast<const char*>(sqlite3_column_text(i, 2)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(i, 3)), sqlite3_column_double(i, 4),
                                 sqlite3_column_double(i, 5), sqlite3_column_double(i, 7));
        sqlite3_reset(i);
        gravaCru(l, soma, arquivo);
        linhas = int(l.size());
    }
    st.counters["linhas"] = linhas;
}

} // namespace

namespace krav::bench {
// Defined outside the unnamed namespace, so it has external linkage and can be called from another
// translation unit. It closes the databases opened by empresa().
void encerra() { fechaBancos(); }
} // namespace krav::bench

// The names give both sides a common stem with the endings /krav and /sql. The 30 and the 100 are
// the sheet's rows and the order's items, so they must follow any change to the generated data.
BENCHMARK(BM_Ordem_krav)->Name("OrdemProducao30/krav")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordem_sql)->Name("OrdemProducao30/sql")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exporta_krav)->Name("ExportacaoPedido100/krav")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exporta_sql)->Name("ExportacaoPedido100/sql")->Unit(benchmark::kMillisecond);

KRAV_BENCHMARK_MAIN()
