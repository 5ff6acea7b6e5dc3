/*
 * Closes the fiscal coupon on the till's printer, with one routine for each printer family chosen
 * by FechaCupomCaixa from the model name. Each routine sends the payment before the closing call,
 * builds its customer text from the header in FechamentoCaixa, and may then print an extra
 * document such as a delivery receipt or a coupon mirror. The library-driven families retry
 * refused closing calls and can return false; the Schalter, raw-command Bematech and Sweda
 * routines report no failure to the caller. A card receipt run during closing writes its outcome
 * back into the header's statusCup.
 */
#include "pos/fechamento_caixa_ecf.h"

#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/fechamento_cupom_ecf.h"
#include "pos/impressora_fiscal.h"

#include <QDate>
#include <cstdio>

namespace krav {

namespace {

const QChar kEsc(27);
const QString kSublinhado(47, QLatin1Char('_'));
// Ends in "NO" because textoEntrega continues the sentence on the next line with the coupon
// number.
const QString kRecebemos = QStringLiteral("RECEBEMOS A(S) MERCADORIA(S) CONSTANTE(S) NO");
const QString kCrLf = QStringLiteral("\r\n");

// The width is a minimum, not a limit: 42 at width 7 gives 0000042, while 12345 at width 4 keeps
// its five digits. A minus sign takes up one place.
QString digitos(qint64 v, int largura)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", largura, static_cast<long long>(v));
    return QString::fromLatin1(buf, n);
}

/// Whole cents of `v`, cut toward zero.
qint64 centavosCortados(Moeda v) { return v.unidades() / 100; }

/// Whole cents of `v`, half away from zero.
qint64 centavosArredondados(Moeda v)
{
    const qint64 u = v.unidades();
    // A cent is 100 units, so half a cent is 50. The half is added away from zero before the
    // division truncates: 12350 units give 124 cents and -12350 give -124, where centavosCortados
    // would give 123 and -123.
    return u >= 0 ? (u + 50) / 100 : (u - 50) / 100;
}

QString f2(Moeda v, int largura) { return TextoDecimal(v, largura, 2); }

// Blanks count as empty, and a filled value comes back trimmed. The fallback is read as Latin-1,
// so it should stay plain ASCII.
QString emBranco(const QString& v, const char* padrao)
{
    const QString t = v.trimmed();
    return t.isEmpty() ? QString::fromLatin1(padrao) : t;
}

// Blank means cash. A filled name is passed on exactly as it stands, outer spaces included.
QString forma(const FechamentoCaixa& f) { return f.forma.trimmed().isEmpty() ? QStringLiteral("Dinheiro") : f.forma; }

// Only an explicit yes counts; closing the question any other way is taken as no.
bool sim(const char* pergunta) { return dialogos().confirma(QString::fromUtf8(pergunta)) == Botao::Sim; }

/// The seller line of the raw-command model: code and name.
QString linhaVendedor(const FechamentoCupom& c)
{
    // The name is cut or padded to exactly 20 characters, so the line's length varies only with
    // the seller's code.
    return QStringLiteral("Vendedor: ") + c.codVend1 + QStringLiteral(" - ") +
           c.nomeVendedor.left(20).leftJustified(20, QLatin1Char(' '));
}

/// The recipient's lines that are filled (raw-command model and installation 262).
QStringList linhasDestinatario(const FechamentoCaixa& f, bool comBairro)
{
    const DestinatarioCupom& d = f.cupom.destinatario;
    QStringList l;
    // One filled field is enough to print the pair, and the other label then stands empty.
    if (!d.cgc.isEmpty() || !d.inscEst.isEmpty())
        l << QStringLiteral("CNPJ/CPF:") + d.cgc + QStringLiteral(" IE:") + d.inscEst;
    if (!d.endereco.isEmpty())
        l << d.endereco + QLatin1Char(' ') + d.numero + QLatin1Char(' ') + d.cep;
    // The phone belongs to the city line, so a phone without district, city or state is not
    // printed. With comBairro the district goes in front, as in "Centro - Recife/PE FONE:".
    if (!d.bairro.isEmpty() || !d.cidade.isEmpty() || !d.estado.isEmpty())
        l << (comBairro && !d.bairro.isEmpty() ? d.bairro + QStringLiteral(" - ") : QString()) + d.cidade +
                 QLatin1Char('/') + d.estado + QStringLiteral(" FONE:") + f.fone;
    return l;
}

// Only the blank for the month varies between callers, through traco; the day and year blanks are
// fixed.
QString textoEntrega(const FechamentoCaixa& f, const QString& traco)
{
    return kRecebemos + QStringLiteral("\nCUPOM FISCAL Nro ") + digitos(f.cupom.numNota, 7) + QStringLiteral(".\n") +
           f.cupom.filCidade + QStringLiteral(" , ____ DE ") + traco + QStringLiteral(" DE ______\n \n");
}

// ---- SCHALTER2, SCHALTER30 ----------------------------------------------------

void schalter(BibliotecaSchalter& s, const FechamentoCaixa& f, bool trinta)
{
    const FechamentoCupom& c = f.cupom;
    const DestinatarioCupom& d = c.destinatario;
    // The two models pay different amounts: SCHALTER30 registers what the customer handed over,
    // SCHALTER2 the coupon total. Both go as rounded whole cents.
    if (trinta)
        s.ecfPagamento(0, QStringLiteral("00"), QString::number(centavosArredondados(f.valorRecebido)), 0);
    else
        s.ecfPagCancPag(0, QStringLiteral("VALOR PAGO"), QString::number(centavosArredondados(c.vlrNota)), 1, 0);
    // These lines are printed even when their data is empty, unlike those from linhasDestinatario.
    for (const QString& l : {QStringLiteral("Destinatario:"), QString::number(c.codClifor) + QStringLiteral("  ") + d.nome,
                             QStringLiteral("CNPJ/CPF:") + d.cgc + QStringLiteral(" IE:") + d.inscEst,
                             d.endereco + QStringLiteral("  ") + d.numero + QStringLiteral("  ") + d.cep,
                             f.fone + QStringLiteral("  ") + d.cidade + QStringLiteral("  ") + d.estado, c.textoParcelas})
        s.ecfImpLinha(l);
    // Ends the coupon itself. The delivery receipt below is a separate non-fiscal coupon with its
    // own opening and its own end.
    s.ecfFimTrans(QString());
    // Installation 72 is never asked, since the test on the number comes before the question.
    if (c.fatModNf != 72 && sim("Emitir comprovante de entrega ?")) {
        s.ecfImpCab(0);
        s.ecfInicCupomNFiscal(1);
        for (const QString& l : {QStringLiteral("COMPROVANTE DE ENTREGA"),
                                 QStringLiteral("RECEBEMOS A(S) MERCADORIA(S) CONSTANTE(S) NOCUPOM FISCAL Nro ") +
                                     digitos(c.numNota, 7),
                                 c.filCidade + QStringLiteral(" , ____ DE _________________ DE ______"), QStringLiteral(" "),
                                 kSublinhado, d.nome})
            s.ecfImpLinha(l);
        s.ecfFimTrans(QString());
    }
    // Paper is advanced whether or not a receipt was printed, further on SCHALTER30.
    s.ecfLineFeed(1, trinta ? 9 : 6);
}

// ---- BEMATECH (raw commands) ----------------------------------------------------

QString comando(const QString& corpo) { return kEsc + QLatin1Char('|') + corpo + QLatin1Char('|') + kEsc; }

// Shows a non-zero result and lets the sequence continue. n tells the operator which step of the
// delivery receipt answered it.
void avisaComando(int r, int n)
{
    if (r != 0)
        dialogos().mostra(QStringLiteral("Comando %1: %2").arg(n).arg(r));
}

// Sends the closing as raw commands: the payment first, then command 34 with the customer text,
// then perhaps a receipt. Installation 136 uses commands of its own for the payment and the
// receipt.
void bematech(BibliotecaMp20& m, const FechamentoCaixa& f)
{
    const FechamentoCupom& c = f.cupom;
    const bool i136 = c.fatModNf == 136;
    m.FormataTX(comando(QStringLiteral("32|A|0000")));
    QString indice = QStringLiteral("01");
    if (!i136) {
        // Command 71 carries the name of the payment form. VerificaRetornoBematech must run before
        // RetornoBematech is read, because the first two characters of that shared reply serve as
        // the form's index: a reply starting with "03" pays under index 03.
        m.FormataTX(comando(QStringLiteral("71|") + forma(f)));
        VerificaRetornoBematech();
        indice = estadoEcf().RetornoBematech.left(2).trimmed();
    }
    // Cents are cut, not rounded, and padded to 14 digits: 150.75 becomes 00000000015075.
    const QString valor = digitos(centavosCortados(c.vlrNota), 14);
    // A blank reply means the form was not found, so the payment falls back to index 01 after a
    // warning. Installation 136 never gets here, as its index keeps the initial 01.
    if (indice.isEmpty()) {
        dialogos().mostra(QStringLiteral("Forma de Pagamento Nao Encontrada na BEMATECH "));
        m.FormataTX(comando(QStringLiteral("72|01|") + valor + QStringLiteral("| ")));
    } else if (i136) {
        m.FormataTX(comando(QStringLiteral("33|Dinheiro           |") + valor + QStringLiteral("| ")));
    } else {
        m.FormataTX(comando(QStringLiteral("72|") + indice + QLatin1Char('|') + valor + QStringLiteral("| ")));
    }
    QStringList linhas;
    // A seller code of "0" counts as no seller. Installation 50 then prints the line from
    // linhaPlacaKilo, provided that function is set.
    if (!c.codVend1.isEmpty() && c.codVend1 != QLatin1String("0"))
        linhas << linhaVendedor(c);
    else if (c.fatModNf == 50 && c.linhaPlacaKilo)
        linhas << c.linhaPlacaKilo();
    linhas << QStringLiteral("Destinatario:") << digitos(c.codClifor, 6) + QLatin1Char(' ') + c.destinatario.nome;
    linhas << linhasDestinatario(f, false);
    if (c.fatModNf != 89)
        linhas << c.textoParcelas;
    QString mensagem;
    for (const QString& l : linhas)
        mensagem += l + kCrLf;
    // The message is cut at the printer's limit. The instalments are last in the text, so they are
    // the first to be lost when the recipient's data is long.
    m.FormataTX(comando(QStringLiteral("34|") + mensagem.left(kTamanhoMensagemBematech)));
    // The closing commands have already been sent here, so leaving only omits the receipt.
    if (c.fatModNf == 89 || c.fatModNf == 50 || !sim("Emitir comprovante de entrega ?"))
        return;
    if (!i136)
        avisaComando(m.FormataTX(comando(QStringLiteral("66|") + forma(f))), 1);
    const QString texto = QLatin1Char('\n') + textoEntrega(f, QStringLiteral("_________________")) + kSublinhado +
                          QLatin1Char('\n') + c.destinatario.nome + QLatin1Char('\n');
    // Installation 136 sends its receipt text with command 20 and ignores the results; the others
    // use 67 inside the receipt opened by 66, and any non-zero result is shown.
    if (i136) {
        m.FormataTX(comando(QStringLiteral("20|") + texto));
        m.FormataTX(comando(QStringLiteral("21")));
    } else {
        avisaComando(m.FormataTX(comando(QStringLiteral("67|") + texto)), 2);
        avisaComando(m.FormataTX(comando(QStringLiteral("21"))), 3);
    }
}

// ---- SWEDA --------------------------------------------------------------------------

void envia(BibliotecaSweda& s, const FechamentoCaixa& f, const QString& cmd)
{
    // Over a remote session each command is preceded by a one-second wait and addressed through
    // the session's handle.
    if (f.viaTs) {
        esperaEcf()(1000);
        s.EnviaComandoRemoto(f.handleSweda, cmd);
    } else {
        s.EnviaComando(cmd);
    }
}

void sweda(BibliotecaSweda& s, const FechamentoCaixa& f)
{
    // The position is sent one higher and in two digits: 3 becomes 04, and 0 gives 01.
    const QString posicao = f.posicaoForma != 0 ? digitos(f.posicaoForma + 1, 2) : QStringLiteral("01");
    QString valor = digitos(centavosCortados(f.cupom.vlrNota), 12);
    QString codigo = posicao;
    // Installation 150 can split the payment in two, and each variable then holds a whole
    // code-and-amount pair. With a ticket of 30.00 and cash of 20.00 at position 01, the command
    // carries 03000000003000 followed by 01000000002000. A part worth zero is left out.
    if (f.cupom.fatModNf == 150) {
        valor.clear();
        codigo.clear();
        if (f.valorValeDinheiro != Moeda())
            valor = posicao + digitos(centavosCortados(f.valorValeDinheiro), 12);
        if (f.valorTicketVenda != Moeda())
            codigo = QStringLiteral("03") + digitos(centavosCortados(f.valorTicketVenda), 12);
    }
    // The payment has to reach the printer before the command that ends the coupon.
    envia(s, f, kEsc + QStringLiteral(".10") + codigo + valor + QLatin1Char('}'));
    envia(s, f, kEsc + QStringLiteral(".12}"));
}

// ---- DARUMA345, FS600, BEMAFI32, MP2100 ------------------------------------------------

/// Sends a closing call until the printer takes it. Before each attempt the
/// printer must be on and free of error, or the closing flag is cleared;
/// every few refusals the operator says whether to go on.
bool repete(bool& ok, const std::function<int()>& chamada)
{
    // The flag is shared by a whole chain of calls: once one step clears it, later calls to repete
    // do nothing, so the callers can list their steps and test the flag once at the end.
    for (int n = 1; ok; ++n) {
        if (!ImpressoraLigada(true) || ImpressoraComErro(true)) {
            ok = false;
            break;
        }
        if (chamada() == 1)
            return true;
        // Asked only when the count of refusals is a multiple of kTentativasFechamento. A yes
        // keeps the same call going, a no ends the whole chain.
        if (n % kTentativasFechamento == 0 && !sim(kPerguntaImpressoraNaoResponde))
            ok = false;
    }
    return false;
}

/// The card receipt due ("REL"): the card exchange runs it and its outcome
/// becomes the header's state.
void comprovanteTef(FechamentoCaixa& f)
{
    // Without a card function, or in any other state, the header stays untouched. daruma reads the
    // new state right after this call.
    if (f.statusCup == QLatin1String("REL") && f.comprovanteTef)
        f.statusCup = f.comprovanteTef();
}

// Runs start, payment, customer and end as one chain on ok. False can also come from the
// additional receipt, at a point where the fiscal coupon is already closed.
bool daruma(BibliotecaDaruma& dl, FechamentoCaixa& f)
{
    const FechamentoCupom& c = f.cupom;
    const DestinatarioCupom& d = c.destinatario;
    bool ok = true;
    const QString valor = f2(c.vlrNota, 14);
    repete(ok, [&] { return dl.Daruma_FI_IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("%"), QStringLiteral("0000")); });
    // The payment is sent once, with its form's description.
    repete(ok, [&] { return dl.Daruma_FI_EfetuaFormaPagamentoDescricaoForma(forma(f), valor, QString()); });
    const QString nome = emBranco(QString::number(c.codClifor) + QLatin1Char(' ') + d.nome.trimmed(), "CONSUMIDOR");
    // Installation 46 prints the seller's code in the address field; elsewhere a blank address
    // becomes a dot.
    const QString endereco = c.fatModNf == 46 ? QStringLiteral("VENDEDOR: ") + c.codVend1 : emBranco(d.endereco, ".");
    const QString documento = emBranco(d.cgc, "11111111111");
    repete(ok, [&] { return dl.Daruma_FI_IdentificaConsumidor(nome, endereco + QLatin1Char(' ') + d.numero, documento); });
    // An empty instalment text is replaced with a dot, so the closing message is never empty.
    const QString mensagem = c.textoParcelas.isEmpty() ? QStringLiteral(".") : c.textoParcelas;
    repete(ok, [&] { return dl.Daruma_FI_TerminaFechamentoCupom(mensagem); });
    if (!ok)
        return false;
    comprovanteTef(f);
    // Extra receipts follow only when there was no card state or it is CNF. Any other state still
    // returns true, because the coupon itself is closed.
    if (!f.statusCup.isEmpty() && f.statusCup != QLatin1String("CNF"))
        return true;
    QString texto;
    // Installation 7 offers a delivery receipt to be signed, the others a short additional coupon
    // with customer, seller, number and amount.
    if (c.fatModNf == 7) {
        if (!sim("Emitir comprovante de entrega ?"))
            return true;
        texto = textoEntrega(f, QStringLiteral("______________")) + QLatin1Char(' ') + kSublinhado + QLatin1Char('\n') +
                f.nomeConsumidor + QLatin1Char('\n');
    } else {
        if (!sim("Emitir cupom adicional ?"))
            return true;
        texto = QStringLiteral("CLIENTE: ") + QString::number(c.codClifor) + QLatin1Char(' ') + d.nome.trimmed() +
                QStringLiteral("\nVENDEDOR: ") + c.codVend1 + QStringLiteral("\nCUPOM Nro ") + digitos(c.numNota, 7) +
                QStringLiteral("\nVALOR R$ ") + valor + QLatin1Char('\n');
    }
    // Opening, text and closing form a second chain on the same flag, which is still true here. If
    // the opening is given up, neither of the others is sent.
    repete(ok, [&] {
        return dl.Daruma_FI_AbreComprovanteNaoFiscalVinculado(QStringLiteral("Dinheiro"), valor, QString::number(c.numNota));
    });
    repete(ok, [&] { return dl.Daruma_FI_UsaComprovanteNaoFiscalVinculado(texto); });
    repete(ok, [&] { return dl.Daruma_FI_FechaComprovanteNaoFiscalVinculado(); });
    return ok;
}

