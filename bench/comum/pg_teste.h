#pragma once
// The PostgreSQL server of scripts/pg-temp (its KRAV_TEST_PG_* settings over
// the program's own KRAV_PG_* ones), for the benchmarks that also run there,
// and the same server for a bare libpq connection.
#include "comum/empresa_gerada.h"
#include "data/banco.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSqlQuery>
#include <QString>
#include <libpq-fe.h>
#include <memory>
#include <cstdio>
#include <set>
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

namespace detalhe {

inline bool existeEsquemaPg(const QString& nome)
{
    PGconn* pg = PQconnectdb(conninfoPg(configPgTeste()).c_str());
    bool existe = false;
    if (PQstatus(pg) == CONNECTION_OK) {
        const QByteArray n = nome.toUtf8();
        const char* valores[] = {n.constData()};
        PGresult* r = PQexecParams(pg, "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, valores, nullptr,
                                   nullptr, 0);
        existe = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
        PQclear(r);
    }
    PQfinish(pg);
    return existe;
}

} // namespace detalhe

/// The run's name for the benchmark schema `base` on the test server: `base`
/// followed by a mark of the run's folder (pastaBench()), so that schemas
/// go with the folder. A run in a folder of its own then has schemas of its
/// own, dropped when the run ends, and two runs at once never share one.
/// With KRAV_BENCH_PASTA they are kept and the name is written into the
/// folder (esquemas_pg.ini), so every later run of that folder reuses the
/// same schema however the folder's path is spelled; a kept folder from
/// before the names carried a mark has no such entry and takes over the
/// schema of the bare `base` name when the server still has it, instead of
/// generating it all again.
inline QString esquemaBench(const QString& base)
{
    struct Proprios {
        std::set<QString> nomes;
        ~Proprios()
        {
            if (nomes.empty())
                return;
            PGconn* pg = PQconnectdb(conninfoPg(configPgTeste()).c_str());
            // A schema still in use by a stuck session is left, not waited on.
            PQclear(PQexec(pg, "SET lock_timeout = '10s'; SET client_min_messages = warning"));
            for (const QString& n : nomes) {
                PGresult* r = PQexec(pg, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(n).toUtf8().constData());
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    std::fprintf(stderr, "esquema %s não removido: %s", qPrintable(n), PQerrorMessage(pg));
                PQclear(r);
            }
            PQfinish(pg);
        }
    };
    static Proprios proprios;
    static const QString marca = QString::fromLatin1(
        QCryptographicHash::hash(pastaBench().absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
    if (!pastaBenchMantida()) {
        const QString nome = base.toLower() + QLatin1Char('_') + marca;
        proprios.nomes.insert(nome);
        return nome;
    }
    QSettings guardados(pastaBench().filePath(QStringLiteral("esquemas_pg.ini")), QSettings::IniFormat);
    const QString chave = QStringLiteral("Esquemas/") + base.toLower();
    QString nome = guardados.value(chave).toString();
    if (nome.isEmpty()) {
        nome = detalhe::existeEsquemaPg(base.toLower()) ? base.toLower() : base.toLower() + QLatin1Char('_') + marca;
        guardados.setValue(chave, nome);
        guardados.sync();
    }
    return nome;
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

/// The key (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA) of the
/// 100-item document of the company generated for the current size in the
/// schema of `b`, generated there first when missing; the key is kept in
/// a table of its own.
inline QVariantList documentoGeradoPg(Banco& b, const QString& esquema)
{
    QVariantList chave;
    auto leChave = [&] {
        if (!b.existeTabela(QStringLiteral("bench_chave")))
            return false;
        QSqlQuery q = b.executa(QStringLiteral("SELECT filial, num_nota, tipo_nota, cod_clifor, dt_entrada FROM bench_chave"));
        if (!q.next())
            return false;
        chave = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                 QDate::fromString(q.value(4).toString(), Qt::ISODate)};
        return true;
    };
    if (!leChave()) {
        std::fprintf(stderr, "gerando o esquema %s ...\n", qPrintable(esquema));
        gerador::Config cfg = configBench(itensBench());
        cfg.itensPrimeiro = 100;
        const gerador::Resultado g = gerador::gera(b, cfg, [](const QString&) {});
        const QVariantList& k = g.chavePrimeiro;
        b.executa(QStringLiteral("CREATE TABLE bench_chave (filial int, num_nota int, tipo_nota int, cod_clifor int, "
                                 "dt_entrada text)"));
        b.executa(QStringLiteral("INSERT INTO bench_chave VALUES (?, ?, ?, ?, ?)"),
                  {k[0], k[1], k[2], k[3], k[4].toDate().toString(Qt::ISODate)});
        if (!leChave())
            qFatal("chave do documento não gravada");
    }
    return chave;
}

} // namespace krav::bench
