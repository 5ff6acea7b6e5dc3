#pragma once
// The import row of an item not yet stored: the item's dialog leaves it
// here and the item's own write transaction writes it with the item, so a
// cancelled item leaves no row behind. A stored item's row is posted by the
// dialog at once.

#include <QVariantMap>
#include <optional>

namespace krav {

class Table;

/// The waiting row: its key fields and the values typed.
std::optional<QVariantMap>& importacaoPendenteItem();

/// Inside the item's write transaction, right after the item's post:
/// writes the waiting row when it belongs to `item` (same key and
/// product), and forgets it in any case.
void gravaImportacaoPendente(Table& item);

} // namespace krav
