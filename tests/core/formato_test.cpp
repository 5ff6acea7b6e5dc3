/*
 * Tests the routines that turn numbers and dates into Brazilian-style text and read them back,
 * with a comma for decimals and points between thousands. Tables of inputs and exact texts cover
 * the formatting routines and the readers. FloatToStr is also compared with floatToStrPorPrintf, a
 * reference built here on printf, over fixed edge values and a repeatable random run. Further
 * tests hold pairs of forms to the same result: a MascaraFloat built once against FormatFloat, and
 * writing into an existing QString against returning a new one.
 */
#include "core/formato.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <limits>

namespace {

using namespace krav;

// One unit is a ten-thousandth: u(23455) is 2.3455.
Moeda u(qint64 unidades) { return Moeda::deUnidades(unidades); }

TEST(Formato, FormatComoOsLeiautesEscrevem)
{
    // For %d the precision is a minimum of digits, zero-filled with the sign outside, so -5 under
    // %6.6d takes seven characters; for %s it cuts the text. Rounding works on the short decimal
    // digits: 2.675 is stored slightly below that value, yet gives 2,68. The largest qint64 must
    // be written as an integer, since a double would turn its final 807 into 808.
    const struct {
        QString padrao;
        ArgFormato arg;
        QString esperado;
    } casos[] = {
        {"%7.7d", 123, "0000123"},
        {"%6.6d", -5, "-000005"},
        {"%2.2d", 5, "05"},
        {"%2.2d", 123, "123"}, // numbers are never cut to the width
        {"%6d", 42, "    42"},
        {"%-6d|", 42, "42    |"},
        {"%d", std::numeric_limits<qint64>::min(), "-9223372036854775808"},
        {"%-10.10s|", "abc", "abc       |"},
        {"%-10.10s|", "abcdefghijklmno", "abcdefghij|"},
        {"%4.4s", "ab", "  ab"},
        {"%s", QString("ação"), "ação"},
        {"%12.2n", 1234567.891, "1.234.567,89"},
        {"%14.2n", -1234.5, "     -1.234,50"},
        {"%n", 1000, "1.000,00"},
        {"%.0n", std::numeric_limits<qint64>::max(), "9.223.372.036.854.775.807"},
        {"%7.0n", 1234.5, "  1.235"},
        {"%5.2f", 3.14159, " 3,14"},
        {"%.2f", 2.345, "2,35"}, // read as its decimal digits, half away from zero
        {"%f", 2.675, "2,68"},
        {"%.2f", 1.005, "1,01"},
        {"%.2f", -2.345, "-2,35"},
        {"%.2f", -0.004, "0,00"},
        {"%10.4f", 1234.5, " 1234,5000"},
        {"%12.2f", 1234567.891, "  1234567,89"},
        {"%8.3n", u(23455), "   2,346"},
        {"%.4n", Moeda::maximo(), "922.337.203.685.477,5807"},
        {"%m", 1234.5, "R$ 1.234,50"},
        {"%m", -5, "-R$ 5,00"},
        {"%%%d", 5, "%5"},
        {"Total: %10.2n kg", 12.3, "Total:      12,30 kg"},
        {"%5.2f", std::nan(""), "  NAN"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.padrao.toStdString());
        EXPECT_EQ(Format(c.padrao, {c.arg}), c.esperado);
    }
    // Arguments are taken from left to right, one per specifier, and the pieces join with nothing
    // between them.
    EXPECT_EQ(Format("%6.6d%-3.3s%12.2n", {7, "ABCD", 1.5}), "000007ABC        1,50");
}

TEST(Formato, FormatRecusaPadraoOuArgumentoErrado)
{
    // Argument kinds are not converted: %d takes no fraction or Moeda, %s no number and %n no
    // text. An unknown letter, an index, a missing argument and a lone % at the end are refused
    // too.
    EXPECT_THROW(Format("%d", {1.5}), ErroFormato);
    EXPECT_THROW(Format("%d", {u(1)}), ErroFormato);
    EXPECT_THROW(Format("%s", {1}), ErroFormato);
    EXPECT_THROW(Format("%5.2n", {"1,5"}), ErroFormato);
    EXPECT_THROW(Format("%x", {1}), ErroFormato);
    EXPECT_THROW(Format("%0:s", {"a"}), ErroFormato);
    EXPECT_THROW(Format("%d %d", {1}), ErroFormato);
    EXPECT_THROW(Format("abc %", {1}), ErroFormato);
}

TEST(Formato, FormatFloatMascaras)
{
    // In a mask 0 forces a digit and # shows one only if needed, so zero under # gives an empty
    // text. Up to three sections serve positive, negative and zero values. A negative section
    // writes its own sign, as (5,00) shows, while an empty one falls back to the first with a
    // minus. Rounding can add a digit and its point: 999.995 gives 1.000,00. A negative value that
    // rounds to zero loses its sign.
    const struct {
        QString mascara;
        double valor;
        QString esperado;
    } casos[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.005, "0,01"},
        {"#,##0.00", -0.004, "0,00"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"###,###,##0.0000", 1234.56789, "1.234,5679"},
        {"0.00", 2.345, "2,35"},
        {"0.00", 1234.5, "1234,50"},
        {"##0.00", 0.5, "0,50"},
        {"##0", 1234.4, "1234"},
        {"000000", 42, "000042"},
        {"000000", 42.5, "000043"},
        {"000000", 1234567, "1234567"},
        {"000000000000.000000", 12.5, "000000000012,500000"},
        {"#0.000000000", 1.5, "1,500000000"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"#", 0, ""},
        {"#,##0.0000;-#,##0.0000", -1234.5, "-1.234,5000"},
        {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);'-'", 0, "-"},
        {"#,##0.00;;'zero'", -5, "-5,00"},
        {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
        {"\"R$ \"#,##0.00", -1234.5, "-R$ 1.234,50"},
        {"", 1234.5, "1234,5"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.mascara.toStdString() << " " << c.valor);
        EXPECT_EQ(FormatFloat(c.mascara, c.valor), c.esperado);
    }
    // These take a Moeda, a whole number of ten-thousandths. The largest has 19 digits, more than
    // a double can hold exactly, so going through double would change the last ones.
    EXPECT_EQ(FormatFloat("#,##0.00", u(23450)), "2,35");
    EXPECT_EQ(FormatFloat("#,##0.0000", Moeda::maximo()), "922.337.203.685.477,5807");
    EXPECT_EQ(FormatFloat("#,##0.00", Moeda::minimo()), "-922.337.203.685.477,58");
    EXPECT_THROW(FormatFloat("0.00E+00", 1.5), ErroFormato);
}

TEST(Formato, FloatToStr)
{
    // Fifteen significant digits are written, so the noise at the end of 0.1 + 0.2 disappears and
    // 0,3 remains.
    const struct {
        double valor;
        QString esperado;
    } casos[] = {
        {1234.5, "1234,5"}, {0.1, "0,1"}, {0.1 + 0.2, "0,3"}, {-0.25, "-0,25"}, {0, "0"},
        {1e20, "1E20"},     {1.5e-6, "1,5E-6"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FloatToStr(c.valor), c.esperado) << c.valor;
}

// FloatToStr's text as its rule reads, from printf's 15 significant
// digits: fixed from 1E-5 to 15 integer digits, an exponent outside.
QString floatToStrPorPrintf(double v)
{
    // Negative zero also compares equal to 0 and gives a plain 0. Without this return the loop
    // that strips zeros would leave no digits at all.
    if (v == 0)
        return "0";
    char buf[64];
    // One digit before the point and 14 after it make the 15. For 1234.5 the buffer holds
    // 1.23450000000000e+03; once the trailing zeros are stripped, dig is 12345 and expoente is 4,
    // which gives 1234,5.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string dig;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            dig += *p;
    // p stands on the e, so atoi reads the signed exponent after it. Adding 1 makes expoente the
    // count of digits before the comma, zero or less when the value is under 1.
    const int expoente = std::atoi(p + 1) + 1;
    while (!dig.empty() && dig.back() == '0')
        dig.pop_back();
    std::string r = v < 0 ? "-" : "";
    // 1e15 has 16 integer digits and takes the exponent form; 1e-5 gives -4 and stays fixed, while
    // 1e-6 gives -5 and does not.
    if (expoente > 15 || expoente < -4) {
        r += dig.substr(0, 1);
        if (dig.size() > 1)
            r += "," + dig.substr(1);
        // Takes back the 1 added above. to_string writes neither a plus sign nor leading zeros, so
        // 1.5e-6 ends in E-6 and not in E-06.
        return QString::fromStdString(r + "E" + std::to_string(expoente - 1));
    }
    if (expoente <= 0)
        r += "0";
    // Stripped zeros before the comma come back here: 100 has dig 1 and expoente 3, so two zeros
    // follow the 1.
    for (int i = 0; i < expoente; ++i)
        r += i < int(dig.size()) ? dig[size_t(i)] : '0';
    if (int(dig.size()) > expoente) {
        r += ",";
        // A negative i stands for a zero between the comma and the first digit: 0.00015 has dig 15
        // and expoente -3, so three zeros come first.
        for (int i = expoente; i < int(dig.size()); ++i)
            r += i < 0 ? '0' : dig[size_t(i)];
    }
    return QString::fromStdString(r);
}

TEST(Formato, FloatToStrDeValoresCurtosELongosComoOsQuinzeDigitos)
{
    // Short decimals take the direct way, the rest the digits' own: both
    // must give what 15 significant digits give, at every decimal count,
    // sign and size, and at the edges of the fixed form.
    const double limites[] = {1e-5, -1e-5, 1e-6, 9.99999e-6, 1e-4, 0.0005, 99999999999.9999, 1e11, 1e15, 1e-15,
                              123456789012345.0, 0.30000000000000004, 1.0 / 3, 2.0 / 3, 1e11 - 0.5, 5e-324};
    for (double v : limites)
        EXPECT_EQ(FloatToStr(v), floatToStrPorPrintf(v)) << v;
    // A fixed seed gives the same sequence on each run, so a failure can be repeated. It must not
    // be zero, because the xor steps below would then yield zero for ever.
    quint64 x = 88172645463325252ull;
    const auto proximo = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 200000; ++i) {
        const int casas = int(proximo() % 16);
        // The shift spreads the sizes: values below 1e15 fit in 50 bits, so shifting by 0 to 49
        // leaves anything from 15 digits down to 0 or 1.
        const qint64 n = qint64(proximo() % 1000000000000000ull) >> (proximo() % 50);
        double v = double(n) / std::pow(10.0, casas) * (proximo() % 2 ? -1 : 1);
        if (i % 4 == 3)
            v *= 0.18; // a rate applied: rarely a short decimal
        // ASSERT stops at the first mismatch, where EXPECT could print hundreds of thousands of
        // them.
        ASSERT_EQ(FloatToStr(v), floatToStrPorPrintf(v)) << v;
        // any double from 1E-7 to 1E17, and one a step away
        const double w = (double(proximo() >> 11) / double(1ull << 53) + 0.05) * std::pow(10.0, int(proximo() % 25) - 7);
        ASSERT_EQ(FloatToStr(w), floatToStrPorPrintf(w)) << w;
        // The neighbouring double toward zero, a place where an almost short decimal could be
        // mistaken for a short one.
        const double w2 = std::nextafter(w, 0.0);
        ASSERT_EQ(FloatToStr(w2), floatToStrPorPrintf(w2)) << w2;
    }
    // halves at the 16th digit and values that round up to the next power
    for (double v : {0.5, 1.5e-5, 999999999999999.5, 99999999999999.95, 9.999999999999995, 9.9999999999999995,
                     0.000009999999999999995, 123456789012345.5, 1.0000000000000005, 2.0000000000000004})
        EXPECT_EQ(FloatToStr(v), floatToStrPorPrintf(v)) << v;
}

TEST(Formato, FloatToStrDeValoresComunsEBordasDasQuatroCasas)
{
    // Money and quantities take the four-decimal way; values just past it
    // (a fifth decimal, a half of a ten-thousandth, the size limit) the
    // general one. Both forms of FloatToStr write the same texts.
    const std::pair<double, const char*> casos[] = {
        {0, "0"},
        {-0.0, "0"},
        {0.01, "0,01"},
        {-0.01, "-0,01"},
        {0.0001, "0,0001"},
        {-0.0001, "-0,0001"},
        {0.00005, "0,00005"},
        {0.00015, "0,00015"},
        {1.00005, "1,00005"},
        {0.5, "0,5"},
        {1.5, "1,5"},
        {10, "10"},
        {100, "100"},
        {1000000, "1000000"},
        {123.45, "123,45"},
        {-123.45, "-123,45"},
        {1234.5678, "1234,5678"},
        {99.995, "99,995"},
        {2.675, "2,675"},
        {0.1 + 0.2, "0,3"},
        {12345678901.23, "12345678901,23"},
        {-98765432109.8765, "-98765432109,8765"},
        {99999999999.9999, "99999999999,9999"},
        {1e11, "100000000000"},
        {123456789012345.0, "123456789012345"},
    };
    // Reused through the loop without clearing, so each call must replace the whole text, also
    // when the new one is shorter.
    QString destino = QString("um texto antigo");
    for (const auto& [v, texto] : casos) {
        EXPECT_EQ(FloatToStr(v), QString(texto)) << v;
        // The reference is held to the same literals, so an error shared by both routines cannot
        // pass here.
        EXPECT_EQ(floatToStrPorPrintf(v), QString(texto)) << v;
        FloatToStr(v, destino);
        EXPECT_EQ(destino, QString(texto)) << v;
    }
    const std::pair<quint64, const char*> inteiros[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {1009, "1009"}, {18446744073709551615ull, "18446744073709551615"}};
    for (const auto& [u, texto] : inteiros) {
        char16_t b[24];
        // Digits are written backwards from the end passed in, and the returned pointer marks the
        // first one; the length is the distance to that end, with no terminator involved. The
        // buffer must hold at least the 20 digits of the largest quint64.
        const char16_t* inicio = escreveDigitos(u, b + std::size(b));
        EXPECT_EQ(QString(reinterpret_cast<const QChar*>(inicio), b + std::size(b) - inicio), QString(texto)) << u;
    }
}

TEST(Formato, MascaraTomadaUmaVezFormataComoFormatFloat)
{
    const QString mascaras[] = {"#,##0.00", "0.00;(0.00);'zero'", "000", "#,##0.0000;;'-'", "", "'R$ '#,##0.00"};
    const double valores[] = {0, 1234.5, -1234.567, 0.004, -0.004, 1e12, 7};
    for (const QString& m : mascaras) {
        // Built once per mask and used for all the values, so one aplica must leave nothing behind
        // that changes the next.
        const MascaraFloat mascara(m);
        for (double v : valores) {
            EXPECT_EQ(mascara.aplica(v), FormatFloat(m, v)) << m.toStdString() << " " << v;
            EXPECT_EQ(mascara.aplica(Moeda::deDouble(v)), FormatFloat(m, Moeda::deDouble(v))) << m.toStdString() << " " << v;
        }
    }
    // A section never chosen may be wrong; the one chosen throws as before.
    const MascaraFloat m("0.00;0.00E+00");
    EXPECT_EQ(m.aplica(1.5), "1,50");
    EXPECT_THROW(m.aplica(-1.5), ErroFormato);
}

// The texts written into an existing one (a grid's cells taking the next
// row's texts) are the returned ones, whatever the block held before; a
// block another holder shares is left to it as it was.
TEST(Formato, TextoDeNumeroEscritoNumTextoExistente)
{
    const double valores[] = {0, -0.0, 1234.5, -1234.567, 0.004, 1e20, 1.5e-6, 1.0 / 3, 123456789012345.0,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const QString mascaras[] = {"", "#,##0.00", "0.00;(0.00);'zero'", "000", "#,##0.0000;;'-'", "'R$ '#,##0.00", "#"};
    QString destino;
    destino.reserve(64); // a block of its own, larger than any text here
    destino = QString("um texto antigo bem mais longo que qualquer número");
    for (double v : valores) {
        FloatToStr(v, destino);
        EXPECT_EQ(destino, FloatToStr(v)) << v;
        for (const QString& m : mascaras) {
            const MascaraFloat mascara(m);
            mascara.aplica(v, destino);
            EXPECT_EQ(destino, mascara.aplica(v)) << m.toStdString() << " " << v;
        }
    }
    FloatToStr(2.5, destino);
    // The copy shares destino's block, so the next write has to go to a new block and leave 2,5
    // here.
    const QString visto = destino; // as a view holds it
    FloatToStr(7.25, destino);
    EXPECT_EQ(visto, "2,5");
    EXPECT_EQ(destino, "7,25");
    MascaraFloat("#,##0.00").aplica(1234.5, destino);
    const QString vistoMascara = destino;
    MascaraFloat("#,##0.00").aplica(-9, destino);
    EXPECT_EQ(vistoMascara, "1.234,50");
    EXPECT_EQ(destino, "-9,00");
    // a block no one else holds any more takes the next text in place
    const QChar* livre = destino.constData();
    FloatToStr(3.5, destino);
    // The same address shows that no new block was taken. constData is used for both reads because
    // data() could itself detach the string.
    EXPECT_EQ(destino.constData(), livre);
    // a literal's text is never written over
    QString literal = QStringLiteral("0");
    // A QStringLiteral's characters live in static storage, so the string needs a block of its own
    // before anything is written.
    FloatToStr(12.5, literal);
    EXPECT_EQ(literal, "12,5");
    EXPECT_EQ(QStringLiteral("0"), "0");
    // the mask's error thrown before anything is written
    QString guardado = QString("antes");
    EXPECT_THROW(MascaraFloat("0.00;0.00E+00").aplica(-1.5, guardado), ErroFormato);
    EXPECT_EQ(guardado, "antes");
}

TEST(Formato, FormatDateTime)
{
    // Day, month, hour, minute and second all differ, so swapped fields show: month 3 and minute 7
    // tell the two meanings of mm apart.
    const QDateTime quando(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const struct {
        QString mascara;
        QString esperado;
    } casos[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/mm/yy", "05/03/24"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"YYYYMM", "202403"},
        {"YYYYMMDD", "20240305"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"MM/YYYY", "03/2024"},
        {"ddmm", "0503"},
        {"YYMM", "2403"},
        {"hhnnss", "140709"},
        {"hh:mm", "14:07"}, // minutes right after an hour
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
        {"ddd mmm", "ter mar"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormatDateTime(c.mascara, quando), c.esperado) << c.mascara.toStdString();
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate(2024, 12, 31)), "31/12/2024");
    // A null date gives an empty text, not an error.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate()), "");
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateToStr(QDate()), "");
}

TEST(Formato, LeNumero)
{
    // A point is accepted only between proper groups of three digits, so 1.5, 12.34,5 and 1234.567
    // are refused rather than read as something else. Blanks around the number are ignored, but an
    // empty text is no number rather than 0, and an overflow such as 1e999 is refused too.
    const struct {
        QString texto;
        std::optional<double> esperado;
    } casos[] = {
        {"1234,56", 1234.56},   {"1.234,56", 1234.56}, {" -1.234.567,5 ", -1234567.5},
        {",5", 0.5},            {"1,5E3", 1500.0},     {"+7", 7.0},
        {"0,1", 0.1},           {"", {}},              {" ", {}},
        {"-", {}},              {"1.5", {}},           {"1,2,3", {}},
        {"12.34,5", {}},        {"1234.567", {}},      {".234", {}},
        {"1,5E", {}},           {"abc", {}},           {"1 234", {}},
        {"1,5x", {}},           {"1e999", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(LeNumero(c.texto), c.esperado) << c.texto.toStdString();
}

TEST(Formato, LeInteiroELeMoeda)
{
    // Both ends of qint64 are read; one past the top is refused instead of wrapping round.
    const struct {
        QString texto;
        std::optional<qint64> esperado;
    } inteiros[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", {}},
        {"1,0", {}},
        {"", {}},
        {"1 2", {}},
        {"0x10", {}},
    };
    for (const auto& c : inteiros)
        EXPECT_EQ(LeInteiro(c.texto), c.esperado) << c.texto.toStdString();

    // Ties go to the even ten-thousandth here: 0,00005 is half a unit and gives 0, 0,00015 is one
    // and a half and gives 2. The formatting routines round halves away from zero instead. The
    // negative limit reaches one unit further than the positive one, and an exponent is refused
    // though LeNumero takes it.
    const struct {
        QString texto;
        std::optional<Moeda> esperado;
    } moedas[] = {
        {"1.234,5678", u(12345678)},
        {"0,00005", u(0)}, // beyond four decimals: ties to even
        {"0,00015", u(2)},
        {"-0,00015", u(-2)},
        {"0,000149", u(1)},
        {"922.337.203.685.477,5807", Moeda::maximo()},
        {"-922337203685477,5808", Moeda::minimo()},
        {"922337203685477,5808", {}},
        {"1,5E3", {}},
        {"1.5", {}},
    };
    for (const auto& c : moedas)
        EXPECT_EQ(LeMoeda(c.texto), c.esperado) << c.texto.toStdString();
}

TEST(Formato, LeData)
{
    // Passed in rather than read from the clock, so 05/03 without a year gives 2025 on whatever
    // day the test runs.
    const QDate hoje(2025, 6, 15);
    const struct {
        QString texto;
        QDate esperado; // null: not a date
    } casos[] = {
        {"05/03/2024", {2024, 3, 5}},
        {" 5/3/2024 ", {2024, 3, 5}},
        {"5/3/24", {2024, 3, 5}},
        {"01/01/75", {1975, 1, 1}}, // two-digit years: the hundred years from 1975
        {"01/01/74", {2074, 1, 1}},
        {"05/03", {2025, 3, 5}},
        {"29/02/2024", {2024, 2, 29}},
        {"29/02/2023", {}},
        {"31/04/2024", {}},
        {"00/01/2024", {}},
        {"  /  /    ", {}},
        {"05-03-2024", {}},
        {"05/03/2024 10:00", {}},
        {"5/3/2024/1", {}},
        {"", {}},
    };
    for (const auto& c : casos) {
        const auto lida = LeData(c.texto, hoje);
        // A refused text becomes the null date, which is what the empty entries of the table hold.
        EXPECT_EQ(lida.value_or(QDate()), c.esperado) << c.texto.toStdString();
    }
}

TEST(Formato, ConversoesFalhamComAMensagemDoPrograma)
{
    // Returns the text of the error, or a fixed text when nothing was thrown, so a conversion that
    // wrongly succeeds fails the comparison. Only ErroConversao is caught; another exception would
    // leave the lambda and fail the test.
    auto mensagem = [](auto&& f) {
        try {
            f();
        } catch (const ErroConversao& e) {
            return e.mensagem();
        }
        return QString("sem erro");
    };
    // The message quotes the text as given, blanks included.
    EXPECT_EQ(mensagem([] { StrToDate("  /  /    "); }), "'  /  /    ' is not a valid date");
    EXPECT_EQ(mensagem([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
    // 3000000000 is above 2147483647, the 32-bit limit, so StrToInt refuses what StrToInt64 reads
    // below.
    EXPECT_EQ(mensagem([] { StrToInt("3000000000"); }), "'3000000000' is not a valid integer value");
    EXPECT_EQ(mensagem([] { StrToFloat("1.5"); }), "'1.5' is not a valid floating point value");
    EXPECT_EQ(mensagem([] { StrToCurr("x"); }), "'x' is not a valid floating point value");
    EXPECT_EQ(StrToInt64("3000000000"), 3000000000);
    EXPECT_EQ(StrToFloat("1.234,5"), 1234.5);
    // Half a unit of currency is 5000 ten-thousandths, and the sign carries over.
    EXPECT_EQ(StrToCurr("-0,5"), u(-5000));
    EXPECT_EQ(StrToInt(" 12 "), 12);
}

} // namespace
