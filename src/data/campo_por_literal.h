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
    LugarPorLiteral& l = lugarPorLiteral(&ds, nome);
    if (l.de(&ds, nome, ds.FieldCount())) {
        Field& f = ds.Fields(l.lugar);
        if (l.mesmoTexto(f.FieldName()))
            return f;
    }
    Field& f = ds.FieldByName(nome);
    int lugar = -1;
    for (int k = 0; k < ds.FieldCount() && lugar < 0; ++k)
        if (&ds.Fields(k) == &f)
            lugar = k;
    l = LugarPorLiteral{&ds, nome, lugar, f.FieldName()};
    return f;
}

} // namespace krav
