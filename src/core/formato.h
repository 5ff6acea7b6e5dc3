#pragma once
// The one place where numbers and dates become text and text becomes
// numbers and dates, with the Brazilian conventions the whole program
// prints and reads: thousands ".", decimal ",", dates "dd/mm/yyyy".
//
// Format and FormatFloat follow the pattern languages the layouts are
// written in ("%12.2n", "%-40.40s", "%6.6d", "#,##0.00", ...). Displayed
// decimals round half away from zero on the decimal digits of the value:
// a double is read as its 15 significant digits (so 1.005 prints 1,01 with
// two decimals even though its binary value is a hair below), a Moeda
// exactly.

#include "core/moeda.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace krav {

inline constexpr char16_t SeparadorDecimal = u',';
inline constexpr char16_t SeparadorMilhar = u'.';
inline constexpr char16_t SeparadorData = u'/';

/// A pattern the module cannot apply, or an argument of the wrong kind for
/// its specifier: a fault of the calling code, never of the user's data.
class ErroFormato : public ErroComMensagem<std::invalid_argument> {
public:
    using ErroComMensagem::ErroComMensagem;
};

/// A text that is not a valid number or date. The message is the one the
/// program shows: "'xx' is not a valid date" and the like.
class ErroConversao : public ErroComMensagem<std::invalid_argument> {
public:
    using ErroComMensagem::ErroComMensagem;
};

/// The decimal digits of a value as the formats see it:
/// value = (negativo ? -1 : 1) * 0.digitos * 10^expoente.
struct DigitosDecimais {
    bool negativo = false;
    std::string digitos; ///< significant digits, no leading or trailing zeros; empty for zero
    int expoente = 0;

    /// 15 significant digits of a finite double.
    static DigitosDecimais de(double valor);
    /// Every digit of the amount.
    static DigitosDecimais de(Moeda valor);
    /// `inteiro` * 10^-casas, every digit.
    static DigitosDecimais de(qint64 inteiro, int casas);

    /// Rounded half away from zero to `casas` decimals (casas >= 0).
    DigitosDecimais arredondado(int casas) const;
    bool zero() const { return digitos.empty(); }
    /// Digits before the decimal point, "" for a value below one.
    std::string parteInteira() const;
    /// Exactly `casas` digits after the decimal point (no rounding).
    std::string parteFracionaria(int casas) const;
    /// Nearest ten-thousandth, ties to even; nothing beyond Moeda's range.
    std::optional<Moeda> paraMoeda() const;
};

/// One argument of Format.
class ArgFormato {
public:
    enum class Tipo { Inteiro, Real, Dinheiro, Texto };

    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    ArgFormato(T v) : tipo_(Tipo::Inteiro), inteiro_(static_cast<qint64>(v)) {}
    ArgFormato(double v) : tipo_(Tipo::Real), real_(v) {}
    ArgFormato(Moeda v) : tipo_(Tipo::Dinheiro), moeda_(v) {}
    ArgFormato(const QString& v) : tipo_(Tipo::Texto), texto_(v) {}
    ArgFormato(const char* v) : tipo_(Tipo::Texto), texto_(QString::fromUtf8(v)) {}

    Tipo tipo() const { return tipo_; }
    qint64 inteiro() const { return inteiro_; }
    double real() const { return real_; }
    Moeda moeda() const { return moeda_; }
    const QString& texto() const { return texto_; }

private:
    Tipo tipo_;
    qint64 inteiro_ = 0;
    double real_ = 0;
    Moeda moeda_;
    QString texto_;
};

/// Format: "%[-][width][.precision]type" with type
///   d  integer; precision = minimum digits, zero-filled after the sign
///   s  text; precision = maximum characters
///   f  fixed decimals (default 2), no grouping
///   n  like f with thousands grouping
///   m  money: "R$ 1.234,56", "-R$ 1.234,56"
/// Width is a minimum, filled with blanks on the left ("-": on the right);
/// numbers are never cut to the width. "%%" writes "%". Integers are
/// accepted by f/n/m; anything else of the wrong kind throws ErroFormato.
QString Format(const QString& padrao, std::initializer_list<ArgFormato> argumentos);

