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
    char cientifico[kTextoNumeroPg];
    const char* fim = std::to_chars(cientifico, cientifico + sizeof cientifico, v, std::chars_format::scientific).ptr;
    const char* p = cientifico;
    char* o = saida;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digitos[20];
    int n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digitos[n++] = *p;
    ++p;
    const bool expNegativo = *p == '-';
    int e = 0;
    std::from_chars(p + 1, fim, e);
    if (expNegativo)
        e = -e;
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
