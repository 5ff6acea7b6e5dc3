#include "data/banco.h"

#include <QHash>

#include <QCoreApplication>
#include <QLocale>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <sqlite3.h>
#include <libpq-fe.h>
#include "core/dialogos.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/resultado.h"
#include <QSqlDriver>
#include <cmath>
#include <unistd.h>

namespace krav {

namespace {

std::atomic<int> g_conexoes{0};

constexpr int kEsperaSqliteMs = 15000;
constexpr int kEsperaLiberacaoMs = 2000;

const QSet<QString>& reservadas()
{
    static const QSet<QString> r = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
        "between", "binary", "both", "case", "cast", "check", "collate", "collation", "column",
        "concurrently", "constraint", "create", "cross", "current_catalog", "current_date",
        "current_role", "current_schema", "current_time", "current_timestamp", "current_user",
        "default", "deferrable", "delete", "desc", "distinct", "do", "drop", "else", "end", "escape",
        "except", "exists", "false", "fetch", "for", "foreign", "freeze", "from", "full", "glob",
        "grant", "group", "having", "ilike", "in", "index", "initially", "inner", "insert",
        "intersect", "into", "is", "isnull", "join", "key", "lateral", "leading", "left", "like",
        "limit", "localtime", "localtimestamp", "match", "natural", "not", "notnull", "null",
        "offset", "on", "only", "or", "order", "outer", "overlaps", "placing", "primary", "raise",
        "references", "regexp", "returning", "right", "select", "session_user", "set", "similar",
        "some", "symmetric", "table", "tablesample", "then", "to", "trailing", "transaction",
        "true", "union", "unique", "update", "user", "using", "values", "variadic", "verbose",
        "when", "where", "window", "with",
    };
    return r;
}

qint64 inicioProcesso(qint64 pid)
{
    // Field 22 of /proc/<pid>/stat: start time in clock ticks since boot.
    // Together with the pid it tells a live owner from a reused pid.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const int fecha = s.lastIndexOf(')');
    if (fecha < 0)
        return -1;
    const QList<QByteArray> partes = s.mid(fecha + 2).split(' ');
    // After "pid (comm) " the fields start at number 3.
    if (partes.size() < 20)
        return -1;
    return partes[19].toLongLong();
}

QString nomeEstacao()
{
    static const QString n = QSysInfo::machineHostName();
    return n;
}

quint64 hash64(const QString& s)
{
    // FNV-1a over the UTF-8 bytes: stable across processes and runs.
    quint64 h = 1469598103934665603ULL;
    for (unsigned char c : s.toUtf8()) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace

ConfigPostgres ConfigPostgres::doAmbiente()
{
    ConfigPostgres c;
    auto le = [](const char* n, const QString& padrao) {
        const QByteArray v = qgetenv(n);
        return v.isEmpty() ? padrao : QString::fromLocal8Bit(v);
    };
    c.host = le("KRAV_PG_HOST", c.host);
    c.porta = le("KRAV_PG_PORT", QString::number(c.porta)).toInt();
    c.usuario = le("KRAV_PG_USUARIO", c.usuario);
    c.senha = le("KRAV_PG_SENHA", c.senha);
    c.banco = le("KRAV_PG_BANCO", c.banco);
    return c;
}

Motor motorDoAmbiente()
{
    const QString m = QString::fromLocal8Bit(qgetenv("KRAV_BANCO")).trimmed().toLower();
    return (m == "postgresql" || m == "postgres" || m == "pg") ? Motor::PostgreSQL : Motor::SQLite;
}

std::unique_ptr<Banco> Banco::abreSQLite(const QString& arquivo)
{
    std::unique_ptr<Banco> b(new Banco);
    b->motor_ = Motor::SQLite;
    b->local_ = arquivo;
    b->conexao_ = QStringLiteral("krav_%1").arg(++g_conexoes);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    b->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), b->conexao_);
    b->db_.setDatabaseName(arquivo);
    b->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaSqliteMs));
    if (!b->db_.open())
        throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                            .arg(arquivo, b->db_.lastError().text()));
    b->configura();
    return b;
}

std::unique_ptr<Banco> Banco::abrePostgres(const ConfigPostgres& cfg, const QString& esquema)
{
    static const QRegularExpression valido(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!valido.match(esquema).hasMatch())
        throw ErroBanco(QStringLiteral("Nome de esquema inválido: %1").arg(esquema));
    std::unique_ptr<Banco> b(new Banco);
    b->motor_ = Motor::PostgreSQL;
    b->local_ = esquema;
    b->conexao_ = QStringLiteral("krav_%1").arg(++g_conexoes);
    b->db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), b->conexao_);
    b->db_.setHostName(cfg.host);
    b->db_.setPort(cfg.porta);
    b->db_.setUserName(cfg.usuario);
    b->db_.setPassword(cfg.senha);
    b->db_.setDatabaseName(cfg.banco);
    if (!b->db_.open())
        throw ErroBanco(QStringLiteral("Não foi possível conectar ao PostgreSQL em %1:%2: %3")
                            .arg(cfg.host).arg(cfg.porta).arg(b->db_.lastError().text()));
    b->configura();
    return b;
}

void Banco::finalizaBrutas()
{
    for (auto* st : std::as_const(brutas_))
        sqlite3_finalize(st);
    brutas_.clear();
    ++geracaoBrutas_;
}

void Banco::consultaSqlite(const QString& sql, const QVariantList& valores,
                           const std::function<void(sqlite3_stmt*)>& linha)
{
    consultaSqlite(preparaSqlite(sql), valores, linha);
}

namespace {

// What each connection keeps for the statements on the C API: the
// PostgreSQL statements prepared (name per text), and the savepoint of an
// isolated write (Banco::isolaFalha) that goes on the wire with the next
// statement, and the release of the last one.
enum class Isolamento { Nenhum, Pendente, Aberto };
struct Direto {
    QHash<QString, QByteArray> preparadas;
    Isolamento isolamento = Isolamento::Nenhum;
    bool liberaIsolamento = false;
};

std::mutex g_diretoM;
std::unordered_map<const Banco*, std::unique_ptr<Direto>> g_direto;

Direto& direto(const Banco& b)
{
    std::lock_guard trava(g_diretoM);
    auto& d = g_direto[&b];
    if (!d)
        d = std::make_unique<Direto>();
    return *d;
}

sqlite3* sqliteDe(Banco& b)
{
    const QVariant h = b.db().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3* s = *static_cast<sqlite3* const*>(h.constData()))
            return s;
    throw ErroBanco(QStringLiteral("Conexão SQLite indisponível"));
}

PGconn* pgDe(Banco& b)
{
    // Qt names the handle's type after the struct behind the typedef.
    const QVariant h = b.db().driver()->handle();
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(h.constData());
    return nullptr;
}

} // namespace

