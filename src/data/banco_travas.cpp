// Record locks of a connection, across processes on both engines (a table
// of lock rows on SQLite, advisory locks on PostgreSQL), and the counters
// raised under them.
#include "data/motor_interno.h"
#include "data/motor_direto.h"
#include "data/resultado.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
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
    const SondaProcesso& sonda = sondaProcesso();
    const qint64 atual = sonda.inicio(pid);
    if (atual >= 0)
        return atual == inicio; // another start time: the number was reused
    // Not shown by /proc (mounted hidepid, another Linux user's process):
    // while a process of that number exists it is taken for the owner, as
    // taking a live clerk's lock over would let two clerks edit one record.
    return sonda.existe(pid);
}

namespace {

// Rows of one lock statement: at most this many, and a slice is padded by
// repeating its last row, to a power of two up to 16 rows and to the next
// eighth of one above, so the statement texts stay few and each is
// prepared once on the connection, while a padded row (it costs a real
// one's seek and binding) stays rare: a hundred locks are 104 rows, not 128.
constexpr int kLoteTravas = 256;
// Up to this many, a release finds its rows by key.
constexpr int kPoucasTravas = 16;

template <typename F>
void porLotes(int total, F&& lote)
{
    for (int inicio = 0; inicio < total; inicio += kLoteTravas) {
        const int n = std::min(kLoteTravas, total - inicio);
        int linhas = 1;
        while (linhas < n)
            linhas *= 2;
        if (linhas > 16) {
            const int passo = linhas / 16;
            linhas = (n + passo - 1) / passo * passo;
        }
        lote(inicio, n, linhas);
    }
}

// The same few statement shapes come back on every lock and release
// (slices are padded to powers of two): each text is built once per thread.
template <typename Chave, typename Faz>
QString feitaUmaVez(std::map<Chave, QString>& feitas, const Chave& chave, Faz&& faz)
{
    if (const auto it = feitas.find(chave); it != feitas.end())
        return it->second;
    if (feitas.size() > 64)
        feitas.clear();
    return feitas.emplace(chave, faz()).first->second;
}

// "(?6, ?7, ?1, ...), ..." : per row `porLinha` values of its own, numbered
// from `primeiro`, followed by the shared ones in `comuns`.
QString linhasValores(int linhas, int primeiro, int porLinha, const QString& comuns)
{
    thread_local std::map<std::tuple<int, int, int, QString>, QString> feitas;
    return feitaUmaVez(feitas, std::make_tuple(linhas, primeiro, porLinha, comuns), [&] {
        QString s;
        for (int i = 0; i < linhas; ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += QLatin1Char('(');
            for (int j = 0; j < porLinha; ++j) {
                if (j)
                    s += QStringLiteral(", ");
                s += QLatin1Char('?') + QString::number(primeiro + i * porLinha + j);
            }
            s += comuns + QLatin1Char(')');
        }
        return s;
    });
}

// "(tabela = ?4 AND chave = ?5) OR ...": `linhas` keys numbered from
// `primeiro`, each found by the lock table's primary key. SQLite reads a
// "(tabela, chave) IN (VALUES ...)" list by walking the whole table, so a
// look-up by key would cost more the more locks other stations hold.
QString chavesPorOu(int linhas, int primeiro)
{
    thread_local std::map<std::pair<int, int>, QString> feitas;
    return feitaUmaVez(feitas, std::make_pair(linhas, primeiro), [&] {
        QString s;
        for (int i = 0; i < linhas; ++i) {
            if (i)
                s += QStringLiteral(" OR ");
            s += QStringLiteral("(tabela = ?%1 AND chave = ?%2)").arg(primeiro + 2 * i).arg(primeiro + 2 * i + 1);
        }
        return s;
    });
}

// The lock insert of a slice of `linhas` rows, some thousands of
// characters at a full slice: kept whole per slice size, so taking locks
// does not lay the text out again on every call.
const QString& insercaoTravas(int linhas)
{
    thread_local std::map<int, QString> feitas;
    if (const auto it = feitas.find(linhas); it != feitas.end())
        return it->second;
    return feitas
        .emplace(linhas, QStringLiteral("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES %1 "
                                        "ON CONFLICT (tabela, chave) DO NOTHING")
                             .arg(linhasValores(linhas, 6, 2, QStringLiteral(", ?1, ?2, ?3, ?4, ?5"))))
        .first->second;
}

// The release of a slice of `linhas` keys of one owner, kept whole per
// slice size as the insert is (a line's few locks are given back by key).
const QString& liberacaoPorChaves(int linhas)
{
    thread_local std::map<int, QString> feitas;
    if (const auto it = feitas.find(linhas); it != feitas.end())
        return it->second;
    return feitas
        .emplace(linhas, QStringLiteral("DELETE FROM krav_travas WHERE estacao = ?1 AND pid = ?2 AND dono = ?3 AND (%1)")
                             .arg(chavesPorOu(linhas, 4)))
        .first->second;
}

// When a lock was taken, to the second: formatting the time is most of
// what a lock costs here besides the statement, and locks come in bursts.
QString momentoTrava()
{
    thread_local std::time_t segundo = -1;
    thread_local QString texto;
    const std::time_t agora = std::time(nullptr);
    if (agora != segundo) {
        texto = QDateTime::currentDateTime().toString(Qt::ISODate);
        segundo = agora;
    }
    return texto;
}

qint64 meuInicio()
{
    static const qint64 inicio = inicioProcesso(getpid());
    return inicio;
}

// The lock's table name as stored: in lower case. Calls come in runs of a
// few tables (a line's order rows and its product, in turns), so the last
// few are kept.
QString tabelaMinuscula(const QString& tabela)
{
    struct Feita {
        QString nome, minusculo;
    };
    thread_local std::array<Feita, 4> feitas;
    thread_local size_t proxima = 0;
    for (const Feita& f : feitas)
        if (!f.nome.isNull() && f.nome == tabela)
            return f.minusculo;
    Feita& f = feitas[proxima];
    proxima = (proxima + 1) % feitas.size();
    f = {tabela, tabela.toLower()};
    return f.minusculo;
}

// Lock keys as one PostgreSQL bigint array text, handed to unnest(?::bigint[]).
template <typename Chaves>
QString matrizDeChaves(const Chaves& chaves)
{
    QString lista = QStringLiteral("{");
    for (const qint64 k : chaves) {
        if (lista.size() > 1)
            lista += QLatin1Char(',');
        lista += QString::number(k);
    }
    lista += QLatin1Char('}');
    return lista;
}

} // namespace

