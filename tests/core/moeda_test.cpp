/*
 * Checks decimal amounts held as a qint64 count of ten-thousandths, so that 12345 units are
 * 1.2345. Conversion from double, products and quotients must round to the nearest unit with ties
 * to even, while sums must be exact. Results outside the range, non-finite doubles and division by
 * zero must throw ErroFaixa.
 */
#include "core/moeda.h"

#include "core/formato.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>

namespace {

using namespace krav;

Moeda u(qint64 unidades) { return Moeda::deUnidades(unidades); }

TEST(Moeda, DeDoubleAoDecimoDeMilesimoMaisProximo)
{
    const struct {
        double valor;
        qint64 unidades;
    } casos[] = {
        {0.1, 1000},
        {0.1 + 0.2, 3000},
        {66.3333333, 663333},
        {2.00005, 20000}, // ties to even
        {2.00015, 20002},
        {-2.00015, -20002},
        {1.23456, 12346},
        {-0.00004, 0},
        {92233720368.5477, 922337203685477},
        {-9.2e14, -9200000000000000000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Moeda::deDouble(c.valor).unidades(), c.unidades);
    }
    EXPECT_EQ(u(12345).paraDouble(), 1.2345);
    EXPECT_EQ(u(-663333).paraDouble(), -66.3333);
    // 9.3e14 would need 9.3e18 units, past the qint64 limit of about 9.22e18; the -9.2e14 above
    // still fits.
    EXPECT_THROW(Moeda::deDouble(9.3e14), ErroFaixa);
    EXPECT_THROW(Moeda::deDouble(NAN), ErroFaixa);
    EXPECT_THROW(Moeda::deDouble(-INFINITY), ErroFaixa);
}

// Doubles that hold four-decimal amounts take a short road; it must give
// what the decimal digits of the double give, at every size and near ties.
TEST(Moeda, DeDoubleCurtoIgualAosDigitos)
{
    // The fixed seed repeats the same sequence on each run and must not be zero, from which the
    // shifts and xors would give only zeros.
    std::uint64_t x = 88172645463325252ULL;
    auto proximo = [&x] { x ^= x << 13; x ^= x >> 7; x ^= x << 17; return x; };
    for (int i = 0; i < 200000; ++i) {
        // Five or six decimals go past the four kept, so these values exercise the rounding, with
        // ties where five decimals end in 5.
        const int casas = int(proximo() % 7);                 // 0..6 decimals
        const double escala = std::pow(10.0, int(proximo() % 15)); // up to 10^14
        const double v = std::round(double(proximo() % 100000000) / 1e8 * escala * std::pow(10.0, casas))
                         / std::pow(10.0, casas) * (proximo() % 2 ? 1 : -1);
        if (std::fabs(v) >= 9.2e14)
            continue;
        const auto esperado = DigitosDecimais::de(v).paraMoeda();
        ASSERT_TRUE(esperado.has_value());
        ASSERT_EQ(Moeda::deDouble(v), *esperado) << std::setprecision(17) << v;
    }
}

TEST(Moeda, SomasExatas)
{
    Moeda soma;
    // Each 0.1 enters as 1000 units, so a thousand of them make exactly 1000000, where a sum of
    // doubles would drift.
    for (int i = 0; i < 1000; ++i)
        soma += Moeda::deDouble(0.1);
    EXPECT_EQ(soma, Moeda::deInteiro(100));
    EXPECT_EQ(u(5) - u(7), u(-2));
    EXPECT_LT(u(-1), u(0));
}

TEST(Moeda, ProdutoEQuocienteAoParMaisProximo)
{
    // In units the product is a * b / 10^4 and the quotient a * 10^4 / b: 15 and 5000 give 7.5,
    // rounded to 8, and 30.
    const struct {
        qint64 a, b, produto, quociente;
    } casos[] = {
        {12345, 10001, 12346, 12344},  // 1.23462345 ; 1.23437656...
        {5, 5000, 2, 10},              // 0.00025 -> 0.0002 ; 0.001
        {15, 5000, 8, 30},             // 0.00075 -> 0.0008
        {-5, 5000, -2, -10},
        {10000, 30000, 30000, 3333},   // 1 / 3
        {20000, 30000, 60000, 6667},   // 2 / 3
        {1, 20000, 2, 0},              // 0.0001 / 2 = 0.00005 -> 0
        {3, 20000, 6, 2},              // 0.00015 -> 0.0002
        {-3, 20000, -6, -2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(u(c.a) * u(c.b), u(c.produto));
        EXPECT_EQ(u(c.a) / u(c.b), u(c.quociente));
    }
    // A plain integer operand acts on the units without the 10^4 scale: 15 / 2 is 7.5 and goes to
    // 8, 25 / 2 is 12.5 and goes to 12.
    EXPECT_EQ(u(15) / 2, u(8));
    EXPECT_EQ(u(25) / 2, u(12));
    EXPECT_EQ(u(12345) * 3, u(37035));
}

TEST(Moeda, EstouroEDivisaoPorZeroRecusam)
{
    EXPECT_THROW(Moeda::maximo() + u(1), ErroFaixa);
    EXPECT_THROW(Moeda::minimo() - u(1), ErroFaixa);
    EXPECT_THROW(-Moeda::minimo(), ErroFaixa);
    EXPECT_THROW(Moeda::maximo() * 2, ErroFaixa);
    EXPECT_THROW(Moeda::deInteiro(1000000000) * Moeda::deInteiro(1000000000), ErroFaixa);
    EXPECT_THROW(Moeda::deInteiro(1000000000000000), ErroFaixa);
    EXPECT_THROW(u(1) / u(0), ErroFaixa);
    EXPECT_THROW(u(1) / 0, ErroFaixa);
    EXPECT_THROW(Moeda::maximo() / u(1), ErroFaixa); // 1 ten-thousandth divides into 10^4 times the amount
    EXPECT_EQ(Moeda::maximo() - u(1) + u(1), Moeda::maximo());
}

TEST(Moeda, Trunca)
{
    // The argument is the number of decimals kept, and the cut goes toward zero: -12399 becomes
    // -12300, not -12400.
    EXPECT_EQ(u(663399).trunca(2), u(663300));
    EXPECT_EQ(u(-12399).trunca(2), u(-12300));
    EXPECT_EQ(u(12399).trunca(0), u(10000));
    EXPECT_EQ(u(12399).trunca(4), u(12399));
}

} // namespace
