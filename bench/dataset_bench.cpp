// Cursor operations on the items of a generated company (the real item
// layout, 95 fields) beside the same work through the bare C API of each
// engine, in the same run: sqlite3, and libpq with prepared statements.
//   build/bench/dataset_bench
// KRAV_BENCH_ITENS sets the size of the company (a million items by default;
// generated into the run's folder and copied into PostgreSQL).
// PostgreSQL is reached through KRAV_TEST_PG_* or KRAV_PG_*; give it a server
// with fsync on (scripts/pg-temp start DIR with KRAV_PG_FSYNC=on), since the
// appends measure commits. KRAV_BENCH_MOTORES=sqlite (or postgresql) runs one
// engine only; KRAV_BENCH_REPETICOES the repetitions (5) whose medians are
// compared; KRAV_BENCH_INCLUSOES and KRAV_BENCH_CONFIRMADAS the appends.
#include "comum/pg_teste.h"
#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"
#include "data/dataset.h"
#include "data/sessao.h"

#include <QCoreApplication>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

using namespace krav;

namespace {

// The fields the cases read of each row, as a report or a grid would.
const char* const kLidos = "Cod_Reduz, QUANTIDADE, PRECO_UNIT, DESCR_PROD";
// The markers follow the order in which textos() and bindDoc() supply the values. They are written
// for libpq; the SQLite statements have them replaced by question marks.
const char* const kChaveDoc = "Filial = $1 AND Num_Nota = $2 AND Tipo_Nota = $3 AND Cod_Clifor = $4 AND DT_ENTRADA = $5";

// A document's key in two forms: the QDate goes to the cursors, and the ISO text to the bare
// statements, so no date is formatted inside their loops.
struct Documento {
    int filial, numero, tipo, cliente;
    QDate dia;
    std::string diaIso;
    // The values stand in the order of the leading key fields, as SetRange takes them;
    // FindKey_krav appends the item number to complete the key.
    QVariantList chave() const { return {filial, numero, tipo, cliente, dia}; }
};

// Appends in one transaction (10,000), and each committed on its own (1,000
// by default: with fsync on, each commit waits for the disk on both sides).
int inclusoes(bool umaTransacao)
{
    // An unset or unreadable variable reads as 0, so it falls to the default, as a negative number
    // does.
    const int n = qEnvironmentVariableIntValue(umaTransacao ? "KRAV_BENCH_INCLUSOES" : "KRAV_BENCH_CONFIRMADAS");
    return n > 0 ? n : (umaTransacao ? 10000 : 1000);
}

int repeticoes()
{
    // Zero, negative and unset all mean five repetitions.
    const int n = qEnvironmentVariableIntValue("KRAV_BENCH_REPETICOES");
    return n > 0 ? n : 5;
}

QString colunasNotai(const Banco& b)
{
    // The catalogue's field order decides the column order. The COPY and the SELECT that feeds it
    // both use this list, so the values land in the right columns.
    QStringList cols;
    for (const auto& c : Catalogo::global().obtem(QStringLiteral("Notai")).campos)
        cols << b.nomeSql(c.nome);
    return cols.join(QStringLiteral(", "));
}

QString chaveNotai()
{
    return Catalogo::global().obtem(QStringLiteral("Notai")).chave.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- engines

struct Sqlite {
    // The cursors work through banco and the bare statements through db, two separate connections
    // to the same file.
    std::unique_ptr<Banco> banco;
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> st;

    // Returns a statement ready to bind, compiled only on the first request for its text. The
    // struct keeps ownership, so callers reset it but never finalize it.
    sqlite3_stmt* prepara(const QString& sql)
    {
        // A new text inserts a null pointer, which is what triggers the compilation below; the
        // reference lets sqlite3_prepare_v3 store the result straight in the map.
        auto& s = st[sql.toStdString()];
        if (!s && sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            qFatal("sqlite: %s", sqlite3_errmsg(db));
        // Rewinds a statement that an earlier user may have left in the middle of its rows. Old
        // bindings survive a reset, so each caller binds all its parameters again.
        sqlite3_reset(s);
        return s;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    ~Sqlite()
    {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [_, s] : st)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

struct Postgres {
    // As with Sqlite, the cursors have their own connection and the bare calls use pg. Prepared
    // names belong to one session, so the nomes map is valid only for pg.
    std::unique_ptr<Banco> banco;
    PGconn* pg = nullptr;
    std::map<std::string, std::string> nomes;

    // Prepared once per text, like the cursors' statements.
    const char* prepara(const QString& sql, int nParams)
    {
        // The lookup inserts an empty name first, so size() already counts it: the first text
        // becomes b1, the second b2. Map nodes do not move, so the pointer returned stays valid
        // while other texts are added.
        auto& n = nomes[sql.toStdString()];
        if (n.empty()) {
            n = "b" + std::to_string(nomes.size());
            // No parameter types are given, so the server infers them from the columns each marker
            // is compared with or inserted into.
            PGresult* r = PQprepare(pg, n.c_str(), sql.toUtf8().constData(), nParams, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                qFatal("libpq: %s", PQerrorMessage(pg));
            PQclear(r);
        }
        return n.c_str();
    }
    // Sends the values as text and stops the program on any status other than rows or a completed
    // command. The caller owns the result and must clear it.
    PGresult* executa(const char* nome, const std::vector<std::string>& valores)
    {
        // The pointers borrow from valores, which outlives the call. A value cannot be sent as
        // NULL this way; an empty string goes as an empty string.
        std::vector<const char*> p;
        for (const auto& v : valores)
            p.push_back(v.c_str());
        PGresult* r = PQexecPrepared(pg, nome, int(p.size()), p.data(), nullptr, nullptr, 0);
        const auto s = PQresultStatus(r);
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK)
            qFatal("libpq: %s", PQerrorMessage(pg));
        return r;
    }
    // For commands whose result nobody reads; it is cleared at once so that it does not leak.
    void exec(const char* sql) { PQclear(PQexec(pg, sql)); }
    ~Postgres() { PQfinish(pg); }
};

// The state shared by all the cases: the document keys they draw from, the item count and one pair
// of connections per engine. The postgres pointer stays null when that engine was not requested.
struct Base {
    QString arquivo;
    std::vector<Documento> docs;
    qint64 itens = 0;
    std::unique_ptr<Sqlite> sqlite;
    std::unique_ptr<Postgres> postgres;
};

// Built by the first base() call and destroyed by encerra(), so the connections close at a chosen
// point in main and not during static destruction.
Base* g_base = nullptr;

// A NULL column gives an empty string, since std::string cannot be built from a null pointer.
std::string iso(const unsigned char* t) { return t ? reinterpret_cast<const char*>(t) : ""; }

// The items go into PostgreSQL by COPY from the generated SQLite file, once
// per size (the schema is named by it).
void copiaParaPostgres(Postgres& p, sqlite3* origem, qint64 itens)
{
    const std::string conta = "SELECT COUNT(*) FROM notai";
    PGresult* r = PQexec(p.pg, conta.c_str());
    // The row count alone decides whether an earlier copy is reused. A failed query or a different
    // count leads to a full reload.
    const bool pronto = PQresultStatus(r) == PGRES_TUPLES_OK && std::atoll(PQgetvalue(r, 0, 0)) == itens;
    PQclear(r);
    if (pronto)
        return;
    std::fprintf(stderr, "copiando %lld itens para o PostgreSQL...\n", static_cast<long long>(itens));
    const DefTabela& d = Catalogo::global().obtem(QStringLiteral("Notai"));
    // Clears whatever an interrupted or differently sized load left, so the new rows cannot add to
    // it.
    p.exec("TRUNCATE notai");
    const QString cols = colunasNotai(*p.banco);
    // The server must answer that it is ready to receive data before any row is sent.
    r = PQexec(p.pg, QStringLiteral("COPY notai (%1) FROM STDIN").arg(cols).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        qFatal("COPY: %s", PQerrorMessage(p.pg));
    PQclear(r);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(origem, QStringLiteral("SELECT %1 FROM Notai").arg(cols).toUtf8().constData(), -1, &st, nullptr);
    std::string linha;
    while (sqlite3_step(st) == SQLITE_ROW) {
        linha.clear();
        // Builds one line of COPY's text format: a tab between fields, backslash N for NULL and a
        // newline at the end. A backslash, tab, newline or carriage return inside a value gets a
        // backslash in front, otherwise it would be taken for an escape or a separator.
        for (int i = 0; i < int(d.campos.size()); ++i) {
            if (i)
                linha += '\t';
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                linha += "\\N";
                continue;
            }
            // The text is fetched before its length, because the fetch may convert a number to
            // text and the byte count must describe the converted form.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            for (int k = 0, n = sqlite3_column_bytes(st, i); k < n; ++k) {
                const char c = t[k];
                if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
                    linha += '\\';
                linha += c;
            }
        }
        linha += '\n';
        if (PQputCopyData(p.pg, linha.data(), int(linha.size())) != 1)
            qFatal("COPY: %s", PQerrorMessage(p.pg));
    }
    sqlite3_finalize(st);
    // Ending the stream only says that no more rows will come; whether the server accepted them is
    // known from the result read next.
    PQputCopyEnd(p.pg, nullptr);
    r = PQgetResult(p.pg);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("COPY: %s", PQerrorMessage(p.pg));
    PQclear(r);
    // libpq takes no new command until PQgetResult has returned null, so the remaining results are
    // drained here.
    while ((r = PQgetResult(p.pg)))
        PQclear(r);
    // Refreshes the planner's statistics, which after a bulk load would not yet describe the new
    // rows.
    p.exec("ANALYZE notai");
}

bool motorPedido(const char* nome)
{
    // The test looks for the name inside the variable, so postgresql matches postgres and a value
    // naming both engines runs both. An unset variable also selects both.
    const QString m = qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower();
    return m.isEmpty() || m.contains(QLatin1String(nome));
}

// Returns the shared base, building it on the first call. SQLite is opened even when only
// PostgreSQL was requested, because the document list, the item count and the copied rows come
// from its file.
Base& base()
{
    if (g_base)
        return *g_base;
    g_base = new Base;
    Base& b = *g_base;
    registraTabelasMovPed();
    // Gives the append cases a table with the layout of Notai, so emptying it between runs leaves
    // the generated items alone.
    Catalogo::global().defineComo(QStringLiteral("NotaiBench"), QStringLiteral("Notai"));
    const qint64 itens = bench::itensBench();
    b.arquivo = bench::arquivoBench("notai");
    bench::empresaGerada(b.arquivo, bench::configBench(itens), [](Banco&, const gerador::Resultado&) { return QByteArray(); });

    b.sqlite = std::make_unique<Sqlite>();
    b.sqlite->banco = Banco::abreSQLite(b.arquivo);
    b.sqlite->banco->garanteTabela(QStringLiteral("NotaiBench"));
    krav::bench::abreSqliteCru(b.arquivo, &b.sqlite->db);
    // Another connection works on the same file, so a locked database is waited for up to 15
    // seconds before a call fails as busy.
    sqlite3_busy_timeout(b.sqlite->db, 15000);
    // Makes each commit on the bare connection wait for the disk, which is what the individually
    // committed appends measure.
    b.sqlite->exec("PRAGMA synchronous=FULL");
    {
        // Keeping only item 1 lists a document once however many items it has, and guarantees that
        // the key FindKey looks for exists.
        sqlite3_stmt* st = b.sqlite->prepara(QStringLiteral(
            "SELECT Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA FROM Notai WHERE Num_Item = 1"));
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string d = iso(sqlite3_column_text(st, 4));
            b.docs.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                              sqlite3_column_int(st, 3), QDate::fromString(QString::fromStdString(d), Qt::ISODate), d});
        }
        st = b.sqlite->prepara(QStringLiteral("SELECT COUNT(*) FROM Notai"));
        sqlite3_step(st);
        b.itens = sqlite3_column_int64(st, 0);
        // Ends the count's read, which stopped on its row; a statement left there would keep its
        // read transaction open.
        sqlite3_reset(st);
    }
    if (motorPedido("postgres")) {
        const ConfigPostgres c = bench::configPgTeste();
        b.postgres = std::make_unique<Postgres>();
        // The requested size names the schema, while the count actually read from SQLite decides
        // in copiaParaPostgres whether its rows are reused.
        const QString esquema = bench::esquemaBench(QStringLiteral("bench_notai_%1").arg(itens));
        b.postgres->banco = Banco::abrePostgres(c, esquema);
        b.postgres->banco->garanteTabela(QStringLiteral("Notai"));
        b.postgres->banco->garanteTabela(QStringLiteral("NotaiBench"));
        b.postgres->pg = PQconnectdb(bench::conninfoPg(c).c_str());
        if (PQstatus(b.postgres->pg) != CONNECTION_OK)
            qFatal("libpq: %s", PQerrorMessage(b.postgres->pg));
        // The bare statements name their tables without a schema, so this session has to look them
        // up in the one just prepared.
        b.postgres->exec(QStringLiteral("SET search_path TO %1").arg(esquema).toUtf8().constData());
        PGresult* r = PQexec(b.postgres->pg, "SHOW fsync");
        // Shown because the committed appends mean something different on a server that does not
        // wait for the disk.
        std::fprintf(stderr, "PostgreSQL fsync=%s\n", PQgetvalue(r, 0, 0));
        PQclear(r);
        copiaParaPostgres(*b.postgres, b.sqlite->db, b.itens);
    }
    std::fprintf(stderr, "%lld itens, %zu documentos\n", static_cast<long long>(b.itens), b.docs.size());
    return b;
}

// With pg true this needs the PostgreSQL side to exist; registra() keeps to that by registering
// only the requested engines.
Banco& bancoDe(bool pg) { return pg ? *base().postgres->banco : *base().sqlite->banco; }

// ------------------------------------------------------------------ cases

struct Soma {
    // Folds the values read into one number, handed to DoNotOptimize at the end, so the compiler
    // cannot drop the reads. Code 7, quantity 2, price 3.5 and a three-letter description add 7 +
    // 7 + 3 = 17.
    double v = 0;
    void linha(qint64 reduz, double qt, double preco, const QString& descr) { v += double(reduz) + qt * preco + descr.size(); }
};

struct Lidos {
    // The fields are looked up by name once and then read through these references on each row, so
    // the dataset must outlive this object.
    Field &reduz, &qt, &preco, &descr;
    explicit Lidos(DataSet& t) : reduz(t["Cod_Reduz"]), qt(t["QUANTIDADE"]), preco(t["PRECO_UNIT"]), descr(t["DESCR_PROD"]) {}
    void em(Soma& s) const { s.linha(reduz.AsInteger(), qt.AsFloat(), preco.AsFloat(), descr.AsString()); }
};

// Both sides of a pair seed their generator alike and so visit the same documents in the same
// order. The list must not be empty: size() - 1 would wrap around to a huge upper bound.
const Documento& sorteia(std::mt19937& rnd)
{
    const auto& d = base().docs;
    return d[std::uniform_int_distribution<size_t>(0, d.size() - 1)(rnd)];
}

std::vector<std::string> textos(const Documento& d)
{
    // The order matches markers $1 to $5; FindKey_sql adds the item number as the sixth.
    return {std::to_string(d.filial), std::to_string(d.numero), std::to_string(d.tipo), std::to_string(d.cliente), d.diaIso};
}

void bindDoc(sqlite3_stmt* st, const Documento& d)
{
    sqlite3_bind_int(st, 1, d.filial);
    sqlite3_bind_int(st, 2, d.numero);
    sqlite3_bind_int(st, 3, d.tipo);
    sqlite3_bind_int(st, 4, d.cliente);
    // The text is bound without a copy. That holds because the documents drawn live in base()
    // until the cases are over.
    sqlite3_bind_text(st, 5, d.diaIso.c_str(), int(d.diaIso.size()), SQLITE_STATIC);
}

// Expects the four read fields side by side from column de, in the order of kLidos.
void lidosSqlite(sqlite3_stmt* st, int de, Soma& s)
{
    s.linha(sqlite3_column_int64(st, de), sqlite3_column_double(st, de + 1), sqlite3_column_double(st, de + 2),
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, de + 3)), sqlite3_column_bytes(st, de + 3)));
}

