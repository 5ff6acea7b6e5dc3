/*
 * Turns numbers and dates into pt-BR text and reads them back. Most number output goes through
 * DigitosDecimais, a sign, a string of digits and an exponent, on which rounding, Format and the
 * FormatFloat masks work; FloatToStr first tries shorter routes to the same 15 significant digits.
 * A mask is split into sections once, when it is built, and the section is then chosen by the sign
 * and rounded value. The reading functions report refused text by an empty result, which the StrTo
 * functions turn into an exception.
 */
#include "core/formato.h"

#include "core/escala_decimal.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace krav {

namespace {

bool digito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Keeps the digit string in its shortest form. The rounding to Moeda relies on it: a digit left
// over after the first dropped one then means the rest is not zero.
void tiraZerosFinais(std::string& d)
{
    while (!d.empty() && d.back() == '0')
        d.pop_back();
}

QString daAscii(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Only for values that are not finite; anything else would come out as an infinity.
QString especial(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

// --- DigitosDecimais -------------------------------------------------------

DigitosDecimais DigitosDecimais::de(double valor)
{
    // The value is 0.digitos times 10^expoente, and zero has no digits at all. 12.5 becomes the
    // whole number 125000 with 4 decimals: six digits less four give exponent 2, and the digits
    // are cut to "125".
    DigitosDecimais d;
    if (valor == 0 || !std::isfinite(valor))
        return d;
    d.negativo = valor < 0;
    // A value of at most four decimals (money, quantities, nearly every
    // value shown) is the nearest double to n / 10000 for a whole n of at
    // most 15 digits: its 15 significant digits are those of n, found
    // without printing the double.
    if (std::fabs(valor) < 1e11) {
        const double x = valor * 10000.0;
        const double n = std::nearbyint(x);
        if (n / 10000.0 == valor && std::fabs(n) < 1e15)
            return de(qint64(n), 4);
    }
    // "d.ddddddddddddde[+-]x": the digits, then the exponent.
    char buf[48];
    // One digit before the point and 14 after it make the 15 significant digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digitos += *p;
    int expoente = 0;
    // from_chars does not accept a leading "+", so it is stepped over; a "-" is left for it to
    // read.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, expoente);
    // One more than the printed exponent, because the point here stands before the first digit:
    // 1.5e+20 is kept as "15" with exponent 21.
    d.expoente = expoente + 1;
    tiraZerosFinais(d.digitos);
    return d;
}

DigitosDecimais DigitosDecimais::de(qint64 inteiro, int casas)
{
    DigitosDecimais d;
    if (inteiro == 0)
        return d;
    d.negativo = inteiro < 0;
    // Negated as unsigned, since the lowest qint64 has no positive counterpart.
    const quint64 a = d.negativo ? 0 - quint64(inteiro) : quint64(inteiro);
    d.digitos = std::to_string(a);
    // The exponent comes from the full length, so it must be taken before the final zeros are cut.
    d.expoente = int(d.digitos.size()) - casas;
    tiraZerosFinais(d.digitos);
    return d;
}

DigitosDecimais DigitosDecimais::de(Moeda valor) { return de(valor.unidades(), 4); }

// Rounds half away from zero on the decimal digits, not on the binary value: 1.005 is held as
// "1005" and gives 1.01 with two decimals, although the double lies slightly below it.
DigitosDecimais DigitosDecimais::arredondado(int casas) const
{
    // The number of leading digits that stay. Negative means that even the first digit lies beyond
    // the rounding place, so the result is zero; at 0 only the first digit decides, and 0.05 to
    // one decimal becomes 0.1.
    const int mantidos = expoente + casas;
    if (mantidos >= int(digitos.size()))
        return *this;
    DigitosDecimais r;
    if (mantidos < 0)
        return r;
    r.negativo = negativo;
    r.expoente = expoente;
    r.digitos = digitos.substr(0, size_t(mantidos));
    if (digitos[size_t(mantidos)] >= '5') {
        // Carries through the nines: 9.995 to two decimals keeps "999" and turns it into "000".
        // With no digit left to raise, a 1 goes in front and the exponent grows, giving 10.
        int i = mantidos - 1;
        while (i >= 0 && r.digitos[size_t(i)] == '9')
            r.digitos[size_t(i--)] = '0';
        if (i >= 0) {
            ++r.digitos[size_t(i)];
        } else {
            r.digitos.insert(r.digitos.begin(), '1');
            ++r.expoente;
        }
    }
    tiraZerosFinais(r.digitos);
    // A value rounded away loses its sign and exponent as well, so no "-0,00" can be printed from
    // it.
    if (r.digitos.empty())
        r = DigitosDecimais{};
    return r;
}

// Empty below 1, not "0": whether a zero is shown is for the mask to say. Digits missing before
// the point are filled in, so "12" with exponent 4 gives "1200".
std::string DigitosDecimais::parteInteira() const
{
    if (expoente <= 0 || digitos.empty())
        return {};
    std::string r = digitos.substr(0, std::min(digitos.size(), size_t(expoente)));
    r.append(size_t(expoente) - r.size(), '0');
    return r;
}

// Cuts without rounding, so callers round first. Places before the first digit are zeros: 0.05 is
// "5" with exponent -1 and gives "05" for two decimals.
std::string DigitosDecimais::parteFracionaria(int casas) const
{
    std::string r;
    for (int i = 0; i < casas; ++i) {
        const int k = expoente + i;
        r += (k >= 0 && k < int(digitos.size())) ? digitos[size_t(k)] : '0';
    }
    return r;
}

// Counts the value in ten-thousandths, rounding half to even, unlike arredondado: 0.00005 becomes
// 0 and 0.00015 becomes 0.0002. Returns nothing when the result does not fit 64 bits.
std::optional<Moeda> DigitosDecimais::paraMoeda() const
{
    if (digitos.empty())
        return Moeda();
    // The largest qint64 has 19 digits, so a longer count cannot fit. A negative count leaves `u`
    // at 0 and skips the rounding, as the value is below a tenth of a unit.
    const int mantidos = expoente + 4;
    if (mantidos > 19)
        return std::nullopt;
    using Largo = unsigned __int128;
    Largo u = 0;
    for (int i = 0; i < mantidos; ++i)
        u = u * 10 + unsigned((i < int(digitos.size()) ? digitos[size_t(i)] : '0') - '0');
    if (mantidos >= 0 && mantidos < int(digitos.size())) {
        const char primeiro = digitos[size_t(mantidos)];
        const bool resto = mantidos + 1 < int(digitos.size()); // digits carry no trailing zeros
        if (primeiro > '5' || (primeiro == '5' && (resto || (u & 1))))
            ++u;
    }
    // The negative side reaches one unit further than the positive one.
    const Largo limite = Largo(std::numeric_limits<qint64>::max()) + (negativo ? 1 : 0);
    if (u > limite)
        return std::nullopt;
    return Moeda::deUnidades(negativo ? qint64(0 - quint64(u)) : qint64(u));
}

// --- Format ------------------------------------------------------------------
//
// Format runs for every field of every printed line, so it writes straight
// into the result: no text is built for a field and then copied again.

namespace {

/// The characters of one formatted field, before its width is applied.
using Campo = QVarLengthArray<char, 64>;

void anexaTexto(Campo& c, const char* texto)
{
    while (*texto)
        c.append(*texto++);
}

/// `valor`'s digits with `casas` decimals, rounded half away from zero;
/// thousands grouped when `agrupa`. Returns whether the rounded value is
/// negative (a value that rounds to zero has no sign).
bool escreveFixo(Campo& c, const DigitosDecimais& valor, int casas, bool agrupa)
{
    const DigitosDecimais d = valor.arredondado(casas);
    const int n = int(d.digitos.size());
    // Positions before the first digit or past the last one read as zero, so small values and cut
    // zeros need no cases of their own.
    auto digitoEm = [&](int k) { return k >= 0 && k < n ? d.digitos[size_t(k)] : '0'; };
    if (d.expoente <= 0 || n == 0) {
        c.append('0');
    } else {
        for (int k = 0; k < d.expoente; ++k) {
            c.append(digitoEm(k));
            // Counted from the right: in 1234567 the mark follows the 1 (six digits left) and the
            // 4 (three left), giving "1.234.567".
            const int restantes = d.expoente - 1 - k;
            if (agrupa && restantes > 0 && restantes % 3 == 0)
                c.append(char(SeparadorMilhar));
        }
    }
    if (casas > 0) {
        c.append(char(SeparadorDecimal));
        for (int i = 0; i < casas; ++i)
            c.append(digitoEm(d.expoente + i));
    }
    return d.negativo;
}

/// Appends `corpo` to `saida` within `largura`: blanks on the left, or on the
/// right when `esquerda`.
template <typename Texto>
void anexaCampo(QString& saida, const Texto& corpo, qsizetype tamanho, int largura, bool esquerda)
{
    // A text longer than the width is written whole, and the -1 that stands for no width adds no
    // blanks.
    const qsizetype brancos = largura > tamanho ? largura - tamanho : 0;
    if (brancos > 0 && !esquerda)
        saida.resize(saida.size() + brancos, u' ');
    saida.append(corpo);
    if (brancos > 0 && esquerda)
        saida.resize(saida.size() + brancos, u' ');
}

[[noreturn]] void formatoInvalido(const QString& padrao)
{
    throw ErroFormato(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(padrao));
}

} // namespace

// Each "%" takes an optional "-", a width, a "." with a precision and a type letter, and uses up
// the next argument. The argument must be of a kind the letter accepts; arguments left over at the
// end are not looked at.
QString Format(const QString& padrao, std::initializer_list<ArgFormato> argumentos)
{
    QString saida;
    saida.reserve(padrao.size() + 16);
    auto arg = argumentos.begin();
    const qsizetype n = padrao.size();
    const QChar* p = padrao.constData();
    qsizetype i = 0;
    while (i < n) {
        // The literal text up to the next "%", in one piece.
        qsizetype fim = i;
        while (fim < n && p[fim] != u'%')
            ++fim;
        if (fim > i)
            saida.append(QStringView(p + i, fim - i));
        i = fim;
        if (i >= n)
            break;
        if (i + 1 < n && p[i + 1] == u'%') {
            saida += u'%';
            i += 2;
            continue;
        }
        const qsizetype inicio = i++;
        bool esquerda = false;
        if (i < n && p[i] == u'-') {
            esquerda = true;
            ++i;
        }
        // -1 means not given, which differs from 0: "%.0f" prints no decimals, while "%f" prints
        // two.
        int largura = -1, precisao = -1;
        auto numero = [&](int& alvo) {
            if (i >= n || !digito(p[i]))
                return;
            alvo = 0;
            while (i < n && digito(p[i])) {
                alvo = alvo * 10 + (p[i].unicode() - '0');
                // Checked after each digit, so the number cannot overflow and the padding stays
                // bounded.
                if (alvo > 10000)
                    formatoInvalido(padrao);
                ++i;
            }
        };
        numero(largura);
        if (i < n && p[i] == u'.') {
            ++i;
            precisao = 0;
            numero(precisao);
        }
        // Ending early or running out of arguments reports the whole pattern; a wrong type further
        // down reports only its own piece.
        if (i >= n || arg == argumentos.end())
            formatoInvalido(padrao);
        const char16_t tipo = p[i].toLower().unicode();
        const ArgFormato& a = *arg++;
        switch (tipo) {
        case u'd': {
            if (a.tipo() != ArgFormato::Tipo::Inteiro)
                formatoInvalido(padrao.mid(inicio, i - inicio + 1));
            const qint64 v = a.inteiro();
            const quint64 abs = v < 0 ? 0 - quint64(v) : quint64(v);
            char digitos[24];
            const auto r = std::to_chars(digitos, digitos + sizeof digitos, abs);
            const int quantos = int(r.ptr - digitos);
            Campo c;
            if (v < 0)
                c.append('-');
            // For whole numbers the precision is a least number of digits, the sign not counted:
            // "%.4d" writes -7 as "-0007".
            for (int z = quantos; z < precisao; ++z)
                c.append('0');
            c.append(digitos, quantos);
            anexaCampo(saida, QLatin1StringView(c.constData(), c.size()), c.size(), largura, esquerda);
            break;
        }
        case u's': {
            if (a.tipo() != ArgFormato::Tipo::Texto)
                formatoInvalido(padrao.mid(inicio, i - inicio + 1));
            // For text the precision is a greatest length: "%-5.3s" writes "ABCDEF" as "ABC" and
            // two blanks.
            const QStringView texto = precisao >= 0 ? QStringView(a.texto()).left(precisao) : QStringView(a.texto());
            anexaCampo(saida, texto, texto.size(), largura, esquerda);
            break;
        }
        case u'f':
        case u'n':
        case u'm': {
            // The upper limit of 18 decimals applies without an error when more are asked for.
            const int casas = std::min(precisao < 0 ? 2 : precisao, 18);
            DigitosDecimais d;
            Campo c;
            switch (a.tipo()) {
            case ArgFormato::Tipo::Inteiro: d = DigitosDecimais::de(a.inteiro(), 0); break;
            case ArgFormato::Tipo::Dinheiro: d = DigitosDecimais::de(a.moeda()); break;
            case ArgFormato::Tipo::Real:
                if (!std::isfinite(a.real())) {
                    anexaTexto(c, std::isnan(a.real()) ? "NAN" : a.real() < 0 ? "-INF" : "INF");
                    break;
                }
                d = DigitosDecimais::de(a.real());
                break;
            // formatoInvalido does not return, so nothing falls out of this case with an unset
            // `d`.
            case ArgFormato::Tipo::Texto: formatoInvalido(padrao.mid(inicio, i - inicio + 1));
            }
            // Already filled only by "NAN", "INF" or "-INF", which take the width but no currency
            // mark and no second sign.
            if (c.isEmpty()) {
                Campo numero;
                // Written apart because the sign is known only after rounding, yet it goes first:
                // "%m" writes -1234.5 as "-R$ 1.234,50".
                const bool negativo = escreveFixo(numero, d, casas, tipo != u'f');
                if (negativo)
                    c.append('-');
                if (tipo == u'm')
                    anexaTexto(c, "R$ ");
                c.append(numero.constData(), numero.size());
            }
            anexaCampo(saida, QLatin1StringView(c.constData(), c.size()), c.size(), largura, esquerda);
            break;
        }
        default:
            formatoInvalido(padrao.mid(inicio, i - inicio + 1));
        }
        ++i;
    }
    return saida;
}

// --- FormatFloat -------------------------------------------------------------

namespace {

// What one section of a mask asks for. "#,##0.00" has four integer places, at least one integer
// digit, two decimals that are both required, and grouping.
struct SecaoMascara {
    QString texto;
    int lugaresInteiros = 0; // "0" and "#" before the decimal point
    int minimoInteiros = 0;  // from the first "0" to the decimal point
    int casas = 0;           // placeholders after the decimal point
    int minimoCasas = 0;     // up to the last "0" after the decimal point
    bool agrupa = false;
};

// Splits at ";" outside quotes.
QStringList secoes(const QString& mascara)
{
    // Starts with one empty piece, so there is always a last one to add to. Quotes stay in the
    // pieces because the later passes over the text need them too; "0.00;;'-'" gives three pieces,
    // the middle one empty.
    QStringList r{QString()};
    QChar aspa;
    for (QChar c : mascara) {
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u';') {
            r.append(QString());
            continue;
        }
        r.last() += c;
    }
    return r;
}

SecaoMascara analisa(const QString& texto, const QString& mascara)
{
    SecaoMascara s;
    s.texto = texto;
    bool depoisDoPonto = false;
    int primeiroZero = -1;
    QChar aspa;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u'0' || c == u'#') {
            if (depoisDoPonto) {
                ++s.casas;
                // The last "0" wins: every place up to it becomes required, so "0.0#" has two
                // decimals of which one must appear.
                if (c == u'0')
                    s.minimoCasas = s.casas;
            } else {
                if (c == u'0' && primeiroZero < 0)
                    primeiroZero = s.lugaresInteiros;
                ++s.lugaresInteiros;
            }
        } else if (c == u'.') {
            depoisDoPonto = true;
        } else if (c == u',') {
            s.agrupa = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < texto.size() &&
                   (texto[i + 1] == u'+' || texto[i + 1] == u'-')) {
            throw ErroFormato(QStringLiteral("FormatFloat: mascara com expoente nao suportada: '%1'").arg(mascara));
        }
    }
    // Every place from the first "0" to the point is required, whatever stands there: "#,##0"
    // gives 4 - 3 = 1 and "0,000" gives 4.
    if (primeiroZero >= 0)
        s.minimoInteiros = s.lugaresInteiros - primeiroZero;
    return s;
}

// Appends the section's text for `d` to `r`.
void aplicaSecao(const SecaoMascara& s, const DigitosDecimais& d, QString& r)
{
    // `d` must already be rounded to the section's decimals, for the digits are only cut here. The
    // minus sign is the caller's to write.
    std::string inteiros = d.parteInteira();
    if (int(inteiros.size()) < s.minimoInteiros)
        inteiros.insert(0, size_t(s.minimoInteiros) - inteiros.size(), '0');
    std::string casas = d.parteFracionaria(s.casas);
    // Drops zeros in optional places: "0.##" shows 1.5 as "1,5".
    while (int(casas.size()) > s.minimoCasas && casas.back() == '0')
        casas.pop_back();

    const int total = int(inteiros.size());
    // For 1234567 under "#,##0" this is 7 - 4 = 3, and those three digits are written at the first
    // place. For 5 it is -3, and the first three places write nothing.
    const int sobra = total - s.lugaresInteiros; // digits without a placeholder of their own
    // Grouping goes by the digit's distance from the units, not by where the comma stands in the
    // mask.
    auto poeDigito = [&](int j) {
        r += QChar::fromLatin1(inteiros[size_t(j)]);
        const int restantes = total - 1 - j;
        if (s.agrupa && restantes > 0 && restantes % 3 == 0)
            r += SeparadorMilhar;
    };
    // For masks such as ".00": the integer digits then go in just before the point, and 12.5 gives
    // "12,50".
    auto poeInteirosSemLugar = [&] {
        for (int j = 0; j < total; ++j)
            poeDigito(j);
    };

    int lugar = 0, casa = 0;
    bool depoisDoPonto = false;
    QChar aspa;
    for (QChar c : s.texto) {
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
            else
                r += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u'0' || c == u'#') {
            if (depoisDoPonto) {
                if (casa < int(casas.size()))
                    r += QChar::fromLatin1(casas[size_t(casa)]);
                ++casa;
            } else {
                if (lugar == 0)
                    for (int j = 0; j < sobra; ++j)
                        poeDigito(j);
                const int j = sobra + lugar;
                if (j >= 0)
                    poeDigito(j);
                ++lugar;
            }
        } else if (c == u'.') {
            // Only the first point counts. The separator is left out when no decimal digit
            // remains, so "0.##" shows 3 as "3".
            if (!depoisDoPonto) {
                if (s.lugaresInteiros == 0)
                    poeInteirosSemLugar();
                depoisDoPonto = true;
                if (!casas.empty())
                    r += SeparadorDecimal;
            }
        } else if (c == u',') {
            // grouping switch, not printed in place
        } else {
            r += c;
        }
    }
    // With neither an integer place nor a point, the digits follow the literal text. Zero has no
    // integer digits, so a zero section made of quoted text prints that text alone.
    if (s.lugaresInteiros == 0 && !depoisDoPonto)
        poeInteirosSemLugar();
}

} // namespace

