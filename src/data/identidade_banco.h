#pragma once
// Whether two spellings of a company directory name one database.

#include "data/banco.h"

#include <QString>

namespace krav {

/// What a company's data is, whatever spelling reached it: the canonical
/// file (SQLite: links, "." and ".." resolved) or the schema name in lower
/// case (PostgreSQL folds unquoted names), so two spellings of one company
/// compare equal.
QString identidadeDoLocal(const QString& local, Motor motor);
/// True when `diretorio` names the database `b` is connected to. A copy
/// that deletes and then inserts never takes its own source as a target.
bool eOBancoDoDiretorio(const Banco& b, const QString& diretorio);

} // namespace krav