Banco::IdTrava Banco::idTrava(const QString& tabela, const QString& chave)
{
    IdTrava t{QString(), tabelaMinuscula(tabela), chave};
    t.id.reserve(t.tabela.size() + 1 + chave.size());
    t.id.append(t.tabela).append(QLatin1Char('|')).append(chave);
    return t;
}

bool Banco::travaRegistro(const QString& tabela, const QString& chave, quint64 dono)
{
    return travaRegistros({{tabela, chave}}, dono).isEmpty();
}

QList<Banco::RegistroTrava> Banco::travaRegistros(const QList<RegistroTrava>& registros, quint64 dono)
{
    liberaPendentes();
    std::vector<IdTrava> todos;
    todos.reserve(size_t(registros.size()));
    for (const auto& [tabela, chave] : registros)
        todos.push_back(idTrava(tabela, chave));
    QSet<QString> recusados;
    std::vector<IdTrava> pedidos; // to ask the engine for, each once
    pedidos.reserve(todos.size());
    {
        // A few keys (a line's, a document's) are told apart by a look at
        // the ones before them; a long list by a set.
        const bool poucos = todos.size() <= size_t(kPoucasTravas);
        QSet<QString> vistos;
        if (!poucos)
            vistos.reserve(qsizetype(todos.size()));
        const TravasMantidas& meus = sqlite() ? travasSqlite_ : donosPg_;
        for (size_t i = 0; i < todos.size(); ++i) {
            const IdTrava& t = todos[i];
            if (poucos) {
                if (std::any_of(todos.cbegin(), todos.cbegin() + qsizetype(i), [&](const IdTrava& o) { return o.id == t.id; }))
                    continue;
            } else {
                const qsizetype antes = vistos.size();
                vistos.insert(t.id);
                if (vistos.size() == antes)
                    continue;
            }
            auto it = meus.constFind(t.id);
            if (it != meus.cend()) {
                if (it->dono != dono)
                    recusados.insert(t.id);
            } else if (auto guardada = ateOFim_.find(t.id); guardada != ateOFim_.end()) {
                // Still held by the session: only its owner changes.
                guardada->dono = dono;
                donosPg_.insere(t.id, *guardada);
                ateOFim_.erase(guardada);
            } else {
                pedidos.push_back(t);
            }
        }
    }
    if (!pedidos.empty()) {
        if (sqlite())
            travaSqlite(pedidos, dono, recusados);
        else
            travaPg(pedidos, dono, recusados);
    }
    QList<RegistroTrava> fora;
    for (qsizetype i = 0; i < registros.size() && !recusados.isEmpty(); ++i)
        if (recusados.remove(todos[size_t(i)].id))
            fora << registros[i];
    return fora;
}

