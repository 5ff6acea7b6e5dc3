#pragma once
// Dates as SQLite keeps them ("yyyy-MM-dd"), written without Qt's general
// date formatter, which goes through the locale's pattern machinery and
// costs more than the statement that uses the date.

#include <QDate>
#include <QString>

namespace krav {

/// Writes the ten characters of "yyyy-MM-dd" into `saida`; false (nothing
/// written) for an invalid date or a year outside 1..9999, which the caller
/// formats the general way.
inline bool escreveDataIso(const QDate& d, char* saida)
{
    if (!d.isValid())
        return false;
    int ano = 0, mes = 0, dia = 0;
    d.getDate(&ano, &mes, &dia);
    if (ano < 1 || ano > 9999)
        return false;
    saida[0] = char('0' + ano / 1000);
    saida[1] = char('0' + ano / 100 % 10);
    saida[2] = char('0' + ano / 10 % 10);
    saida[3] = char('0' + ano % 10);
    saida[4] = '-';
    saida[5] = char('0' + mes / 10);
    saida[6] = char('0' + mes % 10);
    saida[7] = '-';
    saida[8] = char('0' + dia / 10);
    saida[9] = char('0' + dia % 10);
    return true;
}

/// The date as "yyyy-MM-dd", as QDate::toString(Qt::ISODate) gives it.
inline QString textoDataIso(const QDate& d)
{
    char t[10];
    if (!escreveDataIso(d, t))
        return d.toString(Qt::ISODate);
    return QString::fromLatin1(t, 10);
}

} // namespace krav