/// FormatFloat masks: "0" digit, "#" optional digit, "."
/// decimal point, "," anywhere switches thousands grouping on, '…' and "…"
/// literal text, other characters literal; up to three sections
/// "positive;negative;zero" (a negative section prints without the minus
/// sign). An empty mask gives FloatToStr. Exponent masks throw ErroFormato.
QString FormatFloat(const QString& mascara, double valor);
QString FormatFloat(const QString& mascara, Moeda valor);

/// A FormatFloat mask taken apart once, for values formatted with it over
/// and over (a grid column's display format): aplica gives FormatFloat's
/// text, and throws where FormatFloat would.
class MascaraFloat {
public:
    explicit MascaraFloat(const QString& mascara);
    ~MascaraFloat();
    MascaraFloat(const MascaraFloat&) = delete;
    MascaraFloat& operator=(const MascaraFloat&) = delete;
    const QString& texto() const { return texto_; }
    QString aplica(double valor) const;
    QString aplica(Moeda valor) const;
    /// The same text written into `destino`, in its own block when no one
    /// else holds it (a grid's cell taking the next row's text).
    void aplica(double valor, QString& destino) const;

private:
    struct Secao;
    QString formata(const DigitosDecimais& valor) const;
    void formata(const DigitosDecimais& valor, QString& destino) const;
    QString texto_;
    std::unique_ptr<Secao[]> secoes_; ///< positive, negative, zero
};

/// General format: up to 15 significant digits, no grouping, no trailing
/// zeros ("1234,5", "0,1", "1E20", "1,5E-6").
QString FloatToStr(double valor);
/// The same text written into `destino`, in its own block when no one else
/// holds it.
void FloatToStr(double valor, QString& destino);

/// Makes `destino` the `n` characters at `c`, written into its own block
/// when no one else holds that block (a shared one is left to its holders).
void escreveNoTexto(QString& destino, const QChar* c, qsizetype n);

/// Writes the decimal digits of `u` backwards, ending just before `fim`;
/// returns where they start.
inline char16_t* escreveDigitos(quint64 u, char16_t* fim)
{
    // Two digits per division: a grid writes a few numbers on every row.
    static constexpr char kPares[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    while (u >= 100) {
        const unsigned d = unsigned(u % 100) * 2;
        u /= 100;
        *--fim = char16_t(kPares[d + 1]);
        *--fim = char16_t(kPares[d]);
    }
    if (u >= 10) {
        *--fim = char16_t(kPares[u * 2 + 1]);
        *--fim = char16_t(kPares[u * 2]);
    } else {
        *--fim = char16_t(u'0' + u);
    }
    return fim;
}

/// FormatDateTime: d dd ddd dddd, m mm mmm mmmm (minutes right
/// after an hour), yy yyyy, h hh, n nn, s ss, z zzz, "/" and ":", quoted
/// literals; letters in any case. A null date/time gives an empty text.
QString FormatDateTime(const QString& mascara, const QDateTime& quando);
QString FormatDateTime(const QString& mascara, const QDate& data);
/// "dd/mm/yyyy"; empty for a null date.
QString DateToStr(const QDate& data);

// Reading. Blanks around the text are ignored; anything else that is not
// part of the number or date makes the reading fail.

/// Optional sign and decimal digits.
std::optional<qint64> LeInteiro(const QString& texto);
/// Optional sign, digits with "." grouping in threes or none, optional ","
/// and decimals, optional exponent ("1,5E3"): "1.234,56" and "1234,56" read
/// 1234.56; "1.5" and "1,2,3" do not read.
std::optional<double> LeNumero(const QString& texto);
/// As LeNumero without exponent, exact to four decimals (beyond that, the
/// nearest ten-thousandth, ties to even); fails beyond the range.
std::optional<Moeda> LeMoeda(const QString& texto);
/// "d/m/y" or "d/m" (year of `hoje`); a year of one or two digits falls in
/// the hundred years from 50 before `hoje`'s year.
std::optional<QDate> LeData(const QString& texto, const QDate& hoje = QDate::currentDate());
/// A date typed in a "dd/MM/yyyy" mask: exactly two, two and four digits
/// between the slashes and a day the calendar has; anything else an
/// invalid date.
QDate LeDataMascara(QStringView texto);

/// The same readings, throwing ErroConversao with the program's messages.
int StrToInt(const QString& texto); ///< also fails beyond 32 bits
qint64 StrToInt64(const QString& texto);
double StrToFloat(const QString& texto);
Moeda StrToCurr(const QString& texto);
QDate StrToDate(const QString& texto);

} // namespace krav