qint64 Banco::chavePg(const QString& id) const { return qint64(hash64(local_ + QLatin1Char('.') + id)); }

void Banco::travaPg(const std::vector<IdTrava>& ids, quint64 dono, QSet<QString>& recusados)
{
    // Advisory locks are per session and re-entrant within it: our own
    // table keeps two cursors of this process exclusive of each other.
    std::vector<qint64> chaves;
    chaves.reserve(ids.size());
    for (const auto& t : ids)
        chaves.push_back(chavePg(t.id));
    QSet<qint64> negadas;
    const auto tenta = [&](const QString& chavesPedidas) {
        negadas.clear();
        Resultado r = krav::roda(
            *this, QStringLiteral("SELECT u.k FROM unnest(?::bigint[]) AS u(k) WHERE NOT pg_try_advisory_lock(u.k)"),
            {chavesPedidas});
        while (r.proxima())
            negadas.insert(r.valor(0).toLongLong());
    };
    tenta(matrizDeChaves(chaves));
    // A station gives its record locks back in a statement of their own,
    // and many do so just after a commit, which is also what wakes a
    // station that waited on that chain's other locks and now asks for the
    // same records at once: refused then, the clerk would be told another
    // user holds a record that is free a moment later. So a refused key is
    // asked again for a short while before it counts as held. Only tries:
    // a wait inside the server would join the other station's deadlock
    // checks and could end its chain instead.
    if (!negadas.isEmpty() && folgaTravasMs_ > 0) {
        QElapsedTimer relogio;
        relogio.start();
        int pausa = 2;
        while (!negadas.isEmpty()) {
            const qint64 resta = folgaTravasMs_ - relogio.elapsed();
            if (resta <= 0)
                break;
            QThread::msleep(ulong(std::min<qint64>(pausa, resta)));
            pausa = std::min(pausa * 2, 50);
            tenta(matrizDeChaves(std::as_const(negadas)));
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (negadas.contains(chaves[i]))
            recusados.insert(ids[i].id);
        else
            donosPg_.insere(ids[i].id, {dono, ids[i].tabela, ids[i].chave});
    }
}

void Banco::travaSqlite(const std::vector<IdTrava>& ids, quint64 dono, QSet<QString>& recusados)
{
    garanteTravas();
    // Each statement stands alone, so inside a caller's transaction the
    // locks join it and outside it they commit at once; a refused lock
    // writes nothing either way.
    const qint64 pid = getpid();
    const QString estacao = nomeEstacao();
    const QVariantList comuns{estacao, pid, meuInicio(), qint64(dono), momentoTrava()};
    std::vector<IdTrava> faltam = ids;
    // The slice's tables and keys bound in place from one UTF-8 buffer
    // that outlives the step (the engine copies none of them); the
    // statement lets go of them before this returns, however it returns.
    // A text holding a NUL goes the general way, which refuses it.
    std::string textos;
    std::vector<std::pair<size_t, int>> partes;
    const auto insere = [&](int inicio, int n, int linhas) {
        const QString& sql = insercaoTravas(linhas);
        textos.clear();
        partes.clear();
        const auto poe = [&](const QString& t) {
            const size_t desde = textos.size();
            const QChar* u = t.constData();
            const qsizetype k = t.size();
            qsizetype c = 0;
            while (c < k && u[c].unicode() < 0x80 && u[c].unicode() != 0)
                textos.push_back(char(u[c++].unicode()));
            if (c < k) {
                textos.resize(desde);
                const QByteArray b = t.toUtf8();
                if (b.contains('\0'))
                    return false;
                textos.append(b.constData(), size_t(b.size()));
            }
            partes.emplace_back(desde, int(textos.size() - desde));
            return true;
        };
        bool emLugar = true;
        for (int i = 0; emLugar && i < n; ++i) {
            const IdTrava& t = faltam[size_t(inicio + i)];
            emLugar = poe(t.tabela) && poe(t.chave);
        }
        if (!emLugar) {
            QVariantList vals = comuns;
            vals.reserve(vals.size() + 2 * linhas);
            for (int i = 0; i < linhas; ++i) {
                const IdTrava& t = faltam[size_t(inicio + std::min(i, n - 1))];
                vals << t.tabela << t.chave;
            }
            consultaSqlite(sql, vals, [](sqlite3_stmt*) {});
            return;
        }
        sqlite3_stmt* st = preparaSqlite(sql);
        // Cleared (solta) before the room goes.
        TextosDaExecucao textosComuns;
        struct Solta {
            sqlite3_stmt* st;
            ~Solta() { sqlite3_clear_bindings(st); }
        } solta{st};
        ligaSqlite(*this, st, comuns, 1, &textosComuns);
        const int primeiro = int(comuns.size()) + 1;
        for (int i = 0; i < linhas; ++i) {
            const size_t r = size_t(std::min(i, n - 1)) * 2;
            for (size_t j = 0; j < 2; ++j)
                sqlite3_bind_text(st, primeiro + 2 * i + int(j), textos.data() + partes[r + j].first,
                                  partes[r + j].second, SQLITE_STATIC);
        }
        executaSqlite(*this, st);
    };
    for (int tentativa = 0; tentativa < 2 && !faltam.empty(); ++tentativa) {
        std::vector<bool> obtido(faltam.size(), false);
        porLotes(int(faltam.size()), [&](int inicio, int n, int linhas) {
            insere(inicio, n, linhas);
            // The slice's keys are distinct and each is written at most once
            // (the padding repeats one that is then already there): as many
            // rows written as keys means every one was taken.
            const int escritas = sqlite3_changes(conexaoSqlite());
            if (escritas == n) {
                std::fill(obtido.begin() + inicio, obtido.begin() + inicio + n, true);
                return;
            }
            if (escritas == 0)
                return;
            // Some were held: the ones written now are this owner's newest
            // rows of these keys (a new row's rowid is above every older
            // one's, so a row of ours left by a release still pending is not
            // taken for a new one).
            QVariantList chaves = comuns.mid(0, 4);
            for (int i = 0; i < n; ++i)
                chaves << faltam[size_t(inicio + i)].tabela << faltam[size_t(inicio + i)].chave;
            chaves << escritas;
            QSet<QString> obtidos;
            Resultado r = krav::roda(*this, QStringLiteral("SELECT tabela, chave FROM krav_travas WHERE estacao = ?1 AND pid = ?2 "
                                                           "AND inicio = ?3 AND dono = ?4 AND (%1) "
                                                           "ORDER BY rowid DESC LIMIT ?%2")
                                                .arg(chavesPorOu(n, 5))
                                                .arg(2 * n + 5),
                                     chaves);
            while (r.proxima())
                obtidos.insert(r.valor(0).toString() + QLatin1Char('|') + r.valor(1).toString());
            for (int i = 0; i < n; ++i)
                obtido[size_t(inicio + i)] = obtidos.contains(faltam[size_t(inicio + i)].id);
        });
        std::vector<IdTrava> presos;
        for (size_t i = 0; i < faltam.size(); ++i) {
            const IdTrava& t = faltam[i];
            if (!obtido[i]) {
                presos.push_back(t);
                continue;
            }
            travasSqlite_.insere(t.id, {dono, t.tabela, t.chave});
            if (nivelTransacao_ > 0)
                diarioTravas_.push_back(t);
        }
        faltam.clear();
        if (presos.empty())
            break;
        if (tentativa == 1) {
            for (const auto& t : std::as_const(presos))
                recusados.insert(t.id);
            break;
        }
        // Who holds the rest: a live owner keeps its lock, a dead one's row
        // is taken over, and a row gone in between is simply asked again.
        struct Dono {
            QString estacao;
            qint64 pid, inicio;
        };
        QHash<QString, Dono> donos;
        porLotes(int(presos.size()), [&](int inicio, int n, int) {
            QVariantList vals;
            for (int i = 0; i < n; ++i)
                vals << presos[size_t(inicio + i)].tabela << presos[size_t(inicio + i)].chave;
            Resultado r = krav::roda(*this, QStringLiteral("SELECT tabela, chave, estacao, pid, inicio FROM krav_travas "
                                                           "WHERE %1")
                                                .arg(chavesPorOu(n, 1)),
                                     vals);
            while (r.proxima())
                donos.insert(r.valor(0).toString() + QLatin1Char('|') + r.valor(1).toString(),
                             {r.valor(2).toString(), r.valor(3).toLongLong(), r.valor(4).toLongLong()});
        });
        QVariantList mortos;
        for (const auto& t : std::as_const(presos)) {
            auto d = donos.constFind(t.id);
            if (d == donos.cend()) {
                faltam.push_back(t);
                continue;
            }
            const bool eu = d->estacao == estacao && d->pid == pid && d->inicio == meuInicio();
            if (eu || donoVivo(d->estacao, d->pid, d->inicio)) {
                recusados.insert(t.id);
                continue;
            }
            mortos << t.tabela << t.chave << d->estacao << d->pid << d->inicio;
            faltam.push_back(t);
        }
        for (qsizetype i = 0; i < mortos.size(); i += 5 * kLoteTravas) {
            const QVariantList lote = mortos.mid(i, 5 * kLoteTravas);
            krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE (tabela, chave, estacao, pid, inicio) IN (VALUES %1)")
                                           .arg(linhasValores(int(lote.size() / 5), 1, 5, QString())),
                                lote);
        }
    }
}

