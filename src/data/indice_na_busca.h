#pragma once
// A change of order, an open or a reload that lands on a searched row.

#include <QString>
#include <QVariantList>

namespace krav {

class Table;

/// SetIndexName followed by FindNearest(valores) in one read: an open,
/// browsing cursor reloads straight at the nearest row at or after the
/// values in the new order (the last row when none is), the search's page
/// being the reload's. True when it landed so; false when the cursor was
/// closed, editing or already in that order, which is then only set (the
/// caller searches on its own).
bool SetIndexNameEm(Table& t, const QString& indice, const QVariantList& valores);

/// Open followed by FindNearest(valores) in one read: a closed cursor opens
/// straight at the nearest row at or after the values in its order (the
/// last row when none is), the page it opens with being the search's. True
/// when it landed so; false when the cursor was already open (nothing is
/// done) or its cursor type cannot land (it is then open at its first row).
bool OpenEm(Table& t, const QVariantList& valores);

/// Refresh that lands on the current row again, in one read of the page
/// from it (the row after it in the order when another station removed
/// it): a reload keeps the place without reading the set from its start.
/// False, with nothing done, when the cursor is closed, editing or empty.
bool RefreshNaAtual(Table& t);

} // namespace krav
