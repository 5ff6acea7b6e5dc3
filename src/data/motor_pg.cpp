// The connection's work on libpq: statements prepared once per connection
// and text, run through the extended protocol with values bound by
// position; an isolated write's savepoint carried with the next statement.
#include "data/busca_texto.h"
#include "data/data_iso.h"
#include "data/motor_conexao.h"
#include "data/motor_interno.h"
#include "data/pagina_bruta.h"
#include "data/motor_direto.h"
#include "data/motor_pg_texto.h"
#include "data/numero_do_motor.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QTime>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <mutex>
#include <unordered_map>

namespace krav {

namespace {

std::mutex g_diretoM;
std::unordered_map<const Banco*, std::unique_ptr<Direto>> g_direto;
// The connection a thread asked for last: a walk asks for the same one at
// every move of its items. Any connection forgotten makes every thread
// look its own up again.
std::atomic<quint64> g_diretoEsquecidos{0};
struct UltimoDireto {
    const Banco* banco = nullptr;
    Direto* direto = nullptr;
    quint64 esquecidos = 0;
};
thread_local UltimoDireto t_ultimoDireto;

} // namespace

Direto& direto(const Banco& b)
{
    const quint64 esquecidos = g_diretoEsquecidos.load(std::memory_order_acquire);
    if (t_ultimoDireto.banco == &b && t_ultimoDireto.esquecidos == esquecidos)
        return *t_ultimoDireto.direto;
    std::lock_guard trava(g_diretoM);
    auto& d = g_direto[&b];
    if (!d)
        d = std::make_unique<Direto>();
    t_ultimoDireto = UltimoDireto{&b, d.get(), esquecidos};
    return *d;
}

void esqueceDireto(const Banco& b)
{
    // Let go outside the lock: what it kept may close a connection of its own.
    std::unique_ptr<Direto> fora;
    {
        std::lock_guard trava(g_diretoM);
        auto it = g_direto.find(&b);
        if (it == g_direto.end())
            return;
        g_diretoEsquecidos.fetch_add(1, std::memory_order_acq_rel);
        fora = std::move(it->second);
        g_direto.erase(it);
    }
}

PGconn* pgDe(Banco& b)
{
    const QVariant h = b.db().driver()->handle();
    // Qt names the handle's type after the struct behind the typedef; once
    // a handle of that name is seen, its type is known by its number (every
    // statement asks for the handle).
    static std::atomic<int> tipoDoHandle{0};
    const int tipo = h.typeId();
    if (tipo != 0 && tipo == tipoDoHandle.load(std::memory_order_relaxed))
        return *static_cast<PGconn* const*>(h.constData());
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)) {
        tipoDoHandle.store(tipo, std::memory_order_relaxed);
        return *static_cast<PGconn* const*>(h.constData());
    }
    return nullptr;
}

PGconn* Banco::conexaoPg() { return pgDe(*this); }

void lancaErroPg(const QByteArray& sqlstate, const QString& textoMotor, const QString& sql)
{
    if (sqlstate == "23505") // unique_violation
        throw ErroChaveDuplicada();
    throw ErroBanco(mensagemErroMotor(textoMotor.isEmpty() ? sql : textoMotor));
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
    krav::lancaErroPg(estado, texto, sql);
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

void ValoresPg::prepara(size_t n)
{
    total = n;
    // All zeros: libpq reads a value sent as text up to its NUL, whatever
    // its length says, and the number texts are written without one.
    bloco.reset(n ? new char[n * (sizeof(const char*) + 2 * sizeof(int) + size_t(kTextoNumeroPg))]() : nullptr);
    std::fill_n(ponteiros(), n, nullptr);
}

bool ValoresPg::operator==(const ValoresPg& o) const
{
    if (total != o.total || !std::equal(tamanhos(), tamanhos() + 2 * total, o.tamanhos()))
        return false;
    for (size_t i = 0; i < total; ++i) {
        const char* a = ponteiros()[i];
        const char* b = o.ponteiros()[i];
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a && std::memcmp(a, b, size_t(tamanhos()[i])) != 0)
            return false;
    }
    return true;
}

