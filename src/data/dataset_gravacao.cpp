// Table writes: record locks, posts and deletes, statements kept per set
// of changed fields.
#include "data/dataset.h"
#include "data/dataset_interno.h"
#include "data/sem_valor.h"
#include "data/motor_conexao.h"
#include "data/motor_interno.h"
#include "data/travas_adotadas.h"
#include "data/lugar_por_literal.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/pagina_bruta.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <limits>
#include <mutex>
#include <QSet>
#include <unordered_map>
#include <cmath>


namespace krav {

using namespace cursores;

QString Table::textoChave(const Registro& r) const
{
    const DefTabela& d = def();
    if (semChave_)
        return r.value(slotSeq_).toString();
    QString texto;
    for (qsizetype k = 0; k < d.chave.size(); ++k) {
        const int p = d.posicao(d.chave[k]);
        acrescentaParteChave(texto, k, r.value(p), d.campos[size_t(p)]);
    }
    return texto;
}

namespace {

// Where each key field of a layout stands, kept for the last few layouts a
// thread made key texts of (a record lock's key is made for every row
// locked): each place is kept with copies of the key's name and of the
// field's name found there, and trusted while both still hold those very
// texts, so a layout made anew at the same address finds its own again.
struct LugaresChave {
    const DefTabela* d = nullptr;
    std::vector<int> lugares;
    std::vector<std::pair<QString, QString>> nomes; // the key's, the field's
};

const std::vector<int>& lugaresDaChave(const DefTabela& d)
{
    thread_local std::array<LugaresChave, 4> guardados;
    thread_local size_t proximo = 0;
    auto valem = [&](const LugaresChave& g) {
        if (g.d != &d || g.lugares.size() != size_t(d.chave.size()))
            return false;
        for (size_t k = 0; k < g.lugares.size(); ++k) {
            const int p = g.lugares[k];
            if (p < 0 || size_t(p) >= d.campos.size() || !mesmoTextoGuardado(d.chave[qsizetype(k)], g.nomes[k].first)
                || !mesmoTextoGuardado(d.campos[size_t(p)].nome, g.nomes[k].second))
                return false;
        }
        return true;
    };
    for (const LugaresChave& g : guardados)
        if (valem(g))
            return g.lugares;
    LugaresChave& g = guardados[proximo++ % guardados.size()];
    g.d = &d;
    g.lugares.clear();
    g.nomes.clear();
    for (const QString& nome : d.chave) {
        const int p = d.posicao(nome);
        g.lugares.push_back(p);
        g.nomes.emplace_back(nome, p >= 0 && size_t(p) < d.campos.size() ? d.campos[size_t(p)].nome : QString());
    }
    return g.lugares;
}

} // namespace

QString Table::textoDaChave(const QVariantList& chave) const
{
    if (semChave_)
        return QString();
    const DefTabela& d = def();
    const std::vector<int>& lugares = lugaresDaChave(d);
    QString texto;
    texto.reserve(8 * d.chave.size());
    for (qsizetype k = 0; k < d.chave.size(); ++k) {
        const DefCampo& c = d.campos[size_t(lugares[size_t(k)])];
        const QVariant v = k < chave.size() ? Banco::doMotor(chave[k], c.tipo) : QVariant();
        // Whole numbers and texts of their own as the general way writes
        // them, without a text made for each.
        if (tipoDoValor(v) == QMetaType::LongLong) {
            char numero[24];
            const auto fim = std::to_chars(numero, numero + sizeof numero, *static_cast<const qlonglong*>(v.constData())).ptr;
            if (k)
                texto += QLatin1Char('|');
            texto += QLatin1StringView(numero, fim - numero);
            continue;
        }
        if (tipoDoValor(v) == QMetaType::QString && tipoTexto(c.tipo) && !static_cast<const QString*>(v.constData())->isEmpty()) {
            if (k)
                texto += QLatin1Char('|');
            texto += *static_cast<const QString*>(v.constData());
            continue;
        }
        acrescentaParteChave(texto, k, v, c);
    }
    return texto;
}

void Table::acrescentaParteChave(QString& texto, qsizetype k, const QVariant& valor) const
{
    const DefTabela& d = def();
    acrescentaParteChave(texto, k, valor, *d.campo(d.chave[k]));
}

void Table::acrescentaParteChave(QString& texto, qsizetype k, const QVariant& valor, const DefCampo& c) const
{
    const QVariant v = paraChave(valor, c);
    if (k)
        texto += QLatin1Char('|');
    if (tipoDoValor(v) == QMetaType::QDate)
        texto += v.toDate().toString(Qt::ISODate);
    else if (tipoDoValor(v) == QMetaType::Double)
        texto += QString::number(v.toDouble(), 'g', 17);
    else
        texto += v.toString();
}

namespace {
// Whether a key field's value is its own: an empty one takes the key's
// empty value (paraChave).
bool valorDeChave(const QVariant& v, TipoCampo tipo)
{
    return !semValor(v) && !(tipoTexto(tipo) && v.toString().isEmpty());
}
} // namespace

QVariant Table::paraChave(const QVariant& v, const DefCampo& c) const
{
    if (valorDeChave(v, c.tipo))
        return v;
    if (tipoTexto(c.tipo))
        return QString(QLatin1String(""));
    if (tipoNumerico(c.tipo))
        return QVariant(qint64(0));
    if (c.tipo == TipoCampo::Boolean)
        return QVariant(false);
    throw ErroBanco(QStringLiteral("O campo '%1' precisa ter um valor").arg(c.nome));
}

QString Table::whereChave(QVariantList& valores, const Registro& r) const
{
    const DefTabela& d = def();
    Banco& b = banco();
    if (semChave_) {
        valores << r.value(slotSeq_);
        return QStringLiteral("seq_fisica = ?");
    }
    QStringList p;
    for (const auto& k : d.chave) {
        const DefCampo& c = *d.campo(k);
        p << b.nomeSql(c.nome) + QStringLiteral(" = ?");
        valores << b.paraMotor(paraChave(r.value(d.posicao(k)), c), c.tipo);
    }
    return p.join(QStringLiteral(" AND "));
}

namespace {

/// Keys whose locks a chain took for each cursor (normally none).
struct Adocoes {
    std::mutex m;
    std::unordered_map<const Table*, QSet<QString>> chaves;
};

Adocoes& adocoes()
{
    static Adocoes a;
    return a;
}

bool adotada(const Table* t, const QString& chave)
{
    Adocoes& a = adocoes();
    std::lock_guard trava(a.m);
    auto it = a.chaves.find(t);
    return it != a.chaves.end() && it->second.contains(chave);
}

} // namespace

Banco::RegistroTrava registroTrava(const Table& t, const QVariantList& chave)
{
    // Straight from the key's values: a whole row of a wide table only to
    // read its key fields back cost more than the lock's statement.
    return {t.def().nome, t.textoDaChave(chave)};
}

void adotaTravas(Table& t, const QList<Banco::RegistroTrava>& registros)
{
    QSet<QString> chaves;
    for (const auto& [tabela, chave] : registros)
        if (tabela.compare(t.def().nome, Qt::CaseInsensitive) == 0)
            chaves.insert(chave);
    Adocoes& a = adocoes();
    std::lock_guard trava(a.m);
    if (chaves.isEmpty())
        a.chaves.erase(&t);
    else
        a.chaves[&t] = std::move(chaves);
}

void esqueceAdocao(const Table* t)
{
    Adocoes& a = adocoes();
    std::lock_guard trava(a.m);
    a.chaves.erase(t);
}

void Table::trava()
{
    const QString k = textoChave(registroAtual());
    if (!adotada(this, k) && !banco().travaRegistro(def().nome, k, dono_))
        throw ErroRegistroBloqueado();
    travado_ = k;
}

void Table::destrava()
{
    if (travado_.isEmpty())
        return;
    if (adotada(this, travado_)) {
        travado_.clear();
        return;
    }
    try {
        banco().liberaRegistro(def().nome, travado_, dono_);
    } catch (...) {
    }
    travado_.clear();
}

DataSet::Registro Table::releAtual(const Registro& r)
{
    QVariantList vals;
    const QString w = whereChave(vals, r);
    if (sqlRele_.isEmpty())
        sqlRele_ = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(colunasTodas_, banco().nomeSql(def().nome), w);
    auto rows = lista(sqlRele_, vals, 1, true);
    if (rows.empty())
        throw ErroBanco(QStringLiteral("O registro foi excluído ou teve a chave alterada por outro usuário."));
    return registroDe(rows.front());
}

std::vector<DataSet::Registro> Table::releLinhas(const std::vector<Registro>& linhas)
{
    std::vector<Registro> r(linhas.size());
    if (linhas.empty())
        return r;
    const DefTabela& d = def();
    QHash<QString, size_t> porChave;
    porChave.reserve(qsizetype(linhas.size()));
    for (size_t i = 0; i < linhas.size(); ++i)
        porChave.insert(textoChave(linhas[i]), i);
    // The rows by their keys, in slices that keep a statement's values few;
    // a one-field key as a list, else one condition per row.
    constexpr size_t kFatia = 200;
    const QString tabela = banco().nomeSql(d.nome);
    for (size_t inicio = 0; inicio < linhas.size(); inicio += kFatia) {
        const size_t fim = std::min(linhas.size(), inicio + kFatia);
        QVariantList vals;
        QString w;
        if (!semChave_ && d.chave.size() == 1) {
            const DefCampo& c = *d.campo(d.chave.front());
            const int slot = d.posicao(c.nome);
            w = banco().nomeSql(c.nome) + QStringLiteral(" IN (");
            for (size_t i = inicio; i < fim; ++i) {
                w += i == inicio ? QStringLiteral("?") : QStringLiteral(", ?");
                vals << banco().paraMotor(paraChave(linhas[i].value(slot), c), c.tipo);
            }
            w += QLatin1Char(')');
        } else {
            for (size_t i = inicio; i < fim; ++i) {
                if (i > inicio)
                    w += QStringLiteral(" OR ");
                w += QLatin1Char('(') + whereChave(vals, linhas[i]) + QLatin1Char(')');
            }
        }
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(colunasTodas_, tabela, w);
        for (const auto& l : lista(sql, vals, int(fim - inicio), true)) {
            Registro cheio = registroDe(l);
            if (auto it = porChave.constFind(textoChave(cheio)); it != porChave.cend())
                r[it.value()] = std::move(cheio);
        }
    }
    return r;
}

struct Table::PlanoGravacao {
    std::shared_ptr<const DefTabela> def;
    std::vector<char> naChave; // per field of the layout
};

const Table::PlanoGravacao& Table::plano()
{
    const DefTabela& d = def();
    if (plano_ && plano_->def.get() == &d)
        return *plano_;
    auto p = std::make_shared<PlanoGravacao>();
    p->def = defAberta_ ? defAberta_ : Catalogo::global().compartilhada(nomeTabela_);
    p->naChave.assign(d.campos.size(), 0);
    for (const auto& k : d.chave)
        if (const int i = d.posicao(k); i >= 0)
            p->naChave[size_t(i)] = 1;
    plano_ = std::move(p);
    return *plano_;
}

DataSet::Registro Table::grava(const Registro& novo, const Registro& antigo, bool insercao, const std::vector<bool>& mudou)
{
    Banco& b = banco();
    const PlanoGravacao& plano = this->plano();
    const DefTabela& d = *plano.def;
    Registro r = novo;
    if (insercao) {
        // The text depends on which counters the engine fills and which
        // fields hold a value: a field left empty outside the key is left
        // out (its column keeps no default, so it is NULL as if bound),
        // and a post binds only what the record holds. Kept per shape and
        // bound by position.
        // The shape marks each field: '1' bound, '0' left out, 'a' filled
        // by the engine; kept beside the UPDATE shapes (only '0' and '1'),
        // told apart by its leading 'I'.
        QByteArray forma(qsizetype(d.campos.size()) + 1, '0');
        forma[0] = 'I';
        // Where a failed statement would end the whole chain (PostgreSQL), a
        // repeated key is skipped instead, and told by the row not coming
        // back: the post then needs no savepoint of its own (one per post
        // is most of the server's work in a chain of appends). Any other
        // failure still ends the chain, and its commit reports it.
        const bool semConflito = !motorDe(b).falhaIsolada();
        QVariantList binds;
        binds.reserve(qsizetype(d.campos.size()));
        const QVariant nenhum;
        for (size_t i = 0; i < d.campos.size(); ++i) {
            const DefCampo& c = d.campos[i];
            const QVariant& v = qsizetype(i) < novo.size() ? novo.at(qsizetype(i)) : nenhum;
            const bool vazio = semValor(v);
            if (c.tipo == TipoCampo::AutoInc && (vazio || v.toLongLong() == 0)) {
                forma[qsizetype(i) + 1] = 'a';
                continue;
            }
            if (plano.naChave[i]) {
                const QVariant k = paraChave(v, c);
                binds << b.paraMotor(k, c.tipo);
                // Only an empty key field takes another value (and only
                // then is the row copied).
                if (!valorDeChave(v, c.tipo))
                    r[int(i)] = k;
            } else if (vazio) {
                continue;
            } else {
                binds << b.paraMotor(v, c.tipo);
            }
            forma[qsizetype(i) + 1] = '1';
        }
        auto it = atualizacoes_.find(forma);
        if (it == atualizacoes_.end()) {
            QStringList cols, vals, retorno;
            for (size_t i = 0; i < d.campos.size(); ++i) {
                const DefCampo& c = d.campos[i];
                if (forma[qsizetype(i) + 1] == 'a') {
                    retorno << b.nomeSql(c.nome);
                    if (b.sqlite()) {
                        cols << b.nomeSql(c.nome);
                        vals << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(b.nomeSql(c.nome), b.nomeSql(d.nome));
                    }
                    continue;
                }
                if (forma[qsizetype(i) + 1] == '0')
                    continue;
                cols << b.nomeSql(c.nome);
                vals << QStringLiteral("?");
            }
            if (semChave_)
                retorno << QStringLiteral("seq_fisica");
            QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(b.nomeSql(d.nome))
                                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                               .arg(b.nomeSql(d.nome), cols.join(QStringLiteral(", ")),
                                                    vals.join(QStringLiteral(", ")));
            if (semConflito) {
                sql += QStringLiteral(" ON CONFLICT DO NOTHING");
                if (retorno.isEmpty())
                    retorno << QStringLiteral("1");
            }
            if (!retorno.isEmpty())
                sql += QStringLiteral(" RETURNING ") + retorno.join(QStringLiteral(", "));
            it = atualizacoes_.insert(forma, sql);
        }
        if (semConflito)
            dispensaIsolamento(b);
        bool gravou = false;
        escreve(it.value(), binds, [&](const std::function<qint64(int)>& coluna) {
            gravou = true;
            int k = 0;
            for (size_t i = 0; i < d.campos.size(); ++i)
                if (forma[qsizetype(i) + 1] == 'a')
                    r[int(i)] = coluna(k++);
            if (semChave_)
                r[slotSeq_] = coluna(k);
        });
        if (semConflito && !gravou)
            throw ErroChaveDuplicada();
        return r;
    }
    // One text per set of changed fields, kept like the inserts'.
    QByteArray forma(qsizetype(d.campos.size()), '0');
    QVariantList binds;
    for (size_t i = 0; i < d.campos.size(); ++i) {
        if (i >= mudou.size() || !mudou[i])
            continue;
        const DefCampo& c = d.campos[i];
        forma[qsizetype(i)] = '1';
        if (plano.naChave[i]) {
            const QVariant k = paraChave(novo.value(int(i)), c);
            binds << b.paraMotor(k, c.tipo);
            r[int(i)] = k;
        } else {
            binds << b.paraMotor(novo.value(int(i)), c.tipo);
        }
    }
    if (binds.isEmpty())
        return r;
    const QString w = whereChave(binds, antigo);
    auto it = atualizacoes_.find(forma);
    if (it == atualizacoes_.end()) {
        QStringList sets;
        for (size_t i = 0; i < d.campos.size(); ++i)
            if (forma[qsizetype(i)] == '1')
                sets << b.nomeSql(d.campos[i].nome) + QStringLiteral(" = ?");
        it = atualizacoes_.insert(forma, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(b.nomeSql(d.nome), sets.join(QStringLiteral(", ")), w));
    }
    escreve(it.value(), binds);
    return r;
}

void Table::escreve(const QString& sql, const QVariantList& binds,
                    const std::function<void(const std::function<qint64(int)>&)>& devolvido)
{
    Banco& b = banco();
    if (motorDe(b).escreve(b, sql, binds, devolvido))
        return;
    leQt(b, sql, binds, [&](QSqlQuery& q) {
        if (devolvido)
            devolvido([&q](int k) { return q.value(k).toLongLong(); });
    });
}

void Table::apaga(const Registro& r)
{
    const QString k = textoChave(r);
    const bool jaMeu = (!travado_.isEmpty() && travado_ == k) || adotada(this, k);
    if (!jaMeu && !banco().travaRegistro(def().nome, k, dono_))
        throw ErroRegistroBloqueado();
    try {
        QVariantList vals;
        const QString w = whereChave(vals, r);
        if (sqlApaga_.isEmpty())
            sqlApaga_ = QStringLiteral("DELETE FROM %1 WHERE %2").arg(banco().nomeSql(def().nome), w);
        escreve(sqlApaga_, vals);
    } catch (...) {
        if (!jaMeu)
            banco().liberaRegistro(def().nome, k, dono_);
        throw;
    }
    if (!jaMeu)
        banco().liberaRegistro(def().nome, k, dono_);
}


} // namespace krav