// A section that cannot be applied keeps its error, thrown only when a
// value chooses it: a mask whose unused section is wrong still formats.
struct MascaraFloat::Secao {
    SecaoMascara s;
    QString erro;
    // Stays true for a section the mask does not have, so missing and empty sections are treated
    // alike.
    bool vazia = true;
};

// Up to three sections are kept, for positive, negative and zero values; further ones are ignored.
// An empty mask leaves them unread, and the aplica functions then use FloatToStr.
MascaraFloat::MascaraFloat(const QString& mascara) : texto_(mascara), secoes_(std::make_unique<Secao[]>(3))
{
    if (mascara.isEmpty())
        return;
    const QStringList partes = secoes(mascara);
    for (qsizetype i = 0; i < partes.size() && i < 3; ++i) {
        Secao& c = secoes_[i];
        c.vazia = partes[i].isEmpty();
        // the first section is applied even when empty
        if (c.vazia && i > 0)
            continue;
        try {
            c.s = analisa(partes[i], mascara);
        } catch (const ErroFormato& e) {
            c.erro = e.mensagem();
        }
    }
}

MascaraFloat::~MascaraFloat() = default;

QString MascaraFloat::formata(const DigitosDecimais& valor) const
{
    QString r;
    formata(valor, r);
    return r;
}