namespace {

ValoresPg valoresPg(Banco& b, const QVariantList& valores)
{
    const size_t total = size_t(valores.size());
    ValoresPg r;
    // One slot per value, so no number or date allocates a text of its own;
    // the texts made only when a value needs one (made once: the values'
    // pointers go into them).
    r.prepara(total);
    const char** const ponteiros = r.ponteiros();
    int* const tamanhos = r.tamanhos();
    int* const formatos = r.formatos();
    const auto texto = [&](size_t i) -> QByteArray& {
        if (r.textos.empty())
            r.textos.resize(total);
        return r.textos[i];
    };
    for (size_t i = 0; i < total; ++i) {
        const QVariant& dado = valores[qsizetype(i)];
        // Numbers are what the engine gets as they are: the copy the
        // engine's conversion returns would cost more than the text. The
        // usual kinds are told apart without a call per value; a typed
        // null of them is no value, as isNull says.
        char* const numero = r.numero(i);
        const QVariant::Private& d = dado.data_ptr();
        switch (d.typeId()) {
        case QMetaType::Double:
            if (d.is_null)
                continue;
            tamanhos[i] = textoNumeroPg(*static_cast<const double*>(dado.constData()), numero);
            ponteiros[i] = numero;
            continue;
        case QMetaType::Int:
            if (d.is_null)
                continue;
            tamanhos[i] = textoInteiroPg(*static_cast<const int*>(dado.constData()), numero);
            ponteiros[i] = numero;
            continue;
        case QMetaType::LongLong:
            if (d.is_null)
                continue;
            tamanhos[i] = textoInteiroPg(*static_cast<const qlonglong*>(dado.constData()), numero);
            ponteiros[i] = numero;
            continue;
        case QMetaType::QString: {
            if (d.is_null)
                continue;
            // What paraMotor checks of a text, without its copy.
            const QString& s = *static_cast<const QString*>(dado.constData());
            verificaTextoGravavel(s);
            QByteArray& t = texto(i);
            t = s.toUtf8();
            ponteiros[i] = t.constData();
            tamanhos[i] = int(t.size());
            continue;
        }
        default: break;
        }
        const QVariant v = b.paraMotor(dado);
        if (!v.isValid() || v.isNull())
            continue;
        // An invalid date or time is no value, as the Qt driver sends it.
        if ((v.typeId() == QMetaType::QDate && !v.toDate().isValid())
            || (v.typeId() == QMetaType::QTime && !v.toTime().isValid())
            || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()))
            continue;
        QByteArray& t = texto(i);
        switch (v.typeId()) {
        case QMetaType::Bool:
            ponteiros[i] = v.toBool() ? "t" : "f";
            tamanhos[i] = 1;
            continue;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            tamanhos[i] = textoInteiroPg(v.toLongLong(), numero);
            ponteiros[i] = numero;
            continue;
        case QMetaType::Double:
        case QMetaType::Float:
            tamanhos[i] = textoNumeroPg(v.toDouble(), numero);
            ponteiros[i] = numero;
            continue;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (escreveDataIso(d, numero)) {
                ponteiros[i] = numero;
                tamanhos[i] = 10;
                continue;
            }
            t = d.toString(Qt::ISODate).toUtf8();
            break;
        }
        case QMetaType::QTime: t = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QDateTime: t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(); break;
        case QMetaType::QByteArray:
            t = v.toByteArray();
            formatos[i] = 1; // bytes as they are
            break;
        default: t = v.toString().toUtf8();
        }
        ponteiros[i] = t.constData();
        tamanhos[i] = int(t.size());
    }
    return r;
}

} // namespace

namespace {

// The name `sql` is prepared under on this connection, empty when it is
// not. A text seen lately by its address costs no hash of its characters.
QByteArray nomePreparado(Direto& d, const QString& sql)
{
    if (const QByteArray* lembrado = d.lembradas.acha(sql))
        return *lembrado;
    const auto it = d.preparadas.constFind(sql);
    if (it == d.preparadas.cend())
        return {};
    const QByteArray nome = *it;
    d.lembradas.lembra(sql, nome);
    return nome;
}

void preparadaGuardada(Direto& d, const QString& sql, const QByteArray& nome)
{
    d.preparadas.insert(sql, nome);
    d.lembradas.lembra(sql, nome);
}

void esqueceLembradas(Direto& d) { d.lembradas.esqueceTodas(); }

} // namespace

void descartaAntecipada(Banco& b, PGconn* pg)
{
    Direto& d = direto(b);
    if (!d.antecipada)
        return;
    if (!d.antecipada->nome.isEmpty())
        d.perderamAntecipada.insert(d.antecipada->nome);
    d.antecipada.reset();
    // Nothing is left if a statement through Qt's driver has run since:
    // libpq drops what the application did not take before it sends one.
    if (pg)
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
}

