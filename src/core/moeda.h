#pragma once
// Four-decimal fixed-point amounts (the Currency fields and every running
// total that must add up exactly). The value is a signed 64-bit count of
// ten-thousandths, so sums are exact; products and quotients come back to
// four decimals rounding to the nearest, ties to even, and every operation
// that would leave the range refuses with ErroFaixa instead of wrapping.

#include <QString>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <stdexcept>

namespace krav {

/// An exception carrying the Portuguese text the program shows.
template <typename Base>
class ErroComMensagem : public Base {
public:
    explicit ErroComMensagem(const QString& mensagem) : Base(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

/// A value outside the range an operation can represent (money overflow,
/// a rounding beyond its 64-bit working range, an amount in words too big).
class ErroFaixa : public ErroComMensagem<std::range_error> {
public:
    using ErroComMensagem::ErroComMensagem;
};

class Moeda {
public:
    static constexpr qint64 Escala = 10000;

    constexpr Moeda() = default;

    /// From a raw count of ten-thousandths.
    static constexpr Moeda deUnidades(qint64 decimilesimos) { return Moeda(decimilesimos); }
    /// A whole amount (refuses beyond the range).
    static Moeda deInteiro(qint64 valor);
    /// Nearest ten-thousandth, ties to even, of the decimal the double stands
    /// for (its 15 significant digits, the same reading the formats use), so
    /// 2.00005 is a tie and 0.1 + 0.2 is 0.3. Refuses NaN, infinities and
    /// values beyond the range.
    static Moeda deDouble(double valor);

    constexpr qint64 unidades() const { return v_; }
    double paraDouble() const;

    /// Cut toward zero to `casas` decimals (0..4): "cut to cents" is trunca(2).
    Moeda trunca(int casas) const;

    Moeda operator-() const;
    Moeda& operator+=(Moeda o);
    Moeda& operator-=(Moeda o);
    Moeda& operator*=(Moeda o) { return *this = *this * o; }
    Moeda& operator/=(Moeda o) { return *this = *this / o; }

    friend Moeda operator+(Moeda a, Moeda b) { return a += b; }
    friend Moeda operator-(Moeda a, Moeda b) { return a -= b; }
    /// Product brought back to four decimals, ties to even.
    friend Moeda operator*(Moeda a, Moeda b);
    friend Moeda operator*(Moeda a, qint64 n);
    friend Moeda operator*(qint64 n, Moeda a) { return a * n; }
    /// Quotient to four decimals, ties to even; a zero divisor refuses.
    friend Moeda operator/(Moeda a, Moeda b);
    friend Moeda operator/(Moeda a, qint64 n);

    friend constexpr bool operator==(Moeda a, Moeda b) = default;
    friend constexpr auto operator<=>(Moeda a, Moeda b) = default;

    static constexpr Moeda maximo() { return Moeda(std::numeric_limits<qint64>::max()); }
    static constexpr Moeda minimo() { return Moeda(std::numeric_limits<qint64>::min()); }

private:
    constexpr explicit Moeda(qint64 v) : v_(v) {}
    qint64 v_ = 0;
};

} // namespace krav
