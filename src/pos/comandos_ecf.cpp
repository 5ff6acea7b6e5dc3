/*
 * Builds command strings for two printer protocols without sending anything. Each builder lays out
 * its fields as fixed-width or delimited text and passes them to one of two framing functions,
 * `bematech` or `sweda`. The first separates fields with "|", while the second runs them together,
 * so there a field of the wrong width shifts those after it. The functions share no changing state
 * and can be called in any order.
 */
#include "pos/comandos_ecf.h"

namespace krav::comandos {

namespace {
const QChar kEsc(0x1B);

// Cuts as well as pads, so the result has exactly `largura` characters: "kg" at 3 becomes "kg" and
// one blank.
QString ajusta(const QString& texto, int largura)
{
    return texto.left(largura).leftJustified(largura, QLatin1Char(' '));
}
} // namespace

QString bematech(const QString& codigo, const QStringList& campos)
{
    QString c = kEsc + QStringLiteral("|") + codigo + QStringLiteral("|");
    for (const QString& campo : campos)
        c += campo + QStringLiteral("|");
    return c + kEsc;
}

QString sweda(const QString& codigoECampos)
{
    return kEsc + QStringLiteral(".") + codigoECampos + QStringLiteral("}");
}

// Pads but does not cut: 1250 at width 8 gives "00001250", while a number with more digits than
// `largura` widens the field. Callers must keep values within the width.
QString digitos(qint64 valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char('0'));
}

QString bematechReducaoZ(const QDateTime& agora)
{
    return bematech(QStringLiteral("05"), {agora.toString(QStringLiteral("ddMMyyhhmmss"))});
}

QString bematechItem(const QString& codigo, const QString& descricao, const QString& unidade,
                     const QString& aliquota, qint64 quantidadeMilesimos, qint64 precoCentavos,
                     const QString& tipoDesconto, qint64 desconto)
{
    // The discount's width tells its kind: 150 becomes "0150" for "P" and "00000150" for "V". Any
    // other kind sends four zeros and ignores `desconto`.
    QString campoDesconto = QStringLiteral("0000");
    if (tipoDesconto == QLatin1String("P"))
        campoDesconto = digitos(desconto, 4);
    else if (tipoDesconto == QLatin1String("V"))
        campoDesconto = digitos(desconto, 8);
    return bematech(QStringLiteral("09"),
                    {codigo.left(13).rightJustified(13, QLatin1Char('0')),
                     ajusta(descricao, 26) + QStringLiteral(" ") + ajusta(unidade, 2), aliquota,
                     digitos(quantidadeMilesimos, 7), digitos(precoCentavos, 8), campoDesconto});
}

QString bematechCancelaItem(int item)
{
    return bematech(QStringLiteral("31"), {digitos(item, 4)});
}

QString bematechDinheiro(qint64 centavos)
{
    return bematech(QStringLiteral("33"), {ajusta(QStringLiteral("Dinheiro"), 19), digitos(centavos, 14), QStringLiteral(" ")});
}

QString bematechFormaPagamento(const QString& descricao)
{
    return bematech(QStringLiteral("71"), {descricao});
}

QString bematechPagamento(const QString& indice, qint64 centavos)
{
    return bematech(QStringLiteral("72"), {indice.left(2), digitos(centavos, 14), QStringLiteral(" ")});
}

QString swedaItem(const QString& codigo, qint64 quantidadeMilesimos, qint64 precoCentavos, qint64 totalCentavos,
                  const QString& descricao, const QString& unidade, const QString& aliquota)
{
    // The parts before `aliquota` take 67 characters in all, and the rate is appended exactly as
    // given. With no separators, each width and filler has to stay as it is.
    return sweda(QStringLiteral("01") + codigo.left(13).rightJustified(13, QLatin1Char('0'))
                 + digitos(quantidadeMilesimos, 7) + QStringLiteral("0") + digitos(precoCentavos, 8)
                 + QStringLiteral("0000") + digitos(totalCentavos, 8) + ajusta(descricao, 20) + QStringLiteral(" ")
                 + ajusta(unidade, 3) + aliquota);
}

QString swedaDescontoItem(qint64 descontoCentavos, int item)
{
    return sweda(QStringLiteral("02") + QString(10, QLatin1Char(' ')) + digitos(descontoCentavos, 12) + digitos(item, 3));
}

QString swedaCancelaItem(int item)
{
    return sweda(QStringLiteral("04") + digitos(item, 3));
}

QString swedaOperacaoNaoFiscal(const QString& codigo, qint64 centavos)
{
    // `codigo` is cut to two characters but not padded, so it must arrive with two or the amount
    // moves to the left.
    return sweda(QStringLiteral("07") + codigo.left(2) + digitos(centavos, 12) + QString(40, QLatin1Char(' ')));
}

QString swedaPagamentos(const QList<QPair<int, qint64>>& formas)
{
    QString c = QStringLiteral("10");
    // Each payment adds 14 characters: form 1 with 500 cents gives "01000000000500". An empty list
    // sends the bare command number.
    for (const auto& [forma, valor] : formas)
        c += digitos(forma, 2) + digitos(valor, 12);
    return sweda(c);
}

QString swedaFormasPagamento(const QStringList& descricoes)
{
    QString lista;
    // Without separators, a description is told from the next only by its 15 characters, so longer
    // names lose their end.
    for (const QString& d : descricoes)
        lista += ajusta(d, 15);
    return sweda(QStringLiteral("39") + lista);
}

} // namespace krav::comandos