void lidosPg(PGresult* r, int i, int de, Soma& s)
{
    // Results arrive as text, so the numbers are parsed here; that conversion is part of the bare
    // side's measured cost.
    s.linha(std::atoll(PQgetvalue(r, i, de)), std::atof(PQgetvalue(r, i, de + 1)), std::atof(PQgetvalue(r, i, de + 2)),
            QString::fromUtf8(PQgetvalue(r, i, de + 3), PQgetlength(r, i, de + 3)));
}

// The cases name the fields they read (Table::SetCamposLidos), as the
// screens and reports do, and the cursor adds the key; one walk reads
// whole rows. The bare statements select the same columns.
QStringList camposLidos() { return QString::fromLatin1(kLidos).split(QStringLiteral(", ")); }

// Called before Open, so that the cursor already knows which fields to fetch when it opens.
void nomeiaLidos(Table& t, bool inteira)
{
    if (!inteira)
        t.SetCamposLidos(camposLidos());
}

// Where the read fields sit in the selected row.
int posicaoLidos(bool inteira)
{
    const DefTabela& d = Catalogo::global().obtem(QStringLiteral("Notai"));
    // In the narrow select the key columns come first and the read fields after them. A key of six
    // fields therefore puts Cod_Reduz at index 6, counting from zero.
    return inteira ? d.posicao(QStringLiteral("Cod_Reduz")) : int(d.chave.size());
}

