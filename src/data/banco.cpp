/*
 * Opens a SQLite file or a PostgreSQL schema as a connection and puts both behind the same calls.
 * A Banco comes from abreSQLite or abrePostgres, which open the connection and run configura
 * before handing it out. Values go to the engine through paraMotor and come back through doMotor,
 * so callers work with the same types on either engine. Prepared statements are kept for reuse,
 * and those stores have to be emptied before a database is detached or the connection closed.
 * Databases of other companies are attached and counted by anexa and desanexa.
 */
#include "data/banco.h"
#include "data/sem_valor.h"
#include "data/data_iso.h"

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
#include <QVarLengthArray>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <sqlite3.h>
#include <libpq-fe.h>
#include "core/dialogos.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/motor_conexao.h"
#include "data/motor_interno.h"
#include "data/resultado.h"
#include <QSqlDriver>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace krav {

namespace {

// Numbers the Qt connection names. Qt finds connections by name across the whole process, so two
// open Bancos must not share one; the atomic keeps the numbers distinct between threads.
std::atomic<int> g_conexoes{0};

// Words nomeSql must quote, one list for both engines. Entries are in lower case because the
// lookup folds the name first; an entry with a capital would not be found.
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

} // namespace

qint64 inicioProcesso(qint64 pid)
{
    // Field 22 of /proc/<pid>/stat: start time in clock ticks since boot.
    // Together with the pid it tells a live owner from a reused pid.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // The command name stands in parentheses and may itself hold blanks or ")", so the split
    // starts after the last one.
    const int fecha = s.lastIndexOf(')');
    if (fecha < 0)
        return -1;
    const QList<QByteArray> partes = s.mid(fecha + 2).split(' ');
    // After "pid (comm) " the fields start at number 3.
    if (partes.size() < 20)
        return -1;
    // partes[0] is field 3, so field 22 is at index 22 - 3 = 19.
    return partes[19].toLongLong();
}

namespace {

// Signal 0 delivers nothing and only checks that the process can be reached. Zero and negative
// numbers are refused first because kill takes them as process groups, and a number that does not
// survive the cast to pid_t would ask about some other process.
bool processoExiste(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Refused for lack of rights, the process is there all the same.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

SondaProcesso& sondaAtual()
{
    static SondaProcesso s{inicioProcesso, processoExiste};
    return s;
}

} // namespace

const SondaProcesso& sondaProcesso() { return sondaAtual(); }

// Puts another pair of probes in place and returns the former one, so the caller can put it back
// with a second call.
SondaProcesso trocaSondaProcesso(const SondaProcesso& s)
{
    const SondaProcesso antes = sondaAtual();
    sondaAtual() = s;
    return antes;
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
    // Read as unsigned char: a signed byte above 0x7f would be sign-extended and change the high
    // bits of h as well.
    for (unsigned char c : s.toUtf8()) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}


ConfigPostgres ConfigPostgres::doAmbiente()
{
    ConfigPostgres c;
    // An unset variable and an empty one both keep the default the structure already has.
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

// Only the three spellings of PostgreSQL select it, in any case and with blanks around; an unset
// variable or any other text gives SQLite.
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
    // SQLite creates a missing file but not the folder it goes in.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    b->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), b->conexao_);
    b->db_.setDatabaseName(arquivo);
    // Qt reads the options when it opens the connection, so they must be set before open. The
    // timeout makes a statement wait for another connection's lock instead of failing at once.
    b->db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaSqliteMs));
    if (!b->db_.open())
        throw ErroBanco(QStringLiteral("Não foi possível abrir o banco de dados %1: %2")
                            .arg(arquivo, b->db_.lastError().text()));
    b->configura();
    return b;
}

