#pragma once
// Record locks a chain takes for a cursor's rows. The chain asks for all of
// them in one statement (Banco::travaRegistros) and hands them to the
// cursor: an Edit of one of those rows then takes no lock of its own and its
// Post, Cancel or Delete gives none back; the chain releases them together.

#include "data/banco.h"

#include <QList>
#include <QVariantList>

namespace krav {

class Table;

/// The record lock an Edit of `t` takes for the row with these key values
/// (in the order of the table's key).
Banco::RegistroTrava registroTrava(const Table& t, const QVariantList& chave);

/// `t` edits the rows of `registros` under the chain's locks; rows of other
/// tables in the list are passed over, and rows outside it lock as before.
/// Handed before the rows are edited; an empty list ends the adoption.
void adotaTravas(Table& t, const QList<Banco::RegistroTrava>& registros);

} // namespace krav
