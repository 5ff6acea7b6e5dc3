/*
 * Sends the closing of a coupon to the fiscal printer, with one routine per family of models,
 * chosen in FechaCupomEcf by the model's name. Each routine registers the payment, then obtains
 * the recipient and sends the closing message. After that all but bemafi offer the operator a
 * further print: a receipt, or the EPSON mirror. The recipient is obtained once per closing and
 * kept, because the receipts repeat its name. Only the Daruma routine stops at a refused call and
 * can make the answer false; the others carry on to their last call whatever the printer returns.
 */
#include "pos/fechamento_cupom_ecf.h"

#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/impressora_fiscal.h"

#include <QDate>

namespace krav {

namespace {

// Frames the raw BEMATECH commands: comando puts it, with a bar, at both ends of the body.
const QChar kEsc(27);
const QString kSublinhado = QStringLiteral("_______________________________________________");
const QString kRecebemos = QStringLiteral("RECEBEMOS A(S) MERCADORIA(S) CONSTANTE(S) NO");

// `largura` is a minimum, not a limit: 1234 at width 7 gives "0001234", while a number of eight
// digits keeps all eight.
QString digitos(qint64 v, int largura) { return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0')); }

/// Whole cents of `v`, cut toward zero.
qint64 centavosCortados(Moeda v) { return v.unidades() / 100; }

QString f2(Moeda v, int largura) { return TextoDecimal(v, largura, 2); }

QString linhaImpostos(const FechamentoCupom& f)
{
    // The line goes away only when both figures are zero; a base with no tax, or the reverse,
    // still prints the two together.
    if (f.baseIcmsTributada == Moeda() && f.valorIcms == Moeda())
        return QString();
    return QStringLiteral("Base Icms: ") + f2(f.baseIcmsTributada, 10) + QStringLiteral("  ") +
           QStringLiteral("Valor Icms: ") + f2(f.valorIcms, 10);
}

/// The seller, or (outside installation 96) the plate and mileage asked for.
QString linhaVendedor(const FechamentoCupom& f)
{
    // A seller on the coupon wins, and the plate question is then not asked at all.
    if (!f.codVend1.isEmpty())
        return QStringLiteral("Vendedor: ") + f.codVend1;
    // The callback is optional, and calling an empty std::function throws, hence the test.
    // Installation 96 is left out here because schalter2 prints its plate from the transport
    // fields.
    if (f.fatModNf != 96 && f.linhaPlacaKilo)
        return f.linhaPlacaKilo();
    // linhasMensagem drops an empty text, so no blank line reaches the printer.
    return QString();
}

// With a callback set, every call asks again. A routine must therefore call this once and reuse
// the result for both the message and the receipt.
DestinatarioCupom destinatario(const FechamentoCupom& f)
{
    // The stored recipient serves only when no callback is set.
    return f.confirmaDestinatario ? f.confirmaDestinatario() : f.destinatario;
}

/// "Destinatario:" and the recipient's four lines; `codigo` as printed.
QStringList linhasDestinatario(const DestinatarioCupom& d, const QString& codigo)
{
    // The code comes in already formatted because the models differ: client 42 goes as "42" on
    // SCHALTER2 and as "000042" on BEMATECH.
    return {QStringLiteral("Destinatario:"), codigo + QStringLiteral("  ") + d.nome,
            QStringLiteral("CGC:") + d.cgc + QStringLiteral("  IE:") + d.inscEst,
            d.endereco + QLatin1Char(' ') + d.numero + QStringLiteral("  ") + d.cep,
            d.bairro + QStringLiteral("  ") + d.cidade + QStringLiteral("  ") + d.estado};
}

/// The tax line, the seller line, then the recipient (asked for at that
/// point, kept in `d` for the receipt).
QStringList linhasMensagem(const FechamentoCupom& f, const QString& codigo, DestinatarioCupom& d)
{
    QStringList linhas;
    // Both texts are built before the loop body runs, so a plate question comes before the
    // recipient's, in the order the lines are printed.
    for (const QString& l : {linhaImpostos(f), linhaVendedor(f)})
        if (!l.isEmpty())
            linhas << l;
    // Written to the caller's variable, so the receipt can print the same name without asking a
    // second time.
    d = destinatario(f);
    return linhas << linhasDestinatario(d, codigo);
}

// Anything but Sim means no receipt; by then the coupon's own closing calls have been sent.
bool entrega()
{
    return dialogos().confirma(QStringLiteral("Emitir comprovante de entrega ?")) == Botao::Sim;
}

// Gives a field the printer call should not receive blank. Text made only of spaces counts as
// blank, and other text comes back trimmed.
QString emBranco(const QString& v, const char* padrao)
{
    const QString t = v.trimmed();
    return t.isEmpty() ? QString::fromLatin1(padrao) : t;
}

// ---- SCHALTER2 ------------------------------------------------------------------

void schalter2(BibliotecaSchalter& s, const FechamentoCupom& f)
{
    // The amount goes as whole cents without a separator, rounded half up: 12.3456 is held as
    // 123456 units, and (123456 + 50) / 100 gives 1235. Cutting, as the BEMATECH routine does,
    // would give 1234.
    s.ecfPagCancPag(0, QStringLiteral("VALOR PAGO"), QString::number((f.valorNota.unidades() + 50) / 100), 1, 0);
    DestinatarioCupom d;
    QStringList linhas = linhasMensagem(f, QString::number(f.codClifor), d);
    if (f.fatModNf != 96) {
        linhas << f.textoParcelas;
    } else {
        // Installation 96 prints plate, volumes, brand and weights in the place of the instalment
        // text.
        linhas << QStringLiteral("Placa: ") + f.placaTransportadora + QStringLiteral("  ") + QStringLiteral("QTD: ") +
                      f.qtVolume + QStringLiteral("  ") + f.especVolu;
        linhas << QStringLiteral("MARCA: ") + f.marca + QStringLiteral("  ") + QStringLiteral("PB:: ") + f.pesoBrut +
                      QStringLiteral("  ") + QStringLiteral("PL:: ") + f.pesoLiqui;
    }
    for (const QString& l : linhas)
        s.ecfImpLinha(l);
    // Ends the coupon before the receipt question, so it is finished whatever the operator
    // answers.
    s.ecfFimTrans(QString());
    if (entrega()) {
        // The receipt is a second document with its own header, opening and end; its lines must
        // stay between ecfInicCupomNFiscal and the second ecfFimTrans.
        s.ecfImpCab(0);
        s.ecfInicCupomNFiscal(1);
        for (const QString& l : {QStringLiteral("COMPROVANTE DE ENTREGA"), kRecebemos,
                                 QStringLiteral("CUPOM FISCAL Nro ") + digitos(f.numNota, 7),
                                 f.filCidade + QStringLiteral(" , ____ DE _________________ DE ______"),
                                 QStringLiteral(" "), kSublinhado, d.nome})
            s.ecfImpLinha(l);
        s.ecfFimTrans(QString());
    }
    // Runs with or without a receipt.
    s.ecfLineFeed(1, 10);
}

// ---- BEMATECH (raw commands) --------------------------------------------------

QString comando(const QString& corpo) { return kEsc + QLatin1Char('|') + corpo + QLatin1Char('|') + kEsc; }

// Installation 136 follows a shorter path: it does not look the payment form up in the printer, it
// sends the form's name inside the payment command, and it prints the receipt with another
// command. The three tests of `i136` belong together and must change together.
void bematech(BibliotecaMp20& m, const FechamentoCupom& f)
{
    const bool i136 = f.fatModNf == 136;
    m.FormataTX(comando(QStringLiteral("32|A|0000")));
    // The callback receives the amount and answers the form's name; without one the sale is paid
    // as "Dinheiro".
    const QString forma = f.formaPagamento ? f.formaPagamento(f.vlrNota) : QStringLiteral("Dinheiro");
    QString codigo = QStringLiteral("01");
    if (!i136) {
        m.FormataTX(comando(QStringLiteral("71|") + forma));
        // The printer's reply to the form's name brings its code in the first two characters. A
        // failed check or a blank reply leaves `codigo` empty, which leads to the fallback below.
        codigo = VerificaRetornoBematech() ? estadoEcf().RetornoBematech.trimmed().left(2) : QString();
    }
    // Cents cut toward zero and padded to 14 digits: 12.3456 gives "00000000001234".
    const QString a = digitos(centavosCortados(f.vlrNota), 14);
    if (codigo.isEmpty()) {
        dialogos().mostra(QStringLiteral("Forma de Pagamento Nao Encontrada na BEMATECH "));
        // An unknown form does not stop the closing: the operator is told and the payment goes
        // under code 01, so the coupon still gets its one payment.
        m.FormataTX(comando(QStringLiteral("72|01|") + a + QStringLiteral("| ")));
    } else if (i136) {
        // Here the form travels by name, padded with blanks, where the other installations send a
        // two-digit code.
        m.FormataTX(comando(QStringLiteral("33|Dinheiro           |") + a + QStringLiteral("| ")));
    } else {
        m.FormataTX(comando(QStringLiteral("72|") + codigo + QLatin1Char('|') + a + QStringLiteral("| ")));
    }
    // The payment is registered once: the message follows it directly.
    DestinatarioCupom d;
    const QStringList linhas = linhasMensagem(f, digitos(f.codClifor, 6), d) << f.textoParcelas;
    // The cut counts the line breaks too, two characters each, and takes from the end. With long
    // recipient data the instalment text, added last, is the first to be lost.
    m.FormataTX(comando(QStringLiteral("34|") + linhas.join(QStringLiteral("\r\n")).left(kTamanhoMensagemBematech)));
    if (entrega()) {
        if (!i136)
            m.FormataTX(comando(QStringLiteral("66|") + forma));
        // The lines are joined with a bare line feed here, while the closing message uses carriage
        // return and line feed.
        const QString texto = QStringList{kRecebemos, QStringLiteral("CUPOM FISCAL Nro ") + digitos(f.numNota, 7),
                                          f.filCidade + QStringLiteral(" , ____ DE _________________ DE ______"),
                                          QStringLiteral(" "), kSublinhado, d.nome}
                                  .join(QLatin1Char('\n'));
        // The text command pairs with the opening: 67 follows the 66 that named the payment form,
        // and 20 is used where no 66 was sent. Both are ended by 21.
        m.FormataTX(comando((i136 ? QStringLiteral("20|") : QStringLiteral("67|")) + texto));
        m.FormataTX(comando(QStringLiteral("21")));
    }
}

// ---- DARUMA345, FS600 -----------------------------------------------------------

/// Repeats a refused call while the operator asks to try again.
bool insiste(const std::function<int()>& chamada)
{
    // Only 1 counts as accepted. A call that answers 0, 0 and 1 runs three times with two
    // questions in between; there is no limit other than the operator's answer.
    while (chamada() != 1)
        if (dialogos().confirma(QString::fromLatin1(kPerguntaImpressoraNaoResponde)) != Botao::Sim)
            return false;
    return true;
}

// Each call is sent only after the one before it was accepted, and false means the operator gave
// up at some point of the sequence. Later steps rely on earlier ones, so none may be moved or sent
// outside insiste without losing that guarantee.
bool daruma(BibliotecaDaruma& dl, const FechamentoCupom& f)
{
    const QString valor = f2(f.vlrNota, 14);
    // The `||` stops at the first call given up: without an accepted opening, no payment is sent.
    if (!insiste([&] { return dl.Daruma_FI_IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("%"),
                                                                  QStringLiteral("0000")); }) ||
        !insiste([&] { return dl.Daruma_FI_EfetuaFormaPagamento(QStringLiteral("Dinheiro"), valor); }))
        return false;
    // Stands outside insiste, so the pause happens once however often the calls before it were
    // repeated.
    esperaEcf()(1500);
    const DestinatarioCupom d = destinatario(f);
    // Blank name, document and address get placeholders, so the identification call never receives
    // an empty text in them.
    const QString nome = emBranco(d.nome, "CONSUMIDOR");
    const QString documento = emBranco(d.cgc, "11111111111");
    const QString endereco = emBranco(d.endereco, ".") + QLatin1Char(' ') + d.numero;
    if (!insiste([&] { return dl.Daruma_FI_IdentificaConsumidor(nome, endereco, documento); }))
        return false;
    // A single dot replaces an empty instalment text, for the same reason.
    const QString parcelas = f.textoParcelas.isEmpty() ? QStringLiteral(".") : f.textoParcelas;
    if (!insiste([&] { return dl.Daruma_FI_TerminaFechamentoCupom(parcelas); }))
        return false;
    QString texto;
    // Installation 47 offers an additional coupon with client, seller and amount instead of the
    // delivery receipt. Declining either one is a normal end and answers true.
    if (f.fatModNf == 47) {
        if (dialogos().confirma(QStringLiteral("Emitir cupom adicional ?")) != Botao::Sim)
            return true;
        for (const QString& l : {QStringLiteral("CLIENTE: ") + QString::number(f.codClifor) + QLatin1Char(' ') + d.nome,
                                 QStringLiteral("VENDEDOR: ") + f.codVend1,
                                 QStringLiteral("CUPOM Nro ") + digitos(f.numNota, 7), QStringLiteral("VALOR R$ ") + valor})
            texto += l + QLatin1Char('\n');
    } else {
        if (!entrega())
            return true;
        texto = kRecebemos + QLatin1Char('\n') + QStringLiteral("CUPOM FISCAL Nro ") + digitos(f.numNota, 7) +
                QLatin1Char('\n') + f.filCidade + QStringLiteral(" , ____ DE ______________ DE ______") +
                QStringLiteral("\n\n") + kSublinhado + QLatin1Char('\n') + d.nome;
    }
    // The receipt is tied to the payment, so it repeats the form "Dinheiro" and the `valor`
    // registered above. False from here comes after the coupon itself was already ended; only the
    // receipt is incomplete.
    return insiste([&] {
               return dl.Daruma_FI_AbreComprovanteNaoFiscalVinculado(QStringLiteral("Dinheiro"), valor,
                                                                     QString::number(f.numNota));
           }) &&
           insiste([&] { return dl.Daruma_FI_UsaComprovanteNaoFiscalVinculado(texto); }) &&
           insiste([&] { return dl.Daruma_FI_FechaComprovanteNaoFiscalVinculado(); });
}

// ---- BEMAFI32, MP2100 -------------------------------------------------------------

void bemafi(BibliotecaBemafi& b, const FechamentoCupom& f)
{
    // The results of these calls are not looked at, and this routine offers no receipt.
    b.Bematech_FI_IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("%"), QStringLiteral("0000"));
    b.Bematech_FI_EfetuaFormaPagamento(QStringLiteral("Dinheiro"), f2(f.vlrNota, 14));
    const DestinatarioCupom d = destinatario(f);
    // One text of four lines: name, address, document and instalments, each with a placeholder so
    // that no line comes out empty.
    const QString mensagem = QStringList{emBranco(d.nome, "CONSUMIDOR"), emBranco(d.endereco, "."),
                                         emBranco(d.cgc, "0000000000"),
                                         f.textoParcelas.isEmpty() ? QStringLiteral(".") : f.textoParcelas}
                                 .join(QLatin1Char('\n'));
    b.Bematech_FI_TerminaFechamentoCupom(mensagem);
}

// ---- EPSON --------------------------------------------------------------------------

/// Shows the failure and the printer's own text; true when the call failed.
bool falhaEpson(int r, const char* texto)
{
    // Zero is success. This only reports; whether to go on is up to the caller, and espelhoEpson
    // stops only when the report cannot be opened.
    if (r == 0)
        return false;
    dialogos().mostra(QString::fromUtf8(texto));
    dialogos().mostra(MensagemRetornoEpson());
    return true;
}

void espelhoEpson(BibliotecaEpson& e, const FechamentoCupom& f)
{
    // The text handed over already has 100 characters, giving the library room to write the
    // counters into; the coupon's number is taken from the first six.
    QString contadores = QString(100, QLatin1Char(' '));
    QString coo;
    if (!falhaEpson(e.EPSON_Obter_Contadores(contadores), "Erro ao obter COO - ECF EPSON"))
        coo = contadores.left(6);
    // If the counters could not be read, the mirror still prints with an empty number; if the
    // report does not open, there is nothing to print into or to close.
    if (falhaEpson(e.EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(QStringLiteral("1")),
                   "Erro ao efetuar abertura de relatório gerencial ECF EPSON"))
        return;
    const QString regua(55, QLatin1Char('-'));
    const QString hoje = f.dataHoje.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) : f.dataHoje;
    bool falhou = false;
    for (const QString& l : {regua, QStringLiteral("Espelho Cupom Fiscal: ") + coo + QStringLiteral("   -   Data: ") + hoje,
                             regua, QStringLiteral("Item Codigo Descricao"),
                             QStringLiteral("Qtd     Un   Vl Unitario (R$)     ST       Vl Item (R$)"), regua})
        if (e.EPSON_NaoFiscal_Imprimir_Linha(l) != 0)
            falhou = true;
    // The six heading lines share one flag, so a printer in error brings up one pair of messages
    // instead of six. The 1 passed here merely stands for "failed".
    if (falhou)
        falhaEpson(1, "Erro ao imprimir cabeçalho de relatório gerencial ECF EPSON");
    // Two lines per item, matching the two heading lines: item 3 with code 77 starts "0003
    // 000077", and the amounts follow on the second line.
    for (const ItemEspelhoCupom& i : f.itens) {
        e.EPSON_NaoFiscal_Imprimir_Linha(digitos(i.numItem, 4) + QLatin1Char(' ') + digitos(i.codReduz, 6) +
                                         QLatin1Char(' ') + i.descricao);
        e.EPSON_NaoFiscal_Imprimir_Linha(f2(i.quantidade, 7) + QLatin1Char(' ') + i.unidade + QLatin1Char(' ') +
                                         f2(i.precoUnit, 18) + QStringLiteral("    ") + i.aliqIcms + QLatin1Char(' ') +
                                         f2(i.bases, 15));
    }
    // The total appears again as "Dinheiro" because that is the form epson registered for the
    // whole amount.
    for (const QString& l : {regua, QString::fromUtf8("NÃO É DOCUMENTO FISCAL"),
                             QStringLiteral("Total            ") + f2(f.vlrNota, 18),
                             QStringLiteral("Dinheiro         ") + f2(f.vlrNota, 18), regua,
                             QStringLiteral("Vendedor : ") + f.nomeVendedor})
        e.EPSON_NaoFiscal_Imprimir_Linha(l);
    // Reached even when lines failed, so an opened report is not left open on the printer.
    falhaEpson(e.EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(true),
               "Erro ao efetuar fechamento de relatório gerencial ECF EPSON");
}

