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

/// What `v.toInt()` answers, read in place for the integers a row holds.
inline int inteiroDoValor(const QVariant& v)
{
    switch (tipoDoValor(v)) {
    case QMetaType::LongLong:
        if (!v.data_ptr().is_null)
            return int(*static_cast<const qlonglong*>(v.constData()));
        break;
    case QMetaType::Int:
        if (!v.data_ptr().is_null)
            return *static_cast<const int*>(v.constData());
        break;
    default:
        break;
    }
    return v.toInt();
}
/// What `v.toDouble()` answers, read in place for a real a row holds.
inline double realDoValor(const QVariant& v)
{
    if (tipoDoValor(v) == QMetaType::Double && !v.data_ptr().is_null)
        return *static_cast<const double*>(v.constData());
    return v.toDouble();
}
// Only for values: a text's own conversions are other.
int inteiroDoValor(const QString&) = delete;
double realDoValor(const QString&) = delete;

} // namespace krav
