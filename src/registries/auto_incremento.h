#pragma once
// Counters the engine fills. PostgreSQL gives each counter column of the
// catalogue an identity; SQLite has none, and only the cursor's post filled
// it there, so a row written any other way (a copy into a store, a bare
// insert) stayed without a number.

#include <QString>

namespace krav {

class Banco;

/// On SQLite: a trigger gives a row inserted without the table's counters
/// the next number, and rows already without one are numbered after the
/// highest. Nothing to do on PostgreSQL. Safe to call again.
void garanteAutoIncremento(Banco& b, const QString& tabela);

} // namespace krav