void antecipaPg(Banco& b, const QString& sql, const QVariantList& valores)
{
    PGconn* pg = pgDe(b);
    if (!pg || b.nivelTransacao() != 0 || PQtransactionStatus(pg) != PQTRANS_IDLE
        || PQpipelineStatus(pg) != PQ_PIPELINE_OFF)
        return;
    Direto& d = direto(b);
    if (d.antecipada || d.isolamento != Isolamento::Nenhum || d.liberaIsolamento || valores.isEmpty())
        return;
    const QByteArray nome = nomePreparado(d, sql);
    // A walk that other statements interrupt on every page wastes a page's
    // read on every other one, not on each.
    if (!nome.isEmpty() && d.perderamAntecipada.remove(nome))
        return;
    ValoresPg v;
    try {
        v = valoresPg(b, valores);
    } catch (const ErroBanco&) {
        return; // the read itself will say so when it is asked for
    }
    // A text not prepared yet (the next page of a size not read before)
    // goes whole, in the same one message: preparing it first would wait
    // for the server.
    const bool enviou = !nome.isEmpty()
                            ? PQsendQueryPrepared(pg, nome.constData(), int(v.total), v.ponteiros(), v.tamanhos(),
                                                  v.formatos(), 0)
                            : PQsendQueryParams(pg, posicionaisPg(sql).constData(), int(v.total), nullptr, v.ponteiros(),
                                                v.tamanhos(), v.formatos(), 0);
    if (!enviou)
        return;
    ++d.idas;
    d.antecipada = Antecipada{nome, std::move(v), sql};
}

void acompanhaAntecipada(Banco& b)
{
    if (!direto(b).antecipada)
        return;
    // libpq only reads the socket here; asking whether the result is
    // complete also turns what arrived into rows, which would otherwise be
    // done when the page is taken, while the server waits for the next.
    if (PGconn* pg = pgDe(b))
        if (PQconsumeInput(pg))
            PQisBusy(pg);
}

