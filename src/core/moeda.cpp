#include "core/moeda.h"

#include "core/formato.h"

#include <cmath>

namespace krav {

namespace {

using Largo = __int128;

[[noreturn]] void estouro(const char* operacao)
{
    throw ErroFaixa(QStringLiteral("Valor fora da faixa de moeda em %1").arg(QLatin1String(operacao)));
}

Moeda cabe(Largo v, const char* operacao)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        estouro(operacao);
    return Moeda::deUnidades(qint64(v));
}

// n / d to the nearest integer, ties to even (d != 0).
Largo divideAoPar(Largo n, Largo d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    Largo q = n / d;
    Largo r = n % d; // same sign as n
    const Largo r2 = (r < 0 ? -r : r) * 2;
    if (r2 > d || (r2 == d && (q & 1)))
        q += n < 0 ? -1 : 1;
    return q;
}

Largo potencia10(int n)
{
    Largo p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Moeda Moeda::deInteiro(qint64 valor) { return cabe(Largo(valor) * Escala, "conversao"); }

Moeda Moeda::deDouble(double valor)
{
    if (!std::isfinite(valor))
        throw ErroFaixa(QStringLiteral("Valor invalido para moeda"));
    // Most amounts are four-decimal values already: when the nearest count
    // of ten-thousandths gives back the same double, that count is the
    // decimal the double stands for (it has at most 15 digits and the
    // division is correctly rounded), so the digit walk is not needed.
    const double x = valor * double(Escala);
    if (std::fabs(x) < 9e14) {
        const qint64 r = std::llround(x);
        if (double(r) / double(Escala) == valor)
            return Moeda(r);
    }
    const auto m = DigitosDecimais::de(valor).paraMoeda();
    if (!m)
        estouro("conversao");
    return *m;
}

double Moeda::paraDouble() const { return double(static_cast<long double>(v_) / Escala); }

Moeda Moeda::trunca(int casas) const
{
    if (casas < 0 || casas >= 4)
        return *this;
    const qint64 passo = qint64(potencia10(4 - casas));
    return Moeda(v_ - v_ % passo);
}

Moeda Moeda::operator-() const { return cabe(-Largo(v_), "negacao"); }

Moeda& Moeda::operator+=(Moeda o) { return *this = cabe(Largo(v_) + o.v_, "soma"); }

Moeda& Moeda::operator-=(Moeda o) { return *this = cabe(Largo(v_) - o.v_, "subtracao"); }

Moeda operator*(Moeda a, Moeda b) { return cabe(divideAoPar(Largo(a.v_) * b.v_, Moeda::Escala), "multiplicacao"); }

Moeda operator*(Moeda a, qint64 n) { return cabe(Largo(a.v_) * n, "multiplicacao"); }

Moeda operator/(Moeda a, Moeda b)
{
    if (b.v_ == 0)
        throw ErroFaixa(QStringLiteral("Divisao por zero"));
    return cabe(divideAoPar(Largo(a.v_) * Moeda::Escala, b.v_), "divisao");
}

Moeda operator/(Moeda a, qint64 n)
{
    if (n == 0)
        throw ErroFaixa(QStringLiteral("Divisao por zero"));
    return cabe(divideAoPar(a.v_, n), "divisao");
}

} // namespace krav
