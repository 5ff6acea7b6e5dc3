/*
 * Registers items on a fiscal printer and cancels items or coupons, translating each ItemCupom
 * into the library calls or command text of the given model. The public functions trim and
 * capitalise the model name and choose the branch by it; a model without a branch sends nothing
 * and counts as success. RegistroDoCaixa is the shared switch between the invoice's and the till's
 * handling, so it must be set before an item is registered or cancelled. Amounts are turned into
 * text by TextoDecimal, digitos and the two unit helpers, which decide between cutting and
 * rounding.
 */
#include "pos/cupom_itens_ecf.h"

#include <cstdio>

#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/comandos_ecf.h"
#include "pos/impressora_fiscal.h"
#include "core/arredondamento.h"
#include "core/contexto.h"

namespace krav {

namespace {

// Opens and closes the command text that bematech builds.
const QChar kEsc(27);

/// Whole units of 10^-casas, cut toward zero.
qint64 unidadesCortadas(Moeda v, int casas)
{
    // Moeda counts ten-thousandths, so casas runs from 0 to 4. With 2 the divisor is 100, and
    // 12.3456, held as 123456, gives 1234.
    qint64 divisor = 1;
    for (int k = casas; k < 4; ++k)
        divisor *= 10;
    return v.unidades() / divisor;
}

/// Whole units of 10^-casas, half away from zero.
qint64 unidadesArredondadas(Moeda v, int casas)
{
    qint64 divisor = 1;
    for (int k = casas; k < 4; ++k)
        divisor *= 10;
    const qint64 u = v.unidades();
    // Integer division cuts toward zero, so the half is added to positive amounts and subtracted
    // from negative ones. With two decimals 12.345 gives (123450 + 50) / 100 = 1235, and -12.345
    // gives -1235.
    const qint64 meio = divisor / 2;
    return divisor == 1 ? u : (u >= 0 ? (u + meio) / divisor : (u - meio) / divisor);
}

// Pads with zeros on the left: 1234 at width 8 gives "00001234". A longer number is not cut. The
// width must stay below 32, because n is the length snprintf needed, not the length that fitted.
QString digitos(qint64 v, int largura)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", largura, static_cast<long long>(v));
    return QString::fromLatin1(buf, n);
}

void mostraNumero(const QString& texto, int n)
{
    dialogos().mostra(texto + QString::number(n));
}

/// EPSON: the message, then the printer's own text of the code.
void mostraEpson(const char* texto, int codigo)
{
    dialogos().mostra(QString::fromUtf8(texto));
    dialogos().mostra(TextoRetornoEpson(codigo));
}

// The line has fixed columns: 30 of description, 6 of quantity, " x " and 6 of price. abreCupom is
// not looked at here; schalterCaixa opens the coupon itself before calling this.
bool schalter2(BibliotecaSchalter& s, const ItemCupom& i)
{
    const QString linha = i.descricao.left(30).leftJustified(30, QLatin1Char(' ')) +
                          TextoDecimal(i.quantidade, 6, 2) + QStringLiteral(" x ") + TextoDecimal(i.precoUnit, 6, 2);
    // The total goes as whole cents, so 12.34 is sent as "1234". Zero is this library's success
    // code.
    const int r = s.ecfVendaItem(linha, QString::number(unidadesArredondadas(i.totalItem, 2)), i.slot);
    if (r != 0) {
        dialogos().mostra(QString::number(r));
        return false;
    }
    if (i.vlrDescit == Moeda())
        return true;
    // Any type other than "V" is taken as a percentage of the item's total: 10 on 50.00 gives
    // 5.00, sent as "500".
    const Moeda desconto = i.tipoDescIt == QLatin1String("V") ? i.vlrDescit : i.vlrDescit * i.totalItem / 100;
    const int d = s.ecfDescItem(0, QStringLiteral("Desconto"), QString::number(unidadesArredondadas(desconto, 2)));
    if (d != 0) {
        dialogos().mostra(QString::number(d));
        return false;
    }
    return true;
}

/// The arguments the Daruma and BEMAFI32 item calls share.
struct ArgumentosItem {
    QString codigo, descricao, quantidade, preco, tipoDesconto, desconto;
};

// Quantity and price are cut, not rounded, to three decimals, so 1.2345 goes as "1,234". A
// percentage discount leaves here as "%" with "0,00"; only a value discount carries its amount.
ArgumentosItem argumentosItem(const ItemCupom& i)
{
    const bool valor = i.tipoDescIt == QLatin1String("V");
    return {digitos(i.codReduz, 6),
            i.descricao.left(29).trimmed(),
            TextoDecimal(i.quantidade, 7, 3, true).trimmed(),
            TextoDecimal(i.precoUnit, 8, 3, true).trimmed(),
            valor ? QStringLiteral("$") : QStringLiteral("%"),
            valor ? TextoDecimal(i.vlrDescit, 7, 2).trimmed() : QStringLiteral("0,00")};
}

/// The Daruma and BEMAFI32 arguments of the till: a percentage discount
/// goes with its value.
ArgumentosItem argumentosCaixa(const ItemCupom& i)
{
    // Starts from the invoice's arguments and changes just the discount text: 5 percent becomes
    // "%" with "5,00" instead of "0,00".
    ArgumentosItem a = argumentosItem(i);
    if (i.tipoDescIt != QLatin1String("V") && i.vlrDescit != Moeda())
        a.desconto = TextoDecimal(i.vlrDescit, 7, 2).trimmed();
    return a;
}

/// The invoice's item, or with `caixa` the till's (its discount and message).
bool daruma(BibliotecaDaruma& d, const ItemCupom& i, bool caixa = false)
{
    // A refused opening is shown but does not stop the item; the result depends on the item call
    // alone.
    if (i.abreCupom)
        if (const int r = d.Daruma_FI_AbreCupom(i.cgcCliente.trimmed()); r != 1)
            mostraNumero(QStringLiteral("Erro na abertura do cupom: "), r);
    const ArgumentosItem a = caixa ? argumentosCaixa(i) : argumentosItem(i);
    const int r = d.Daruma_FI_VendeItem(a.codigo, a.descricao, i.codigoTributario, QStringLiteral("F"), a.quantidade, 3,
                                        a.preco, a.tipoDesconto, a.desconto);
    // Success is 1 for this library and for BEMAFI32, but 0 for the SCHALTER, EPSON, SWEDA and
    // BEMATECH calls.
    if (r != 1) {
        mostraNumero(caixa ? QStringLiteral("Erro na venda do item:") : QStringLiteral("Erro na venda do tem:"), r);
        return false;
    }
    return true;
}

bool bemafi(BibliotecaBemafi& b, const ItemCupom& i)
{
    // The opening's return code is not used, and the item call decides the result. The till's
    // bemafiCaixa instead repeats the opening until it is taken or given up.
    if (i.abreCupom)
        b.Bematech_FI_AbreCupom(i.cgcCliente.trimmed());
    const ArgumentosItem a = argumentosItem(i);
    const int r = b.Bematech_FI_VendeItem(a.codigo, a.descricao, i.codigoTributario, QStringLiteral("F"), a.quantidade,
                                          3, a.preco, a.tipoDesconto, a.desconto);
    if (r != 1) {
        mostraNumero(QStringLiteral("Erro na venda do item:"), r);
        return false;
    }
    return true;
}

bool epson(BibliotecaEpson& e, const ItemCupom& i)
{
    if (i.abreCupom)
        if (const int r = e.EPSON_Fiscal_Abrir_Cupom(i.cgcCliente.trimmed(), QString(), QString(), QString(), 1); r != 0)
            mostraEpson("Erro ao abrir cupom fiscal!!!", r);
    // Trimmed before it is cut to two characters, so leading spaces do not use up the unit; a
    // blank one becomes "Pc".
    const QString unidade = i.unidade.trimmed().isEmpty() ? QStringLiteral("Pc") : i.unidade.trimmed().left(2);
    // The numbers go without the comma, their count of decimals in the argument after each: a
    // quantity of 1.5 is formatted as "1,500" and sent as "1500" with 3.
    const int r = e.EPSON_Fiscal_Vender_Item(
        digitos(i.codReduz, 6), i.descricao.left(65).trimmed(),
        TextoDecimal(i.quantidade, 7, 3, true).remove(QLatin1Char(',')).trimmed(), 3, unidade,
        TextoDecimal(i.precoUnit, 8, 3, true).remove(QLatin1Char(',')).trimmed(), 3, i.codigoTributario, 1);
    if (r != 0) {
        mostraEpson("Erro ao registrar item no cupom!!!", r);
        return false;
    }
    if (i.vlrDescit > Moeda()) {
        // tipoDescIt decides the amount and descitPv the last argument. A value of 5.00 is sent as
        // "500"; any other type sends "000".
        const QString valor = i.tipoDescIt == QLatin1String("V") ? TextoDecimal(i.vlrDescit, 7, 2).trimmed()
                                                                 : QStringLiteral("0,00");
        const int d = e.EPSON_Fiscal_Desconto_Acrescimo_Item(QString(valor).remove(QLatin1Char(',')), 2, 1,
                                                             i.descitPv == QLatin1String("P") ? 1 : 0);
        if (d != 0) {
            mostraEpson("Erro ao registrar desconto do item!!!", d);
            return false;
        }
    }
    return true;
}

/// The invoice's item, or with `caixa` the till's (its opening message and
/// its value discount).
bool bematech(BibliotecaMp20& m, const ItemCupom& i, bool caixa = false)
{
    // Unlike daruma and epson, a refused opening ends the call here and the item is not sent.
    if (i.abreCupom)
        if (const int r = m.FormataTX(kEsc + QStringLiteral("|00|") + kEsc); r != 0) {
            if (caixa)
                dialogos().mostra(QStringLiteral("Erro na Abertura da Impressora Fiscal "));
            else
                mostraNumero(QString::fromUtf8("Ocorreu o erro número "), r);
            return false;
        }
    // The field's width changes with the type: 10 percent gives four digits, "1000", and a till
    // value of 5.00 gives eight, "00000500". Any other case sends "0000", a value discount on the
    // invoice included.
    const QString desconto = i.tipoDescIt == QLatin1String("P")             ? digitos(unidadesCortadas(i.vlrDescit, 2), 4)
                             : caixa && i.tipoDescIt == QLatin1String("V") ? digitos(unidadesCortadas(i.vlrDescit, 2), 8)
                                                                            : QStringLiteral("0000");
    // The fields are padded to fixed widths between the bars, with 26 characters of description, a
    // space and 2 of unit sharing one field. A quantity of 1.5 goes as "0001500" and a price of
    // 12.34 as "00001234", both cut rather than rounded.
    const QString comando = kEsc + QStringLiteral("|09|") + digitos(i.codReduz, 13) + QLatin1Char('|') +
                            i.descricao.left(26).leftJustified(26, QLatin1Char(' ')) + QLatin1Char(' ') +
                            i.unidade.left(2).leftJustified(2, QLatin1Char(' ')) + QLatin1Char('|') +
                            i.codigoTributario + QLatin1Char('|') + digitos(unidadesCortadas(i.quantidade, 3), 7) +
                            QLatin1Char('|') + digitos(unidadesCortadas(i.precoUnit, 2), 8) + QLatin1Char('|') +
                            desconto + QLatin1Char('|') + kEsc;
    if (m.FormataTX(comando) != 0) {
        dialogos().mostra(QStringLiteral("Erro ao tentar Imprimir o item."));
        return false;
    }
    return true;
}

// ---- The till's item calls ------------------------------------------------------

/// The discount in cents of the SCHALTER30 and SWEDA till items: the value,
/// or the percentage of `total` rounded to cents and cut.
qint64 descontoCaixa(const ItemCupom& i, Moeda total)
{
    // The result is in cents: a value of 5.00 gives 500, and 7 percent of 12.35 is 0.8645, rounded
    // to 0.86, giving 86.
    if (i.vlrDescit == Moeda())
        return 0;
    if (i.tipoDescIt == QLatin1String("V"))
        return unidadesCortadas(i.vlrDescit, 2);
    return unidadesCortadas(ArredondaAbnt(2, i.vlrDescit * total / 100), 2);
}

bool schalterCaixa(BibliotecaSchalter& s, const ItemCupom& i, bool trinta)
{
    // The header must be accepted before either SCHALTER model gets the item; a refusal ends the
    // call with its message.
    if (i.abreCupom)
        if (const int r = s.ecfImpCab(0); r != 0) {
            mostraNumero(QString::fromUtf8("Ocorreu o erro número "), r);
            return false;
        }
    if (!trinta)
        return schalter2(s, i);
    // The quantity is split into two three-digit arguments: 1.5 is held as 15000 and goes as "001"
    // and "500".
    const qint64 q = i.quantidade.unidades();
    const qint64 inteiros = q / 10000;
    // The thousandths with a ten-thousandth added before the cut.
    const qint64 milesimos = (q % 10000 + 1) / 10;
    const int r = s.ecfVenda_Item(digitos(i.codReduz, 13), i.descricao.leftJustified(63, QLatin1Char(' ')),
                                  digitos(inteiros, 3), digitos(milesimos, 3),
                                  digitos(unidadesCortadas(i.precoUnit, 2), 9), i.slot);
    if (r != 0) {
        dialogos().mostra(QString::number(r));
        return false;
    }
    if (i.vlrDescit == Moeda())
        return true;
    // Sent after the sale because it applies to the item just registered. If it is refused the
    // result is false even though the sale call succeeded.
    if (const int d = s.ecfDescItem(0, QStringLiteral("Desconto"), QString::number(descontoCaixa(i, i.totalItem))); d != 0) {
        dialogos().mostra(QString::number(d));
        return false;
    }
    return true;
}

/// Sends a SWEDA command (after a second, through the remote library, on a
/// terminal server); false when the library or the printer refused it.
bool enviaSweda(BibliotecaSweda& s, const QString& comando)
{
    const Contexto& ctx = contexto();
    QString resposta;
    if (ctx.ImpressaoViaTs) {
        esperaEcf()(1000);
        if (s.EnviaComandoRemoto(ctx.HandlePortaSweda, comando) != 0)
            return false;
        s.LeRespostaRemota(ctx.HandlePortaSweda, resposta, 512);
    } else {
        if (s.EnviaComando(comando) != 0)
            return false;
        s.LeResposta(resposta, 512);
    }
    // The refusal is recognised by the prefix ".-" alone; any other answer, an empty one included,
    // counts as accepted.
    return !resposta.startsWith(QLatin1String(".-"));
}

bool swedaCaixa(BibliotecaSweda& s, const ItemCupom& i)
{
    // Command 17 is sent only for an item that opens the coupon, and a refusal stops before the
    // item.
    if (i.abreCupom && !enviaSweda(s, comandos::sweda(QStringLiteral("17")))) {
        dialogos().mostra(QStringLiteral("Erro na abertura do cupom fiscal "));
        return false;
    }
    // The total to cents; a product whose third decimal is 5 goes one cent lower.
    const Moeda produto = i.quantidade * i.precoUnit;
    Moeda total = ArredondaAbnt(2, produto);
    // The digit is read from the unrounded product: 3.465 is held as 34650, which gives 3465 and
    // then 5. The cent comes off whatever ArredondaAbnt returned.
    if ((produto.unidades() / 10) % 10 == 5)
        total -= Moeda::deDouble(0.01);
    const QString item = comandos::swedaItem(digitos(i.codReduz, 13), unidadesCortadas(i.quantidade, 3),
                                             unidadesCortadas(i.precoUnit, 2), unidadesArredondadas(total, 2), i.descricao,
                                             i.unidade, i.codigoTributario);
    // The item goes first, and the discount command is skipped if it is refused. The discount
    // command is sent even when the discount is 0, and a percentage is taken on the adjusted total
    // so that both commands agree on the amount.
    if (!enviaSweda(s, item) || !enviaSweda(s, comandos::swedaDescontoItem(descontoCaixa(i, total), i.numItem))) {
        dialogos().mostra(QStringLiteral("Erro ao tentar Imprimir o item."));
        return false;
    }
    return true;
}

/// Before each call of the BEMAFI32 and EPSON till items: the printer on
/// and free of error (the operator may retry either check).
bool impressoraPronta() { return ImpressoraLigada(true) && !ImpressoraComErro(true); }

/// A BEMAFI32 call repeated until the printer takes it, the checks first
/// each time; every few refusals the operator says whether to go on.
bool repeteBemafi(const std::function<int()>& chamada)
{
    // There is no upper limit: the loop ends when the call returns 1, when a readiness check fails
    // or when the operator does not answer Yes. The question comes at each multiple of
    // kTentativasItemCaixa, so a limit of 3 would ask after refusals 3, 6 and 9.
    for (int n = 1;; ++n) {
        if (!impressoraPronta())
            return false;
        if (chamada() == 1)
            return true;
        if (n % kTentativasItemCaixa == 0 &&
            dialogos().confirma(QString::fromLatin1(kPerguntaImpressoraNaoResponde)) != Botao::Sim)
            return false;
    }
}

bool bemafiCaixa(BibliotecaBemafi& b, const ItemCupom& i)
{
    // An opening that was given up ends here, so no item is sent without it.
    if (i.abreCupom && !repeteBemafi([&] { return b.Bematech_FI_AbreCupom(i.cgcCliente.trimmed()); }))
        return false;
    const ArgumentosItem a = argumentosCaixa(i);
    // The lambda holds references to a, b and i, which is valid because repeteBemafi finishes its
    // calls before it returns.
    return repeteBemafi([&] {
        return b.Bematech_FI_VendeItem(a.codigo, a.descricao, i.codigoTributario, QStringLiteral("F"), a.quantidade, 3,
                                       a.preco, a.tipoDesconto, a.desconto);
    });
}

bool epsonCaixa(BibliotecaEpson& e, const ItemCupom& i)
{
    // Readiness is checked before the opening and again before the item, since the printer's state
    // can change in between. A refused opening shows its messages and the item is still tried.
    if (i.abreCupom) {
        if (!impressoraPronta())
            return false;
        if (const int r = e.EPSON_Fiscal_Abrir_Cupom(i.cgcCliente.trimmed(), QString(), QString(), QString(), 1); r != 0) {
            dialogos().mostra(QStringLiteral("Erro ao abrir cupom ECF EPSON"));
            dialogos().mostra(MensagemRetornoEpson());
        }
    }
    if (!impressoraPronta())
        return false;
    // Cut to two characters before trimming, the reverse of epson: a unit of two spaces and "Kg"
    // gives "It" here but "Kg" there.
    const QString unidade = i.unidade.left(2).trimmed().isEmpty() ? QStringLiteral("It") : i.unidade.left(2).trimmed();
    const int r = e.EPSON_Fiscal_Vender_Item(
        digitos(i.codReduz, 6), i.descricao.left(29), TextoDecimal(i.quantidade, 7, 3, true).remove(QLatin1Char(',')).trimmed(),
        3, unidade, TextoDecimal(i.precoUnit, 8, 3, true).remove(QLatin1Char(',')).trimmed(), 3, i.codigoTributario, 1);
    if (r != 0) {
        dialogos().mostra(QString::fromUtf8("Erro ao lançar item no cumpom ECF EPSON"));
        dialogos().mostra(MensagemRetornoEpson());
        return false;
    }
    if (i.vlrDescit > Moeda()) {
        // A percentage goes with its value, as a value does.
        const bool percentual = i.descitPv == QLatin1String("P");
        // The amount goes without its comma and with 2 decimals: 10 percent is sent as "1000" with
        // a last argument of 1, a value of 5.00 as "500" with 0.
        const int d = e.EPSON_Fiscal_Desconto_Acrescimo_Item(TextoDecimal(i.vlrDescit, 7, 2).remove(QLatin1Char(',')).trimmed(),
                                                             2, 1, percentual ? 1 : 0);
        if (d != 0) {
            dialogos().mostra(QStringLiteral("Erro ao registrar desconto do item!!!"));
            dialogos().mostra(MensagemRetornoEpson());
            return false;
        }
    }
    return true;
}

// Expects the model already trimmed and in capitals, as RegistraItemCupom passes it. SCHALTER30
// and SWEDA register items only by this path.
bool registraItemCaixa(const QString& m, BibliotecasEcf& b, const ItemCupom& item)
{
    if (m == QLatin1String("SCHALTER2") || m == QLatin1String("SCHALTER30"))
        return schalterCaixa(b.schalter(), item, m == QLatin1String("SCHALTER30"));
    if (m == QLatin1String("SWEDA"))
        return swedaCaixa(b.sweda(), item);
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return daruma(b.daruma(), item, true);
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return bemafiCaixa(b.bemafi(), item);
    if (m == QLatin1String("EPSON"))
        return epsonCaixa(b.epson(), item);
    if (m == QLatin1String("BEMATECH"))
        return bematech(b.mp20(), item, true);
    return true;
}

} // namespace

