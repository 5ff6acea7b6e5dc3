#pragma once
// Numbers in the text PostgreSQL is sent for them, written straight into a
// caller's buffer: every value of every write passes here, and going
// through QByteArray::number cost an allocation and Qt's general
// formatter per value. The text is the very one QByteArray::number(v, 'g',
// QLocale::FloatingPointShortest) gives (numeric columns store what the
// text says, so not a digit may move): the shortest digits that read back
// as the same double, laid out fixed or with an exponent of at least two
// digits, whichever is shorter, fixed on a tie; "nan", "inf", "-inf", and
// "0" for a negative zero.

#include "core/escala_decimal.h"

#include <QtGlobal>
#include <charconv>
#include <cmath>
#include <cstring>

namespace krav {

/// Room enough for any double's or 64-bit integer's text.
constexpr int kTextoNumeroPg = 32;

/// Writes `v` at `saida` (kTextoNumeroPg bytes at least); its length.
inline int textoInteiroPg(qint64 v, char* saida)
{
    return int(std::to_chars(saida, saida + kTextoNumeroPg, v).ptr - saida);
}

/// Amounts, quantities and whole numbers, the values written all day: a
/// positive `v` that is exactly some whole number of at most 15 digits over
/// 10^k (k up to 4, the least that serves) has those digits as its shortest
/// text, as no other decimal of 15 digits or fewer reads back as the same
/// double. Its significant digits (no trailing zeros) and the exponent of
/// the first; false for any other value, left to the general conversion.
inline bool decimalCurto(double v, char* digitos, int& n, int& e)
{
    quint64 m = 0;
    int k = 0;
    if (!(v > 0) || !escalaDecimal(v, 0, 4, m, k))
        return false;
    char todos[20];
    const int largura = int(std::to_chars(todos, todos + sizeof todos, m).ptr - todos);
    n = largura;
    while (n > 1 && todos[n - 1] == '0')
        --n;
    std::memcpy(digitos, todos, size_t(n));
    e = largura - 1 - k;
    return true;
}

/// Writes `v` at `saida` (kTextoNumeroPg bytes at least); its length.
inline int textoNumeroPg(double v, char* saida)
{
    if (std::isnan(v)) {
        std::memcpy(saida, "nan", 3);
        return 3;
    }
    if (std::isinf(v)) {
        std::memcpy(saida, v < 0 ? "-inf" : "inf", v < 0 ? 4 : 3);
        return v < 0 ? 4 : 3;
    }
    if (v == 0) {
        saida[0] = '0';
        return 1;
    }
    char* o = saida;
    if (v < 0)
        *o++ = '-';
    char digitos[20];
    int n = 0;
    int e = 0;
    if (!decimalCurto(v < 0 ? -v : v, digitos, n, e)) {
        char cientifico[kTextoNumeroPg];
        const char* fim = std::to_chars(cientifico, cientifico + sizeof cientifico, v, std::chars_format::scientific).ptr;
        const char* p = cientifico;
        if (*p == '-')
            ++p;
        for (; *p != 'e'; ++p)
            if (*p != '.')
                digitos[n++] = *p;
        ++p;
        const bool expNegativo = *p == '-';
        std::from_chars(p + 1, fim, e);
        if (expNegativo)
            e = -e;
    }
    // Digits before the point.
    const int antes = e + 1;
    const int fixo = antes <= 0 ? 2 - antes + n : (antes >= n ? antes : n + 1);
    const int absE = e < 0 ? -e : e;
    const int exponencial = n + (n > 1 ? 1 : 0) + 2 + (absE >= 100 ? 3 : 2);
    if (fixo <= exponencial) {
        if (antes <= 0) {
            *o++ = '0';
            *o++ = '.';
            std::memset(o, '0', size_t(-antes));
            o += -antes;
            std::memcpy(o, digitos, size_t(n));
            o += n;
        } else if (antes >= n) {
            std::memcpy(o, digitos, size_t(n));
            o += n;
            std::memset(o, '0', size_t(antes - n));
            o += antes - n;
        } else {
            std::memcpy(o, digitos, size_t(antes));
            o += antes;
            *o++ = '.';
            std::memcpy(o, digitos + antes, size_t(n - antes));
            o += n - antes;
        }
    } else {
        *o++ = digitos[0];
        if (n > 1) {
            *o++ = '.';
            std::memcpy(o, digitos + 1, size_t(n - 1));
            o += n - 1;
        }
        *o++ = 'e';
        *o++ = e < 0 ? '-' : '+';
        if (absE < 10)
            *o++ = '0';
        o = std::to_chars(o, o + 4, absE).ptr;
    }
    return int(o - saida);
}

} // namespace krav
