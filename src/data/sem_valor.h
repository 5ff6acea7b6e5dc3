#pragma once
// Whether a value holds nothing, asked of every value on its way from a row
// to a statement (a field set, a key made, a value bound), so without a
// call into Qt; and which type it holds.
#include <QVariant>

namespace krav {

/// What `!v.isValid() || v.isNull()` answers: no type, a null of its type
/// (an engine's null, a field's empty value) or a null pointer.
inline bool semValor(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null)
        return true;
    const QtPrivate::QMetaTypeInterface* t = d.typeInterface();
    if (!t)
        return true;
    return (t->flags & QMetaType::IsPointer) && d.get<void*>() == nullptr;
}

/// What `v.typeId()` answers, read inline from the value.
inline int tipoDoValor(const QVariant& v)
{
    const QtPrivate::QMetaTypeInterface* t = v.data_ptr().typeInterface();
    return t ? QMetaType(t).id() : 0;
}

} // namespace krav
