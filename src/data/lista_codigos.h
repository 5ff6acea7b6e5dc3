#pragma once
// Code lists of any length in a query. A filter "one of these codes" with
// a parameter per code breaks the engines' limits on bound values (SQLite
// 32766, PostgreSQL 65535) long before the lists users pick (up to 999999
// codes); the codes go into a work table of the connection instead, which
// the query joins.

#include <QList>
#include <QString>
#include <optional>

namespace krav {

class Banco;

/// Fills the connection's TEMP table `nome` (one column `Codigo`, the
/// key) with the codes, duplicates dropped; the table is emptied first.
/// Every code is a bound value; the rows go in batches in one transaction.
void preencheListaCodigos(Banco& b, const QString& nome, QList<qint64> codigos);

/// "12, 7,300" -> {12, 7, 300}: the elements of a comma-separated list,
/// empty ones skipped. Nothing when an element is not a whole number.
std::optional<QList<qint64>> leListaCodigos(const QString& texto);

} // namespace krav