std::unique_ptr<Banco> Banco::abrePostgres(const ConfigPostgres& cfg, const QString& esquema)
{
    // Checked before anything is opened, because configura writes the name unquoted into CREATE
    // SCHEMA and SET search_path, where it cannot be a bound value.
    static const QRegularExpression valido(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!valido.match(esquema).hasMatch())
        throw ErroBanco(QStringLiteral("Nome de esquema inválido: %1").arg(esquema));
    std::unique_ptr<Banco> b(new Banco);
    b->motor_ = Motor::PostgreSQL;
    b->local_ = esquema;
    direto(*b).cfgPg = cfg;
    b->conexao_ = QStringLiteral("krav_%1").arg(++g_conexoes);
    b->db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), b->conexao_);
    b->db_.setHostName(cfg.host);
    b->db_.setPort(cfg.porta);
    b->db_.setUserName(cfg.usuario);
    b->db_.setPassword(cfg.senha);
    b->db_.setDatabaseName(cfg.banco);
    // On failure the unique_ptr destroys the half-made Banco, and its destructor takes the
    // connection name out of Qt's list.
    if (!b->db_.open())
        throw ErroBanco(QStringLiteral("Não foi possível conectar ao PostgreSQL em %1:%2: %3")
                            .arg(cfg.host).arg(cfg.porta).arg(b->db_.lastError().text()));
    b->configura();
    return b;
}

Banco::~Banco()
{
    // Locks first: their release runs statements of its own.
    if (db_.isOpen()) {
        liberaPendentes();
        for (auto it = travasSqlite_.cbegin(); it != travasSqlite_.cend(); ++it)
            tentaLiberar({IdTrava{it.key(), it->tabela, it->chave}}, it->dono);
    }
    // SQLite does not close a connection while statements prepared on it are still unfinalized, so
    // the kept ones go before db_.close().
    esqueceRepetidasSqlite(*this, true);
    finalizaBrutas();
    soltaPropriasDe(*this);
    esqueceDireto(*this);
    preparadas_.clear();
    if (db_.isOpen())
        db_.close();
    // removeDatabase expects that nothing still refers to the connection, so this handle is
    // emptied first, as the queries in preparadas_ were above.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(conexao_);
}