pg_result* executaPg(Banco& b, const QString& sql, const QVariantList& valores)
{
    PGconn* pg = pgDe(b);
    if (!pg)
        return nullptr;
    Direto& d = direto(b);
    QHash<QString, QByteArray>& preparadas = d.preparadas;
    // A read sent ahead: taken if this is the same statement with the same
    // values, else dropped before anything goes on the wire.
    PGresult* adiantado = nullptr;
    std::optional<ValoresPg> convertidos;
    QByteArray nome;
    bool nomeVisto = false;
    if (d.antecipada) {
        nome = nomePreparado(d, sql);
        nomeVisto = true;
        const bool mesma = d.antecipada->nome.isEmpty() ? d.antecipada->sql == sql
                                                         : !nome.isEmpty() && nome == d.antecipada->nome;
        if (mesma && !valores.isEmpty() && b.nivelTransacao() == 0) {
            convertidos = valoresPg(b, valores);
            if (*convertidos == d.antecipada->valores) {
                adiantado = PQgetResult(pg);
                while (PGresult* fim = PQgetResult(pg))
                    PQclear(fim);
                // Rows streamed one by one are Qt's, never this read's.
                if (adiantado && PQresultStatus(adiantado) == PGRES_SINGLE_TUPLE) {
                    PQclear(adiantado);
                    adiantado = nullptr;
                }
                // Without a result a statement through Qt's driver has run
                // since: the read runs again below, as any dropped one.
                if (adiantado)
                    d.antecipada.reset();
            }
        }
        descartaAntecipada(b, pg);
    }
    // A forward-only read of the Qt driver leaves its last rows (at least the
    // end of its result) on the connection. The driver drops them itself
    // when it runs the next statement, and so the same is done here: that
    // read, if ever resumed, ends where it stands, as it would through Qt.
    if (!adiantado && PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
    if (!adiantado && PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        return nullptr;
    auto entrega = [&](PGresult* r) {
        const auto estado = PQresultStatus(r);
        if (estado != PGRES_TUPLES_OK && estado != PGRES_COMMAND_OK)
            lancaErroPg(r, pg, sql);
        // Anything but a read may have changed rows (geracaoEscritas).
        if (const char* cmd = PQcmdStatus(r); !cmd || std::strncmp(cmd, "SELECT", 6) != 0)
            ++d.escritas;
        return r;
    };
    if (valores.isEmpty()) {
        // Nothing to bind: one simple query, prepared by no one, carrying
        // the statements that had to go before it.
        QByteArray texto;
        for (const auto& a : antesDoProximo(b))
            texto += a + "; ";
        texto += sql.toUtf8();
        ++d.idas;
        return entrega(PQexec(pg, texto.constData()));
    }
    if (!nomeVisto)
        nome = nomePreparado(d, sql);
    if (adiantado && nome.isEmpty()) // sent whole: its rows are here
        return entrega(adiantado);
    if (nome.isEmpty()) {
        if (preparadas.size() > 500) {
            for (const auto& velho : std::as_const(preparadas))
                PQclear(PQexec(pg, "DEALLOCATE " + velho));
            preparadas.clear();
            esqueceLembradas(d);
            d.perderamAntecipada.clear();
        }
        static std::atomic<quint64> g_nomes{0};
        nome = "krav_p" + QByteArray::number(++g_nomes);
        ++d.idas;
        PGresult* r = PQprepare(pg, nome.constData(), posicionaisPg(sql).constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            lancaErroPg(r, pg, sql);
        PQclear(r);
        preparadaGuardada(d, sql, nome);
    }
    if (!convertidos)
        convertidos = valoresPg(b, valores);
    const int n = int(valores.size());
    const char* const* const ponteiros = convertidos->ponteiros();
    const int* const tamanhos = convertidos->tamanhos();
    const int* const formatos = convertidos->formatos();
    const std::vector<QByteArray> antes = adiantado ? std::vector<QByteArray>() : antesDoProximo(b);
    PGresult* r = nullptr;
    if (!adiantado)
        ++d.idas;
    if (antes.empty()) {
        r = adiantado ? adiantado
                      : PQexecPrepared(pg, nome.constData(), n, ponteiros, tamanhos, formatos, 0);
        if (PQresultStatus(r) == PGRES_FATAL_ERROR && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "0A000") == 0) {
            // A table it reads has changed its columns since the statement
            // was prepared: prepared again, at once outside a transaction.
            preparadas.remove(sql);
            esqueceLembradas(d);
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
        enviou = enviou && PQsendQueryPrepared(pg, nome.constData(), n, ponteiros, tamanhos, formatos, 0);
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
    // Numbers are read from the bytes: only the other types need the text.
    const auto texto = [&] { return QString::fromUtf8(v, PQgetlength(r, linha, c)); };
    switch (t) {
    case QMetaType::Bool: return QVariant(v[0] == 't');
    case QMetaType::LongLong: return QVariant(inteiroDoMotor(v));
    case QMetaType::Int: return QVariant(int(inteiroDoMotor(v)));
    case QMetaType::Double: return QVariant(realDoMotor(v));
    case QMetaType::QDate: return QVariant(QDate::fromString(texto(), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(texto(), Qt::ISODateWithMs));
    case QMetaType::QDateTime: {
        QString iso = texto();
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
    default: return QVariant(texto());
    }
}



std::vector<QByteArray> antesDoProximo(Banco& b)
{
    std::vector<QByteArray> r;
    Direto& d = direto(b);
    if (b.nivelTransacao() == 0) {
        d.liberaIsolamento = false;
        return r;
    }
    // Most statements of a chain have nothing to carry: the connection's
    // state is not asked for them.
    if (!d.liberaIsolamento && d.isolamento != Isolamento::Pendente)
        return r;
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

void dispensaIsolamento(Banco& b)
{
    Direto& d = direto(b);
    if (d.isolamento == Isolamento::Pendente)
        d.isolamento = Isolamento::Dispensado;
}

// A statement through Qt's driver cannot carry them: they go first.
void abreIsolamentoPendente(Banco& b)
{
    if (b.sqlite())
        return;
    PGconn* pg = pgDe(b);
    descartaAntecipada(b, pg);
    Direto& d = direto(b);
    if (d.isolamento != Isolamento::Pendente && !d.liberaIsolamento)
        return;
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
    ++d.idas;
    PGresult* r = PQexec(pg, texto.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        lancaErroPg(r, pg, QString::fromUtf8(texto));
    PQclear(r);
}

// ------------------------------------------------------- the engine's half

namespace {

class MotorPg final : public MotorConexao {
public:
    int executa(Banco& b, const QString& sql, const QVariantList& valores) const override
    {
        int n = 0;
        if (resultadoPg(b, sql, valores, [&](const pg_result* r) { n = std::atoi(PQcmdTuples(const_cast<PGresult*>(r))); }))
            return n;
        throw ErroBanco(QStringLiteral("Conexão PostgreSQL indisponível"));
    }

    QVariant escalar(Banco& b, const QString& sql, const QVariantList& valores) const override
    {
        QVariant v;
        if (resultadoPg(b, sql, valores, [&](const pg_result* r) {
                if (PQntuples(r) > 0 && PQnfields(r) > 0)
                    v = valorPg(r, 0, 0);
            }))
            return v;
        throw ErroBanco(QStringLiteral("Conexão PostgreSQL indisponível"));
    }

    // Any failed statement that no savepoint caught ends the transaction,
    // and COMMIT would silently become ROLLBACK.
    bool transacaoPerdida(Banco& b) const override
    {
        PGconn* pg = pgDe(b);
        if (!pg)
            return false;
        descartaAntecipada(b, pg);
        // A Qt read still streaming says nothing of the transaction: its
        // rest is dropped first, as the next statement through Qt would.
        if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
            while (PGresult* r = PQgetResult(pg))
                PQclear(r);
        const auto estado = PQtransactionStatus(pg);
        return estado == PQTRANS_IDLE || estado == PQTRANS_INERROR;
    }

    bool existeTabela(Banco& b, const QString& nome) const override
    {
        return escalar(b, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {nome.toLower()}).toBool();
    }

    QString sentinela(TipoCampo t) const override
    {
        switch (t) {
        case TipoCampo::String:
        case TipoCampo::Memo: return QStringLiteral("''");
        case TipoCampo::Date: return QStringLiteral("DATE '-infinity'");
        case TipoCampo::Time: return QStringLiteral("TIME '00:00:00'");
        case TipoCampo::DateTime: return QStringLiteral("TIMESTAMP '-infinity'");
        case TipoCampo::Boolean: return QStringLiteral("FALSE");
        case TipoCampo::Blob: return QStringLiteral("''::bytea");
        default: return QStringLiteral("0");
        }
    }

    // Text compares by bytes ("C"), as SQLite compares it.
    QString tipoColuna(const DefCampo& c) const override
    {
        switch (c.tipo) {
        case TipoCampo::String: return QStringLiteral("VARCHAR(%1) COLLATE \"C\"").arg(c.tamanho);
        case TipoCampo::Smallint: return QStringLiteral("SMALLINT");
        case TipoCampo::Integer: return QStringLiteral("INTEGER");
        case TipoCampo::AutoInc: return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY");
        case TipoCampo::Float: return QStringLiteral("DOUBLE PRECISION");
        case TipoCampo::Currency:
        case TipoCampo::BCD: return QStringLiteral("NUMERIC(19,4)");
        case TipoCampo::Date: return QStringLiteral("DATE");
        case TipoCampo::Time: return QStringLiteral("TIME");
        case TipoCampo::DateTime: return QStringLiteral("TIMESTAMP");
        case TipoCampo::Boolean: return QStringLiteral("BOOLEAN");
        case TipoCampo::Memo: return QStringLiteral("TEXT COLLATE \"C\"");
        case TipoCampo::Blob: return QStringLiteral("BYTEA");
        }
        return QStringLiteral("TEXT");
    }

    bool lePagina(Banco& b, const QString& sql, const QVariantList& valores, PaginaBruta& p,
                  const AoChegarPagina& aoChegar) const override
    {
        PGresult* r = executaPg(b, sql, valores);
        if (!r)
            return false;
        // The page keeps the result itself: its rows are not copied.
        try {
            const int total = PQntuples(r);
            if (aoChegar && total > 0)
                aoChegar(total, [&](PaginaBruta& ultima) { ultima.adicionaPg(r, total - 1); });
        } catch (...) {
            PQclear(r);
            throw;
        }
        p.adotaPg(r);
        return true;
    }

    bool escreve(Banco& b, const QString& sql, const QVariantList& valores,
                 const std::function<void(const std::function<qint64(int)>&)>& devolvido) const override
    {
        return b.consultaPg(sql, valores, [&](const pg_result* r, int i) {
            if (devolvido)
                devolvido([r, i](int k) { return qint64(std::strtoll(PQgetvalue(r, i, k), nullptr, 10)); });
        });
    }

    QString contem(const QString& texto, const QString& parte) const override
    {
        return QStringLiteral("strpos(%1, %2) > 0").arg(texto, parte);
    }
    QString esquemaTemporario() const override { return QStringLiteral("pg_temp"); }
    QString semIndice(const QString& coluna) const override { return coluna; }
    // Ordered by bytes, as SQLite orders text.
    QString numeroComoTexto(const QString& expr, int largura) const override
    {
        return QStringLiteral("(CAST(%1 AS VARCHAR(%2)) COLLATE \"C\")").arg(expr).arg(largura);
    }
    QString marcadorTipado(TipoCampo t) const override
    {
        switch (t) {
        case TipoCampo::String:
        case TipoCampo::Memo: return QStringLiteral("CAST(? AS TEXT)");
        case TipoCampo::AutoInc: return QStringLiteral("CAST(? AS INTEGER)");
        default: {
            DefCampo c;
            c.tipo = t;
            return QStringLiteral("CAST(? AS %1)").arg(tipoColuna(c));
        }
        }
    }
    // Advisory locks belong to the server's database, which holds every
    // company as a schema: the schema goes into the key.
    static QString chaveDaEmpresa(const Banco& b, const QString& chave)
    {
        return b.local() + QLatin1Char('.') + chave;
    }
    void travaNaTransacao(Banco& b, int classe, const QString& chave) const override
    {
        executaDireto(b, QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext(?))").arg(classe),
                      {chaveDaEmpresa(b, chave)});
    }
    bool travaSeLivre(Banco& b, int classe, const QString& chave) const override
    {
        return escalar(b, QStringLiteral("SELECT pg_try_advisory_xact_lock(%1, hashtext(?))").arg(classe),
                       {chaveDaEmpresa(b, chave)})
            .toBool();
    }
    void travaNaTransacao(Banco& b, int classe, const QStringList& chaves) const override
    {
        // The keys as one text array, each element quoted; the function scan
        // hands them to the lock in the array's order.
        QString lista = QStringLiteral("{");
        for (const QString& c : chaves) {
            if (lista.size() > 1)
                lista += QLatin1Char(',');
            QString e = chaveDaEmpresa(b, c);
            e.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            lista += QLatin1Char('"') + e + QLatin1Char('"');
        }
        lista += QLatin1Char('}');
        executaDireto(b,
                      QStringLiteral("SELECT count(pg_advisory_xact_lock(%1, hashtext(u.k))) FROM unnest(?::text[]) AS u(k)").arg(classe),
                      {lista});
    }
    // Session advisory locks: released inside the chain, another station
    // could take the record before the commit.
    bool travasNoBanco() const override { return false; }
    int numero() const override { return 1; }

    bool existeTemporaria(Banco& b, const QString& nome) const override
    {
        return escalar(b, QStringLiteral("SELECT 1 FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND relname = ?"),
                       {nome.toLower()})
            .isValid();
    }
    // Index names of TEMP tables live in the connection's temp schema.
    QString ddlTemporaria(const QString& ddl) const override { return ddl; }
    void abreCadeia(Banco& b) const override { executaDireto(b, QStringLiteral("BEGIN")); }
    void encerraPerdida(Banco& b) const override { executaDireto(b, QStringLiteral("ROLLBACK")); }
    bool falhaIsolada() const override { return false; }
    // The column's identity fills it, and numbers the rows of an older
    // table when the column is added to it. A plain integer column of an
    // older table becomes one once: its empty rows numbered after the
    // highest, the identity going on from there.
    void garanteContador(Banco& b, const DefTabela& t, const DefCampo& c, bool) const override
    {
        const QString tabela = b.nomeSql(t.nome);
        const QString coluna = b.nomeSql(c.nome);
        const QVariant comum = escalar(b, QStringLiteral("SELECT attidentity = '' FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                                         "AND attname = ? AND NOT attisdropped"),
                                       {t.nome.toLower(), c.nome.toLower()});
        if (!comum.toBool())
            return;
        Transacao tr(b);
        executaDireto(b, QStringLiteral("UPDATE %1 SET %2 = m.base + n.ordem FROM "
                                        "(SELECT ctid AS linha, row_number() OVER () AS ordem FROM %1 WHERE %2 IS NULL) n, "
                                        "(SELECT COALESCE(MAX(%2), 0) AS base FROM %1) m WHERE %1.ctid = n.linha")
                             .arg(tabela, coluna));
        executaDireto(b, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL, ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY")
                             .arg(tabela, coluna));
        executaDireto(b, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT COALESCE(MAX(%2), 0) + 1 FROM %1), false)")
                             .arg(tabela, coluna),
                      {t.nome.toLower(), c.nome.toLower()});
        tr.confirma();
    }
};

} // namespace

const MotorConexao& motorPg()
{
    static const MotorPg m;
    return m;
}

} // namespace krav