// Follows the same chain as daruma, but puts the customer's data into the closing message instead
// of a call of its own.
bool bemafi(BibliotecaBemafi& b, FechamentoCaixa& f)
{
    const FechamentoCupom& c = f.cupom;
    const DestinatarioCupom& d = c.destinatario;
    bool ok = true;
    repete(ok, [&] { return b.Bematech_FI_IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("%"), QStringLiteral("0000")); });
    // The card difference is part of the amount paid: a coupon of 100.00 with a difference of 2.50
    // is paid as 102.50.
    const QString valor = f2(c.vlrNota + f.diferencaTef, 14);
    repete(ok, [&] { return b.Bematech_FI_EfetuaFormaPagamento(forma(f), valor); });
    const QString nome = emBranco(d.nome, "CONSUMIDOR");
    const QString endereco = emBranco(d.endereco, ".");
    const QString documento = emBranco(d.cgc, "0000000000");
    QString mensagem;
    if (c.fatModNf == 262) {
        QStringList linhas;
        if (!c.codVend1.isEmpty() && c.codVend1 != QLatin1String("0"))
            linhas << linhaVendedor(c);
        linhas << digitos(c.codClifor, 6) + QLatin1Char(' ') + d.nome;
        linhas << linhasDestinatario(f, true);
        for (const QString& l : linhas)
            mensagem += l + kCrLf;
    } else {
        mensagem = nome + QLatin1Char('\n') + endereco + QLatin1Char(' ') + d.numero + QLatin1Char('\n') + documento +
                   QLatin1Char('\n');
    }
    mensagem += c.textoParcelas;
    if (mensagem.isEmpty())
        mensagem = QStringLiteral(".");
    repete(ok, [&] { return b.Bematech_FI_TerminaFechamentoCupom(mensagem); });
    // Past this test the coupon is closed, so declining the receipt counts as success; a receipt
    // given up on still returns false.
    if (!ok)
        return false;
    comprovanteTef(f);
    if (c.fatModNf == 89 || c.fatModNf == 50 || !sim("Emitir comprovante de entrega ?"))
        return true;
    const QString texto = textoEntrega(f, QStringLiteral("______________")) + QLatin1Char(' ') + kSublinhado +
                          QLatin1Char('\n') + nome + QLatin1Char('\n') + endereco + QLatin1Char(' ') + d.numero +
                          QLatin1Char('\n') + documento + QLatin1Char('\n');
    repete(ok, [&] {
        return b.Bematech_FI_AbreComprovanteNaoFiscalVinculado(forma(f), f2(c.vlrNota, 14), QString::number(c.numNota));
    });
    repete(ok, [&] { return b.Bematech_FI_UsaComprovanteNaoFiscalVinculado(texto); });
    repete(ok, [&] { return b.Bematech_FI_FechaComprovanteNaoFiscalVinculado(); });
    return ok;
}