void epson(BibliotecaEpson& e, const FechamentoCupom& f)
{
    // Three decimals with the comma taken out: 12.34 becomes "12,340" and then "12340". The 3
    // passed to EPSON_Fiscal_Pagamento says how many of those digits are decimals, so the two must
    // change together.
    const QString valor = TextoDecimal(f.vlrNota, 13, 3, true).trimmed().remove(QLatin1Char(','));
    falhaEpson(e.EPSON_Fiscal_Pagamento(QStringLiteral("1"), valor, 3, QStringLiteral("Dinheiro"), QString()),
               "Erro ao registrar forma de pagamento ECF EPSON");
    const DestinatarioCupom d = destinatario(f);
    falhaEpson(e.EPSON_Fiscal_Imprimir_Mensagem(
                   {f.textoParcelas, QStringLiteral("Vendedor : ") + f.nomeVendedor,
                    QStringLiteral("Cidade : ") + d.cidade + QStringLiteral(" - Uf : ") + d.estado,
                    QStringLiteral("Bairro : ") + d.bairro + QStringLiteral(" - Cep : ") + d.cep,
                    QStringLiteral("Endereco : ") + emBranco(d.endereco, ".") + QStringLiteral(", ") + d.numero,
                    QStringLiteral("Cpf : ") + emBranco(d.cgc, "0000000000"), QStringLiteral("Dados Cliente :"),
                    emBranco(d.nome, "CONSUMIDOR")}),
               "Erro ao imprimir mensagem ECF EPSON");
    // Sent even if the payment or the message failed; each failure is only shown to the operator.
    falhaEpson(e.EPSON_Fiscal_Fechar_Cupom(true, false), "Erro ao efetuar fechamento cupom ECF EPSON");
    // Asked after the coupon is closed, since the mirror is a report of its own and, as the
    // question warns, printing it rules out cancelling the coupon.
    if (dialogos().confirma(QString::fromUtf8("Deseja imprimir Relatório Gerencial (Espelho documento) ???\r\r"
                                              "Caso imprima o espelho, não será mais possível cancelar o cupom fiscal!!!")) ==
        Botao::Sim)
        espelhoEpson(e, f);
}

} // namespace

// The name is trimmed and upper-cased, so " epson " finds EPSON. Only the chosen model's library
// is requested from `b`.
bool FechaCupomEcf(const QString& modelo, BibliotecasEcf& b, const FechamentoCupom& f)
{
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2"))
        schalter2(b.schalter(), f);
    else if (m == QLatin1String("BEMATECH"))
        bematech(b.mp20(), f);
    else if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return daruma(b.daruma(), f);
    else if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        bemafi(b.bemafi(), f);
    else if (m == QLatin1String("EPSON"))
        epson(b.epson(), f);
    return true;
}

} // namespace krav
