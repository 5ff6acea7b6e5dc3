#pragma once
// Amounts and quantities are short decimals: the nearest double to a whole
// number of at most 15 digits over a power of ten. Both the pt-BR text of a
// cell and the text PostgreSQL is sent for a parameter write such a value
// from that whole number's digits, which no other decimal of 15 digits or
// fewer shares, instead of the general shortest-digits conversion.

#include <QtGlobal>
#include <cmath>

namespace krav {

/// Whether `a` (zero or more) is exactly some whole m below 10^15 over 10^k
/// for a k from kMin to kMax (0 <= kMin, kMax <= 15): the least such k and
/// its m. False when none is, or when m reaches 10^15 before one is.
inline bool escalaDecimal(double a, int kMin, int kMax, quint64& m, int& k)
{
    static constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    for (k = kMin; k <= kMax; ++k) {
        const double p = kPotencias[k];
        const double x = std::nearbyint(a * p);
        if (x >= 1e15)
            return false;
        if (x / p == a) {
            m = quint64(x);
            return true;
        }
    }
    return false;
}

} // namespace krav