// ---- EPSON ----------------------------------------------------------------------------

void espelho(BibliotecaEpson& e, const FechamentoCaixa& f)
{
    // The library writes into this text, so it is handed over already 100 characters long. The
    // coupon number is taken from its first six characters.
    QString contadores(100, QLatin1Char(' '));
    QString coo;
    if (e.EPSON_Obter_Contadores(contadores) != 0)
        dialogos().mostra(QStringLiteral("Erro ao obter COO - ECF EPSON"));
    else
        coo = contadores.left(6);
    // Without an open report there is nowhere to print the lines, so the mirror is dropped. A
    // failed counter reading is milder: the mirror is still printed, with its number blank.
    if (e.EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(QStringLiteral("1")) != 0) {
        dialogos().mostra(QString::fromUtf8("Erro ao efetuar abertura de relatório gerencial ECF EPSON"));
        return;
    }
    for (const QString& l : LinhasEspelhoCupom(f, coo))
        e.EPSON_NaoFiscal_Imprimir_Linha(l);
    if (e.EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(true) != 0)
        dialogos().mostra(QString::fromUtf8("Erro ao efetuar fechamento de relatório gerencial ECF EPSON"));
}

// Pays, closes and optionally prints the mirror. Here 0 means success, whereas the calls run
// through repete succeed with 1.
bool epson(BibliotecaEpson& e, const FechamentoCaixa& f)
{
    const FechamentoCupom& c = f.cupom;
    const DestinatarioCupom& d = c.destinatario;
    bool ok = true;
    // The amount goes with three decimals and no comma, and the 3 in the payment call says how
    // many digits are decimals: 150.75 is sent as 150750.
    const QString valor = TextoDecimal(c.vlrNota + f.diferencaTef, 13, 3).trimmed().remove(QLatin1Char(','));
    if (ImpressoraLigada(true)) {
        // A refused payment is shown but does not stop the closing below; only a printer that is
        // off does.
        if (e.EPSON_Fiscal_Pagamento(QStringLiteral("1"), valor, 3, forma(f), QString()) != 0)
            dialogos().mostra(MensagemRetornoEpson());
    } else {
        ok = false;
    }
    const QStringList mensagem{QStringLiteral("Dados Cliente :"),
                               emBranco(d.nome, "CONSUMIDOR"),
                               QStringLiteral("Cpf : ") + emBranco(d.cgc, "0000000000"),
                               QStringLiteral("Endereco : ") + emBranco(d.endereco, "."),
                               QStringLiteral("Bairro : ") + d.bairro,
                               QStringLiteral("Cidade : ") + d.cidade + QStringLiteral(" - Uf : ") + d.estado,
                               QString(),
                               QStringLiteral("Vendedor : ") + c.nomeVendedor};
    // Starts as a failure, so only a closing call that returned 0 can lead to success.
    int r = 1;
    for (int n = 1; ok; ++n) {
        if (!ImpressoraLigada(true)) {
            ok = false;
            break;
        }
        // The customer message is sent again before every closing attempt.
        e.EPSON_Fiscal_Imprimir_Mensagem(mensagem);
        r = e.EPSON_Fiscal_Fechar_Cupom(true, false);
        if (r == 0)
            break;
        dialogos().mostra(QStringLiteral("Erro ao efetuar fechamento cupom EPSON..."));
        // Giving up leaves r non-zero, which leads to the error message below. A printer found off
        // clears ok instead and returns false without that message.
        if (n % kTentativasFechamento == 0 && !sim(kPerguntaImpressoraNaoResponde))
            break;
    }
    if (!ok)
        return false;
    if (r != 0) {
        dialogos().erro(QStringLiteral("Erro ao fechar cupom Epson :\r\r") + MensagemRetornoEpson());
        return false;
    }
    // The coupon is already closed, so trouble with the mirror is only shown and the result stays
    // true.
    if (f.imprimeEspelho)
        espelho(e, f);
    return true;
}

} // namespace

