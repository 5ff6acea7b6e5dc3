// The connection's work on SQLite's C API: statements prepared once per
// text, values bound by position, statements handed to callers.
#include "data/motor_conexao.h"
#include "data/busca_texto.h"
#include "data/data_iso.h"
#include "data/motor_interno.h"
#include "data/pagina_bruta.h"
#include "data/motor_direto.h"
#include "data/sem_valor.h"
#include "data/resultado.h"

#include <QSqlDriver>
#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <utility>

namespace krav {

sqlite3* sqliteDe(Banco& b)
{
    const QVariant h = b.db().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3* s = *static_cast<sqlite3* const*>(h.constData()))
            return s;
    throw ErroBanco(QStringLiteral("Conexão SQLite indisponível"));
}

quint64 geracaoEscritas(Banco& b)
{
    if (b.sqlite())
        return direto(b).escritas + quint64(sqlite3_total_changes64(sqliteDe(b)));
    return direto(b).escritas;
}

quint64 Banco::novaGeracao()
{
    static std::atomic<quint64> ultima{0};
    return ++ultima;
}

void Banco::finalizaBrutas()
{
    for (auto* st : std::as_const(brutas_))
        sqlite3_finalize(st);
    brutas_.clear();
    brutasLembradas_.esqueceTodas();
    geracaoBrutas_ = novaGeracao();
}

void Banco::consultaSqlite(const QString& sql, const QVariantList& valores,
                           const std::function<void(sqlite3_stmt*)>& linha)
{
    consultaSqlite(preparaSqlite(sql), valores, linha);
}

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

