#pragma once
// The columns the tax engine reads of an item, its extension row and its
// product (impostos_cursores.cpp), for reads that fetch only those.

#include <QStringList>

namespace krav {

const QStringList& colunasItemImposto();
const QStringList& colunasExtensaoImposto();
const QStringList& colunasProdutoImposto();
/// The columns the engine writes to an item and to its extension row, read
/// with them so that a new valuation writes only what changed (a field
/// written outside these lists is always written).
const QStringList& colunasEscritasItemImposto();
const QStringList& colunasEscritasExtensaoImposto();

} // namespace krav
