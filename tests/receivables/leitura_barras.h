#pragma once
// Reads an interleaved 2 of 5 symbol back: from the widths of its elements
// ('1' narrow, '3' wide, alternately bar and space, as measured on a page)
// to the digits it carries, by the symbology's own table.

#include <QString>

namespace krav::teste {

/// The digits of the symbol, or "?" where a pattern is not a digit; empty
/// when the start or stop pattern is missing.
inline QString leIntercalado25(const QString& larguras)
{
    static const char* const kPadroes[10] = {"11331", "31113", "13113", "33111", "11313",
                                             "31311", "13311", "11133", "31131", "13131"};
    if (!larguras.startsWith(QLatin1String("1111")) || !larguras.endsWith(QLatin1String("311"))
        || (larguras.size() - 7) % 10 != 0)
        return {};
    auto digito = [](const QString& p) {
        for (int d = 0; d < 10; ++d)
            if (p == QLatin1String(kPadroes[d]))
                return QChar(u'0' + d);
        return QChar(u'?');
    };
    QString r;
    for (int i = 4; i + 10 <= larguras.size() - 3; i += 10) {
        QString barras, espacos;
        for (int k = 0; k < 5; ++k) {
            barras += larguras.at(i + 2 * k);
            espacos += larguras.at(i + 2 * k + 1);
        }
        r += digito(barras);
        r += digito(espacos);
    }
    return r;
}

} // namespace krav::teste