void MascaraFloat::formata(const DigitosDecimais& valor, QString& r) const
{
    const auto secao = [](const Secao& c) -> const SecaoMascara& {
        if (!c.erro.isEmpty())
            throw ErroFormato(c.erro);
        return c.s;
    };
    // A section for negatives brings its own sign, so none is added: "0.00;(0.00)" writes -1.5 as
    // "(1,50)". Without one the first section is used with a "-" in front.
    bool comSinal = valor.negativo;
    const Secao* escolhida = &secoes_[0];
    if (valor.negativo && !secoes_[1].vazia) {
        escolhida = &secoes_[1];
        comSinal = false;
    }
    const SecaoMascara* s = &secao(*escolhida);
    // Zero is tested after rounding to the chosen section's decimals, so -0.004 under "0.00" is
    // written "0,00" without a sign, or by the zero section when there is one.
    DigitosDecimais d = valor.arredondado(s->casas);
    if (d.zero()) {
        comSinal = false;
        if (!secoes_[2].vazia)
            s = &secao(secoes_[2]);
    }
    // A block of its own is emptied and used again; a shared one is let go, since changing it
    // would first copy it.
    if (!r.isDetached())
        r = QString();
    else
        r.truncate(0);
    if (comSinal)
        r += u'-';
    aplicaSecao(*s, d, r);
    if (r.isEmpty())
        r = QString(); // no text is no text, as FormatFloat gives it
}

