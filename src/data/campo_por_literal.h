#pragma once
// A cursor's field named by a literal, for code that asks for the same
// fields by name many times a row.

#include "data/dataset.h"
#include "data/lugar_por_literal.h"

namespace krav {

/// The field of `ds` that literal `nome` names, as FieldByName finds it.
/// Where a name was found is kept (lugarPorLiteral): a field at that place
/// still holding that very name text is the one (a cursor opened again on
/// another layout finds it anew by name). `nome` must be a literal or live
/// as long as the thread.
inline Field& campoPorLiteral(DataSet& ds, const char* nome)
{
    Field* achado = nullptr;
    const int lugar = lugarPorLiteral(
        &ds, nome, ds.FieldCount(), [&](int k) -> const QString& { return ds.Fields(k).FieldName(); },
        [&] {
            achado = &ds.FieldByName(nome);
            for (int k = 0; k < ds.FieldCount(); ++k)
                if (&ds.Fields(k) == achado)
                    return k;
            return -1;
        });
    if (achado)
        return *achado;
    return ds.Fields(lugar);
}

} // namespace krav