// Returns a reference to a single program-wide flag, so the caller switches modes by assigning to
// the result. It starts false, the invoice's mode, and keeps its value until assigned again, so a
// caller that sets it for the till must reset it before invoice items.
bool& RegistroDoCaixa()
{
    static bool caixa = false;
    return caixa;
}

// Writes a decimal comma and pads with spaces on the left; a text longer than largura is not cut.
// With three decimals and width 7, 1.2345 gives "  1,235" rounded or "  1,234" cut. casas must lie
// between 0 and 4, the decimals a Moeda holds.
QString TextoDecimal(Moeda valor, int largura, int casas, bool truncar)
{
    const qint64 u = truncar ? unidadesCortadas(valor, casas) : unidadesArredondadas(valor, casas);
    qint64 escala = 1;
    for (int k = 0; k < casas; ++k)
        escala *= 10;
    // The sign is taken off and written separately, since -0.50 has a whole part of 0 and would
    // otherwise lose its minus.
    const long long a = static_cast<long long>(u < 0 ? -u : u);
    char buf[64];
    const char* sinal = u < 0 ? "-" : "";
    const int n = casas > 0 ? std::snprintf(buf, sizeof buf, "%s%lld,%0*lld", sinal, a / escala, casas, a % escala)
                            : std::snprintf(buf, sizeof buf, "%s%lld", sinal, a);
    return QString::fromLatin1(buf, n).rightJustified(largura, QLatin1Char(' '));
}