QString selectLinha(const Banco& b, const QString& onde, bool pg, bool inteira)
{
    // onde is appended right after the table name, so callers begin it with a space, and it may be
    // only an ORDER BY. SQLite numbers plain question marks from left to right, so the $ markers
    // have to appear once each and in ascending order.
    QString w = onde;
    if (!pg)
        for (int i = 9; i >= 1; --i)
            w.replace(QStringLiteral("$%1").arg(i), QStringLiteral("?"));
    const QString cols = inteira ? colunasNotai(b) : chaveNotai() + QStringLiteral(", ") + QLatin1String(kLidos);
    return QStringLiteral("SELECT %1 FROM Notai%2").arg(cols, w);
}

// FindKey on the whole primary key of an item.
void FindKey_krav(benchmark::State& s, bool pg)
{
    // The table, its field references and the generator are set up before the timed loop, which
    // then measures only the search and the reading of the row found.
    Table t(QStringLiteral("Notai"), &bancoDe(pg));
    nomeiaLidos(t, false);
    t.Open();
    Lidos l(t);
    std::mt19937 rnd(1);
    Soma soma;
    for (auto _ : s) {
        QVariantList k = sorteia(rnd).chave();
        // Completes the key with item 1, which every listed document has.
        k << 1;
        if (t.FindKey(k))
            l.em(soma);
    }
    benchmark::DoNotOptimize(soma.v);
}