bool Banco::tentaLiberar(const std::vector<IdTrava>& ids, quint64 dono)
{
    try {
        if (!sqlite()) {
            std::vector<qint64> chaves;
            chaves.reserve(ids.size());
            for (const auto& t : ids)
                chaves.push_back(chavePg(t.id));
            krav::executaDireto(*this, QStringLiteral("SELECT count(pg_advisory_unlock(u.k)) FROM unnest(?::bigint[]) AS u(k)"),
                                {matrizDeChaves(chaves)});
            return true;
        }
        // A release waits less than other writes: it is kept and retried
        // anyway, and Cancel or Close should not hang on a busy database.
        // Inside a chain this connection already holds the write lock
        // (BEGIN IMMEDIATE): the release waits on nobody.
        struct Espera {
            sqlite3* db;
            explicit Espera(sqlite3* d, int ms) : db(d)
            {
                if (db)
                    defineEsperaSqlite(db, ms);
            }
            ~Espera()
            {
                if (db)
                    defineEsperaSqlite(db, kEsperaSqliteMs);
            }
        } espera(nivelTransacao_ > 0 ? nullptr : conexaoSqlite(), kEsperaLiberacaoMs);
        const QVariantList comuns{nomeEstacao(), qint64(getpid()), qint64(dono)};
        // Many rows of an owner that holds no other here: one statement by
        // the owner. It reads the whole lock table, which holds only the
        // live locks of the stations: cheaper than finding each key once
        // there are more than a few (a hundred keys by key cost as much as
        // reading some ten thousand rows).
        if (ids.size() > size_t(kPoucasTravas) && !travasSqlite_.temDoDono(dono)) {
            krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE estacao = ?1 AND pid = ?2 AND dono = ?3"), comuns);
        } else {
            porLotes(int(ids.size()), [&](int inicio, int n, int linhas) {
                QVariantList vals = comuns;
                vals.reserve(vals.size() + 2 * linhas);
                for (int i = 0; i < linhas; ++i) {
                    const IdTrava& t = ids[size_t(inicio + std::min(i, n - 1))];
                    vals << t.tabela << t.chave;
                }
                krav::executaDireto(*this, liberacaoPorChaves(linhas), vals);
            });
        }
        if (nivelTransacao_ > 0)
            diarioTravas_.insert(diarioTravas_.end(), ids.begin(), ids.end());
        return true;
    } catch (const ErroBanco& e) {
        qWarning("Liberação de travas adiada (%s): %s", qPrintable(ids.empty() ? QString() : ids.front().id),
                 qPrintable(e.mensagem()));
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
        if (!tentaLiberar({fila[i].first}, fila[i].second)) {
            pendentes_.insert(pendentes_.end(), fila.begin() + qsizetype(i), fila.end());
            return;
        }
    }
}

