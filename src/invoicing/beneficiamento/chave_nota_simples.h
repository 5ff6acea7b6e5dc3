#pragma once
// What the processing-service invoice's routines share about one stored
// document: its key bound for SQL, its key as the record locks write it,
// and the owner of the locks a routine takes for itself.

#include "data/banco.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QStringList>
#include <atomic>

namespace krav {

/// " WHERE " and the five key fields of a header or its lines, bound by
/// valoresChaveNota.
inline const QString OndeDocumentoNota =
    QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

inline QVariantList valoresChaveNota(Banco& b, const ChaveDocumento& k)
{
    return {k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)};
}

/// The header's key as the record locks of `Notas` write it.
inline QString textoCabecalhoNota(const ChaveDocumento& k)
{
    return QStringList{QString::number(k.filial), QString::number(k.numNota), QString::number(k.tipoNota),
                       QString::number(k.codClifor), k.dtEntrada.toString(Qt::ISODate)}
        .join(QLatin1Char('|'));
}

/// A lock owner of its own for each run of a routine.
inline quint64 novoDonoNotaSimples()
{
    static std::atomic<quint64> dono{0xB3200000ULL};
    return ++dono;
}

} // namespace krav