sqlite3* Banco::conexaoSqlite()
{
    if (!sqlite_) {
        const QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            sqlite_ = *static_cast<sqlite3* const*>(h.data());
        if (!sqlite_)
            throw ErroBanco(QStringLiteral("Conexão SQLite indisponível"));
    }
    return sqlite_;
}

PGconn* Banco::conexaoPg()
{
    // Qt names the handle's type after the struct behind the typedef.
    const QVariant h = db_.driver()->handle();
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(h.constData());
    return nullptr;
}

sqlite3_stmt* Banco::preparaSqlite(const QString& sql)
{
    conexaoSqlite();
    sqlite3_stmt* st = brutas_.value(sql);
    if (!st) {
        const QByteArray texto = sql.toUtf8();
        if (sqlite3_prepare_v3(sqlite_, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
            != SQLITE_OK)
            throw ErroBanco(QString::fromUtf8(sqlite3_errmsg(sqlite_)));
        if (brutas_.size() > 200)
            finalizaBrutas();
        brutas_.insert(sql, st);
    }
    return st;
}

namespace {

// '?' outside quotes becomes $1, $2... as the extended protocol numbers them.
QByteArray posicionaisPg(const QString& sql)
{
    QString r;
    r.reserve(sql.size() + 16);
    QChar aspas;
    int n = 0;
    for (const QChar c : sql) {
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspas = c;
        } else if (c == QLatin1Char('?')) {
            r += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        r += c;
    }
    return r.toUtf8();
}

[[noreturn]] void lancaErroPg(PGresult* r, PGconn* pg, const QString& sql)
{
    const QByteArray estado = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    QString texto = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    PQclear(r);
    if (estado == "23505")
        throw ErroChaveDuplicada();
    throw ErroBanco(texto.isEmpty() ? QStringLiteral("Erro no banco de dados: %1").arg(sql) : texto);
}

} // namespace

bool Banco::consultaPg(const QString& sql, const QVariantList& valores,
                       const std::function<void(const pg_result*, int)>& linha)
{
    return krav::resultadoPg(*this, sql, valores, [&](const pg_result* r) {
        for (int i = 0, total = PQntuples(r); i < total; ++i)
            linha(r, i);
    });
}

namespace {
std::vector<QByteArray> antesDoProximo(Banco& b);
void abreIsolamentoPendente(Banco& b);
} // namespace

bool resultadoPg(Banco& b, const QString& sql, const QVariantList& valores,
                 const std::function<void(const pg_result*)>& usa)
{
    PGresult* r = executaPg(b, sql, valores);
    if (!r)
        return false;
    try {
        usa(r);
    } catch (...) {
        PQclear(r);
        throw;
    }
    PQclear(r);
    return true;
}

pg_result* executaPg(Banco& b, const QString& sql, const QVariantList& valores)
{
    PGconn* pg = pgDe(b);
    if (!pg)
        return nullptr;
    // A forward-only read of the Qt driver leaves its last rows (at least the
    // end of its result) on the connection. The driver drops them itself
    // when it runs the next statement, and so the same is done here: that
    // read, if ever resumed, ends where it stands, as it would through Qt.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        return nullptr;
    auto entrega = [&](PGresult* r) {
        const auto estado = PQresultStatus(r);
        if (estado != PGRES_TUPLES_OK && estado != PGRES_COMMAND_OK)
            lancaErroPg(r, pg, sql);
        return r;
    };
    if (valores.isEmpty()) {
        // Nothing to bind: one simple query, prepared by no one, carrying
        // the statements that had to go before it.
        QByteArray texto;
        for (const auto& a : antesDoProximo(b))
            texto += a + "; ";
        texto += sql.toUtf8();
        return entrega(PQexec(pg, texto.constData()));
    }
    QHash<QString, QByteArray>& preparadas = direto(b).preparadas;
    auto it = preparadas.find(sql);
    if (it == preparadas.end()) {
        if (preparadas.size() > 500) {
            for (const auto& nome : std::as_const(preparadas))
                PQclear(PQexec(pg, "DEALLOCATE " + nome));
            preparadas.clear();
        }
        static std::atomic<quint64> g_nomes{0};
        const QByteArray nome = "krav_p" + QByteArray::number(++g_nomes);
        PGresult* r = PQprepare(pg, nome.constData(), posicionaisPg(sql).constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            lancaErroPg(r, pg, sql);
        PQclear(r);
        it = preparadas.insert(sql, nome);
    }
    const int n = int(valores.size());
    const size_t total = size_t(std::max(n, 0));
    std::vector<QByteArray> textos(total);
    std::vector<const char*> ponteiros(total, nullptr);
    std::vector<int> tamanhos(total, 0), formatos(total, 0);
    for (int i = 0; i < n; ++i) {
        const QVariant v = b.paraMotor(valores[i]);
        if (!v.isValid() || v.isNull())
            continue;
        // An invalid date or time is no value, as the Qt driver sends it.
        if ((v.typeId() == QMetaType::QDate && !v.toDate().isValid())
            || (v.typeId() == QMetaType::QTime && !v.toTime().isValid())
            || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()))
            continue;
        QByteArray& t = textos[size_t(i)];
        switch (v.typeId()) {
        case QMetaType::Bool: t = v.toBool() ? "t" : "f"; break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: t = QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: t = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest); break;
        case QMetaType::QDate: t = v.toDate().toString(Qt::ISODate).toUtf8(); break;
        case QMetaType::QTime: t = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QDateTime: t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QByteArray:
            t = v.toByteArray();
            formatos[size_t(i)] = 1; // bytes as they are
            break;
        default: t = v.toString().toUtf8();
        }
        ponteiros[size_t(i)] = t.constData();
        tamanhos[size_t(i)] = int(t.size());
    }
    const std::vector<QByteArray> antes = antesDoProximo(b);
    PGresult* r = nullptr;
    if (antes.empty()) {
        r = PQexecPrepared(pg, it->constData(), n, ponteiros.data(), tamanhos.data(), formatos.data(), 0);
        if (PQresultStatus(r) == PGRES_FATAL_ERROR && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "0A000") == 0) {
            // A table it reads has changed its columns since the statement
            // was prepared: prepared again, at once outside a transaction.
            preparadas.erase(it);
            if (PQtransactionStatus(pg) == PQTRANS_IDLE) {
                PQclear(r);
                return executaPg(b, sql, valores);
            }
        }
    } else {
        // One round trip for all: the statements before go in a pipeline
        // with this one; the first failure is the one reported, the rest
        // of the pipeline being skipped by the server.
        if (!PQenterPipelineMode(pg))
            lancaErroPg(nullptr, pg, sql);
        bool enviou = true;
        for (const auto& a : antes)
            enviou = enviou && PQsendQueryParams(pg, a.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        enviou = enviou && PQsendQueryPrepared(pg, it->constData(), n, ponteiros.data(), tamanhos.data(),
                                               formatos.data(), 0);
        enviou = enviou && PQpipelineSync(pg);
        PGresult* falha = nullptr;
        if (enviou) {
            for (size_t k = 0; k <= antes.size(); ++k) {
                PGresult* x = PQgetResult(pg);
                while (PGresult* fim = PQgetResult(pg)) // each result ends with a null
                    PQclear(fim);
                const auto e = PQresultStatus(x);
                if (!falha && e != PGRES_TUPLES_OK && e != PGRES_COMMAND_OK && e != PGRES_PIPELINE_ABORTED) {
                    falha = x;
                } else if (k == antes.size() && !falha) {
                    r = x;
                } else {
                    PQclear(x);
                }
            }
            PQclear(PQgetResult(pg)); // the sync
        }
        PQexitPipelineMode(pg);
        if (!enviou || falha) {
            PQclear(r);
            lancaErroPg(falha, pg, sql);
        }
    }
    return entrega(r);
}

