#pragma once
// Numbers as the engines write them in text ("-12", "1234.5000", "0.1"),
// read without the C library's general parsers, which every numeric cell
// of a walk would otherwise go through. Anything else (exponents, signs
// other than a leading '-', spaces, long mantissas, "NaN") goes to strtoll,
// or to from_chars for a decimal, so every text reads exactly as the C
// library reads it in the "C" locale. Never strtod for the engine's texts
// themselves: it reads by the process's locale, which the application
// takes from the environment, and with a decimal comma (pt_BR) it would
// stop at the point of "7305.469999999999".

#include <QtGlobal>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace krav {

/// A whole number of at most 18 digits, as strtoll reads it.
inline qint64 inteiroDoMotor(const char* texto)
{
    const char* s = texto;
    const bool negativo = *s == '-';
    if (negativo)
        ++s;
    quint64 r = 0;
    int n = 0;
    for (; *s >= '0' && *s <= '9' && n < 18; ++s, ++n)
        r = r * 10 + quint64(*s - '0');
    if (n == 0 || *s != '\0')
        return std::strtoll(texto, nullptr, 10);
    return negativo ? -qint64(r) : qint64(r);
}

/// A decimal of at most 15 significant digits with or without a point, as
/// strtod reads it: the digits are an exact double and so is the power of
/// ten, and one division rounds as strtod rounds the whole text.
inline double realDoMotor(const char* texto)
{
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* s = texto;
    const bool negativo = *s == '-';
    if (negativo)
        ++s;
    quint64 m = 0;
    int digitos = 0, casas = 0;
    for (; *s >= '0' && *s <= '9'; ++s, ++digitos)
        m = m * 10 + quint64(*s - '0');
    if (*s == '.') {
        for (++s; *s >= '0' && *s <= '9'; ++s, ++digitos, ++casas)
            m = m * 10 + quint64(*s - '0');
    }
    if (*s != '\0' || digitos == 0 || digitos > 15) {
        // The whole text as a decimal in the "C" locale's form, correctly
        // rounded as strtod rounds it; only what no engine writes (spaces,
        // a '+', hexadecimal, trailing text, out of range) is left to
        // strtod.
        const char* fim = s + std::strlen(s);
        double d = 0;
        const auto r = std::from_chars(texto, fim, d);
        if (r.ec == std::errc() && r.ptr == fim)
            return d;
        return std::strtod(texto, nullptr);
    }
    const double r = double(m) / kPotencias[casas];
    return negativo ? -r : r;
}

} // namespace krav