void Banco::liberaRegistro(const QString& tabela, const QString& chave, quint64 dono)
{
    liberaRegistros({{tabela, chave}}, dono);
}

void Banco::liberaRegistros(const QList<RegistroTrava>& registros, quint64 dono)
{
    TravasMantidas& meus = sqlite() ? travasSqlite_ : donosPg_;
    if (meus.isEmpty())
        return;
    std::vector<IdTrava> ids;
    for (const auto& [tabela, chave] : registros) {
        IdTrava t = idTrava(tabela, chave);
        if (meus.tira(t.id, dono))
            ids.push_back(std::move(t));
    }
    liberaIds(std::move(ids), dono);
}

void Banco::liberaIds(std::vector<IdTrava>&& ids, quint64 dono)
{
    if (ids.empty())
        return;
    if (!sqlite() && nivelTransacao_ > 0) {
        // Given back when the transaction ends (liberaAteOFim).
        for (auto& t : ids)
            ateOFim_.insert(t.id, {dono, std::move(t.tabela), std::move(t.chave)});
        return;
    }
    liberaPendentes();
    if (!pendentes_.empty() || !tentaLiberar(ids, dono))
        for (auto& t : ids)
            pendentes_.emplace_back(std::move(t), dono);
}

void Banco::liberaAteOFim()
{
    if (ateOFim_.isEmpty())
        return;
    std::vector<IdTrava> ids;
    ids.reserve(size_t(ateOFim_.size()));
    for (auto it = ateOFim_.cbegin(); it != ateOFim_.cend(); ++it)
        ids.push_back({it.key(), it->tabela, it->chave});
    ateOFim_.clear();
    // Each is held once by the session and by no owner now: all of them
    // in one statement.
    liberaIds(std::move(ids), 0);
}

