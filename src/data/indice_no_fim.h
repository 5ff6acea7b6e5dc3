#pragma once
// A change of order that lands on the end of the set.

#include <QString>

namespace krav {

class Table;

/// SetIndexName for a list that stands on its latest rows: an open cursor
/// reloads on its last row, one page read backwards from the end of the set
/// (with the order's bound keys, never a walk from the start), and a Last
/// right after it reads nothing more. A closed cursor only takes the index;
/// the same index leaves it where it stands.
void SetIndexNameNoFim(Table& t, const QString& indice);

} // namespace krav