// Only builds the text and prints nothing. Each item takes two lines, one with number, code and
// description and one with quantity, unit, price, rate and amount, to match the two heading lines.
QStringList LinhasEspelhoCupom(const FechamentoCaixa& f, const QString& coo)
{
    const FechamentoCupom& c = f.cupom;
    const QString regua(55, QLatin1Char('-'));
    // The header's own date has priority; the system date is used only when that is empty.
    const QString hoje = c.dataHoje.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) : c.dataHoje;
    QStringList l{regua,
                  QStringLiteral("Espelho Cupom Fiscal: ") + coo + QStringLiteral("   -   Data: ") + hoje,
                  regua,
                  QStringLiteral("Item Codigo Descricao"),
                  QStringLiteral("Qtd     Un   Vl Unitario (R$)     ST       Vl Item (R$)"),
                  regua};
    // Room for the 6 heading lines already present, 2 for each item and 6 closing lines: 3 items
    // make 18.
    l.reserve(l.size() + qsizetype(c.itens.size()) * 2 + 6);
    for (const ItemEspelhoCupom& i : c.itens) {
        l << digitos(i.numItem, 4) + QLatin1Char(' ') + digitos(i.codReduz, 6) + QLatin1Char(' ') + i.descricao;
        l << f2(i.quantidade, 7) + QLatin1Char(' ') + i.unidade + QLatin1Char(' ') + f2(i.precoUnit, 18) +
                 QStringLiteral("    ") + i.aliqIcms + QLatin1Char(' ') + f2(i.bases, 15);
    }
    // The amount paid repeats the coupon total, under a payment form cut to 15 characters so that
    // it fits the column.
    l << regua << QString::fromUtf8("NÃO É DOCUMENTO FISCAL") << QStringLiteral("Total            ") + f2(c.vlrNota, 18)
      << forma(f).left(15) + QStringLiteral("  ") + f2(c.vlrNota, 18) << regua
      << QStringLiteral("Vendedor : ") + c.nomeVendedor;
    return l;
}

// An unknown model prints nothing and returns true, so true alone does not prove that a coupon was
// closed.
bool FechaCupomCaixa(const QString& modelo, BibliotecasEcf& b, FechamentoCaixa& f)
{
    // Names are compared trimmed and in upper case, so " epson " selects the Epson routine.
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2") || m == QLatin1String("SCHALTER30"))
        schalter(b.schalter(), f, m == QLatin1String("SCHALTER30"));
    else if (m == QLatin1String("BEMATECH"))
        bematech(b.mp20(), f);
    else if (m == QLatin1String("SWEDA"))
        sweda(b.sweda(), f);
    else if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return daruma(b.daruma(), f);
    else if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return bemafi(b.bemafi(), f);
    else if (m == QLatin1String("EPSON"))
        return epson(b.epson(), f);
    return true;
}

} // namespace krav
