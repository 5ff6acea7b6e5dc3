/*
 * Rounds doubles and Moeda amounts to a number of decimals, and converts both to whole numbers.
 * The two ArredondaAbnt forms with a mode work alike: they split the magnitude into a kept count
 * and four dropped digits, let aplicaRegra decide, and put the sign back. The forms without a mode
 * read the rule text afresh at each call, so a changed rule acts from the next rounding on. Round
 * and Trunc never consult that rule.
 */
#include "core/arredondamento.h"
#include "core/contexto.h"

#include <cmath>

namespace krav {

namespace {

// A static inside the function exists from its first use, so a reader can be installed even during
// static initialisation.
std::function<QString()>& leitorRegra()
{
    static std::function<QString()> leitor;
    return leitor;
}

// The rule proper: `mantidos` is the kept count, `descartados` the four
// dropped digits (0..9999); answers the kept count after rounding.
qint64 aplicaRegra(qint64 mantidos, int descartados, ModoArredondamento modo)
{
    const int d1 = descartados / 1000;
    const int d2 = descartados / 100 % 10;
    if (modo == ModoArredondamento::MeioParaCima)
        return d1 >= 5 ? mantidos + 1 : mantidos;
    // Half-even: 2.51 goes up to 3, but 2.501 counts as a tie because its second dropped digit is
    // 0, so the even 2 stays, while 3.5 goes up to 4.
    if (d1 > 5 || (d1 == 5 && d2 > 0) || (d1 == 5 && d2 == 0 && (mantidos & 1)))
        return mantidos + 1;
    return mantidos;
}

int casasValidas(int casas) { return casas >= 1 && casas <= 6 ? casas : 0; }

constexpr double Limite63 = 9223372036854775808.0; // 2^63

} // namespace

ModoArredondamento modoDaRegra(const QString& regra)
{
    return regra == QStringView(RegraAbnt5891) ? ModoArredondamento::MeioParaPar : ModoArredondamento::MeioParaCima;
}

void defineLeitorRegraArredondamento(std::function<QString()> leitor) { leitorRegra() = std::move(leitor); }

QString regraArredondamentoAtual()
{
    const auto& leitor = leitorRegra();
    // The working context holds the rule unless a test put its own reader.
    return leitor ? leitor() : contexto().RegraArredondamento;
}

double ArredondaAbnt(int casas, double valor, ModoArredondamento modo)
{
    casas = casasValidas(casas);
    const double p = std::pow(10.0, casas);
    const double escalado = std::fabs(valor) * p * 10000.0;
    // The negated test also refuses NaN, for which every comparison is false. It must come before
    // the conversion to qint64, which is undefined out of range.
    if (!(escalado < Limite63))
        throw ErroFaixa(QStringLiteral("Valor fora da faixa de arredondamento: %1").arg(valor, 0, 'g', 17));
    // Rounding here removes binary noise: 1.005 to 2 decimals scales to just under 1005000 and
    // becomes exactly that, so 100 is kept with 5000 dropped, and half-up gives 1.01.
    const qint64 q = qint64(std::nearbyint(escalado)); // ties to even in the default FP mode
    const qint64 t = aplicaRegra(q / 10000, int(q % 10000), modo);
    // Keeps a small negative such as -0.001 from coming back as -0.0.
    if (t == 0)
        return 0.0;
    const double r = double(t) / p;
    return valor < 0 ? -r : r;
}

double ArredondaAbnt(int casas, double valor) { return ArredondaAbnt(casas, valor, modoDaRegra(regraArredondamentoAtual())); }

Moeda ArredondaAbnt(int casas, Moeda valor, ModoArredondamento modo)
{
    casas = casasValidas(casas);
    if (casas >= 4)
        return valor;
    qint64 passo = 1; // ten-thousandths per kept unit
    for (int i = casas; i < 4; ++i)
        passo *= 10;
    const qint64 u = valor.unidades();
    // magnitude in unsigned arithmetic: the most negative amount has no positive twin
    const quint64 a = u < 0 ? 0 - quint64(u) : quint64(u);
    // The remainder is widened to four digits, as aplicaRegra expects. For 12.3456 to 2 decimals,
    // passo is 100: 1234 is kept, 56 becomes 5600, and 1235 * 100 units is 12.35.
    const quint64 t = quint64(aplicaRegra(qint64(a / quint64(passo)),
                                          int(a % quint64(passo) * quint64(10000 / passo)), modo));
    const Moeda r = Moeda::deUnidades(qint64(t)) * passo;
    return u < 0 ? -r : r;
}

Moeda ArredondaAbnt(int casas, Moeda valor) { return ArredondaAbnt(casas, valor, modoDaRegra(regraArredondamentoAtual())); }

namespace {
qint64 inteiroOuRecusa(double v, double original)
{
    // -2^63 fits in a qint64 though +2^63 does not, hence the separate test. NaN fails both
    // comparisons and is refused.
    if (!(std::fabs(v) < Limite63) && v != -Limite63)
        throw ErroFaixa(QStringLiteral("Valor fora da faixa de inteiros: %1").arg(original, 0, 'g', 17));
    return qint64(v);
}
} // namespace

qint64 Round(double valor) { return inteiroOuRecusa(std::nearbyint(valor), valor); }

qint64 Trunc(double valor) { return inteiroOuRecusa(std::trunc(valor), valor); }

qint64 Round(Moeda valor)
{
    const qint64 u = valor.unidades();
    qint64 q = u / Moeda::Escala;
    const qint64 r = u % Moeda::Escala;
    // Doubling the remainder compares it with one half in whole numbers. -2.5 has the even
    // quotient -2 and stays; -3.5 has -3 and moves to -4.
    const qint64 r2 = (r < 0 ? -r : r) * 2;
    if (r2 > Moeda::Escala || (r2 == Moeda::Escala && (q & 1)))
        q += u < 0 ? -1 : 1;
    return q;
}

qint64 Trunc(Moeda valor) { return valor.unidades() / Moeda::Escala; }

} // namespace krav