void Banco::entregaAteOFimATransacao()
{
    if (ateOFim_.isEmpty() || sqlite())
        return;
    // Given back after the commit, a record stayed held for a statement
    // more: a station whose chain waited on one of this transaction's locks
    // woke at the commit, asked for the record at once and was told
    // another user was altering it. Held once more for the transaction
    // (the session holds it, so that cannot be refused) and let go by the
    // session, it is still refused to every other station until the commit
    // or rollback, which frees it with the transaction's other locks.
    std::vector<qint64> chaves;
    chaves.reserve(size_t(ateOFim_.size()));
    for (auto it = ateOFim_.cbegin(); it != ateOFim_.cend(); ++it)
        chaves.push_back(chavePg(it.key()));
    const QString lista = matrizDeChaves(chaves);
    // Only a key held again is let go; one that was not (none should be)
    // leaves them all to be given back after the end, as before.
    try {
        const QVariant entregues =
            escalar(QStringLiteral("SELECT count(*) FROM unnest(?::bigint[]) AS u(k) "
                                   "WHERE CASE WHEN pg_try_advisory_xact_lock(u.k) THEN pg_advisory_unlock(u.k) ELSE false END"),
                    {lista});
        if (entregues.toLongLong() != ateOFim_.size())
            return;
    } catch (const ErroBanco&) {
        return;
    }
    ateOFim_.clear();
}