sqlite3_stmt* Banco::preparaSqlite(const QString& sql)
{
    conexaoSqlite();
    if (sqlite3_stmt* const* lembrada = brutasLembradas_.acha(sql))
        return *lembrada;
    sqlite3_stmt* st = brutas_.value(sql);
    if (!st) {
        const QByteArray texto = sql.toUtf8();
        if (sqlite3_prepare_v3(sqlite_, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
            != SQLITE_OK)
            lancaErroSqlite(sqlite_);
        if (brutas_.size() > 200)
            finalizaBrutas();
        brutas_.insert(sql, st);
    }
    brutasLembradas_.lembra(sql, st);
    return st;
}

void ligaSqlite(Banco& banco, sqlite3_stmt* st, const QVariantList& valores) { ligaSqlite(banco, st, valores, 1); }

void ligaSqlite(Banco& banco, sqlite3_stmt* st, const QVariantList& valores, int primeiro)
{
    ligaSqlite(banco, st, valores, primeiro, nullptr);
}

namespace {

/// Binds `n` bytes of text: in the run's room when there is one with space
/// (bound in place), else copied by the engine.
void ligaTexto(sqlite3_stmt* st, int i, const char* texto, int n, TextosDaExecucao* textos)
{
    if (char* lugar = textos && n > 0 ? textos->reserva(n) : nullptr) {
        std::memcpy(lugar, texto, size_t(n));
        sqlite3_bind_text(st, i, lugar, n, SQLITE_STATIC);
        return;
    }
    sqlite3_bind_text(st, i, texto, n, SQLITE_TRANSIENT);
}

} // namespace

void ligaSqlite(Banco& banco, sqlite3_stmt* st, const QVariantList& valores, int primeiro, TextosDaExecucao* textos)
{
    int i = primeiro - 1;
    for (const auto& bruto : valores) {
        ++i;
        // Dates, the usual key besides numbers, straight into the statement.
        char iso[10];
        const int tipo = tipoDoValor(bruto);
        if (tipo == QMetaType::QDate && escreveDataIso(*static_cast<const QDate*>(bruto.constData()), iso)) {
            ligaTexto(st, i, iso, 10, textos);
            continue;
        }
        // The common kinds read in place: no conversion, no copy of the
        // text when it is plain ASCII (every key and code column). A typed
        // null (a field's empty value) is bound as NULL.
        const bool comum = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double
                           || tipo == QMetaType::QString;
        if (comum && semValor(bruto)) {
            sqlite3_bind_null(st, i);
            continue;
        }
        if (tipo == QMetaType::Int) {
            sqlite3_bind_int64(st, i, *static_cast<const int*>(bruto.constData()));
            continue;
        }
        if (tipo == QMetaType::LongLong) {
            sqlite3_bind_int64(st, i, *static_cast<const qlonglong*>(bruto.constData()));
            continue;
        }
        if (tipo == QMetaType::Double) {
            sqlite3_bind_double(st, i, *static_cast<const double*>(bruto.constData()));
            continue;
        }
        if (tipo == QMetaType::QString) {
            const QString& texto = *static_cast<const QString*>(bruto.constData());
            char curto[128];
            const qsizetype n = texto.size();
            bool ascii = n <= qsizetype(sizeof curto);
            // constData, not utf16: a literal's text would be copied to end
            // it with a NUL.
            const QChar* u = texto.constData();
            for (qsizetype k = 0; ascii && k < n; ++k) {
                // a NUL is left to the check below, which refuses it
                ascii = u[k].unicode() < 0x80 && u[k].unicode() != 0;
                curto[k] = char(u[k].unicode());
            }
            if (ascii) {
                ligaTexto(st, i, curto, int(n), textos);
                continue;
            }
        }
        // Numbers and text are bound as they are (text checked first); only
        // dates, times and truth values take the engine's form.
        QVariant convertido;
        switch (tipoDoValor(bruto)) {
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
        case QMetaType::Bool:
            convertido = banco.paraMotor(bruto);
            break;
        case QMetaType::QString:
            if (!semValor(bruto))
                verificaTextoGravavel(*static_cast<const QString*>(bruto.constData()));
            break;
        default:
            break;
        }
        const QVariant& v = convertido.isValid() ? convertido : bruto;
        if (semValor(v)) {
            sqlite3_bind_null(st, i);
            continue;
        }
        switch (tipoDoValor(v)) {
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

namespace {

// Where a thread with no statement of ours running hands a row: anyone
// else's statement gets -1.
EntregaSqlite g_semEntrega{[](sqlite3_context* ctx, int, sqlite3_value**, EntregaSqlite&) {
    sqlite3_result_int64(ctx, -1);
}};
// Read for every row: reached straight in the thread's block, as the
// program's own variable, not through the look-up a library's takes.
[[gnu::tls_model("initial-exec")]] thread_local EntregaSqlite* t_entrega = &g_semEntrega;

// krav_linha(c1, c2, ...): hands the row it is given to this thread's
// hand-off.
void entregaLinhaSqlite(sqlite3_context* ctx, int n, sqlite3_value** v)
{
    EntregaSqlite& e = *t_entrega;
    e.recebe(ctx, n, v, e);
}

// The page a statement of the cursors is filling: each row is copied into
// it and the call returns the page's row count. Rows are copied only while
// the page takes them, and no more than it asked for.
struct DestinoPagina : EntregaSqlite {
    PaginaBruta* pagina;
    int limite;
    int linhas;
    bool recusou = false;

    DestinoPagina(PaginaBruta& p, int lim)
        : EntregaSqlite{&DestinoPagina::copia}, pagina(&p), limite(lim), linhas(p.linhas())
    {
    }

    static void copia(sqlite3_context* ctx, int n, sqlite3_value** v, EntregaSqlite& e)
    {
        DestinoPagina& d = static_cast<DestinoPagina&>(e);
        if (d.recusou || n != d.pagina->colunasDoMotor() || d.linhas >= d.limite) {
            d.recusou = true;
            sqlite3_result_int64(ctx, -1);
            return;
        }
        try {
            d.pagina->adicionaValores(v, n);
        } catch (const std::bad_alloc&) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        sqlite3_result_int64(ctx, ++d.linhas);
    }
};

} // namespace

EntregaDaExecucao::EntregaDaExecucao(EntregaSqlite& e) noexcept : antes_(std::exchange(t_entrega, &e)) {}

EntregaDaExecucao::~EntregaDaExecucao() { t_entrega = antes_; }

bool cabeNaEntregaSqlite(sqlite3* db, int quantas)
{
    return quantas >= 1 && quantas <= sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, -1);
}

bool Banco::consultaSqlitePagina(sqlite3_stmt* st, const QVariantList& valores, PaginaBruta& p, int limite)
{
    sqlite3_clear_bindings(st);
    ligaSqlite(*this, st, valores);
    DestinoPagina destino(p, limite);
    int rc;
    int entregues = 0;
    bool emOrdem = true;
    {
        const EntregaDaExecucao entrega(destino);
        // The function runs as each row is made. Where a plan evaluates
        // the rows before handing them out (to sort them), the rows
        // already copied outrun the ones handed out, and the page does not
        // hold the order.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (destino.recusou || sqlite3_column_int64(st, 0) != ++entregues) {
                emOrdem = false;
                break;
            }
    }
    sqlite3_reset(st);
    // Every row copied was handed out, none made and then left behind.
    if (!emOrdem || destino.recusou || entregues != p.linhas())
        return false;
    if (rc != SQLITE_DONE)
        lancaErroSqlite(*this);
    return true;
}

QString Banco::colunaPaginaSqlite(const QString& colunas, int quantas)
{
    if (!cabeNaEntregaSqlite(conexaoSqlite(), quantas))
        return QString();
    return QStringLiteral(KRAV_FUNCAO_ENTREGA_SQLITE "(") + colunas + QLatin1Char(')');
}

namespace {

struct EsperaSqlite {
    std::chrono::steady_clock::time_point inicio;
    int limiteMs = kEsperaSqliteMs;
};

std::mutex g_esperasMutex;
QHash<sqlite3*, EsperaSqlite>& esperas()
{
    static QHash<sqlite3*, EsperaSqlite> e;
    return e;
}
std::atomic<qint64> g_maiorEspera{0};

int esperaJusta(void* p, int vez)
{
    using namespace std::chrono;
    const auto agora = steady_clock::now();
    int limite;
    steady_clock::time_point inicio;
    {
        std::lock_guard<std::mutex> g(g_esperasMutex);
        EsperaSqlite& e = esperas()[static_cast<sqlite3*>(p)];
        if (vez == 0)
            e.inicio = agora;
        limite = e.limiteMs;
        inicio = e.inicio;
    }
    const qint64 esperou = duration_cast<milliseconds>(agora - inicio).count();
    qint64 maior = g_maiorEspera.load();
    while (esperou > maior && !g_maiorEspera.compare_exchange_weak(maior, esperou)) {
    }
    if (esperou >= limite)
        return 0;
    // The longer the wait, the shorter the pause: the oldest waiter is the
    // likeliest to find the file free first. A little jitter keeps stations
    // that came together from asking in step.
    const int pausa = esperou < 20 ? 4000 : esperou < 200 ? 2000 : esperou < 2000 ? 1000 : 500;
    thread_local quint32 semente = quint32(quintptr(p)) ^ quint32(getpid());
    semente = semente * 1664525u + 1013904223u;
    std::this_thread::sleep_for(microseconds(pausa + int((semente >> 8) % quint32(pausa / 2 + 1))));
    return 1;
}

} // namespace

void defineEsperaSqlite(sqlite3* db, int ms)
{
    {
        std::lock_guard<std::mutex> g(g_esperasMutex);
        esperas()[db].limiteMs = ms;
    }
    sqlite3_busy_handler(db, esperaJusta, db);
}

qint64 maiorEsperaSqliteMs() { return g_maiorEspera.load(); }

QString mensagemBancoOcupado()
{
    return QStringLiteral("O banco de dados está ocupado por outra estação há mais de %1 segundos; nada foi gravado. "
                          "Tente de novo em instantes.")
        .arg(kEsperaSqliteMs / 1000);
}

void ajustaConexaoSqlite(sqlite3* db)
{
    defineEsperaSqlite(db, kEsperaSqliteMs);
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF", nullptr, nullptr,
                     nullptr)
        != SQLITE_OK)
        lancaErroSqlite(db);
    registraDobraSqlite(db);
    // Called only by the program's own statements, never from the schema.
    sqlite3_create_function_v2(db, KRAV_FUNCAO_ENTREGA_SQLITE, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, entregaLinhaSqlite,
                               nullptr, nullptr, nullptr);
}

