#pragma once
// The data fields of a cursor that writes its own statements (a list over
// a join), declared at once from a layout of its own: the layout's name
// index is built once and shared by every cursor opened on it, as a
// table's is, instead of folding each name again on every open.

#include <memory>

namespace krav {

class DataSet;
struct DefTabela;

/// Declares the layout's fields as the cursor's data fields (those it had
/// are dropped), in the layout's order; from its `abre`, while it opens.
void declaraCamposDoLeiaute(DataSet& ds, const std::shared_ptr<const DefTabela>& leiaute);

} // namespace krav