void ligaSqlite(Banco& banco, sqlite3_stmt* st, const QVariantList& valores)
{
    int i = 0;
    for (const auto& bruto : valores) {
        const QVariant v = banco.paraMotor(bruto);
        ++i;
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(st, i);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

void lancaErroSqlite(Banco& b)
{
    sqlite3* db = sqliteDe(b);
    const int ext = sqlite3_extended_errcode(db);
    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
        throw ErroChaveDuplicada();
    throw ErroBanco(QString::fromUtf8(sqlite3_errmsg(db)));
}

namespace {

// Statements handed to callers, with their connection and a number that
// tells a statement from a later one at the same address.
struct Proprias {
    std::mutex m;
    QHash<sqlite3_stmt*, std::pair<const Banco*, quint64>> dono;
    quint64 ultima = 0;
};

Proprias& proprias()
{
    static Proprias p;
    return p;
}

} // namespace

bool sqlitePropriaViva(sqlite3_stmt* st, quint64 serie)
{
    Proprias& p = proprias();
    std::lock_guard trava(p.m);
    auto it = p.dono.find(st);
    return it != p.dono.end() && it->second == serie;
}

sqlite3_stmt* preparaSqlitePropria(Banco& b, const QString& sql, quint64& serie)
{
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(sqliteDe(b), texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
        != SQLITE_OK)
        lancaErroSqlite(b);
    Proprias& p = proprias();
    std::lock_guard trava(p.m);
    serie = ++p.ultima;
    p.dono.insert(st, {&b, serie});
    return st;
}

void soltaSqlitePropria(sqlite3_stmt* st, quint64 serie)
{
    Proprias& p = proprias();
    std::lock_guard trava(p.m);
    auto it = p.dono.find(st);
    if (it == p.dono.end() || it->second != serie)
        return;
    p.dono.erase(it);
    sqlite3_finalize(st);
}

void Banco::consultaSqlite(sqlite3_stmt* st, const QVariantList& valores, const std::function<void(sqlite3_stmt*)>& linha)
{
    sqlite3_clear_bindings(st);
    ligaSqlite(*this, st, valores);
    int rc;
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            linha(st);
    } catch (...) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        lancaErroSqlite(*this);
}

Banco::~Banco()
{
    // Locks first: their release runs statements of its own.
    if (db_.isOpen()) {
        liberaPendentes();
        for (auto it = travasSqlite_.begin(); it != travasSqlite_.end(); ++it)
            tentaLiberar(it.key(), it.value());
    }
    esqueceRepetidasSqlite(*this, true);
    finalizaBrutas();
    {
        Proprias& p = proprias();
        std::lock_guard trava(p.m);
        for (auto it = p.dono.begin(); it != p.dono.end();) {
            if (it->first == this) {
                sqlite3_finalize(it.key());
                it = p.dono.erase(it);
            } else {
                ++it;
            }
        }
    }
    {
        std::lock_guard trava(g_diretoM);
        g_direto.erase(this);
    }
    preparadas_.clear();
    if (db_.isOpen())
        db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(conexao_);
}

void Banco::configura()
{
    if (sqlite()) {
        krav::roda(*this, QStringLiteral("PRAGMA journal_mode=WAL"));
        krav::roda(*this, QStringLiteral("PRAGMA synchronous=FULL"));
        krav::roda(*this, QStringLiteral("PRAGMA foreign_keys=OFF"));
        // Made here, never inside a chain that a rollback could take back.
        garanteTravas();
        registraDobraSqlite(conexaoSqlite());
    } else {
        krav::roda(*this, QStringLiteral("SET client_min_messages TO WARNING"));
        krav::roda(*this, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(local_));
        krav::roda(*this, QStringLiteral("SET search_path TO %1").arg(local_));
        if (!escalar(QStringLiteral("SELECT to_regprocedure('krav_dobra(text)') IS NOT NULL")).toBool()) {
            try {
                krav::roda(*this, ddlDobraPostgres());
            } catch (const ErroBanco&) {
                // Another station made it at the same moment.
                if (!escalar(QStringLiteral("SELECT to_regprocedure('krav_dobra(text)') IS NOT NULL")).toBool())
                    throw;
            }
        }
    }
}

QString Banco::nomeSql(const QString& nome) const
{
    if (reservadas().contains(nome.toLower()))
        return QLatin1Char('"') + nome.toLower() + QLatin1Char('"');
    return nome;
}

// ---------------------------------------------------------------- statements

QSqlQuery Banco::prepara(const QString& sql)
{
    abreIsolamentoPendente(*this);
    auto it = preparadas_.find(sql);
    if (it != preparadas_.end()) {
        it->finish();
        return *it;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        lancaErro(q, sql);
    if (preparadas_.size() > 200)
        preparadas_.clear();
    preparadas_.insert(sql, q);
    return q;
}

QVariant Banco::paraMotor(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QString: verificaTextoGravavel(*static_cast<const QString*>(v.constData())); return v;
    case QMetaType::QDate: return paraMotor(v, TipoCampo::Date);
    case QMetaType::QTime: return paraMotor(v, TipoCampo::Time);
    case QMetaType::QDateTime: return paraMotor(v, TipoCampo::DateTime);
    case QMetaType::Bool: return paraMotor(v, TipoCampo::Boolean);
    default: return v;
    }
}

QVariant Banco::paraMotor(const QVariant& v, TipoCampo tipo) const
{
    if (!v.isValid() || v.isNull()) {
        // A typed null, so PostgreSQL knows what it is getting.
        switch (tipo) {
        case TipoCampo::String:
        case TipoCampo::Memo: return QVariant(QMetaType(QMetaType::QString));
        case TipoCampo::Float:
        case TipoCampo::Currency:
        case TipoCampo::BCD: return QVariant(QMetaType(QMetaType::Double));
        case TipoCampo::Date: return sqlite() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QMetaType(QMetaType::QDate));
        case TipoCampo::Time: return sqlite() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QMetaType(QMetaType::QTime));
        case TipoCampo::DateTime: return sqlite() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QMetaType(QMetaType::QDateTime));
        case TipoCampo::Boolean: return sqlite() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(QMetaType(QMetaType::Bool));
        case TipoCampo::Blob: return QVariant(QMetaType(QMetaType::QByteArray));
        default: return QVariant(QMetaType(QMetaType::LongLong));
        }
    }
    switch (tipo) {
    case TipoCampo::Date: {
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return sqlite() ? QVariant(d.toString(Qt::ISODate)) : QVariant(d);
    }
    case TipoCampo::Time: {
        const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        return sqlite() ? QVariant(t.toString(QStringLiteral("HH:mm:ss.zzz"))) : QVariant(t);
    }
    case TipoCampo::DateTime: {
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        return sqlite() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QVariant(t);
    }
    case TipoCampo::Boolean:
        return sqlite() ? QVariant(v.toBool() ? 1 : 0) : QVariant(v.toBool());
    case TipoCampo::String:
    case TipoCampo::Memo: {
        QString s = v.toString();
        verificaTextoGravavel(s);
        return s;
    }
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
        return QVariant(v.toLongLong());
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return QVariant(v.toDouble());
    case TipoCampo::Blob:
        return QVariant(v.toByteArray());
    }
    return v;
}