void lancaErroSqlite(Banco& b) { lancaErroSqlite(sqliteDe(b)); }

void lancaErroSqlite(sqlite3* db) { lancaErroSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))); }

QString mensagemTabelaEmUso()
{
    return QStringLiteral("Uma tabela do banco de dados está em uso por outra operação desta estação; nada foi gravado. "
                          "Feche a consulta aberta e tente de novo.");
}

void lancaErroSqlite(int codigo, const QString& textoMotor)
{
    if (codigo == SQLITE_CONSTRAINT_PRIMARYKEY || codigo == SQLITE_CONSTRAINT_UNIQUE)
        throw ErroChaveDuplicada();
    // A busy file is waited on (the busy handler) before it fails; a
    // table locked inside this connection fails at once, so it gets its
    // own text.
    if ((codigo & 0xff) == SQLITE_BUSY)
        throw ErroBanco(mensagemBancoOcupado(), TipoErroBanco::BancoOcupado);
    if ((codigo & 0xff) == SQLITE_LOCKED)
        throw ErroBanco(mensagemTabelaEmUso(), TipoErroBanco::TabelaEmUso);
    throw ErroBanco(mensagemErroMotor(textoMotor.isEmpty() ? QString::fromUtf8(sqlite3_errstr(codigo)) : textoMotor));
}

