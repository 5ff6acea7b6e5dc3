// Numbers sent to PostgreSQL must read exactly as they did when they went
// through QByteArray::number: numeric columns keep what the text says.
#include "data/motor_pg_texto.h"

#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace krav {
namespace {

QByteArray antigo(double v) { return QByteArray::number(v, 'g', QLocale::FloatingPointShortest); }

QByteArray novo(double v)
{
    char b[kTextoNumeroPg];
    return QByteArray(b, textoNumeroPg(v, b));
}

// Stops at the first few differences, so a broken rule reads in the log.
struct Comparacao {
    int diferentes = 0;
    void confere(double v)
    {
        const QByteArray esperado = antigo(v);
        const QByteArray obtido = novo(v);
        if (esperado != obtido && ++diferentes <= 10)
            ADD_FAILURE() << "valor " << std::hexfloat << v << ": antes \"" << esperado.constData() << "\", agora \""
                          << obtido.constData() << '"';
    }
};

TEST(TextoNumeroPg, IgualAoTextoDeAntesEmCadaFormaDeValor)
{
    Comparacao c;
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, std::nan(""), -std::nan(""), inf, -inf, 0.5, -0.5, 1.5, 2.5, 0.1, 0.2, 0.3,
                     1e-4, 1e-5, 1.5e-5, 123456.0, 1e6, 1e15, 1e16, 1e17, 1e21, 1e22, 1e100, 1e-100, 1e308, 1e-308,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                     std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                     9007199254740992.0, 9007199254740993.0, 99.99, 1234.5, 0.015, 18.0,
                     // either side of the whole-number-over-10^k path's bounds
                     999999999999999.0, 1e15 - 0.5, 99999999999.9999, 99999999999.99999, 0.0001, 0.00015,
                     0.00001, 123456789012.3456, 1e14 + 0.5, 4.9406564584124654e-320, 1e-4 * 3, 0.1 + 0.2})
        c.confere(v);
    // Every power of ten, each with a spread of mantissas, both signs.
    for (int e = -324; e <= 308; ++e)
        for (int m : {1, 2, 5, 9, 11, 12345, 99999, 1234567})
            for (double s : {1.0, -1.0})
                c.confere(s * m * std::pow(10.0, e));
    // Money and quantities as typed: every decimal count, halves, whole
    // numbers held as doubles.
    std::mt19937_64 g(49);
    for (int i = 0; i < 200000; ++i) {
        const double inteiro = double(qint64(g() % 100000000000LL));
        const int casas = int(g() % 16);
        const double v = inteiro / std::pow(10.0, casas);
        c.confere(v);
        c.confere(-v);
        c.confere(v + 0.5);
        c.confere(inteiro);
        c.confere(inteiro * 1e6);
    }
    // Any bit pattern: the far ends of the exponent and every length.
    for (int i = 0; i < 200000; ++i) {
        const quint64 bits = g();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        c.confere(v);
    }
    EXPECT_EQ(c.diferentes, 0);
}

TEST(TextoNumeroPg, InteirosComoAntes)
{
    for (qint64 v : {qint64(0), qint64(-1), qint64(7), qint64(-123456789), std::numeric_limits<qint64>::max(),
                     std::numeric_limits<qint64>::min(), qint64(std::numeric_limits<int>::min())}) {
        char b[kTextoNumeroPg];
        EXPECT_EQ(QByteArray(b, textoInteiroPg(v, b)), QByteArray::number(v)) << v;
    }
}

} // namespace
} // namespace krav
