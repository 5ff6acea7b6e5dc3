/*
 * Writes an amount in Portuguese words and keeps an associated label in step with them. The amount
 * is first formatted to two decimals and cut into groups of three digits, and the words are then
 * put together group by group, followed by the currency and the cents. The object holds the
 * amount, both currency words and the letter case; a change to one of them writes the text again
 * through the same static function.
 */
#include "core/extenso.h"

#include "core/formato.h"
#include "core/moeda.h"

#include <cmath>

namespace krav {

namespace {

const char16_t* const Unidades[] = {u"", u"UM", u"DOIS", u"TRÊS", u"QUATRO", u"CINCO", u"SEIS", u"SETE", u"OITO",
                                    u"NOVE", u"DEZ", u"ONZE", u"DOZE", u"TREZE", u"CATORZE", u"QUINZE",
                                    u"DEZESSEIS", u"DEZESSETE", u"DEZOITO", u"DEZENOVE"};
const char16_t* const Dezenas[] = {u"", u"", u"VINTE", u"TRINTA", u"QUARENTA", u"CINQUENTA", u"SESSENTA",
                                   u"SETENTA", u"OITENTA", u"NOVENTA"};
const char16_t* const Centenas[] = {u"", u"CENTO", u"DUZENTOS", u"TREZENTOS", u"QUATROCENTOS", u"QUINHENTOS",
                                    u"SEISCENTOS", u"SETECENTOS", u"OITOCENTOS", u"NOVECENTOS"};

// Calls itself once at most, for what is left after the hundreds: 342 gives "TREZENTOS E QUARENTA
// E DOIS". Exactly 100 is a word of its own, while 101 is "CENTO E UM". Zero gives an empty text.
QString palavras(int n) // 0..999
{
    if (n == 100)
        return QStringLiteral("CEM");
    if (n > 100) {
        const QString centena = QString::fromUtf16(Centenas[n / 100]);
        return n % 100 ? centena + QStringLiteral(" E ") + palavras(n % 100) : centena;
    }
    if (n < 20)
        return QString::fromUtf16(Unidades[n]);
    const QString dezena = QString::fromUtf16(Dezenas[n / 10]);
    return n % 10 ? dezena + QStringLiteral(" E ") + QString::fromUtf16(Unidades[n % 10]) : dezena;
}

// Groups of the amount written "#,##0.00": the integer groups of three, most
// significant first, then the cents. Refuses amounts that do not fit.
QList<int> grupos(double valor)
{
    // NaN has to be caught here, since every comparison with it is false.
    if (std::isnan(valor) || valor < 0)
        throw ErroFaixa(QStringLiteral("O valor deve ser maior ou igual a 0,00"));
    if (!std::isfinite(valor))
        throw ErroFaixa(QStringLiteral("O valor deve ser menor que 1.000.000.000.000,00"));
    QString texto = FormatFloat(QStringLiteral("#,##0.00"), valor);
    // With one separator for both marks a single split is enough: 1234567.8 is written
    // "1.234.567,80" and gives 1, 234, 567 and 80.
    texto.replace(SeparadorMilhar, SeparadorDecimal);
    QList<int> r;
    for (const QString& g : texto.split(SeparadorDecimal))
        r.append(g.toInt());
    // Five groups are billions, millions, thousands, units and cents. The count is taken after
    // rounding, so 999999999999.999 is refused too: it rounds up to a trillion.
    if (r.size() > 5)
        throw ErroFaixa(QStringLiteral("O valor deve ser menor que 1.000.000.000.000,00"));
    return r;
}

} // namespace

QString TValorPorExtenso::porExtenso(double valor, const QString& singular, const QString& plural, TTipoTexto tipo)
{
    const QList<int> g = grupos(valor);
    const int centavos = g.last();
    // The currency word follows the amount as rounded to cents, the same one
    // the words are written from, so 0.999 reads "UM REAL".
    qint64 inteiro = 0;
    for (int i = 0; i + 1 < g.size(); ++i)
        inteiro = inteiro * 1000 + g[i];

    QString t;
    if (inteiro == 0 && centavos == 0) {
        t = QStringLiteral("ZERO ") + plural;
    } else {
        // Groups are addressed from the end: n - 2 is the units, n - 3 the thousands, n - 4 the
        // millions. With five groups the first is the billions, which is never zero because no
        // leading zeros are written.
        const int n = int(g.size());
        if (n == 5)
            t = palavras(g[0]) + (g[0] == 1 ? QStringLiteral(" BILHÃO") : QStringLiteral(" BILHÕES"));
        if (n >= 4 && g[n - 4] != 0) {
            if (!t.isEmpty())
                t += QStringLiteral(", ");
            t += palavras(g[n - 4]) + (g[n - 4] == 1 ? QStringLiteral(" MILHÃO") : QStringLiteral(" MILHÕES"));
        }
        if (n >= 3 && g[n - 3] != 0) {
            if (!t.isEmpty())
                t += QStringLiteral(", ");
            t += palavras(g[n - 3]) + QStringLiteral(" MIL");
        }
        if (g[n - 2] > 0) {
            if (!t.isEmpty())
                t += QStringLiteral(" E ");
            t += palavras(g[n - 2]);
        }
        if (inteiro == 1)
            t += u' ' + singular;
        else if (inteiro == 1000000 || inteiro == 10000000 || inteiro == 100000000 || inteiro == 1000000000)
            t += QStringLiteral(" DE ") + plural;
        else if (inteiro > 0)
            t += u' ' + plural;
        if (centavos != 0) {
            if (inteiro > 0)
                t += QStringLiteral(", ");
            t += palavras(centavos) + (centavos == 1 ? QStringLiteral(" CENTAVO") : QStringLiteral(" CENTAVOS"));
            // Cents alone name the currency here, as in "CINQUENTA CENTAVOS DE REAL".
            if (inteiro == 0)
                t += QStringLiteral(" DE ") + singular;
        }
    }
    return tipo == TTipoTexto::ttMaiuscula ? t.toUpper() : t.toLower();
}

TValorPorExtenso::TValorPorExtenso(QObject* dono) : QObject(dono) { refaz(); }

void TValorPorExtenso::refaz()
{
    // If this throws, `texto_` and the label keep what they had.
    texto_ = porExtenso(valor_, singular_, plural_, tipo_);
    if (label_)
        label_->setText(texto_);
}

void TValorPorExtenso::setValor(double valor)
{
    if (valor == valor_)
        return;
    const QString novo = porExtenso(valor, singular_, plural_, tipo_); // throws before anything changes
    valor_ = valor;
    texto_ = novo;
    if (label_)
        label_->setText(texto_);
}

void TValorPorExtenso::setMoedaNoSingular(const QString& palavra)
{
    // The finished text is put wholly in upper or lower case, so a word that differs only in case
    // would give the same result.
    if (palavra.compare(singular_, Qt::CaseInsensitive) == 0)
        return;
    singular_ = palavra;
    refaz();
}

void TValorPorExtenso::setMoedaNoPlural(const QString& palavra)
{
    if (palavra.compare(plural_, Qt::CaseInsensitive) == 0)
        return;
    plural_ = palavra;
    refaz();
}

void TValorPorExtenso::setTipoDoTexto(TTipoTexto tipo)
{
    if (tipo == tipo_)
        return;
    tipo_ = tipo;
    refaz();
}

void TValorPorExtenso::setLabelAssociado(QLabel* label)
{
    if (label == label_)
        return;
    label_ = label;
    // A newly associated label gets the current text at once, without waiting for the next change.
    if (label_)
        label_->setText(texto_);
}

} // namespace krav
