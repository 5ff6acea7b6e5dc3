/*
 * Checks the rounding functions against tables of inputs and expected results, for double and for
 * the exact Moeda type, then checks where they refuse a value. ArredondaAbnt takes its mode as an
 * argument except in RegraLidaPeloGancho, where an installed reader callback supplies the rule.
 * That callback is global state, so the test that installs it also has to remove it.
 */
#include "core/arredondamento.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace krav;
using Modo = ModoArredondamento;

TEST(Arredondamento, ArredondaAbntPelasDuasRegras)
{
    const struct {
        int casas;
        double valor;
        double meioParaCima;
        // A tie goes to the even neighbour: 2.345 falls to 2.34 because 4 is even, while 2.355
        // rises to 2.36 because 5 is odd.
        double meioParaPar;
    } casos[] = {
        {2, 2.345, 2.35, 2.34},
        {2, 2.355, 2.36, 2.36},
        {2, 2.344999, 2.34, 2.34},
        {2, 2.3451, 2.35, 2.35},
        {2, 2.34501, 2.35, 2.34}, // only two dropped digits decide
        {0, 2.5, 3, 2},
        {0, 3.5, 4, 4},
        {2, -2.345, -2.35, -2.34},
        {2, -2.355, -2.36, -2.36},
        {2, -2.344, -2.34, -2.34},
        {2, 1.005, 1.01, 1.0},    // binary 1.00499999999999989... still a tie
        {4, 66.33335, 66.3334, 66.3334},
        {4, 0.00005, 0.0001, 0.0},
        {6, 1.2345675, 1.234568, 1.234568},
        {7, 2.5, 3, 2},           // counts outside 1..6 round to whole numbers
        {-1, 2.5, 3, 2},
        {2, 0.004, 0, 0},
        {2, 1e8 + 0.125, 1e8 + 0.13, 1e8 + 0.12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.casas << ", " << c.valor);
        // The comparison has no tolerance, so the result must be the very double that the literal
        // gives.
        EXPECT_EQ(ArredondaAbnt(c.casas, c.valor, Modo::MeioParaCima), c.meioParaCima);
        EXPECT_EQ(ArredondaAbnt(c.casas, c.valor, Modo::MeioParaPar), c.meioParaPar);
        // the exact amount rounds the same way
        if (std::fabs(c.valor * 10000 - std::round(c.valor * 10000)) < 1e-6) {
            // Moeda keeps four decimals (23450 units are 2.345), so values such as 2.34501 are
            // skipped: converted, they would be a different number.
            const Moeda m = Moeda::deDouble(c.valor);
            EXPECT_EQ(ArredondaAbnt(c.casas, m, Modo::MeioParaCima), Moeda::deDouble(c.meioParaCima));
            EXPECT_EQ(ArredondaAbnt(c.casas, m, Modo::MeioParaPar), Moeda::deDouble(c.meioParaPar));
        }
    }
    // EXPECT_EQ cannot catch this, since -0.0 equals 0.0; only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(ArredondaAbnt(2, -0.001, Modo::MeioParaCima))); // no "-0"
}

TEST(Arredondamento, RegraLidaPeloGancho)
{
    QString regra;
    // The lambda captures regra by reference, so the assignments below change the rule without
    // installing a new reader.
    defineLeitorRegraArredondamento([&] { return regra; });
    EXPECT_EQ(ArredondaAbnt(2, 2.345), 2.35);
    regra = "ABNT 5891";
    EXPECT_EQ(ArredondaAbnt(2, 2.345), 2.34);
    EXPECT_EQ(ArredondaAbnt(2, Moeda::deUnidades(23450)), Moeda::deUnidades(23400));
    regra = "abnt 5891"; // only the exact text selects the ABNT rule
    EXPECT_EQ(ArredondaAbnt(2, 2.345), 2.35);
    // Without a reader the rule text is empty and ties round up again. The removal also keeps
    // later tests from calling a lambda whose regra is gone.
    defineLeitorRegraArredondamento(nullptr);
    EXPECT_EQ(regraArredondamentoAtual(), "");
    EXPECT_EQ(ArredondaAbnt(2, 2.345), 2.35);
}

TEST(Arredondamento, ForaDaFaixaRecusa)
{
    // |x| * 10^2 * 10^4 must stay below 2^63
    EXPECT_EQ(ArredondaAbnt(2, 9.2e12, Modo::MeioParaCima), 9.2e12);
    // 9.3e12 scales to 9.3e18, past 2^63 (about 9.22e18), while 9.2e12 still fits.
    EXPECT_THROW(ArredondaAbnt(2, 9.3e12, Modo::MeioParaCima), ErroFaixa);
    EXPECT_THROW(ArredondaAbnt(2, -9.3e12, Modo::MeioParaCima), ErroFaixa);
    // More places lower the limit: 1e9 is refused here although it is far below the 9.2e12
    // accepted at two places.
    EXPECT_THROW(ArredondaAbnt(6, 1e9, Modo::MeioParaCima), ErroFaixa);
    EXPECT_THROW(ArredondaAbnt(2, NAN, Modo::MeioParaCima), ErroFaixa);
    EXPECT_THROW(ArredondaAbnt(2, INFINITY, Modo::MeioParaCima), ErroFaixa);
    // the exact amount has no such limit
    EXPECT_EQ(ArredondaAbnt(2, Moeda::maximo(), Modo::MeioParaCima).unidades(), 9223372036854775800);
    // Rounding to whole numbers goes up to 922337203685478, which needs more units than a signed
    // 64-bit integer holds; at two places the maximum rounds down and fits.
    EXPECT_THROW(ArredondaAbnt(0, Moeda::maximo(), Modo::MeioParaCima), ErroFaixa);
}

TEST(Arredondamento, RoundETrunc)
{
    // Round sends ties to the even number (2.5 gives 2, 3.5 gives 4), and Trunc cuts toward zero,
    // so -0.6 gives 0. Every value fits in four decimals, so the Moeda checks need no guard.
    const struct {
        double valor;
        qint64 round;
        qint64 trunc;
    } casos[] = {
        {2.5, 2, 2}, {3.5, 4, 3}, {-2.5, -2, -2}, {-3.5, -4, -3}, {2.4999, 2, 2}, {-0.6, -1, 0}, {1e14 + 1, 100000000000001, 100000000000001},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Round(c.valor), c.round);
        EXPECT_EQ(Trunc(c.valor), c.trunc);
        EXPECT_EQ(Round(Moeda::deDouble(c.valor)), c.round);
        EXPECT_EQ(Trunc(Moeda::deDouble(c.valor)), c.trunc);
    }
    EXPECT_THROW(Round(1e19), ErroFaixa);
    EXPECT_THROW(Trunc(-1e19), ErroFaixa);
    EXPECT_THROW(Trunc(NAN), ErroFaixa);
}

} // namespace
