#include "data/resultado.h"

#include "data/banco.h"
#include "data/lembradas_por_endereco.h"
#include "data/motor_direto.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <array>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace krav {

namespace {

// Statements a routine repeats (Banco::executaPreparada) stay prepared per
// connection and text. One still being read when the same text runs again
// is left alone: the new run gets a statement of its own.
// A result's column names, made from the engine's spelling of them.
template <typename Nome>
QStringList nomesDasColunas(int n, Nome nome)
{
    QStringList nomes;
    nomes.reserve(n);
    for (int i = 0; i < n; ++i)
        nomes << QString::fromUtf8(nome(i));
    return nomes;
}

// A statement text's column names, made once: a statement run per row of a
// walk would otherwise make them anew at every run. Kept beside the
// engine's own spelling of them, to tell they still stand: a table changed
// since the last run brings other columns.
struct NomesColunas {
    std::vector<QByteArray> crus;
    QStringList nomes;

    template <typename Nome>
    const QStringList& atualiza(int n, Nome nome)
    {
        bool valem = int(crus.size()) == n;
        for (int i = 0; i < n && valem; ++i)
            valem = std::strcmp(crus[size_t(i)].constData(), nome(i)) == 0;
        if (!valem) {
            nomes = nomesDasColunas(n, nome);
            crus.clear();
            crus.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                crus.emplace_back(nome(i));
        }
        return nomes;
    }
};

struct Repetida {
    sqlite3_stmt* st = nullptr;
    quint64 serie = 0;
    bool emUso = false;
    NomesColunas colunas;
    /// Still the connection's kept one for its text: a run hands it back
    /// through its own reference, without seeking the text again.
    bool naMapa = true;
};

// A connection's kept statements by text, and the texts run lately found
// again by their address (each checked still the kept one when found).
struct Repetidas : QHash<QString, std::shared_ptr<Repetida>> {
    LembradasPorEndereco<std::shared_ptr<Repetida>> lembradas;
};

std::mutex g_repetidasM;
std::unordered_map<const Banco*, Repetidas> g_repetidas;

} // namespace

struct Resultado::Estado {
    Banco* banco = nullptr;
    // SQLite
    sqlite3_stmt* st = nullptr;
    quint64 serie = 0;
    std::shared_ptr<Repetida> repetida; // set when the statement is the connection's kept one
    bool pendente = false; // the first row, stepped when the statement ran
    bool fim = false;
    std::vector<QVariant> linha;
    // PostgreSQL
    PGresult* pg = nullptr;
    int linhaPg = -1;
    // Both
    QStringList nomes;
    int afetadas = 0;
    bool leitura = false;

    ~Estado() { solta(); }

    bool viva() const { return st && sqlitePropriaViva(st, serie); }

    void solta()
    {
        if (st) {
            if (viva()) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                if (!repetida) {
                    soltaSqlitePropria(st, serie);
                } else {
                    std::lock_guard trava(g_repetidasM);
                    if (repetida->naMapa && repetida->st == st)
                        repetida->emUso = false;
                    else
                        soltaSqlitePropria(st, serie);
                }
            }
            st = nullptr;
        }
        if (pg) {
            PQclear(pg);
            pg = nullptr;
        }
        fim = true;
    }

    bool proximaSqlite()
    {
        if (fim || !viva())
            return false;
        if (!pendente) {
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE) {
                    try {
                        lancaErroSqlite(*banco);
                    } catch (...) {
                        solta();
                        throw;
                    }
                }
                // The read is over: the engine lets go of it at once, as
                // Qt's driver does, so it never holds back a later write.
                solta();
                return false;
            }
        }
        pendente = false;
        const int n = int(nomes.size());
        linha.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            linha[size_t(i)] = valorSqlite(st, i);
        return true;
    }
};

Resultado::Resultado() : d_(std::make_unique<Estado>()) { d_->fim = true; }
Resultado::Resultado(std::unique_ptr<Estado> e) : d_(std::move(e)) {}
Resultado::~Resultado() = default;
Resultado::Resultado(Resultado&&) noexcept = default;
Resultado& Resultado::operator=(Resultado&&) noexcept = default;

bool Resultado::proxima()
{
    if (d_->pg) {
        if (d_->linhaPg + 1 >= PQntuples(d_->pg)) {
            d_->linhaPg = PQntuples(d_->pg);
            return false;
        }
        ++d_->linhaPg;
        return true;
    }
    return d_->proximaSqlite();
}