QVariant Banco::doMotor(const QVariant& v, TipoCampo tipo)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (tipo) {
    case TipoCampo::String:
    case TipoCampo::Memo: {
        QString s = v.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
        return QVariant(v.toLongLong());
    case TipoCampo::Float:
        return QVariant(v.toDouble());
    case TipoCampo::Currency:
    case TipoCampo::BCD: {
        // Four decimals exactly, whatever the engine's representation.
        const double d = v.toDouble();
        return QVariant(std::round(d * 10000.0) / 10000.0);
    }
    case TipoCampo::Date:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return QVariant();
            return QVariant(QDate::fromString(s.left(10), Qt::ISODate));
        }
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        return QVariant(v.toDate());
    case TipoCampo::Time:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return QVariant();
            QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss.zzz"));
            if (!t.isValid())
                t = QTime::fromString(s, Qt::ISODate);
            return QVariant(t);
        }
        return QVariant(v.toTime());
    case TipoCampo::DateTime:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return QVariant();
            QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!t.isValid())
                t = QDateTime::fromString(s, Qt::ISODate);
            if (!t.isValid())
                t = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
            return QVariant(t);
        }
        return QVariant(v.toDateTime());
    case TipoCampo::Boolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().toLower();
            return QVariant(s == "1" || s == "t" || s == "true");
        }
        return QVariant(v.toBool());
    case TipoCampo::Blob:
        return QVariant(v.toByteArray());
    }
    return v;
}

// Both on the engine's own interface: the QSqlQuery only carries the rows.
QSqlQuery Banco::executa(const QString& sql, const QVariantList& valores)
{
    return krav::roda(*this, sql, valores).comoQSqlQuery();
}

QSqlQuery Banco::executaPreparada(const QString& sql, const QVariantList& valores)
{
    return krav::rodaPreparada(*this, sql, valores).comoQSqlQuery();
}

int executaDireto(Banco& b, const QString& sql, const QVariantList& valores)
{
    if (b.sqlite()) {
        b.consultaSqlite(b.preparaSqlite(sql), valores, [](sqlite3_stmt*) {});
        return sqlite3_changes(sqliteDe(b));
    }
    int n = 0;
    if (resultadoPg(b, sql, valores, [&](const pg_result* r) { n = std::atoi(PQcmdTuples(const_cast<PGresult*>(r))); }))
        return n;
    throw ErroBanco(QStringLiteral("Conexão PostgreSQL indisponível"));
}

// A column of a row as Qt's drivers give it: the engine's own type
// (SQLite's storage class; PostgreSQL's column type), a typed null.
QVariant valorSqlite(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)));
    default: {
        const QByteArray d = QByteArray(sqlite3_column_decltype(st, c)).toLower();
        if (d.contains("int"))
            return QVariant(QMetaType(QMetaType::LongLong));
        if (d == "real" || d == "double" || d == "float" || d.startsWith("numeric"))
            return QVariant(QMetaType(QMetaType::Double));
        return QVariant(QMetaType(QMetaType::QString));
    }
    }
}

QVariant valorPg(const pg_result* r, int linha, int c)
{
    const Oid tipo = PQftype(r, c);
    QMetaType::Type t = QMetaType::QString;
    switch (tipo) {
    case 16: t = QMetaType::Bool; break;
    case 17: t = QMetaType::QByteArray; break;
    case 20: t = QMetaType::LongLong; break;
    case 21:
    case 23:
    case 26: t = QMetaType::Int; break;
    case 700:
    case 701:
    case 1700: t = QMetaType::Double; break;
    case 1082: t = QMetaType::QDate; break;
    case 1083: t = QMetaType::QTime; break;
    case 1114:
    case 1184: t = QMetaType::QDateTime; break;
    default: break;
    }
    if (PQgetisnull(r, linha, c))
        return QVariant(QMetaType(t));
    const char* v = PQgetvalue(r, linha, c);
    const QString texto = QString::fromUtf8(v, PQgetlength(r, linha, c));
    switch (t) {
    case QMetaType::Bool: return QVariant(v[0] == 't');
    case QMetaType::LongLong: return QVariant(qint64(std::strtoll(v, nullptr, 10)));
    case QMetaType::Int: return QVariant(int(std::strtol(v, nullptr, 10)));
    case QMetaType::Double: return QVariant(std::strtod(v, nullptr));
    case QMetaType::QDate: return QVariant(QDate::fromString(texto, Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(texto, Qt::ISODateWithMs));
    case QMetaType::QDateTime: {
        QString iso = texto;
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        return QVariant(QDateTime::fromString(iso, Qt::ISODateWithMs));
    }
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char* u = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        QByteArray b(reinterpret_cast<const char*>(u), qsizetype(n));
        PQfreemem(u);
        return QVariant(b);
    }
    default: return QVariant(texto);
    }
}



QVariant Banco::escalar(const QString& sql, const QVariantList& valores)
{
    QVariant v;
    if (sqlite()) {
        sqlite3_stmt* st = preparaSqlite(sql);
        sqlite3_clear_bindings(st);
        ligaSqlite(*this, st, valores);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            v = valorSqlite(st, 0);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            lancaErroSqlite(*this);
        return v;
    }
    if (krav::resultadoPg(*this, sql, valores, [&](const pg_result* r) {
            if (PQntuples(r) > 0 && PQnfields(r) > 0)
                v = valorPg(r, 0, 0);
        }))
        return v;
    throw ErroBanco(QStringLiteral("Conexão PostgreSQL indisponível"));
}