QString MascaraFloat::aplica(double valor) const
{
    if (!std::isfinite(valor))
        return especial(valor);
    if (texto_.isEmpty())
        return FloatToStr(valor);
    return formata(DigitosDecimais::de(valor));
}

void MascaraFloat::aplica(double valor, QString& destino) const
{
    if (!std::isfinite(valor))
        destino = especial(valor);
    else if (texto_.isEmpty())
        FloatToStr(valor, destino);
    else
        formata(DigitosDecimais::de(valor), destino);
}

QString MascaraFloat::aplica(Moeda valor) const
{
    if (texto_.isEmpty())
        return FloatToStr(valor.paraDouble());
    return formata(DigitosDecimais::de(valor));
}

// Reads the mask again on every call; a MascaraFloat kept by the caller reads it once for many
// values.
QString FormatFloat(const QString& mascara, double valor)
{
    if (!std::isfinite(valor))
        return especial(valor);
    if (mascara.isEmpty())
        return FloatToStr(valor);
    return MascaraFloat(mascara).aplica(valor);
}

QString FormatFloat(const QString& mascara, Moeda valor)
{
    if (mascara.isEmpty())
        return FloatToStr(valor.paraDouble());
    return MascaraFloat(mascara).aplica(valor);
}

namespace {
/// FloatToStr's fixed form of 0.digitos * 10^expoente: written into one
/// buffer and made a text once. At most 15 digits and 4 leading zeros.
QString textoFixo(bool negativo, const char* digitos, int nDigitos, int expoente)
{
    char buf[48];
    int n = 0;
    if (negativo)
        buf[n++] = '-';
    if (expoente <= 0)
        buf[n++] = '0';
    for (int i = 0; i < expoente; ++i)
        buf[n++] = i < nDigitos ? digitos[i] : '0';
    const int casas = std::max(0, nDigitos - expoente);
    if (casas > 0) {
        buf[n++] = char(SeparadorDecimal);
        for (int i = 0; i < casas; ++i) {
            const int k = expoente + i;
            buf[n++] = k >= 0 && k < nDigitos ? digitos[k] : '0';
        }
    }
    return QString::fromLatin1(buf, n);
}
} // namespace

