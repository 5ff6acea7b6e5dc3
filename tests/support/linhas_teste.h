#pragma once
// Rows for the fixtures, written through a cursor as the program writes them.
#include "data/dataset.h"

#include <QVariantMap>

namespace krav::teste {

/// Appends and posts one row of `tabela` from field/value pairs.
inline void gravaLinha(const QString& tabela, const QVariantMap& campos)
{
    Table t(tabela);
    t.Open();
    t.Append();
    for (auto it = campos.begin(); it != campos.end(); ++it)
        t[it.key()].SetValue(it.value());
    t.Post();
}

} // namespace krav::teste