void Banco::lancaErro(const QSqlQuery& q, const QString& sql) const
{
    const QSqlError e = q.lastError();
    const QString codigo = e.nativeErrorCode();
    const QString texto = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (codigo == QLatin1String("23505") || codigo == QLatin1String("1555") || codigo == QLatin1String("2067")
        || texto.contains(QLatin1String("UNIQUE constraint failed"))
        || texto.contains(QLatin1String("duplicate key value")))
        throw ErroChaveDuplicada();
    throw ErroBanco(texto.isEmpty() ? QStringLiteral("Erro no banco de dados: %1").arg(sql) : texto);
}

QString Banco::sentinela(TipoCampo t) const
{
    switch (t) {
    case TipoCampo::String:
    case TipoCampo::Memo: return QStringLiteral("''");
    case TipoCampo::Date:
        return sqlite() ? QStringLiteral("''") : QStringLiteral("DATE '-infinity'");
    case TipoCampo::Time:
        return sqlite() ? QStringLiteral("''") : QStringLiteral("TIME '00:00:00'");
    case TipoCampo::DateTime:
        return sqlite() ? QStringLiteral("''") : QStringLiteral("TIMESTAMP '-infinity'");
    case TipoCampo::Boolean:
        return sqlite() ? QStringLiteral("0") : QStringLiteral("FALSE");
    case TipoCampo::Blob:
        return sqlite() ? QStringLiteral("X''") : QStringLiteral("''::bytea");
    default: return QStringLiteral("0");
    }
}

QString expressaoOrdem(const Banco& b, const QString& coluna, TipoCampo t, bool podeSerNulo, bool semCaixa)
{
    QString e = podeSerNulo ? QStringLiteral("COALESCE(%1, %2)").arg(coluna, b.sentinela(t)) : coluna;
    if (semCaixa && tipoTexto(t))
        e = QStringLiteral("UPPER(%1)").arg(e);
    return e;
}

// -------------------------------------------------------------------- tables

QString Banco::tipoSql(const DefCampo& c, bool naChave) const
{
    const bool pg = !sqlite();
    QString t;
    switch (c.tipo) {
    case TipoCampo::String: t = pg ? QStringLiteral("VARCHAR(%1) COLLATE \"C\"").arg(c.tamanho) : QStringLiteral("TEXT"); break;
    case TipoCampo::Smallint: t = QStringLiteral("SMALLINT"); break;
    case TipoCampo::Integer: t = QStringLiteral("INTEGER"); break;
    case TipoCampo::AutoInc: t = pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("INTEGER"); break;
    case TipoCampo::Float: t = pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"); break;
    case TipoCampo::Currency:
    case TipoCampo::BCD: t = pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("NUMERIC"); break;
    case TipoCampo::Date: t = pg ? QStringLiteral("DATE") : QStringLiteral("TEXT"); break;
    case TipoCampo::Time: t = pg ? QStringLiteral("TIME") : QStringLiteral("TEXT"); break;
    case TipoCampo::DateTime: t = pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT"); break;
    case TipoCampo::Boolean: t = pg ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER"); break;
    case TipoCampo::Memo: t = pg ? QStringLiteral("TEXT COLLATE \"C\"") : QStringLiteral("TEXT"); break;
    case TipoCampo::Blob: t = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"); break;
    }
    if (naChave) {
        // Key fields never hold NULL: an empty key part is '' or 0, so keys
        // stay unique and ordered on both engines.
        t += QStringLiteral(" NOT NULL");
        if (tipoTexto(c.tipo))
            t += QStringLiteral(" DEFAULT ''");
        else if (tipoNumerico(c.tipo) && c.tipo != TipoCampo::AutoInc)
            t += QStringLiteral(" DEFAULT 0");
    }
    return t;
}

QString Banco::nomeIndiceSql(const DefTabela& t, int n) const
{
    return QStringLiteral("%1__ix%2").arg(t.nome.toLower()).arg(n);
}