bool Resultado::leitura() const { return d_->leitura; }
int Resultado::colunas() const { return int(d_->nomes.size()); }
QString Resultado::nomeColuna(int i) const { return d_->nomes.value(i); }

int Resultado::coluna(const QString& nome) const
{
    for (int i = 0; i < d_->nomes.size(); ++i)
        if (d_->nomes[i].compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Resultado::nulo(int i) const { return valor(i).isNull(); }

QVariant Resultado::valor(int i) const
{
    if (i < 0 || i >= colunas())
        return QVariant();
    if (d_->pg)
        return d_->linhaPg >= 0 && d_->linhaPg < PQntuples(d_->pg) ? valorPg(d_->pg, d_->linhaPg, i) : QVariant();
    return size_t(i) < d_->linha.size() ? d_->linha[size_t(i)] : QVariant();
}

QVariant Resultado::valor(const QString& nome) const { return valor(coluna(nome)); }
int Resultado::afetadas() const { return d_->afetadas; }
int Resultado::tamanho() const { return d_->pg && d_->leitura ? PQntuples(d_->pg) : -1; }
void Resultado::fecha() { d_->solta(); }

namespace {

sqlite3_stmt* statementRepetida(Banco& b, const QString& sql, quint64& serie, std::shared_ptr<Repetida>& guardada)
{
    {
        std::lock_guard trava(g_repetidasM);
        auto& mapa = g_repetidas[&b];
        if (std::shared_ptr<Repetida>* lembrada = mapa.lembradas.acha(sql)) {
            Repetida& r = **lembrada;
            if (r.naMapa && !r.emUso && sqlitePropriaViva(r.st, r.serie)) {
                r.emUso = true;
                serie = r.serie;
                guardada = *lembrada;
                return r.st;
            }
        }
        auto it = mapa.find(sql);
        if (it != mapa.end() && !sqlitePropriaViva((*it)->st, (*it)->serie)) {
            (*it)->naMapa = false; // its connection closed or threw it away
            mapa.erase(it);
            it = mapa.end();
        }
        if (it != mapa.end() && !(*it)->emUso) {
            Repetida& r = **it;
            r.emUso = true;
            serie = r.serie;
            guardada = *it;
            mapa.lembradas.lembra(sql, guardada);
            return r.st;
        }
        if (it != mapa.end()) {
            guardada.reset();
            return nullptr; // in use: a statement of the run's own
        }
    }
    sqlite3_stmt* st = preparaSqlitePropria(b, sql, serie);
    std::lock_guard trava(g_repetidasM);
    auto& mapa = g_repetidas[&b];
    if (mapa.size() > 200) {
        for (auto it = mapa.begin(); it != mapa.end();) {
            if (!(*it)->emUso) {
                soltaSqlitePropria((*it)->st, (*it)->serie);
                (*it)->naMapa = false;
                it = mapa.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto& lugar = mapa[sql];
    if (lugar)
        lugar->naMapa = false; // another run's, given back as its own
    lugar = std::make_shared<Repetida>(Repetida{st, serie, true, {}, true});
    guardada = lugar;
    mapa.lembradas.lembra(sql, guardada);
    return st;
}

// A PostgreSQL result's column names, kept per statement text found by its
// address (a text without a buffer of its own is not kept).
QStringList nomesPg(const QString& sql, const PGresult* r)
{
    thread_local LembradasPorEndereco<NomesColunas> guardados;
    const int n = PQnfields(r);
    const auto nome = [r](int i) { return PQfname(r, i); };
    if (n == 0)
        return {};
    NomesColunas* g = guardados.acha(sql);
    if (!g) {
        guardados.lembra(sql, NomesColunas{});
        g = guardados.acha(sql);
    }
    return g ? g->atualiza(n, nome) : nomesDasColunas(n, nome);
}

} // namespace

void esqueceRepetidasSqlite(Banco& b, bool fechando)
{
    std::lock_guard trava(g_repetidasM);
    auto it = g_repetidas.find(&b);
    if (it == g_repetidas.end())
        return;
    for (auto r = it->second.begin(); r != it->second.end();) {
        if (!(*r)->emUso || fechando) {
            soltaSqlitePropria((*r)->st, (*r)->serie);
            (*r)->naMapa = false;
            r = it->second.erase(r);
        } else {
            ++r;
        }
    }
    if (it->second.isEmpty())
        g_repetidas.erase(it);
}

Resultado rodaNoMotor(Banco& b, const QString& sql, const QVariantList& valores, bool repetida)
{
    auto e = std::make_unique<Resultado::Estado>();
    e->banco = &b;
    if (!b.sqlite()) {
        PGresult* r = executaPg(b, sql, valores);
        if (!r)
            throw ErroBanco(QStringLiteral("Conexão PostgreSQL indisponível"));
        e->pg = r;
        e->leitura = PQresultStatus(r) == PGRES_TUPLES_OK;
        e->nomes = nomesPg(sql, r);
        e->afetadas = std::atoi(PQcmdTuples(r));
        return Resultado(std::move(e));
    }
    std::shared_ptr<Repetida> guardada;
    sqlite3_stmt* st = repetida ? statementRepetida(b, sql, e->serie, guardada) : nullptr;
    if (!st)
        st = preparaSqlitePropria(b, sql, e->serie);
    e->st = st;
    e->repetida = guardada;
    if (!st) { // only blanks or a comment
        e->fim = true;
        return Resultado(std::move(e));
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A statement of no columns runs whole in its first step, and its
    // values are cleared right after it (solta): its texts can be bound in
    // place. A read steps on after this call, so it keeps the engine's copies.
    TextosDaExecucao textos;
    ligaSqlite(b, st, valores, 1, sqlite3_column_count(st) == 0 ? &textos : nullptr);
    const int rc = sqlite3_step(st);
    // The columns as the step left them: a table changed since the last run
    // prepares the statement again there, with the columns it has now.
    const int n = sqlite3_column_count(st);
    const auto nome = [st](int i) { return sqlite3_column_name(st, i); };
    if (guardada && n > 0) {
        std::lock_guard trava(g_repetidasM);
        e->nomes = guardada->colunas.atualiza(n, nome);
    } else {
        e->nomes = nomesDasColunas(n, nome);
    }
    e->leitura = n > 0;
    if (rc == SQLITE_ROW) {
        e->pendente = true;
    } else if (rc == SQLITE_DONE) {
        e->afetadas = n > 0 ? 0 : sqlite3_changes(sqlite3_db_handle(st));
        e->solta();
    } else {
        try {
            lancaErroSqlite(b);
        } catch (...) {
            e->solta();
            throw;
        }
    }
    return Resultado(std::move(e));
}

Resultado roda(Banco& b, const QString& sql, const QVariantList& valores)
{
    return rodaNoMotor(b, sql, valores, false);
}

Resultado rodaPreparada(Banco& b, const QString& sql, const QVariantList& valores)
{
    return rodaNoMotor(b, sql, valores, true);
}

// ------------------------------------------------ the rows behind a QSqlQuery

namespace {

class ResultadoQt : public QSqlResult {
public:
    ResultadoQt(const QSqlDriver* driver, Resultado r) : QSqlResult(driver), r_(std::move(r))
    {
        setActive(true);
        setSelect(r_.leitura());
        setAt(QSql::BeforeFirstRow);
        for (int i = 0; i < r_.colunas(); ++i)
            registro_.append(QSqlField(r_.nomeColuna(i)));
    }

protected:
    QVariant data(int i) override { return r_.valor(i); }
    bool isNull(int i) override { return r_.nulo(i); }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override
    {
        if (i == at() + 1 || (at() == QSql::BeforeFirstRow && i == 0))
            return fetchNext();
        return false;
    }
    bool fetchNext() override
    {
        if (at() == QSql::AfterLastRow || !r_.proxima())
            return false;
        setAt(at() == QSql::BeforeFirstRow ? 0 : at() + 1);
        return true;
    }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetchNext(); }
    bool fetchLast() override
    {
        if (!fetchNext())
            return false;
        while (r_.proxima())
            setAt(at() + 1);
        return true;
    }
    int size() override { return r_.tamanho(); }
    int numRowsAffected() override { return r_.afetadas(); }
    QSqlRecord record() const override { return registro_; }
    void detachFromResultSet() override { r_.fecha(); }

private:
    Resultado r_;
    QSqlRecord registro_;
};

} // namespace

QSqlQuery Resultado::comoQSqlQuery() &&
{
    Banco* b = d_->banco;
    QSqlQuery q(new ResultadoQt(b ? b->db().driver() : nullptr, std::move(*this)));
    return q;
}

} // namespace krav