void FindKey_sql(benchmark::State& s, bool pg)
{
    Base& b = base();
    std::mt19937 rnd(1);
    Soma soma;
    const int de = posicaoLidos(false);
    const QString sql = selectLinha(bancoDe(pg), QStringLiteral(" WHERE %1 AND Num_Item = $6").arg(QLatin1String(kChaveDoc)), pg, false);
    if (pg) {
        const char* nome = b.postgres->prepara(sql, 6);
        // Prepared once before the loop, so the timed part only sends values and reads the answer.
        for (auto _ : s) {
            auto v = textos(sorteia(rnd));
            v.push_back("1");
            PGresult* r = b.postgres->executa(nome, v);
            if (PQntuples(r) > 0)
                lidosPg(r, 0, de, soma);
            PQclear(r);
        }
    } else {
        sqlite3_stmt* st = b.sqlite->prepara(sql);
        for (auto _ : s) {
            bindDoc(st, sorteia(rnd));
            sqlite3_bind_int(st, 6, 1);
            if (sqlite3_step(st) == SQLITE_ROW)
                lidosSqlite(st, de, soma);
            // Without the reset the next bind would fail, since SQLite refuses to bind a statement
            // that is still on a row.
            sqlite3_reset(st);
        }
    }
    benchmark::DoNotOptimize(soma.v);
}