QStringList Banco::ddl(const DefTabela& t, bool temporaria) const
{
    QStringList r;
    QStringList cols;
    if (t.chave.isEmpty()) {
        // Rows of a keyless table keep the order they were written in.
        cols << (sqlite() ? QStringLiteral("seq_fisica INTEGER PRIMARY KEY")
                          : QStringLiteral("seq_fisica BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    }
    for (const auto& c : t.campos)
        cols << nomeSql(c.nome) + QLatin1Char(' ') + tipoSql(c, t.naChave(c.nome));
    if (!t.chave.isEmpty()) {
        QStringList k;
        for (const auto& c : t.chave)
            k << nomeSql(c);
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(k.join(QStringLiteral(", ")));
    }
    r << QStringLiteral("CREATE %1TABLE %2 (%3)")
             .arg(temporaria ? QStringLiteral("TEMP ") : QString(), nomeSql(t.nome), cols.join(QStringLiteral(", ")));
    int n = 0;
    for (const auto& ix : t.indices) {
        ++n;
        QStringList e;
        for (const auto& cn : ix.campos) {
            const DefCampo* c = t.campo(cn);
            if (!c)
                throw ErroBanco(QStringLiteral("Índice %1 da tabela %2 cita o campo inexistente %3").arg(ix.nome, t.nome, cn));
            e << expressaoOrdem(*this, nomeSql(c->nome), c->tipo, !t.naChave(c->nome), ix.semCaixa);
        }
        // The primary key ends every index so cursor orders are total.
        const QStringList resto = t.chave.isEmpty() ? QStringList{QStringLiteral("seq_fisica")} : t.chave;
        for (const auto& k : resto) {
            bool ja = false;
            for (const auto& cn : ix.campos)
                ja = ja || cn.compare(k, Qt::CaseInsensitive) == 0;
            if (!ja)
                e << nomeSql(k);
        }
        r << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                 .arg(ix.unico ? QStringLiteral("UNIQUE ") : QString(), nomeIndiceSql(t, n), nomeSql(t.nome),
                      e.join(QStringLiteral(", ")));
    }
    return r;
}

bool Banco::existeTabela(const QString& nome)
{
    if (sqlite()) {
        return escalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?) "
                                      "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                       {nome, nome})
            .isValid();
    }
    return escalar(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {nome.toLower()}).toBool();
}

void Banco::garanteTabela(const DefTabela& t)
{
    const QString k = t.nome.toLower();
    if (conhecidas_.contains(k))
        return;
    if (!existeTabela(t.nome)) {
        Transacao tr(*this);
        for (const auto& s : ddl(t))
            krav::roda(*this, s);
        tr.confirma();
    } else {
        // Older databases may lack columns added to the catalogue since.
        QSet<QString> existentes;
        QHash<QString, int> larguras; // PostgreSQL text columns: their declared size
        if (sqlite()) {
            Resultado q = krav::roda(*this, QStringLiteral("PRAGMA table_info(%1)").arg(nomeSql(t.nome)));
            while (q.proxima())
                existentes.insert(q.valor(1).toString().toLower());
        } else {
            Resultado q = krav::roda(*this, QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                              "WHERE table_schema = current_schema() AND table_name = ?"),
                               {t.nome.toLower()});
            while (q.proxima()) {
                existentes.insert(q.valor(0).toString().toLower());
                if (!q.nulo(1))
                    larguras.insert(q.valor(0).toString().toLower(), q.valor(1).toInt());
            }
        }
        if (!existentes.isEmpty()) {
            for (const auto& c : t.campos) {
                const QString nome = c.nome.toLower();
                if (!existentes.contains(nome))
                    krav::roda(*this, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(nomeSql(t.nome), nomeSql(c.nome), tipoSql(c, false)));
                else if (c.tipo == TipoCampo::String && larguras.contains(nome) && larguras.value(nome) < c.tamanho)
                    // A text field the catalogue has since widened (SQLite
                    // keeps no size); never narrowed, so nothing is cut.
                    krav::roda(*this, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                                .arg(nomeSql(t.nome), nomeSql(c.nome), tipoSql(c, false)));
            }
            const QStringList d = ddl(t);
            for (int i = 1; i < d.size(); ++i)
                krav::roda(*this, d[i]);
        }
    }
    conhecidas_.insert(k);
}

void Banco::criaTabelaTemporaria(const DefTabela& t)
{
    // Only this connection's own work table is ever emptied: a company
    // table of the same name is never touched.
    const bool temporariaExiste = sqlite()
        ? escalar(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                  {t.nome}).isValid()
        : escalar(QStringLiteral("SELECT 1 FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND relname = ?"),
                  {t.nome.toLower()}).isValid();
    if (temporariaExiste) {
        krav::roda(*this, QStringLiteral("DELETE FROM %1.%2").arg(sqlite() ? QStringLiteral("temp") : QStringLiteral("pg_temp"),
                                                      nomeSql(t.nome)));
        conhecidas_.insert(t.nome.toLower());
        return;
    }
    if (existeTabela(t.nome))
        throw ErroBanco(QStringLiteral("A tabela de trabalho %1 tem o nome de uma tabela da empresa").arg(t.nome));
    const QStringList d = ddl(t, true);
    krav::roda(*this, d[0]);
    // Index names of TEMP tables live in the temp schema of this connection.
    for (int i = 1; i < d.size(); ++i) {
        QString s = d[i];
        if (sqlite())
            s.replace(QStringLiteral("INDEX IF NOT EXISTS "), QStringLiteral("INDEX IF NOT EXISTS temp."));
        krav::roda(*this, s);
    }
    conhecidas_.insert(t.nome.toLower());
}

void Banco::apagaTabela(const QString& nome)
{
    krav::roda(*this, QStringLiteral("DROP TABLE IF EXISTS %1").arg(nomeSql(nome)));
    conhecidas_.remove(nome.toLower());
}

// -------------------------------------------------------------- transactions

void Banco::inicia()
{
    liberaPendentes();
    const int nivel = nivelTransacao_ + 1;
    if (nivel == 1) {
        // IMMEDIATE takes the write lock at once, so a chain of posts never
        // fails half-way because another station began writing first.
        krav::executaDireto(*this, sqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        // A savepoint under the whole chain lets a rollback write back this
        // process's lock rows before the write lock is let go.
        if (sqlite())
            krav::executaDireto(*this, QStringLiteral("SAVEPOINT krav_1"));
        diarioTravas_.clear();
        inicioNivel_.clear();
    } else {
        krav::executaDireto(*this, QStringLiteral("SAVEPOINT krav_%1").arg(nivel));
    }
    inicioNivel_.push_back(diarioTravas_.size());
    nivelTransacao_ = nivel;
    if (nivel == 1)
        seguraMensagens();
}

void Banco::isolaFalha(const std::function<void()>& escrita)
{
    if (sqlite() || nivelTransacao_ == 0) {
        escrita();
        return;
    }
    Direto& d = direto(*this);
    if (d.isolamento != Isolamento::Nenhum || !conexaoPg()) {
        // A write isolated inside another one takes a level of its own.
        Transacao t(*this);
        escrita();
        t.confirma();
        return;
    }
    // The savepoint goes on the wire with the write's first statement and
    // its release with the next statement after the write (or is taken by
    // the end of the level), so an isolated post costs one round trip.
    d.isolamento = Isolamento::Pendente;
    try {
        escrita();
    } catch (...) {
        const bool aberto = d.isolamento == Isolamento::Aberto;
        d.isolamento = Isolamento::Nenhum;
        if (aberto)
            krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_iso; RELEASE SAVEPOINT krav_iso"));
        throw;
    }
    d.liberaIsolamento = d.isolamento == Isolamento::Aberto;
    d.isolamento = Isolamento::Nenhum;
}

namespace {

std::vector<QByteArray> antesDoProximo(Banco& b)
{
    std::vector<QByteArray> r;
    Direto& d = direto(b);
    if (b.nivelTransacao() == 0) {
        d.liberaIsolamento = false;
        return r;
    }
    // In a failed transaction only its rollback may run: the release is
    // taken by that rollback, and a savepoint could not be made.
    if (PGconn* pg = pgDe(b); pg && PQtransactionStatus(pg) == PQTRANS_INERROR) {
        d.liberaIsolamento = false;
        return r;
    }
    if (d.liberaIsolamento)
        r.push_back(QByteArrayLiteral("RELEASE SAVEPOINT krav_iso"));
    d.liberaIsolamento = false;
    if (d.isolamento == Isolamento::Pendente) {
        r.push_back(QByteArrayLiteral("SAVEPOINT krav_iso"));
        d.isolamento = Isolamento::Aberto;
    }
    return r;
}

// A statement through Qt's driver cannot carry them: they go first.
void abreIsolamentoPendente(Banco& b)
{
    if (b.sqlite())
        return;
    Direto& d = direto(b);
    if (d.isolamento != Isolamento::Pendente && !d.liberaIsolamento)
        return;
    PGconn* pg = pgDe(b);
    if (!pg)
        return;
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    QByteArray texto;
    for (const auto& a : antesDoProximo(b))
        texto += a + "; ";
    if (texto.isEmpty())
        return;
    PGresult* r = PQexec(pg, texto.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        lancaErroPg(r, pg, QString::fromUtf8(texto));
    PQclear(r);
}

} // namespace

bool Banco::transacaoPerdida()
{
    // The engine may end a transaction on its own: SQLite after some
    // errors (disk full, I/O), PostgreSQL after any failed statement that
    // no savepoint caught, when COMMIT would silently become ROLLBACK.
    if (sqlite())
        return sqlite3_get_autocommit(conexaoSqlite()) != 0;
    PGconn* pg = conexaoPg();
    if (!pg)
        return false;
    // A Qt read still streaming says nothing of the transaction: its rest is
    // dropped first, as the next statement through Qt would drop it.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    const auto estado = PQtransactionStatus(pg);
    return estado == PQTRANS_IDLE || estado == PQTRANS_INERROR;
}

void Banco::fimDaTransacao()
{
    nivelTransacao_ = 0;
    Direto& d = direto(*this);
    d.isolamento = Isolamento::Nenhum;
    d.liberaIsolamento = false;
    inicioNivel_.clear();
    diarioTravas_.clear();
    liberaMensagens();
    liberaPendentes();
}

void Banco::confirma()
{
    if (nivelTransacao_ <= 0)
        return;
    if (nivelTransacao_ > 1) {
        krav::executaDireto(*this, QStringLiteral("RELEASE SAVEPOINT krav_%1").arg(nivelTransacao_));
        --nivelTransacao_;
        inicioNivel_.pop_back();
        return;
    }
    if (transacaoPerdida()) {
        try {
            if (!sqlite())
                krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
            refazTravasSqlite(0);
        } catch (...) {
        }
        fimDaTransacao();
        throw ErroBanco(QStringLiteral("A transação foi desfeita pelo banco de dados; nada foi gravado."));
    }
    krav::executaDireto(*this, QStringLiteral("COMMIT"));
    fimDaTransacao();
}

void Banco::desfaz()
{
    if (nivelTransacao_ <= 0)
        return;
    // A table created in the level being undone is gone with it.
    conhecidas_.clear();
    const size_t inicio = inicioNivel_.back();
    const bool houveTravas = diarioTravas_.size() > inicio;
    if (nivelTransacao_ > 1) {
        krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_%1").arg(nivelTransacao_));
        krav::executaDireto(*this, QStringLiteral("RELEASE SAVEPOINT krav_%1").arg(nivelTransacao_));
        --nivelTransacao_;
        inicioNivel_.pop_back();
        if (houveTravas)
            refazTravasSqlite(inicio);
        return;
    }
    try {
        if (transacaoPerdida()) {
            // A failed PostgreSQL transaction stays open until rolled back.
            if (!sqlite())
                krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
            refazTravasSqlite(0);
        } else if (houveTravas) {
            krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_1"));
            refazTravasSqlite(0);
            krav::executaDireto(*this, QStringLiteral("COMMIT"));
        } else {
            krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
        }
    } catch (...) {
        try {
            if (!transacaoPerdida())
                krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        fimDaTransacao();
        throw;
    }
    fimDaTransacao();
}

// ------------------------------------------------------ other company tables

QString Banco::anexa(const QString& local)
{
    if (!sqlite()) {
        static const QRegularExpression valido(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        if (!valido.match(local).hasMatch())
            throw ErroBanco(QStringLiteral("Nome de esquema inválido: %1").arg(local));
        return local + QLatin1Char('.');
    }
    const QString apelido = QStringLiteral("emp%1").arg(hash64(QFileInfo(local).absoluteFilePath()) % 100000000ULL);
    if (anexos_.value(apelido) == 0)
        krav::roda(*this, QStringLiteral("ATTACH DATABASE ? AS %1").arg(apelido), {QFileInfo(local).absoluteFilePath()});
    anexos_[apelido]++;
    return apelido + QLatin1Char('.');
}

void Banco::desanexa(const QString& local)
{
    if (!sqlite())
        return;
    const QString apelido = QStringLiteral("emp%1").arg(hash64(QFileInfo(local).absoluteFilePath()) % 100000000ULL);
    if (anexos_.value(apelido) <= 0)
        return;
    if (--anexos_[apelido] == 0) {
        preparadas_.clear();
        esqueceRepetidasSqlite(*this, false);
        finalizaBrutas();
        krav::roda(*this, QStringLiteral("DETACH DATABASE %1").arg(apelido));
    }
}

// -------------------------------------------------------------- record locks

void Banco::garanteTravas()
{
    if (travasProntas_ || !sqlite())
        return;
    krav::roda(*this, QStringLiteral("CREATE TABLE IF NOT EXISTS krav_travas (tabela TEXT NOT NULL, chave TEXT NOT NULL, "
                           "estacao TEXT NOT NULL, pid INTEGER NOT NULL, inicio INTEGER NOT NULL, dono INTEGER NOT NULL, "
                           "momento TEXT, PRIMARY KEY (tabela, chave))"));
    travasProntas_ = true;
}

bool Banco::donoVivo(const QString& estacao, qint64 pid, qint64 inicio) const
{
    if (estacao != nomeEstacao())
        return true; // another host: we cannot tell, so keep its lock
    const qint64 atual = inicioProcesso(pid);
    return atual >= 0 && atual == inicio;
}

bool Banco::travaRegistro(const QString& tabela, const QString& chave, quint64 dono)
{
    liberaPendentes();
    const QString t = tabela.toLower();
    const QString id = t + QLatin1Char('|') + chave;
    if (!sqlite()) {
        // Advisory locks are per session and re-entrant within it: our own
        // table keeps two cursors of this process exclusive of each other.
        auto it = donosPg_.find(id);
        if (it != donosPg_.end())
            return it.value() == dono;
        const qint64 k = qint64(hash64(local_ + QLatin1Char('.') + id));
        if (!escalar(QStringLiteral("SELECT pg_try_advisory_lock(?)"), {k}).toBool())
            return false;
        donosPg_.insert(id, dono);
        return true;
    }
    auto meu = travasSqlite_.find(id);
    if (meu != travasSqlite_.end())
        return meu.value() == dono;
    garanteTravas();
    // Each statement stands alone, so inside a caller's transaction the
    // lock joins it and outside it commits at once; a refused lock writes
    // nothing either way.
    const qint64 pid = getpid();
    static const qint64 meuInicio = inicioProcesso(getpid());
    const QVariantList linha{t, chave, nomeEstacao(), pid, meuInicio, qint64(dono),
                             QDateTime::currentDateTime().toString(Qt::ISODate)};
    static const QString insere = QStringLiteral(
        "INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES (?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (tabela, chave) DO NOTHING");
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        if (krav::executaDireto(*this, insere, linha) == 1) {
            travasSqlite_.insert(id, dono);
            if (nivelTransacao_ > 0)
                diarioTravas_.push_back(id);
            return true;
        }
        bool achou = false;
        QString est;
        qint64 opid = 0, oini = 0;
        consultaSqlite(QStringLiteral("SELECT estacao, pid, inicio FROM krav_travas WHERE tabela = ? AND chave = ?"),
                       {t, chave}, [&](sqlite3_stmt* st) {
                           achou = true;
                           est = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                           opid = sqlite3_column_int64(st, 1);
                           oini = sqlite3_column_int64(st, 2);
                       });
        if (!achou)
            continue; // released in between
        if ((est == nomeEstacao() && opid == pid && oini == meuInicio) || donoVivo(est, opid, oini))
            return false;
        // The owner no longer runs: its row is taken over.
        krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE tabela = ? AND chave = ? AND estacao = ? AND pid = ? AND inicio = ?"),
                {t, chave, est, opid, oini});
    }
    return false;
}

bool Banco::tentaLiberar(const QString& id, quint64 dono)
{
    try {
        if (!sqlite()) {
            escalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {qint64(hash64(local_ + QLatin1Char('.') + id))});
            return true;
        }
        const int barra = id.indexOf(QLatin1Char('|'));
        // A release waits less than other writes: it is kept and retried
        // anyway, and Cancel or Close should not hang on a busy database.
        struct Espera {
            sqlite3* db;
            explicit Espera(sqlite3* d, int ms) : db(d) { sqlite3_busy_timeout(db, ms); }
            ~Espera() { sqlite3_busy_timeout(db, kEsperaSqliteMs); }
        } espera(conexaoSqlite(), kEsperaLiberacaoMs);
        krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE tabela = ? AND chave = ? AND estacao = ? AND pid = ? AND dono = ?"),
                {id.left(barra), id.mid(barra + 1), nomeEstacao(), qint64(getpid()), qint64(dono)});
        if (nivelTransacao_ > 0)
            diarioTravas_.push_back(id);
        return true;
    } catch (const ErroBanco& e) {
        qWarning("Liberação de trava adiada (%s): %s", qPrintable(id), qPrintable(e.mensagem()));
        return false;
    }
}

void Banco::liberaPendentes()
{
    if (pendentes_.empty())
        return;
    auto fila = std::move(pendentes_);
    pendentes_.clear();
    for (size_t i = 0; i < fila.size(); ++i) {
        if (!tentaLiberar(fila[i].first, fila[i].second)) {
            pendentes_.insert(pendentes_.end(), fila.begin() + qsizetype(i), fila.end());
            return;
        }
    }
}

void Banco::liberaRegistro(const QString& tabela, const QString& chave, quint64 dono)
{
    const QString id = tabela.toLower() + QLatin1Char('|') + chave;
    QHash<QString, quint64>& meus = sqlite() ? travasSqlite_ : donosPg_;
    auto it = meus.find(id);
    if (it == meus.end() || it.value() != dono)
        return;
    meus.erase(it);
    liberaPendentes();
    if (!pendentes_.empty() || !tentaLiberar(id, dono))
        pendentes_.emplace_back(id, dono);
}

void Banco::liberaTudo(quint64 dono)
{
    QHash<QString, quint64>& meus = sqlite() ? travasSqlite_ : donosPg_;
    QStringList ids;
    for (auto it = meus.begin(); it != meus.end(); ++it)
        if (it.value() == dono)
            ids << it.key();
    for (const auto& id : ids) {
        const int barra = id.indexOf(QLatin1Char('|'));
        liberaRegistro(id.left(barra), id.mid(barra + 1), dono);
    }
}

void Banco::refazTravasSqlite(size_t desde)
{
    if (!sqlite() || !travasProntas_)
        return;
    // Every id touched since `desde` goes back to what this process holds.
    QSet<QString> vistos;
    const qint64 pid = getpid();
    static const qint64 meuInicio = inicioProcesso(getpid());
    for (size_t i = desde; i < diarioTravas_.size(); ++i) {
        const QString& id = diarioTravas_[i];
        if (vistos.contains(id))
            continue;
        vistos.insert(id);
        const int barra = id.indexOf(QLatin1Char('|'));
        const QString t = id.left(barra), chave = id.mid(barra + 1);
        auto it = travasSqlite_.find(id);
        if (it == travasSqlite_.end()) {
            krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE tabela = ? AND chave = ? AND estacao = ? AND pid = ?"),
                    {t, chave, nomeEstacao(), pid});
        } else {
            krav::executaDireto(*this, QStringLiteral("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (tabela, chave) DO NOTHING"),
                    {t, chave, nomeEstacao(), pid, meuInicio, qint64(it.value()),
                     QDateTime::currentDateTime().toString(Qt::ISODate)});
        }
    }
    diarioTravas_.resize(desde);
}

