#pragma once
// The PostgreSQL server of scripts/pg-temp (its KRAV_TEST_PG_* settings over
// the program's own KRAV_PG_* ones), for the benchmarks that also run there,
// and the same server for a bare libpq connection.
#include "data/banco.h"

#include <QString>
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

} // namespace krav::bench