// One document's items: SetRange on its key, then the walk.
void Documento_krav(benchmark::State& s, bool pg)
{
    Table t(QStringLiteral("Notai"), &bancoDe(pg));
    nomeiaLidos(t, false);
    t.Open();
    Lidos l(t);
    std::mt19937 rnd(2);
    Soma soma;
    long n = 0;
    for (auto _ : s) {
        const QVariantList k = sorteia(rnd).chave();
        // The same five values as lower and upper bound leave the item number free, so the range
        // holds the items of that one document.
        t.SetRange(k, k);
        for (t.First(); !t.Eof(); t.Next(), ++n)
            l.em(soma);
    }
    // The library divides the total by the iterations: 4000 rows read in 1000 iterations show as 4
    // per document.
    s.counters["linhas"] = benchmark::Counter(double(n), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(soma.v);
}

void Documento_sql(benchmark::State& s, bool pg)
{
    Base& b = base();
    std::mt19937 rnd(2);
    Soma soma;
    long n = 0;
    const int de = posicaoLidos(false);
    // Sorting by the key gives the rows in the order the cursor walks them.
    const QString sql = selectLinha(bancoDe(pg), QStringLiteral(" WHERE %1 ORDER BY %2").arg(QLatin1String(kChaveDoc), chaveNotai()), pg, false);
    if (pg) {
        const char* nome = b.postgres->prepara(sql, 5);
        for (auto _ : s) {
            PGresult* r = b.postgres->executa(nome, textos(sorteia(rnd)));
            for (int i = 0; i < PQntuples(r); ++i, ++n)
                lidosPg(r, i, de, soma);
            PQclear(r);
        }
    } else {
        sqlite3_stmt* st = b.sqlite->prepara(sql);
        for (auto _ : s) {
            bindDoc(st, sorteia(rnd));
            for (; sqlite3_step(st) == SQLITE_ROW; ++n)
                lidosSqlite(st, de, soma);
            sqlite3_reset(st);
        }
    }
    s.counters["linhas"] = benchmark::Counter(double(n), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(soma.v);
}

// The walk in key order over the first `linhas` rows (0: the whole table),
// of the named fields or of whole rows.
void Varre_krav(benchmark::State& s, bool pg, qint64 linhas, bool inteira)
{
    // Opened once for all iterations; First() takes the cursor back to the start on each one.
    Table t(QStringLiteral("Notai"), &bancoDe(pg));
    nomeiaLidos(t, inteira);
    t.Open();
    Lidos l(t);
    Soma soma;
    qint64 n = 0;
    for (auto _ : s) {
        // Restarted on each pass, so the counter reports the rows of one walk and not the sum of
        // all.
        n = 0;
        for (t.First(); !t.Eof() && (linhas == 0 || n < linhas); t.Next(), ++n)
            l.em(soma);
    }
    s.counters["linhas"] = double(n);
    benchmark::DoNotOptimize(soma.v);
}

void Varre_sql(benchmark::State& s, bool pg, qint64 linhas, bool inteira)
{
    Base& b = base();
    Soma soma;
    qint64 n = 0;
    const int de = posicaoLidos(inteira);
    // A limit of zero adds no LIMIT clause, which makes the statement read the whole table, as in
    // Varre_krav.
    const QString sql = selectLinha(bancoDe(pg), QStringLiteral(" ORDER BY %1").arg(chaveNotai()), pg, inteira)
        + (linhas ? QStringLiteral(" LIMIT %1").arg(linhas) : QString());
    for (auto _ : s) {
        n = 0;
        if (pg) {
            // One statement streamed row by row: the engine's floor.
            if (!PQsendQueryParams(b.postgres->pg, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                qFatal("libpq: %s", PQerrorMessage(b.postgres->pg));
            // Must come right after the send and before the first result is fetched; otherwise
            // libpq would gather the whole table in memory.
            PQsetSingleRowMode(b.postgres->pg);
            while (PGresult* r = PQgetResult(b.postgres->pg)) {
                // Each row comes as a result of its own, followed by a closing one without rows,
                // which is cleared but not counted. Reading until null also frees the connection
                // for the next command.
                if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                    lidosPg(r, 0, de, soma);
                    ++n;
                }
                PQclear(r);
            }
        } else {
            sqlite3_stmt* st = b.sqlite->prepara(sql);
            while (sqlite3_step(st) == SQLITE_ROW) {
                lidosSqlite(st, de, soma);
                ++n;
            }
            sqlite3_reset(st);
        }
    }
    s.counters["linhas"] = double(n);
    benchmark::DoNotOptimize(soma.v);
}

// Appends of whole items into a table of the same layout, each committed or
// all in one transaction. The table is emptied before each repetition.
struct Item {
    QVariantList v;
};

// The order of the names is the order of the values in item(); both append cases match the two by
// position, so a change here needs the same change there.
const char* const kCamposInclusao = "Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Num_Item;Parametro;Cod_Reduz;"
                                    "Cod_Deposi;ANO_MES;DESCR_PROD;QUANTIDADE;PRECO_UNIT;BT_ICMS;ALIQ_ICMS;VLR_ICMS;"
                                    "Unid_Pad;Nat_Oper;SIT_TRIBUT;DT_LANCAM;VLR_CUSTO;Cod_Vend1";

// Builds the row from its index alone, so both sides insert the same data. Index 25 gives invoice
// 3, item 6, client 125, 26 June, quantity 6, price 35 and a base of 210. The pair of invoice i /
// 10 and item i % 10 is different for each index, so no key repeats, and i % 28 keeps the day
// valid.
QVariantList item(int i)
{
    const QDate dia(2024, 6, 1 + i % 28);
    const double qt = 1 + i % 20, preco = 10 + i % 100;
    return {1, 1 + i / 10, 1, 100 + i % 50, dia, 1 + i % 10, 51, 1 + i % 5000, 1, dia.toString("yyyyMM"),
            QStringLiteral("PRODUTO %1").arg(i % 5000), qt, preco, qt * preco, 17.0, qt * preco * 0.17,
            QStringLiteral("UN"), 5102, QStringLiteral("000"), dia, qt * preco * 0.6, 1 + i % 20};
}

void esvazia(bool pg)
{
    if (pg) {
        base().postgres->exec("DELETE FROM notaibench");
    } else {
        // The log is emptied too: otherwise whichever side's commit finds
        // it past SQLite's limit pays for writing it all back to the file.
        base().sqlite->exec("DELETE FROM NotaiBench");
        // TRUNCATE writes the log back into the database file and cuts it to zero length.
        base().sqlite->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
}

void Inclui_krav(benchmark::State& s, bool pg, bool umaTransacao)
{
    Banco& b = bancoDe(pg);
    const QStringList campos = QString::fromLatin1(kCamposInclusao).split(QLatin1Char(';'));
    for (auto _ : s) {
        // Emptying the table, opening it and resolving the fields happen with the clock stopped,
        // so only the appends and their commits are timed.
        s.PauseTiming();
        esvazia(pg);
        Table t(QStringLiteral("NotaiBench"), &b);
        t.Open();
        std::vector<Field*> fs;
        for (const auto& c : campos)
            fs.push_back(&t[c]);
        s.ResumeTiming();
        // The transaction object exists only in the single-transaction case; without it each Post
        // is left to commit on its own.
        std::optional<Transacao> tx;
        if (umaTransacao)
            tx.emplace(b);
        for (int i = 0; i < inclusoes(umaTransacao); ++i) {
            const QVariantList v = item(i);
            t.Append();
            for (size_t k = 0; k < fs.size(); ++k)
                fs[k]->SetValue(v[int(k)]);
            t.Post();
        }
        // The commit falls inside the timed part, as the bare side's COMMIT does.
        if (tx)
            tx->confirma();
    }
}

void Inclui_sql(benchmark::State& s, bool pg, bool umaTransacao)
{
    Base& b = base();
    const QStringList campos = QString::fromLatin1(kCamposInclusao).split(QLatin1Char(';'));
    QStringList marcas;
    // PostgreSQL wants numbered markers and SQLite takes plain question marks, one per field in
    // either case.
    for (int i = 1; i <= campos.size(); ++i)
        marcas << (pg ? QStringLiteral("$%1").arg(i) : QStringLiteral("?"));
    const QString sql = QStringLiteral("INSERT INTO NotaiBench (%1) VALUES (%2)")
                            .arg(campos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    for (auto _ : s) {
        s.PauseTiming();
        esvazia(pg);
        s.ResumeTiming();
        if (umaTransacao)
            pg ? b.postgres->exec("BEGIN") : b.sqlite->exec("BEGIN");
        if (pg) {
            const char* nome = b.postgres->prepara(sql, int(campos.size()));
            for (int i = 0; i < inclusoes(umaTransacao); ++i) {
                std::vector<std::string> v;
                // Dates are written in ISO form explicitly; the other values use their plain text
                // conversion, and the server turns them into the column types.
                for (const auto& x : item(i))
                    v.push_back(x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate).toStdString()
                                                               : x.toString().toStdString());
                PQclear(b.postgres->executa(nome, v));
            }
        } else {
            sqlite3_stmt* st = b.sqlite->prepara(sql);
            for (int i = 0; i < inclusoes(umaTransacao); ++i) {
                const QVariantList v = item(i);
                for (int k = 0; k < v.size(); ++k) {
                    const QVariant& x = v[k];
                    // Doubles and integers are bound in their native types; dates and strings go
                    // as text.
                    if (x.typeId() == QMetaType::Double)
                        sqlite3_bind_double(st, k + 1, x.toDouble());
                    else if (x.typeId() == QMetaType::Int)
                        sqlite3_bind_int(st, k + 1, x.toInt());
                    else {
                        const QByteArray t = x.typeId() == QMetaType::QDate ? x.toDate().toString(Qt::ISODate).toUtf8()
                                                                            : x.toString().toUtf8();
                        // The buffer is gone before sqlite3_step runs, so SQLite has to take its
                        // own copy.
                        sqlite3_bind_text(st, k + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                    }
                }
                // An INSERT finishes with SQLITE_DONE; anything else, such as a duplicate key,
                // stops the run instead of timing failed appends.
                if (sqlite3_step(st) != SQLITE_DONE)
                    qFatal("sqlite: %s", sqlite3_errmsg(b.sqlite->db));
                sqlite3_reset(st);
            }
        }
        if (umaTransacao)
            pg ? b.postgres->exec("COMMIT") : b.sqlite->exec("COMMIT");
    }
}

// A query opened again with other parameters, as a routine that checks one
// document after another.
void Query_krav(benchmark::State& s, bool pg)
{
    Query q(&bancoDe(pg));
    // The text is set once, and the loop changes only the parameters between a Close and the next
    // Open.
    q.SetSQL(QStringLiteral("SELECT %1 FROM Notai WHERE Filial = :F AND Num_Nota = :N AND Tipo_Nota = :T AND "
                            "Cod_Clifor = :C AND DT_ENTRADA = :D ORDER BY Num_Item").arg(QLatin1String(kLidos)));
    std::mt19937 rnd(3);
    Soma soma;
    for (auto _ : s) {
        const Documento& d = sorteia(rnd);
        q.ParamByName(QStringLiteral("F"), d.filial);
        q.ParamByName(QStringLiteral("N"), d.numero);
        q.ParamByName(QStringLiteral("T"), d.tipo);
        q.ParamByName(QStringLiteral("C"), d.cliente);
        q.ParamByName(QStringLiteral("D"), d.dia);
        q.Open();
        // The field references are taken anew after each Open, not kept from one opening to the
        // next.
        Lidos l(q);
        for (; !q.Eof(); q.Next())
            l.em(soma);
        q.Close();
    }
    benchmark::DoNotOptimize(soma.v);
}

void Query_sql(benchmark::State& s, bool pg)
{
    Base& b = base();
    std::mt19937 rnd(3);
    Soma soma;
    // Selects just the four read fields without the key, so the readers start at column 0.
    QString sql = QStringLiteral("SELECT %1 FROM Notai WHERE %2 ORDER BY Num_Item").arg(QLatin1String(kLidos), QLatin1String(kChaveDoc));
    if (pg) {
        const char* nome = b.postgres->prepara(sql, 5);
        for (auto _ : s) {
            PGresult* r = b.postgres->executa(nome, textos(sorteia(rnd)));
            for (int i = 0; i < PQntuples(r); ++i)
                lidosPg(r, i, 0, soma);
            PQclear(r);
        }
    } else {
        for (int i = 5; i >= 1; --i)
            sql.replace(QStringLiteral("$%1").arg(i), QStringLiteral("?"));
        sqlite3_stmt* st = b.sqlite->prepara(sql);
        for (auto _ : s) {
            bindDoc(st, sorteia(rnd));
            while (sqlite3_step(st) == SQLITE_ROW)
                lidosSqlite(st, 0, soma);
            sqlite3_reset(st);
        }
    }
    benchmark::DoNotOptimize(soma.v);
}

void registra()
{
    // Each case gets this many repetitions, and the fixed Iterations(1) further down makes one
    // repetition of a long case a single pass.
    const int rep = repeticoes();
    auto caso = [rep](const std::string& nome, auto f) {
        return benchmark::RegisterBenchmark(nome.c_str(), f)->Repetitions(rep);
    };
    for (bool pg : {false, true}) {
        if (!motorPedido(pg ? "postgres" : "sqlite"))
            continue;
        const std::string m = pg ? "pg/" : "sqlite/";
        // Names are built as engine, case and side, for instance sqlite/FindKey/krav beside
        // sqlite/FindKey/sql. The lambdas capture by value because they run long after this
        // function has returned.
        caso(m + "FindKey/krav", [pg](benchmark::State& s) { FindKey_krav(s, pg); })->Unit(benchmark::kMicrosecond);
        caso(m + "FindKey/sql", [pg](benchmark::State& s) { FindKey_sql(s, pg); })->Unit(benchmark::kMicrosecond);
        caso(m + "Documento/krav", [pg](benchmark::State& s) { Documento_krav(s, pg); })->Unit(benchmark::kMicrosecond);
        caso(m + "Documento/sql", [pg](benchmark::State& s) { Documento_sql(s, pg); })->Unit(benchmark::kMicrosecond);
        caso(m + "Query/krav", [pg](benchmark::State& s) { Query_krav(s, pg); })->Unit(benchmark::kMicrosecond);
        caso(m + "Query/sql", [pg](benchmark::State& s) { Query_sql(s, pg); })->Unit(benchmark::kMicrosecond);
        struct Varredura {
            const char* nome;
            qint64 linhas;
            bool inteira;
        };
        // A limit of 0 stands for the whole table; only the 100,000-row walk is also done with
        // whole rows.
        for (const Varredura v : {Varredura{"Varre100k", 100000, false}, Varredura{"Varre100kInteira", 100000, true},
                                  Varredura{"VarreTudo", 0, false}}) {
            const std::string n = m + v.nome;
            caso(n + "/krav", [pg, v](benchmark::State& s) { Varre_krav(s, pg, v.linhas, v.inteira); })
                ->Unit(benchmark::kMillisecond)->Iterations(1);
            caso(n + "/sql", [pg, v](benchmark::State& s) { Varre_sql(s, pg, v.linhas, v.inteira); })
                ->Unit(benchmark::kMillisecond)->Iterations(1);
        }
        for (bool tx : {false, true}) {
            const std::string n = m + (tx ? "InclusoesEmTransacao" : "InclusoesConfirmadas");
            caso(n + "/krav", [pg, tx](benchmark::State& s) { Inclui_krav(s, pg, tx); })
                ->Unit(benchmark::kMillisecond)->Iterations(1);
            caso(n + "/sql", [pg, tx](benchmark::State& s) { Inclui_sql(s, pg, tx); })
                ->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    }
}

} // namespace

namespace krav::bench {
// Closes the connections of both engines. A second call does nothing, since deleting a null
// pointer has no effect, but a later base() would build everything again.
void encerra()
{
    delete g_base;
    g_base = nullptr;
}
} // namespace krav::bench

int main(int argc, char** argv)
{
    // Lives until main returns, so the Qt side is still up when encerra() closes the connections.
    QCoreApplication app(argc, argv);
    krav::bench::ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    // Generating and copying the company happens here, before any case is registered or timed.
    base();
    registra();
    krav::bench::RelatorRazoes rel;
    benchmark::RunSpecifiedBenchmarks(&rel);
    krav::bench::encerra();
    benchmark::Shutdown();
    return 0;
}