qint64 Banco::incrementaContador(const QString& tabela, const QStringList& camposChave, const QVariantList& chave,
                                 const QString& campo, qint64 incremento, int esperaMs)
{
    const DefTabela& def = Catalogo::global().obtem(tabela);
    garanteTabela(def);
    QStringList partes;
    QStringList cond;
    for (int i = 0; i < camposChave.size(); ++i) {
        partes << chave.value(i).toString();
        cond << nomeSql(camposChave[i]) + QStringLiteral(" = ?");
    }
    const QString textoChave = partes.join(QLatin1Char('|'));
    static std::atomic<quint64> donoContador{0xC0000000ULL};
    const quint64 dono = ++donoContador;
    // Inside a chain on SQLite this connection holds the write lock the
    // lock's holder needs to finish, so waiting could only end in timeout.
    if (sqlite() && nivelTransacao_ > 0)
        esperaMs = 0;
    QElapsedTimer relogio;
    relogio.start();
    while (!travaRegistro(tabela, textoChave, dono)) {
        if (relogio.elapsed() >= esperaMs)
            throw ErroRegistroBloqueado();
        QThread::msleep(5);
    }
    qint64 novo = 0;
    try {
        Transacao tr(*this);
        QVariantList vals;
        for (int i = 0; i < camposChave.size(); ++i) {
            const DefCampo* c = def.campo(camposChave[i]);
            vals << paraMotor(chave.value(i), c ? c->tipo : TipoCampo::Integer);
        }
        const QString where = cond.join(QStringLiteral(" AND "));
        const QVariant atual = escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                           .arg(nomeSql(campo), nomeSql(def.nome), where,
                                                sqlite() ? QString() : QStringLiteral(" FOR UPDATE")),
                                       vals);
        if (!atual.isValid())
            throw ErroBanco(QStringLiteral("Registro de numeração não encontrado em %1").arg(def.nome));
        novo = atual.toLongLong() + incremento;
        QVariantList upd{novo};
        upd += vals;
        krav::executaDireto(*this, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(nomeSql(def.nome), nomeSql(campo), where), upd);
        tr.confirma();
    } catch (...) {
        liberaRegistro(tabela, textoChave, dono);
        throw;
    }
    liberaRegistro(tabela, textoChave, dono);
    return novo;
}

} // namespace krav