QString mensagemErroMotor(const QString& textoMotor)
{
    return QStringLiteral("Erro no banco de dados: %1").arg(textoMotor.trimmed());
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
    // Only a parameter the values leave out would keep the last use's
    // value; when every one is bound again the clearing is wasted work (a
    // row write binds a score of them).
    if (valores.size() < sqlite3_bind_parameter_count(st))
        sqlite3_clear_bindings(st);
    TextosDaExecucao textos;
    int rc;
    try {
        // A value refused half way leaves none bound in the room.
        ligaSqlite(*this, st, valores, 1, &textos);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            linha(st);
    } catch (...) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw;
    }
    // The values stay bound until the next use clears them, but for texts
    // bound in this run's room, which goes with it.
    sqlite3_reset(st);
    if (textos.usada())
        sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE)
        lancaErroSqlite(*this);
}

int executaSqlite(Banco& b, sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        lancaErroSqlite(b);
    // The statement's own connection, b's: asking the driver for it again
    // costs more than a row write's binding.
    return sqlite3_changes(sqlite3_db_handle(st));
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

void soltaPropriasDe(const Banco& b)
{
    Proprias& p = proprias();
    std::lock_guard trava(p.m);
    for (auto it = p.dono.begin(); it != p.dono.end();) {
        if (it->first == &b) {
            sqlite3_finalize(it.key());
            it = p.dono.erase(it);
        } else {
            ++it;
        }
    }
}

// ------------------------------------------------------- the engine's half

namespace {

class MotorSqlite final : public MotorConexao {
public:
    int executa(Banco& b, const QString& sql, const QVariantList& valores) const override
    {
        b.consultaSqlite(b.preparaSqlite(sql), valores, [](sqlite3_stmt*) {});
        return sqlite3_changes(sqliteDe(b));
    }

    QVariant escalar(Banco& b, const QString& sql, const QVariantList& valores) const override
    {
        QVariant v;
        sqlite3_stmt* st = b.preparaSqlite(sql);
        sqlite3_clear_bindings(st);
        TextosDaExecucao textos; // cleared below, before it goes
        try {
            ligaSqlite(b, st, valores, 1, &textos);
        } catch (...) {
            sqlite3_clear_bindings(st);
            throw;
        }
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            v = valorSqlite(st, 0);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            lancaErroSqlite(b);
        return v;
    }

    // After some errors (disk full, I/O) SQLite ends the transaction itself.
    bool transacaoPerdida(Banco& b) const override { return sqlite3_get_autocommit(sqliteDe(b)) != 0; }

    bool existeTabela(Banco& b, const QString& nome) const override
    {
        return escalar(b,
                       QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?) "
                                      "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                       {nome, nome})
            .isValid();
    }

    QString sentinela(TipoCampo t) const override
    {
        switch (t) {
        case TipoCampo::String:
        case TipoCampo::Memo:
        case TipoCampo::Date:
        case TipoCampo::Time:
        case TipoCampo::DateTime: return QStringLiteral("''");
        case TipoCampo::Blob: return QStringLiteral("X''");
        default: return QStringLiteral("0");
        }
    }

    // Dates and times are ISO text; SQLite keeps no text sizes.
    QString tipoColuna(const DefCampo& c) const override
    {
        switch (c.tipo) {
        case TipoCampo::Smallint: return QStringLiteral("SMALLINT");
        case TipoCampo::Integer:
        case TipoCampo::AutoInc:
        case TipoCampo::Boolean: return QStringLiteral("INTEGER");
        case TipoCampo::Float: return QStringLiteral("REAL");
        case TipoCampo::Currency:
        case TipoCampo::BCD: return QStringLiteral("NUMERIC");
        case TipoCampo::Blob: return QStringLiteral("BLOB");
        default: return QStringLiteral("TEXT");
        }
    }

    bool lePagina(Banco& b, const QString& sql, const QVariantList& valores, PaginaBruta& p,
                  const AoChegarPagina&) const override
    {
        b.consultaSqlite(b.preparaSqlite(sql), valores, [&](sqlite3_stmt* st) { p.adicionaSqlite(st); });
        return true;
    }

    bool escreve(Banco& b, const QString& sql, const QVariantList& valores,
                 const std::function<void(const std::function<qint64(int)>&)>& devolvido) const override
    {
        b.consultaSqlite(b.preparaSqlite(sql), valores, [&](sqlite3_stmt* st) {
            if (devolvido)
                devolvido([st](int k) { return qint64(sqlite3_column_int64(st, k)); });
        });
        return true;
    }

    QString contem(const QString& texto, const QString& parte) const override
    {
        return QStringLiteral("instr(%1, %2) > 0").arg(texto, parte);
    }
    QString esquemaTemporario() const override { return QStringLiteral("temp"); }
    QString semIndice(const QString& coluna) const override { return QLatin1Char('+') + coluna; }
    QString numeroComoTexto(const QString& expr, int) const override
    {
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
    }
    QString marcadorTipado(TipoCampo) const override { return QStringLiteral("?"); }
    void travaNaTransacao(Banco&, int, const QString&) const override {}
    void travaNaTransacao(Banco&, int, const QStringList&) const override {}
    bool travaSeLivre(Banco&, int, const QString&) const override { return true; }
    bool travasNoBanco() const override { return true; }
    int numero() const override { return 0; }

    bool existeTemporaria(Banco& b, const QString& nome) const override
    {
        return escalar(b, QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type='table' AND lower(name)=lower(?)"),
                       {nome})
            .isValid();
    }
    QString ddlTemporaria(const QString& ddl) const override
    {
        QString s = ddl;
        s.replace(QStringLiteral("INDEX IF NOT EXISTS "), QStringLiteral("INDEX IF NOT EXISTS temp."));
        return s;
    }
    // IMMEDIATE takes the write lock at once, so a chain of posts never
    // fails half-way because another station began writing first. A
    // savepoint under the whole chain lets a rollback write back this
    // process's lock rows before the write lock is let go.
    void abreCadeia(Banco& b) const override
    {
        executaDireto(b, QStringLiteral("BEGIN IMMEDIATE"));
        executaDireto(b, QStringLiteral("SAVEPOINT krav_1"));
    }
    // SQLite has already ended it.
    void encerraPerdida(Banco&) const override {}
    bool falhaIsolada() const override { return true; }
    // A trigger numbers a row inserted without the counter; rows are
    // written under the database's write lock, so the highest number read
    // is the last one given. The data layer's own posts give the number
    // in the INSERT itself, to have it back with RETURNING. The counter
    // stays nullable even in a key (SQLite allows it there), or a bare
    // insert would fail before the trigger runs.
    void garanteContador(Banco& b, const DefTabela& t, const DefCampo& c, bool temporaria) const override
    {
        const QString tabela = b.nomeSql(t.nome);
        const QString coluna = b.nomeSql(c.nome);
        const QString base = QStringLiteral("%1_%2").arg(t.nome, c.nome).toLower();
        // The highest number read through an index, never by a scan.
        roda(b, QStringLiteral("CREATE INDEX IF NOT EXISTS %1\"%2__ai\" ON %3 (%4)")
                    .arg(temporaria ? QStringLiteral("temp.") : QString(), base, tabela, coluna));
        const QString gatilho = QStringLiteral("auto_") + base;
        if (escalar(b, QStringLiteral("SELECT 1 FROM %1 WHERE type = 'trigger' AND name = ?")
                           .arg(temporaria ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master")),
                    {gatilho})
                .isValid())
            return;
        Transacao tr(b);
        roda(b, QStringLiteral("UPDATE %1 SET %2 = (SELECT COALESCE(MAX(%2), 0) FROM %1) + rowid WHERE %2 IS NULL")
                    .arg(tabela, coluna));
        roda(b, QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"%1\" AFTER INSERT ON %2 FOR EACH ROW WHEN NEW.%3 IS NULL "
                               "BEGIN UPDATE %2 SET %3 = (SELECT COALESCE(MAX(%3), 0) + 1 FROM %2) WHERE rowid = NEW.rowid; END")
                    .arg(gatilho, tabela, coluna));
        tr.confirma();
    }
};

} // namespace

const MotorConexao& motorSqlite()
{
    static const MotorSqlite m;
    return m;
}

} // namespace krav
