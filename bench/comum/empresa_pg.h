#pragma once
// The generated company (empresaComDocumento's, the same size and data) in
// a schema of scripts/pg-temp's server (the run's own, esquemaBench()),
// generated when missing;
// a bare libpq connection on it; and a bare reader of prepared statements
// on that connection, the floor the program's PostgreSQL reads are
// measured against.

#include "comum/empresa_gerada.h"
#include "comum/pg_teste.h"

#include "data/banco.h"

#include <QSqlQuery>
#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krav::bench {

/// The company's schema for the current size; the document benchmarks and
/// the window's share it within a run, and across runs naming one
/// KRAV_BENCH_PASTA.
inline QString esquemaEmpresaPg() { return esquemaBench(QStringLiteral("bench_documento_%1").arg(itensBench())); }

/// The company in its schema through the program's connection, generated
/// when its marker table (the 100-item document's key) is missing; the key
/// returned. Null without the test server's settings.
inline std::unique_ptr<Banco> empresaPg(QVariantList* chave = nullptr)
{
    if (!qEnvironmentVariableIsSet("KRAV_TEST_PG_HOST"))
        return nullptr;
    const QString esquema = esquemaEmpresaPg();
    auto b = Banco::abrePostgres(configPgTeste(), esquema);
    const QVariantList k = documentoGeradoPg(*b, esquema);
    if (chave)
        *chave = k;
    return b;
}

/// A bare libpq connection on the company's schema; its statements are
/// prepared once (named by their text) and run with text parameters.
class PgCru {
public:
    explicit PgCru(const QString& esquema = esquemaEmpresaPg()) : esquema_(esquema.toStdString())
    {
        pg_ = PQconnectdb(conninfoPg(configPgTeste()).c_str());
        if (PQstatus(pg_) != CONNECTION_OK)
            qFatal("libpq: %s", PQerrorMessage(pg_));
        comando(("SET search_path TO " + esquema.toStdString()).c_str());
    }
    ~PgCru()
    {
        limpa();
        PQfinish(pg_);
    }
    PgCru(const PgCru&) = delete;
    PgCru& operator=(const PgCru&) = delete;

    /// Runs `sql` (its parameters written ?N or ?) with `valores`; the
    /// result, to be cleared by the caller.
    PGresult* executa(const std::string& sql, const std::vector<std::string>& valores)
    {
        std::vector<const char*> p;
        for (const std::string& v : valores)
            p.push_back(v.c_str());
        return roda(prepara(sql), p);
    }
    /// The name `sql` is prepared under on this connection, prepared on its
    /// first use; for loops that keep the name rather than look the text up.
    const std::string& prepara(const std::string& sql)
    {
        std::string& nome = nomes_[sql];
        if (nome.empty()) {
            nome = "cru" + std::to_string(nomes_.size());
            PGresult* r = PQprepare(pg_, nome.c_str(), paraPg(sql).c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                qFatal("libpq: %s", PQerrorMessage(pg_));
            PQclear(r);
        }
        return nome;
    }
    /// Runs the statement prepared as `nome` (a null value is SQL's NULL);
    /// the result, to be cleared by the caller.
    PGresult* roda(const std::string& nome, const std::vector<const char*>& valores)
    {
        ++idas;
        PGresult* r = PQexecPrepared(pg_, nome.c_str(), int(valores.size()), valores.data(), nullptr, nullptr, 0);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK)
            qFatal("libpq: %s", PQerrorMessage(pg_));
        return r;
    }
    void comando(const char* sql) { PQclear(PQexec(pg_, sql)); }
    /// Statements without values (one or several); a failure ends the
    /// program.
    void executa(const char* sql)
    {
        ++idas;
        PGresult* r = PQexec(pg_, sql);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            qFatal("libpq: %s", PQerrorMessage(pg_));
        PQclear(r);
    }
    /// As `executa` with values, the result kept until the next `limpa()`.
    PGresult* consulta(const char* sql, const std::vector<std::string>& valores)
    {
        PGresult* r = executa(std::string(sql), valores);
        guardados_.push_back(r);
        return r;
    }
    /// The advisory lock key of the record `id` ("table|key"), by schema as
    /// the data layer keys them: the same record of another run's schema
    /// is another lock.
    std::string chaveTrava(const std::string& id) const
    {
        return std::to_string(qint64(std::hash<std::string>{}(esquema_ + '.' + id)));
    }
    void limpa()
    {
        for (PGresult* r : guardados_)
            PQclear(r);
        guardados_.clear();
    }

    PGconn* pg_ = nullptr;
    /// Statements sent (prepared statements' first preparation not counted).
    quint64 idas = 0;

private:
    /// "?1" as "$1", a bare "?" as the next number.
    static std::string paraPg(const std::string& sql)
    {
        std::string r;
        int proximo = 0;
        for (size_t i = 0; i < sql.size(); ++i) {
            if (sql[i] != '?') {
                r += sql[i];
                continue;
            }
            r += '$';
            if (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
                continue;
            r += std::to_string(++proximo);
        }
        return r;
    }

    std::string esquema_;
    std::map<std::string, std::string> nomes_;
    std::vector<PGresult*> guardados_;
};

} // namespace krav::bench