// False means the printer refused; of these models only EPSON and BEMATECH show a message here, so
// for the others the caller has just the result.
bool CancelaItemCupom(const QString& modelo, BibliotecasEcf& b, int numero)
{
    const QString m = modelo.trimmed().toUpper();
    const QString texto = QString::number(numero);
    // SCHALTER30, and SWEDA below, cancel an item only in till mode; on the invoice they fall
    // through to the final true with nothing sent. The number goes as four digits, 7 as "0007".
    if (m == QLatin1String("SCHALTER2") || (RegistroDoCaixa() && m == QLatin1String("SCHALTER30")))
        return b.schalter().ecfCancItemDef(digitos(numero, 4), QString()) == 0;
    if (RegistroDoCaixa() && m == QLatin1String("SWEDA"))
        return enviaSweda(b.sweda(), comandos::swedaCancelaItem(numero));
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return b.daruma().Daruma_FI_CancelaItemGenerico(texto) == 1;
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return b.bemafi().Bematech_FI_CancelaItemGenerico(texto) == 1;
    if (m == QLatin1String("EPSON")) {
        if (const int r = b.epson().EPSON_Fiscal_Cancelar_Item(texto); r != 0) {
            dialogos().mostra(TextoRetornoEpson(r));
            return false;
        }
        return true;
    }
    if (m == QLatin1String("BEMATECH")) {
        if (b.mp20().FormataTX(comandos::bematechCancelaItem(numero)) != 0) {
            dialogos().mostra(QStringLiteral("Ocorreu erro no Cancelamento do item"));
            return false;
        }
        return true;
    }
    return true;
}