namespace {
// Differs both from -1, which sends the value on to the next form, and from the places in the
// buffer, which are zero or more.
constexpr int kCurtaZero = -2;

// `u` written with its last `casas` digits as decimals (no trailing zero
// among them), at the end of `b`; returns where the text starts.
int escreveComCasas(quint64 u, int casas, bool negativo, char16_t (&b)[40])
{
    // Filled from the end backwards because the length is not known beforehand. 1205 with two
    // decimals puts down 5, 0 and the separator, and the 12 still in `u` goes in front.
    int k = int(std::size(b));
    if (casas > 0) {
        for (int j = 0; j < casas; ++j, u /= 10)
            b[--k] = char16_t(u'0' + u % 10);
        b[--k] = SeparadorDecimal;
    }
    k = int(escreveDigitos(u, b + k) - b);
    if (negativo)
        b[--k] = u'-';
    return k;
}

// formaCurta's first step and most common case (money, quantities): `a`
// (below 1E11) is exactly the nearest double to a whole number of
// ten-thousandths, that number rounded half to even as nearbyint does,
// without the library call. -1 when `a` is of no such kind (the next steps
// try more decimals).
int formaQuatroCasas(double valor, double a, char16_t (&b)[40])
{
    const double x = a * 1e4;
    quint64 u = quint64(x);
    // below 2^53: the whole part and the rest are exact
    const double resto = x - double(u);
    if (resto > 0.5 || (resto == 0.5 && (u & 1)))
        ++u;
    // Dividing back must give the very same double, otherwise the value has more than four
    // decimals. 1E-5 rounds to 0 here and is turned away by this test, so a `u` of 0 further on
    // really is zero.
    if (double(u) >= 1e15 || double(u) / 1e4 != a)
        return -1;
    if (u == 0)
        return kCurtaZero;
    int casas = 4;
    // Stops when the decimals are used up, so zeros of the integer part stay: 100 starts as
    // 1000000 and ends as 100 with none, while 12.5 ends as 125 with one.
    while (casas > 0 && u % 10 == 0) {
        u /= 10;
        --casas;
    }
    return escreveComCasas(u, casas, valor < 0, b);
}

// The text of a value that is the nearest double to a decimal of at most
// 15 digits (money and quantities with four decimals, most others with a
// few more): that decimal's digits, which 15 significant digits give back
// exactly, straight from the whole number with no digit string between. A
// list shows several on every row. Written at the end of `b`; the place it
// starts, kCurtaZero for zero, -1 for a value of another kind.
int formaCurta(double valor, char16_t (&b)[40])
{
    const double a = std::fabs(valor);
    if (a >= 1e11)
        return -1;
    if (const int k = formaQuatroCasas(valor, a, b); k >= 0 || k == kCurtaZero)
        return k;
    quint64 u = 0;
    int casas = 0;
    // Starts at five decimals because up to four have just been tried.
    if (!escalaDecimal(a, 5, 15, u, casas))
        return -1;
    if (u == 0)
        return kCurtaZero;
    int n = casas;
    while (n > 0 && u % 10 == 0) {
        u /= 10;
        --n;
    }
    // below 1E-4 the general form writes an exponent
    int inteiros = 1;
    for (quint64 v = u; v >= 10; v /= 10)
        ++inteiros;
    // Digits of `u` less decimals is the exponent with the point before the first digit, held to
    // the same limit as in formaLonga: 0.00001 gives 1 - 5 = -4 and stays fixed, 0.000001 gives -5
    // and is left to the exponent form.
    if (inteiros - n < -4)
        return -1;
    return escreveComCasas(u, n, valor < 0, b);
}

QString formaLonga(double valor);
} // namespace

