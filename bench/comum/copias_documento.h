#pragma once
// The generated company with its document, prepared once for a benchmark
// that changes the document on every repetition: the rows it changes are
// kept in copy tables beside (`<prefixo><tabela>`) and put back between
// repetitions through the bare API, out of the timing.
#include "comum/empresa_gerada.h"

#include "data/banco.h"
#include "data/sessao.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <span>
#include <sqlite3.h>

namespace krav::bench {

/// The rows of a table that a repetition changes, as a WHERE.
using LinhasDaTabela = std::function<QString(const QString& tabela)>;

/// Keeps the rows in the copy tables (inside the caller's transaction).
inline void guardaCopias(Banco& b, const char* prefixo, std::span<const char* const> tabelas, const LinhasDaTabela& linhas)
{
    for (const char* t : tabelas)
        b.executa(QStringLiteral("CREATE TABLE %1%2 AS SELECT * FROM %2 WHERE ").arg(QLatin1String(prefixo), QLatin1String(t)) +
                  linhas(QString::fromLatin1(t)));
}

/// The statements that put the rows back as the copies hold them.
inline QByteArray textoRestauro(const char* prefixo, std::span<const char* const> tabelas, const LinhasDaTabela& linhas)
{
    QByteArray sql;
    for (const char* t : tabelas) {
        const QByteArray onde = linhas(QString::fromLatin1(t)).toUtf8();
        sql += QByteArray("DELETE FROM ") + t + " WHERE " + onde + ";INSERT INTO " + t + " SELECT * FROM " + prefixo + t + ";";
    }
    return sql;
}

/// The rows back as the copies hold them, in one transaction.
inline void restauraCopias(sqlite3* db, const char* prefixo, std::span<const char* const> tabelas, const LinhasDaTabela& linhas)
{
    const QByteArray sql = "BEGIN IMMEDIATE;" + textoRestauro(prefixo, tabelas, linhas) + "COMMIT;";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

/// The company with a document, opened as the program's company, given to
/// `prepara` once, and with the lock table made for the bare sides' locks.
template <class Prepara>
EmpresaComDocumento empresaPreparada(const char* nome, Prepara prepara)
{
    EmpresaComDocumento r = empresaComDocumento(arquivoBench(nome));
    defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
    prepara(bancoEmpresa(), r);
    bancoEmpresa().travaRegistro(QStringLiteral("Filial"), QStringLiteral("0"), 7);
    bancoEmpresa().liberaTudo(7);
    return r;
}

} // namespace krav::bench