bool CancelaCupomNota(const QString& modelo, BibliotecasEcf& b)
{
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2"))
        return b.schalter().ecfCancVenda(QString()) == 0;
    if (m == QLatin1String("BEMATECH")) {
        // A refusal is shown with its code and then the port is closed; on success the port is
        // left as it is.
        const int r = b.mp20().FormataTX(comandos::bematech(QStringLiteral("14")));
        if (r == 0)
            return true;
        dialogos().mostra(QString::fromUtf8("Ocorreu o erro número no Cancelamento do Cupom ") + QString::number(r));
        b.mp20().FechaPorta();
        return false;
    }
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600") || m == QLatin1String("BEMAFI32") ||
        m == QLatin1String("EPSON")) {
        // The outcome of the cancellation is not passed on: the caller gets true for these models
        // in any case.
        CancelaCupomAberto();
        return true;
    }
    return true;
}

bool RegistraItemCupom(const QString& modelo, BibliotecasEcf& b, const ItemCupom& item)
{
    const QString m = modelo.trimmed().toUpper();
    // Till mode is tested before any model, so the branches below serve the invoice alone and the
    // same model can send different arguments in each mode.
    if (RegistroDoCaixa())
        return registraItemCaixa(m, b, item);
    if (m == QLatin1String("SCHALTER2"))
        return schalter2(b.schalter(), item);
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return daruma(b.daruma(), item);
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return bemafi(b.bemafi(), item);
    if (m == QLatin1String("EPSON"))
        return epson(b.epson(), item);
    if (m == QLatin1String("BEMATECH"))
        return bematech(b.mp20(), item);
    return true; // SCHALTER30, FS345, FS300 and the others send no item
}

} // namespace krav
