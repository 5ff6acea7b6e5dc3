#pragma once
// Reads of a few rows that run often (a check before every document) and
// long reads walked once (a listing): the statement is prepared once per
// connection and read on the engine's C API (SQLite's steps, libpq's
// result in place), column by column without building a value per field,
// so the cost is the engine's and not the driver's.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <functional>

namespace krav {

class Banco;

/// The current row of a read, by column number.
class LinhaConsulta {
public:
    virtual ~LinhaConsulta() = default;
    virtual bool nulo(int i) const = 0;
    virtual qint64 inteiro(int i) const = 0;
    virtual double real(int i) const = 0;
    virtual QString texto(int i) const = 0;
    /// A date column (ISO text on SQLite); invalid when empty.
    virtual QDate data(int i) const = 0;
    virtual QVariant valor(int i) const = 0;
    /// An amount column as money; null reads as zero.
    Moeda moeda(int i) const
    {
        // A null reads as 0.0 on every engine: one look at the column, and
        // the zeros most amounts hold need no conversion.
        const double v = real(i);
        return v == 0 ? Moeda() : Moeda::deDouble(v);
    }
};

/// Runs a read statement with positional values and hands each row. Throws
/// the data layer's errors.
void ConsultaLinhas(Banco& b, const QString& sql, const QVariantList& valores,
                    const std::function<void(const LinhaConsulta&)>& linha);

/// As `ConsultaLinhas` for "SELECT <colunas> <resto>" (`quantas` columns;
/// `resto` from FROM on). On SQLite each row is handed while the engine
/// makes it, its values read without a call of the statement's interface
/// per column: the rows come in the order they are made (an ORDER BY sorts
/// after that and is not followed), and `linha` must not use the
/// connection. What `linha` throws is thrown again, the read stopped.
void ConsultaLinhasNoPasso(Banco& b, const QString& colunas, int quantas, const QString& resto,
                           const QVariantList& valores, const std::function<void(const LinhaConsulta&)>& linha);

/// The first column of the first row; invalid without rows.
QVariant ConsultaValor(Banco& b, const QString& sql, const QVariantList& valores);

} // namespace krav