// Gives `destino` the `n` characters at `c`. The three ways differ only in what they cost, not in
// the text that results.
void escreveNoTexto(QString& destino, const QChar* c, qsizetype n)
{
    // A grid's cells are written again at each search, mostly with texts of
    // the length they held: written over in place, with no resize.
    if (n > 0 && destino.size() == n && destino.isDetached()) {
        std::copy_n(c, n, destino.data());
        return;
    }
    // A block of its own with room is written over; otherwise a new one of
    // the text's size (a resize would ask for room to grow, a larger block
    // that the allocator finds more slowly).
    if (destino.isDetached() && n <= destino.capacity()) {
        destino.setUnicode(c, n);
        return;
    }
    destino = QString(c, n);
}

// Writes at most 15 significant digits. The short form is tried first and declines what it cannot
// write exactly, which then goes to formaLonga.
QString FloatToStr(double valor)
{
    if (!std::isfinite(valor))
        return especial(valor);
    char16_t b[40];
    const int k = formaCurta(valor, b);
    if (k == kCurtaZero)
        return QStringLiteral("0");
    // The text runs from `k` to the end of the buffer, so its length is the buffer's size less
    // `k`.
    if (k >= 0)
        return QString(reinterpret_cast<const QChar*>(b + k), qsizetype(std::size(b)) - k);
    return formaLonga(valor);
}

void FloatToStr(double valor, QString& destino)
{
    char16_t b[40];
    // A value that is not finite is marked as declined, so it reaches the other overload, which
    // writes "NAN" or "INF".
    const int k = std::isfinite(valor) ? formaCurta(valor, b) : -1;
    if (k == kCurtaZero) {
        b[39] = u'0';
        escreveNoTexto(destino, reinterpret_cast<const QChar*>(b + 39), 1);
    } else if (k >= 0) {
        escreveNoTexto(destino, reinterpret_cast<const QChar*>(b + k), qsizetype(std::size(b)) - k);
    } else {
        destino = FloatToStr(valor);
    }
}

