#pragma once
// The columns the tax engine reads of an item, its extension row and its
// product (impostos_cursores.cpp), for reads that fetch only those.

#include <QStringList>

namespace krav {

const QStringList& colunasItemImposto();
const QStringList& colunasExtensaoImposto();
const QStringList& colunasProdutoImposto();

} // namespace krav
