#pragma once
// The PostgreSQL server of scripts/pg-temp (its KRAV_TEST_PG_* settings over
// the program's own KRAV_PG_* ones), for the benchmarks that also run there,
// and the same server for a bare libpq connection.
#include "data/banco.h"

#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <string>

namespace krav::bench {

inline ConfigPostgres configPgTeste()
{
    ConfigPostgres c = ConfigPostgres::doAmbiente();
    auto de = [](const char* teste, QString& alvo) {
        if (qEnvironmentVariableIsSet(teste))
            alvo = qEnvironmentVariable(teste);
    };
    de("KRAV_TEST_PG_HOST", c.host);
    de("KRAV_TEST_PG_USER", c.usuario);
    de("KRAV_TEST_PG_PASSWORD", c.senha);
    de("KRAV_TEST_PG_DATABASE", c.banco);
    if (qEnvironmentVariableIsSet("KRAV_TEST_PG_PORT"))
        c.porta = qEnvironmentVariableIntValue("KRAV_TEST_PG_PORT");
    return c;
}

inline std::string conninfoPg(const ConfigPostgres& c)
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4%5")
        .arg(c.host).arg(c.porta).arg(c.usuario, c.banco,
                                      c.senha.isEmpty() ? QString() : QStringLiteral(" password=") + c.senha)
        .toStdString();
}

/// A bare libpq connection to the server of `c` working in `esquema`; a
/// failed connection ends the program.
inline PGconn* conectaPgCru(const ConfigPostgres& c, const QString& esquema)
{
    PGconn* pg = PQconnectdb(conninfoPg(c).c_str());
    if (PQstatus(pg) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(pg));
    PQclear(PQexec(pg, QStringLiteral("SET search_path TO %1").arg(esquema).toUtf8().constData()));
    return pg;
}

/// A benchmark's schema on the test server: the program's connection and
/// a bare one beside it.
struct EsquemaPg {
    std::unique_ptr<Banco> banco;
    PGconn* pg = nullptr;
    EsquemaPg() = default;
    EsquemaPg(const EsquemaPg&) = delete;
    EsquemaPg& operator=(const EsquemaPg&) = delete;
    ~EsquemaPg() { PQfinish(pg); }
};

} // namespace krav::bench
