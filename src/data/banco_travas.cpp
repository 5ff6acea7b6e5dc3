// Record locks of a connection, across processes on both engines (a table
// of lock rows on SQLite, advisory locks on PostgreSQL), and the counters
// raised under them.
#include "data/motor_interno.h"
#include "data/motor_direto.h"
#include "data/resultado.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <sqlite3.h>
#include <unistd.h>

namespace krav {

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