// Prepares a connection just opened and can run on each one: what already exists in the database
// is left as it is. For PostgreSQL the order matters, since the schema must exist and be in the
// search path before krav_dobra is looked up or created without a schema name.
void Banco::configura()
{
    if (sqlite()) {
        ajustaConexaoSqlite(conexaoSqlite());
        // Made here, never inside a chain that a rollback could take back.
        garanteTravas();
    } else {
        krav::roda(*this, QStringLiteral("SET client_min_messages TO WARNING"));
        try {
            krav::roda(*this, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(local_));
        } catch (const ErroBanco&) {
            // Another station's first connection made it at the same moment.
            if (!escalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {local_}).isValid())
                throw;
        }
        krav::roda(*this, QStringLiteral("SET search_path TO %1").arg(local_));
        // to_regprocedure gives null instead of an error when the function is missing, so the test
        // itself cannot fail for that reason.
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

// Returns the name ready to be written into a statement, quoted only when it is a reserved word.
// The quoted form is in lower case because PostgreSQL folds unquoted names that way and the two
// must meet: "Order" becomes "order" inside quotes, while "Cod_Reduz" comes back unchanged.
QString Banco::nomeSql(const QString& nome) const
{
    // Every name of every statement built comes through here: an ASCII
    // name (all of the catalogue's) is folded on the stack and looked up
    // without a copy; any other takes the general folding.
    QVarLengthArray<QChar, 64> baixa(nome.size());
    for (qsizetype i = 0; i < nome.size(); ++i) {
        char16_t c = nome.at(i).unicode();
        if (c > 0x7f) {
            if (reservadas().contains(nome.toLower()))
                return QLatin1Char('"') + nome.toLower() + QLatin1Char('"');
            return nome;
        }
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        baixa[i] = QChar(c);
    }
    // This string borrows the stack buffer and serves only for the lookup; the returned name is
    // built from a copy of its own.
    const QString chave = QString::fromRawData(baixa.constData(), baixa.size());
    if (reservadas().contains(chave))
        return QLatin1Char('"') + QString(baixa.constData(), baixa.size()) + QLatin1Char('"');
    return nome;
}

// ---------------------------------------------------------------- statements

QSqlQuery Banco::prepara(const QString& sql)
{
    abreIsolamentoPendente(*this);
    marcaEscrita(*this); // run later by Qt's driver, unseen by the C API's count
    auto it = preparadas_.find(sql);
    // Copies of a QSqlQuery share one result. Asking for the same text again therefore ends the
    // rows an earlier caller may still be reading from it, and the values bound before are to be
    // bound anew.
    if (it != preparadas_.end()) {
        it->finish();
        return *it;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        lancaErro(q, sql);
    // The whole store is dropped at the limit, with no order of use kept. Queries already handed
    // out go on working, since each copy holds the shared result.
    if (preparadas_.size() > 200)
        preparadas_.clear();
    preparadas_.insert(sql, q);
    return q;
}

// For values with no field behind them: the type is taken from the value itself, and dates, times
// and booleans go on to the typed form below. A null passes as it is, because no type is known for
// it here.
QVariant Banco::paraMotor(const QVariant& v) const
{
    if (semValor(v))
        return v;
    switch (tipoDoValor(v)) {
    case QMetaType::QString: verificaTextoGravavel(*static_cast<const QString*>(v.constData())); return v;
    case QMetaType::QDate: return paraMotor(v, TipoCampo::Date);
    case QMetaType::QTime: return paraMotor(v, TipoCampo::Time);
    case QMetaType::QDateTime: return paraMotor(v, TipoCampo::DateTime);
    case QMetaType::Bool: return paraMotor(v, TipoCampo::Boolean);
    default: return v;
    }
}

// Converts a value to what the engine stores for the field's type. SQLite has no date, time or
// boolean types, so they go as ISO-like text and as 1 or 0, and their nulls are typed to match;
// PostgreSQL gets the Qt types themselves.
QVariant Banco::paraMotor(const QVariant& v, TipoCampo tipo) const
{
    if (semValor(v)) {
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
        const QDate d = tipoDoValor(v) == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return sqlite() ? QVariant(textoDataIso(d)) : QVariant(d);
    }
    case TipoCampo::Time: {
        const QTime t = tipoDoValor(v) == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        return sqlite() ? QVariant(t.toString(QStringLiteral("HH:mm:ss.zzz"))) : QVariant(t);
    }
    case TipoCampo::DateTime: {
        // A date alone becomes the start of that day; in the two cases above, a date with time
        // loses the half the field does not keep.
        const QDateTime t = tipoDoValor(v) == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        return sqlite() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QVariant(t);
    }
    case TipoCampo::Boolean:
        return sqlite() ? QVariant(v.toBool() ? 1 : 0) : QVariant(v.toBool());
    case TipoCampo::String:
    case TipoCampo::Memo: {
        // A field's text is already a text: checked and passed on as it is.
        if (tipoDoValor(v) == QMetaType::QString) {
            verificaTextoGravavel(*static_cast<const QString*>(v.constData()));
            return v;
        }
        QString s = v.toString();
        verificaTextoGravavel(s);
        return s;
    }
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
        // A field's value is already of the type (see Field::SetValue).
        return tipoDoValor(v) == QMetaType::LongLong ? v : QVariant(v.toLongLong());
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return tipoDoValor(v) == QMetaType::Double ? v : QVariant(v.toDouble());
    case TipoCampo::Blob:
        return QVariant(v.toByteArray());
    }
    return v;
}

// The way back from paraMotor. An empty text comes out as null for text fields, and also for dates
// and times that arrive as text, so callers have a single "no value" to test for.
QVariant Banco::doMotor(const QVariant& v, TipoCampo tipo)
{
    if (semValor(v))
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
        // Rounds half away from zero on the scaled double: 12.34567 becomes 123456.7, then 123457,
        // and returns as 12.3457.
        return QVariant(std::round(d * 10000.0) / 10000.0);
    }
    case TipoCampo::Date:
        if (tipoDoValor(v) == QMetaType::QString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return QVariant();
            // The first ten characters are the "yyyy-MM-dd" part, so a text that also carries a
            // time still reads as a date.
            return QVariant(QDate::fromString(s.left(10), Qt::ISODate));
        }
        if (tipoDoValor(v) == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        return QVariant(v.toDate());
    case TipoCampo::Time:
        if (tipoDoValor(v) == QMetaType::QString) {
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
        if (tipoDoValor(v) == QMetaType::QString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return QVariant();
            // From the narrowest form to the widest: the one paraMotor writes, then general ISO,
            // then the date alone at the start of its day. A text that fits none gives an invalid
            // date and time, not an exception.
            QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!t.isValid())
                t = QDateTime::fromString(s, Qt::ISODate);
            if (!t.isValid())
                t = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
            return QVariant(t);
        }
        return QVariant(v.toDateTime());
    case TipoCampo::Boolean:
        if (tipoDoValor(v) == QMetaType::QString) {
            // Covers "1" as well as PostgreSQL's "t" and "true"; any other text is false.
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



void Banco::lancaErro(const QSqlQuery& q, const QString& sql) const
{
    // The kind comes from the engine's code: Qt gives the SQLite result
    // code (the extended one is asked of the connection) and the
    // PostgreSQL SQLSTATE.
    const QSqlError e = q.lastError();
    const QString texto = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (sqlite()) {
        int codigo = e.nativeErrorCode().toInt();
        // A code that fits in the low byte is only the primary one. The extended code says more,
        // as 2067 = 8 * 256 + 19 is a unique violation where 19 is just a constraint. It is taken
        // only if its low byte is the same, since the connection may by then hold another error.
        if (codigo == (codigo & 0xff))
            if (const int ext = sqlite3_extended_errcode(const_cast<Banco*>(this)->conexaoSqlite()); (ext & 0xff) == codigo)
                codigo = ext;
        lancaErroSqlite(codigo, texto.isEmpty() ? sql : texto);
    }
    lancaErroPg(e.nativeErrorCode().toLatin1(), texto, sql);
}


int executaDireto(Banco& b, const QString& sql, const QVariantList& valores)
{
    return motorDe(b).executa(b, sql, valores);
}

QVariant Banco::escalar(const QString& sql, const QVariantList& valores)
{
    return motorDe(*this).escalar(*this, sql, valores);
}

QString Banco::sentinela(TipoCampo t) const
{
    return motorDe(*this).sentinela(t);
}

// Builds the expression rows are ordered by. The sentinel replaces nulls because the engines place
// them differently by default, SQLite first and PostgreSQL last in ascending order. UPPER goes
// outside, so the sentinel is folded too: a nullable text column c gives UPPER(COALESCE(c, s)), s
// being the sentinel.
QString expressaoOrdem(const Banco& b, const QString& coluna, TipoCampo t, bool podeSerNulo, bool semCaixa)
{
    QString e = podeSerNulo ? QStringLiteral("COALESCE(%1, %2)").arg(coluna, b.sentinela(t)) : coluna;
    if (semCaixa && tipoTexto(t))
        e = QStringLiteral("UPPER(%1)").arg(e);
    return e;
}

// ------------------------------------------------------ other company tables

QString Banco::anexa(const QString& local)
{
    // PostgreSQL reaches another schema over the same connection, so there is nothing to attach or
    // count: the prefix is enough, once the name passes the check.
    if (!sqlite()) {
        static const QRegularExpression valido(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        if (!valido.match(local).hasMatch())
            throw ErroBanco(QStringLiteral("Nome de esquema inválido: %1").arg(local));
        return local + QLatin1Char('.');
    }
    // The alias comes from the absolute path, so a relative and a full path to the same file give
    // the same one: "emp" and at most eight digits. desanexa has to derive it in exactly the same
    // way.
    const QString apelido = QStringLiteral("emp%1").arg(hash64(QFileInfo(local).absoluteFilePath()) % 100000000ULL);
    if (anexos_.value(apelido) == 0)
        krav::roda(*this, QStringLiteral("ATTACH DATABASE ? AS %1").arg(apelido), {QFileInfo(local).absoluteFilePath()});
    // Counted only after ATTACH has worked; if it throws, the count stays at zero and the next
    // call tries again.
    anexos_[apelido]++;
    return apelido + QLatin1Char('.');
}

// Undoes one anexa. The file is detached when the last user leaves, and a call without a matching
// anexa does nothing.
void Banco::desanexa(const QString& local)
{
    if (!sqlite())
        return;
    const QString apelido = QStringLiteral("emp%1").arg(hash64(QFileInfo(local).absoluteFilePath()) % 100000000ULL);
    if (anexos_.value(apelido) <= 0)
        return;
    if (--anexos_[apelido] == 0) {
        // SQLite refuses to detach a database that an open statement is still using, so the kept
        // statements are dropped first; they are prepared again when next needed.
        preparadas_.clear();
        esqueceRepetidasSqlite(*this, false);
        finalizaBrutas();
        krav::roda(*this, QStringLiteral("DETACH DATABASE %1").arg(apelido));
    }
}


} // namespace krav
