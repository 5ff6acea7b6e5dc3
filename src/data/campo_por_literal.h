#pragma once
// A cursor's field named by a literal, for code that asks for the same
// fields by name many times a row.

#include "data/dataset.h"

#include <QString>
#include <array>

namespace krav {

/// The field of `ds` that literal `nome` names, as FieldByName finds it.
/// Where a name was found is kept, with a copy of the field's name that
/// holds its buffer: a field at that place still holding that very buffer
/// is the one (a cursor opened again on another layout finds it anew by
/// name). `nome` must be a literal or live as long as the thread.
inline Field& campoPorLiteral(DataSet& ds, const char* nome)
{
    struct Lugar {
        const DataSet* ds = nullptr;
        const char* nome = nullptr;
        int lugar = -1;
        QString guardado;
    };
    thread_local std::array<Lugar, 1024> lugares;
    const quint64 h = (quint64(reinterpret_cast<quintptr>(nome)) ^ (quint64(reinterpret_cast<quintptr>(&ds)) << 7)) * 0x9E3779B97F4A7C15ull;
    Lugar& l = lugares[size_t(h >> 54)];
    if (l.nome == nome && l.ds == &ds && l.lugar >= 0 && l.lugar < ds.FieldCount()) {
        Field& f = ds.Fields(l.lugar);
        if (f.FieldName().constData() == l.guardado.constData() && f.FieldName().size() == l.guardado.size())
            return f;
    }
    Field& f = ds.FieldByName(nome);
    int lugar = -1;
    for (int k = 0; k < ds.FieldCount() && lugar < 0; ++k)
        if (&ds.Fields(k) == &f)
            lugar = k;
    l = Lugar{&ds, nome, lugar, f.FieldName()};
    return f;
}

} // namespace krav