namespace {
QString formaLonga(double valor)
{
    const double a = std::fabs(valor);
    // Any other value in the fixed form's range: its 15 significant digits
    // from one product in extended precision, which rounds to the same
    // whole number as the exact value unless it lies within a hair of a
    // half (then the exact conversion below decides).
    if (a >= 9e-6 && a < 1e15) {
        static constexpr long double potenciasL[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                                     1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                                     1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
        // For 1234.5 this gives 3, and multiplying by 10^(14 - 3) makes a whole part of 15 digits.
        // The loops stop at 14 and -6.
        int e = 0; // an estimate of the decimal exponent, put right below
        for (double p = 10; e < 14 && a >= p; p *= 10)
            ++e;
        for (double p = 1; e > -6 && a < p; p /= 10)
            --e;
        // The loop's bounds keep 14 - e between 0 and 19, the table's range. Running out of tries
        // is no error: the exact conversion below takes over.
        for (int tentativa = 0; tentativa < 3 && e >= -5 && e <= 14; ++tentativa) {
            const long double y = static_cast<long double>(a) * potenciasL[14 - e];
            const long double inteira = std::floor(y);
            const long double resto = y - inteira;
            if (std::fabs(resto - 0.5L) < 1e-3L)
                break;
            const quint64 n = quint64(inteira) + (resto > 0.5L ? 1 : 0);
            // Fewer than 15 digits means the exponent was estimated too high, 16 digits that it
            // was too low, which also happens when rounding carries 999... up to the next power of
            // ten.
            if (n < 100000000000000ull) {
                --e;
                continue;
            }
            if (n >= 1000000000000000ull) {
                ++e;
                continue;
            }
            const int expoente = e + 1;
            if (expoente < -4 || expoente > 15)
                break;
            char digitos[16];
            quint64 u = n;
            for (int i = 14; i >= 0; --i, u /= 10)
                digitos[i] = char('0' + u % 10);
            int nDigitos = 15;
            while (nDigitos > 0 && digitos[nDigitos - 1] == '0')
                --nDigitos;
            return textoFixo(valor < 0, digitos, nDigitos, expoente);
        }
    }
    // Reached by values outside the range above and by those too close to a half; to_chars then
    // rounds from the exact binary value.
    const DigitosDecimais d = DigitosDecimais::de(valor);
    if (d.zero())
        return QStringLiteral("0");
    // Too long or too small for the fixed form: 1E15 has exponent 16 here and is written "1E15".
    // The printed exponent is one less, as one digit moves in front of the separator.
    if (d.expoente > 15 || d.expoente < -4) {
        const QString sinal = d.negativo ? QStringLiteral("-") : QString();
        QString m = QChar::fromLatin1(d.digitos[0]);
        if (d.digitos.size() > 1)
            m += SeparadorDecimal + daAscii(d.digitos.substr(1));
        return sinal + m + u'E' + QString::number(d.expoente - 1);
    }
    return textoFixo(d.negativo, d.digitos.data(), int(d.digitos.size()), d.expoente);
}
} // namespace

// --- Dates -------------------------------------------------------------------

namespace {

// Monday comes first, matching QDate::dayOfWeek, which counts from 1 for Monday to 7 for Sunday.
const char16_t* const DiasCurtos[] = {u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb", u"dom"};
const char16_t* const DiasLongos[] = {u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira",
                                      u"sexta-feira", u"sábado", u"domingo"};
const char16_t* const MesesCurtos[] = {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
                                       u"jul", u"ago", u"set", u"out", u"nov", u"dez"};
const char16_t* const MesesLongos[] = {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho",
                                       u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro"};

// `largura` is a least width, so 5 becomes "5" or "05", and 12 stays "12" even with a width of 1.
QString doisDigitos(int v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QChar(u'0')); }

} // namespace

// Reads the mask in runs of one letter, without regard to case, and the run's length picks the
// form: for a Monday the 5th "d" gives "5", "dd" "05", "ddd" "seg" and "dddd" the long name. An
// invalid moment gives an empty text.
QString FormatDateTime(const QString& mascara, const QDateTime& quando)
{
    if (!quando.isValid() || !quando.date().isValid())
        return QString();
    const QDate d = quando.date();
    const QTime t = quando.time();
    QString r;
    char16_t ultimaLetra = 0;
    const qsizetype n = mascara.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = mascara[i];
        if (c == u'\'' || c == u'"') {
            qsizetype fim = mascara.indexOf(c, i + 1);
            // A quote left open takes the rest of the mask as literal text.
            if (fim < 0)
                fim = n;
            r += mascara.mid(i + 1, fim - i - 1);
            i = fim + 1;
            continue;
        }
        const char16_t letra = c.toLower().unicode();
        int conta = 1;
        while (i + conta < n && mascara[i + conta].toLower().unicode() == letra)
            ++conta;
        switch (letra) {
        case u'd':
            if (conta <= 2)
                r += doisDigitos(d.day(), conta);
            else if (conta == 3)
                r += QString::fromUtf16(DiasCurtos[d.dayOfWeek() - 1]);
            else if (conta == 4)
                r += QString::fromUtf16(DiasLongos[d.dayOfWeek() - 1]);
            else
                r += DateToStr(d);
            break;
        case u'm':
            // An "m" run is minutes when the last format letter was "h", and the month otherwise.
            // Separators and quoted text do not touch `ultimaLetra`, so the "mm" of "hh:mm" is
            // still seen as following the hour.
            if (ultimaLetra == u'h')
                r += doisDigitos(t.minute(), std::min(conta, 2));
            else if (conta <= 2)
                r += doisDigitos(d.month(), conta);
            else if (conta == 3)
                r += QString::fromUtf16(MesesCurtos[d.month() - 1]);
            else
                r += QString::fromUtf16(MesesLongos[d.month() - 1]);
            break;
        case u'y':
            r += conta <= 2 ? doisDigitos(d.year() % 100, 2) : doisDigitos(d.year(), 4);
            break;
        case u'h': r += doisDigitos(t.hour(), std::min(conta, 2)); break;
        case u'n': r += doisDigitos(t.minute(), std::min(conta, 2)); break;
        case u's': r += doisDigitos(t.second(), std::min(conta, 2)); break;
        case u'z': r += doisDigitos(t.msec(), conta >= 3 ? 3 : 1); break;
        default:
            // Characters with no meaning of their own, such as "/" and ":", are copied; the jump
            // back skips the update of `ultimaLetra`.
            r += QString(conta, c);
            i += conta;
            continue;
        }
        ultimaLetra = letra;
        i += conta;
    }
    return r;
}

QString FormatDateTime(const QString& mascara, const QDate& data)
{
    return data.isValid() ? FormatDateTime(mascara, QDateTime(data, QTime(0, 0))) : QString();
}

// The order and the "/" are fixed, independent of any locale: 5 March 2024 is "05/03/2024".
QString DateToStr(const QDate& data)
{
    if (!data.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(data.day(), 2, 10, QChar(u'0'))
        .arg(data.month(), 2, 10, QChar(u'0'))
        .arg(data.year(), 4, 10, QChar(u'0'));
}

// --- Reading -----------------------------------------------------------------

namespace {

// A number text taken apart, already checked.
struct NumeroLido {
    bool negativo = false;
    std::string inteiros; // without grouping marks
    std::string casas;
    int expoente = 0;
};

// Accepts a sign, integer digits, a decimal part and, if allowed, an exponent, with blanks only
// around the whole. Either digit part may be missing but not both: ",5" and "5," are read, "," is
// not.
std::optional<NumeroLido> leNumero(const QString& entrada, bool aceitaExpoente)
{
    const QString t = entrada.trimmed();
    NumeroLido r;
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        r.negativo = t[i++] == u'-';
    // integer digits, grouped in threes by "." or not grouped at all
    int noGrupo = 0;
    bool agrupado = false;
    while (i < n && (digito(t[i]) || t[i] == SeparadorMilhar)) {
        if (t[i] == SeparadorMilhar) {
            // Refuses a mark with no digit before it, a first group of more than three digits and
            // later groups of any other length than three.
            if (r.inteiros.empty() || (agrupado && noGrupo != 3) || (!agrupado && noGrupo > 3))
                return std::nullopt;
            agrupado = true;
            noGrupo = 0;
        } else {
            r.inteiros += char(t[i].unicode());
            ++noGrupo;
        }
        ++i;
    }
    // The last group has to be complete as well, so "1.5" is refused instead of being taken for
    // 15.
    if (agrupado && noGrupo != 3)
        return std::nullopt;
    if (i < n && t[i] == SeparadorDecimal) {
        ++i;
        while (i < n && digito(t[i]))
            r.casas += char(t[i++].unicode());
    }
    if (r.inteiros.empty() && r.casas.empty())
        return std::nullopt;
    if (aceitaExpoente && i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool negativo = false;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            negativo = t[i++] == u'-';
        // Catches "1E" and "1E+", which end before any exponent digit.
        if (i >= n)
            return std::nullopt;
        int e = 0;
        while (i < n && digito(t[i])) {
            // Held at 100000 so that a long run of digits cannot overflow.
            e = std::min(e * 10 + (t[i++].unicode() - '0'), 100000);
        }
        r.expoente = negativo ? -e : e;
    }
    if (i != n)
        return std::nullopt;
    return r;
}

} // namespace

// Takes an optional sign and digits, with no grouping marks. Returns nothing for empty text, a
// lone sign, another character or a value beyond 64 bits.
std::optional<qint64> LeInteiro(const QString& texto)
{
    const QString t = texto.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    if (i >= t.size())
        return std::nullopt;
    quint64 v = 0;
    const quint64 limite = negativo ? quint64(std::numeric_limits<qint64>::max()) + 1
                                    : quint64(std::numeric_limits<qint64>::max());
    for (; i < t.size(); ++i) {
        if (!digito(t[i]))
            return std::nullopt;
        const quint64 d = t[i].unicode() - '0';
        // Tested before multiplying, so `v` never passes the limit: 9223372036854775808 is
        // accepted only with a minus sign.
        if (v > (limite - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return negativo ? qint64(0 - v) : qint64(v);
}

std::optional<double> LeNumero(const QString& texto)
{
    const auto lido = leNumero(texto, true);
    if (!lido)
        return std::nullopt;
    // Rebuilt with a "." and no grouping, the form from_chars reads whatever the locale: ",5"
    // becomes "0.5e0".
    const std::string s = (lido->negativo ? "-" : "") + (lido->inteiros.empty() ? "0" : lido->inteiros) + "." +
                          lido->casas + "e" + std::to_string(lido->expoente);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number outside the range of a double, such as "1E400", is refused rather than turned into
    // infinity.
    if (r.ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// No exponent is accepted here. Decimals past the fourth are rounded by paraMoeda, half to even,
// so "0,00005" gives zero.
std::optional<Moeda> LeMoeda(const QString& texto)
{
    const auto lido = leNumero(texto, false);
    if (!lido)
        return std::nullopt;
    DigitosDecimais d;
    d.negativo = lido->negativo;
    std::string todos = lido->inteiros + lido->casas;
    size_t zeros = 0;
    while (zeros < todos.size() && todos[zeros] == '0')
        ++zeros;
    // Each leading zero skipped lowers the exponent by one: "0,05" gives "005", two zeros skipped,
    // exponent 1 - 2 = -1 and digits "5". A text of zeros alone leaves no digits, which paraMoeda
    // reads as zero.
    d.expoente = int(lido->inteiros.size()) - int(zeros);
    d.digitos = todos.substr(zeros);
    tiraZerosFinais(d.digitos);
    return d.paraMoeda();
}

std::optional<QDate> LeData(const QString& texto, const QDate& hoje)
{
    const QStringList partes = texto.trimmed().split(SeparadorData);
    if (partes.size() < 2 || partes.size() > 3)
        return std::nullopt;
    // Day, month and year in that order; without a third part the year of `hoje` stands.
    int valores[3] = {0, 0, hoje.year()};
    for (int k = 0; k < partes.size(); ++k) {
        const QString& p = partes[k];
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        for (QChar c : p)
            if (!digito(c))
                return std::nullopt;
        valores[k] = p.toInt();
    }
    int ano = valores[2];
    if (partes.size() == 3 && partes[2].size() <= 2) {
        // A year of one or two digits falls in the hundred years that start 50 before `hoje`. In
        // 2024 that is 1974 to 2073: 74 gives 1974, while 73 gives 1973, too early, and becomes
        // 2073. The test is on the length typed, so "0024" stays year 24.
        const int seculoInicial = hoje.year() - 50;
        ano += (seculoInicial / 100) * 100;
        if (ano < seculoInicial)
            ano += 100;
    }
    if (ano < 1)
        return std::nullopt;
    const QDate d(ano, valores[1], valores[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

namespace {
// Turns an empty result into ErroConversao, with the text as the caller gave it, blanks included.
template <typename T>
T ouFalha(const std::optional<T>& lido, const char* modelo, const QString& texto)
{
    if (!lido)
        throw ErroConversao(QString::fromLatin1(modelo).arg(texto));
    return *lido;
}
constexpr const char* NaoEhInteiro = "'%1' is not a valid integer value";
constexpr const char* NaoEhReal = "'%1' is not a valid floating point value";
} // namespace

int StrToInt(const QString& texto)
{
    auto v = LeInteiro(texto);
    // The range is tested on the 64-bit value before it is narrowed, so "3000000000" throws the
    // same error as text that is no number.
    if (v && (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()))
        v.reset();
    return int(ouFalha(v, NaoEhInteiro, texto));
}

qint64 StrToInt64(const QString& texto) { return ouFalha(LeInteiro(texto), NaoEhInteiro, texto); }
double StrToFloat(const QString& texto) { return ouFalha(LeNumero(texto), NaoEhReal, texto); }
Moeda StrToCurr(const QString& texto) { return ouFalha(LeMoeda(texto), NaoEhReal, texto); }
// Accepts exactly "dd/mm/yyyy", without trimming, short years or missing zeros; anything else
// gives a null or invalid date and no exception.
QDate LeDataMascara(QStringView t)
{
    // Read by hand: the format parser costs more than a filtered page's read.
    if (t.size() != 10 || t[2] != QLatin1Char('/') || t[5] != QLatin1Char('/'))
        return {};
    const auto numero = [&](int de, int ate, int& n) {
        n = 0;
        for (int i = de; i < ate; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c - u'0');
        }
        return true;
    };
    int d = 0, m = 0, a = 0;
    if (!numero(0, 2, d) || !numero(3, 5, m) || !numero(6, 10, a))
        return {};
    return QDate(a, m, d); // invalid when the day does not exist (and for year 0)
}

QDate StrToDate(const QString& texto) { return ouFalha(LeData(texto), "'%1' is not a valid date", texto); }

} // namespace krav