void Banco::liberaTudo(quint64 dono)
{
    // The owner's locks as they were taken: table and key need no
    // splitting out of the id again.
    liberaIds((sqlite() ? travasSqlite_ : donosPg_).tiraDoDono(dono), dono);
}

void Banco::TravasMantidas::insere(const QString& id, TravaMantida t)
{
    const quint64 dono = t.dono;
    auto it = porId_.find(id);
    if (it != porId_.end()) {
        if (it->dono == dono) {
            *it = std::move(t);
            return;
        }
        esqueceDoDono(it->dono, id);
        *it = std::move(t);
    } else {
        it = porId_.insert(id, std::move(t));
    }
    // The map's own key, so the owner's list shares its text.
    porDono_[dono].push_back(it.key());
}

bool Banco::TravasMantidas::tira(const QString& id, quint64 dono)
{
    const auto it = porId_.find(id);
    if (it == porId_.end() || it->dono != dono)
        return false;
    porId_.erase(it);
    esqueceDoDono(dono, id);
    return true;
}

void Banco::TravasMantidas::esqueceDoDono(quint64 dono, const QString& id)
{
    const auto d = porDono_.find(dono);
    if (d == porDono_.end())
        return;
    std::vector<QString>& ids = *d;
    // The list holds the map's key, the very text: its address finds it
    // at once; the letters are the check for any other copy.
    auto k = std::find_if(ids.begin(), ids.end(), [&](const QString& s) { return s.constData() == id.constData(); });
    if (k == ids.end())
        k = std::find(ids.begin(), ids.end(), id);
    if (k != ids.end())
        ids.erase(k);
    if (ids.empty())
        porDono_.erase(d);
}

std::vector<Banco::IdTrava> Banco::TravasMantidas::tiraDoDono(quint64 dono)
{
    std::vector<IdTrava> r;
    const auto d = porDono_.find(dono);
    if (d == porDono_.end())
        return r;
    std::vector<QString> ids = std::move(*d);
    porDono_.erase(d);
    r.reserve(ids.size());
    for (QString& id : ids) {
        const auto it = porId_.find(id);
        if (it == porId_.end() || it->dono != dono)
            continue;
        r.push_back({std::move(id), std::move(it->tabela), std::move(it->chave)});
        porId_.erase(it);
    }
    return r;
}

void Banco::refazTravasSqlite(size_t desde)
{
    if (!sqlite() || !travasProntas_)
        return;
    // Every lock touched since `desde` goes back to what this process holds.
    QSet<QString> vistos;
    const qint64 pid = getpid();
    for (size_t i = desde; i < diarioTravas_.size(); ++i) {
        const IdTrava& t = diarioTravas_[i];
        if (vistos.contains(t.id))
            continue;
        vistos.insert(t.id);
        auto it = travasSqlite_.constFind(t.id);
        if (it == travasSqlite_.cend()) {
            krav::executaDireto(*this, QStringLiteral("DELETE FROM krav_travas WHERE tabela = ? AND chave = ? AND estacao = ? AND pid = ?"),
                    {t.tabela, t.chave, nomeEstacao(), pid});
        } else {
            krav::executaDireto(*this, QStringLiteral("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (tabela, chave) DO NOTHING"),
                    {t.tabela, t.chave, nomeEstacao(), pid, meuInicio(), qint64(it->dono),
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
