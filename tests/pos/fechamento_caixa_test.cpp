// The till's coupon on the simulated printer: a sale opened, sold and
// closed on each model, as the printed tape shows it.

#include "ecf_fixture.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/fechamento_caixa_ecf.h"
#include "pos/impressora_fiscal.h"
#include "pos/itens_caixa.h"


using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Shortens the amounts below; the double is converted to Moeda here and not compared as a double.
Moeda M(double v) { return Moeda::deDouble(v); }

// Sells and closes coupons on a simulated printer whose clock, payment forms and tax rate are
// fixed. vende() leaves a coupon open, fechamento() describes the matching sale, and
// FechaCupomCaixa joins the two. Results are read either from the tape as text or from the log of
// calls.
class FechamentoCaixaEcf : public teste::EstacaoEcf {
protected:
    void SetUp() override
    {
        EstacaoEcf::SetUp();
        // esperaEcf() gives access to one replaceable function that outlives the test, so the old
        // one is kept for TearDown. The empty replacement lets retries run without real pauses.
        esperaAnterior_ = esperaEcf();
        esperaEcf() = [](int) {};
        // A fixed time makes the date line of each printed document predictable, as documento()
        // expects.
        sim().relogio = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0)); };
        // The order of the forms matters: "Dinheiro" is in the first place and "Cartao" in the
        // second, which shows up as 01 and 02 in the SWEDA commands.
        sim().altera([](EstadoSimulado& e) {
            e.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cartao")};
            e.aliquotas = {{QStringLiteral("1800"), false}};
        });
    }
    void TearDown() override
    {
        // The pause function and the injected failures are put back before the base fixture takes
        // its part down.
        esperaEcf() = esperaAnterior_;
        sim().limpaFalhas();
        EstacaoEcf::TearDown();
    }
    /// Opens the coupon with two items, as the item screen sends them.
    void vende(const QString& modelo)
    {
        usa(modelo);
        // Quantities 1 and 2 at 2.50 give 2.50 + 5.00 = 7.50, the value fechamento() carries.
        // Changing one side without the other breaks the expected tapes.
        for (int n = 1; n <= 2; ++n) {
            ItemCupom i;
            i.numItem = n;
            i.codReduz = 100 + n;
            i.descricao = n == 1 ? QStringLiteral("PARAFUSO") : QStringLiteral("ARRUELA");
            i.unidade = QStringLiteral("PC");
            i.quantidade = M(n);
            i.precoUnit = M(2.5);
            i.totalItem = M(2.5 * n);
            // The code is printed at the end of the quantity line, so the EPSON tape shows 01
            // where the others show FF.
            i.codigoTributario = modelo == QLatin1String("EPSON") ? QStringLiteral("01") : QStringLiteral("FF");
            i.slot = 1;
            // Set on the first item alone; the second is registered on the coupon already open.
            i.abreCupom = n == 1;
            // A failed ASSERT leaves this helper only, not the test that called it, so the test
            // goes on and may report further failures.
            ASSERT_TRUE(RegistraItemCupom(modelo, sim(), i));
        }
    }
    static FechamentoCaixa fechamento(int fatModNf)
    {
        FechamentoCaixa f;
        // A reference into f, so the lines below fill the returned object and not a copy.
        FechamentoCupom& c = f.cupom;
        c.numNota = 812;
        c.codClifor = 77;
        c.fatModNf = fatModNf;
        c.filCidade = QStringLiteral("CAXIAS");
        c.vlrNota = c.valorNota = M(7.5);
        c.codVend1 = QStringLiteral("5");
        c.nomeVendedor = QStringLiteral("ANA");
        // The trailing spaces are part of the expected text, since the tape is compared exactly.
        c.textoParcelas = QStringLiteral("16/12/2026     7,50   ");
        c.destinatario = {QStringLiteral("JOSE DA SILVA"), QStringLiteral("12345678909"), QStringLiteral("ISENTO"),
                          QStringLiteral("RUA A"), QStringLiteral("10"), QStringLiteral("95000000"),
                          QStringLiteral("CENTRO"), QStringLiteral("CAXIAS"), QStringLiteral("RS")};
        c.itens = {{1, 101, QStringLiteral("PARAFUSO"), QStringLiteral("PC"), QStringLiteral("18,00"), M(1), M(2.5), M(2.5)},
                   {2, 102, QStringLiteral("ARRUELA"), QStringLiteral("PC"), QStringLiteral("18,00"), M(2), M(2.5), M(5)}};
        // The date of the mirror comes from this field and that of the tape from the simulated
        // clock; both are set to the same day.
        c.dataHoje = QStringLiteral("16/12/2026");
        f.fone = QStringLiteral("54 3222-1111");
        f.nomeConsumidor = QStringLiteral("JOSE");
        return f;
    }
    // Returns an empty string when the tape cannot be opened, so a run that printed nothing fails
    // the comparison rather than crashing.
    QString fita()
    {
        QFile f(sim().arquivoFita());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    /// The printer was sent `esperadas` in this order since call `antes`.
    void chamadasEmOrdem(qsizetype antes, const QStringList& esperadas)
    {
        // Looks for the expected calls as a subsequence: each must equal a logged entry exactly,
        // but other calls may lie between. For the log A, B, C the list A, C passes and C, A
        // fails.
        QStringList feitas;
        for (qsizetype k = antes; k < sim().chamadas().size(); ++k)
            feitas << sim().chamadas()[k];
        qsizetype de = 0;
        for (const QString& e : esperadas) {
            const qsizetype onde = feitas.indexOf(e, de);
            EXPECT_GE(onde, 0) << e.toStdString() << "\n" << feitas.join('\n').toStdString();
            // The search goes on after the match, so an entry cannot serve twice. When one is
            // missing the position stays, and the remaining ones are still looked for.
            de = onde < 0 ? de : onde + 1;
        }
    }
    std::function<void(int)> esperaAnterior_;
};

const QString kCabecalho = QStringLiteral("----------------------------------------\n");

// Builds one printed document. "CUPOM FISCAL" is padded to 22 characters and followed by
// "COO:000001" for number 1; then come the date and the lines, each with its own line break. An
// empty list adds no blank line.
QString documento(const char* titulo, int coo, const QStringList& linhas)
{
    return kCabecalho + QString::fromLatin1(titulo).leftJustified(22) + QStringLiteral("COO:%1\n").arg(coo, 6, 10, QLatin1Char('0')) +
           QStringLiteral("16/12/2026 10:30:00\n") + (linhas.isEmpty() ? QString() : linhas.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// What the two items of vende() print on the models that use the FF code; the EPSON test has its
// own list because of the 01.
const QStringList kItens = {QStringLiteral("001 000101 PARAFUSO"), QStringLiteral("    1.000 x 2,50 FF"),
                            QStringLiteral("002 000102 ARRUELA"), QStringLiteral("    2.000 x 2,50 FF"),
                            QStringLiteral("TOTAL R$ 7,50")};

} // namespace

// The tape of a sale on each model: the coupon with its payment and message,
// then the receipt the operator asked for (or none).
TEST_F(FechamentoCaixaEcf, FitaDeUmaVendaPorModelo)
{
    const QString sublinhado(47, QLatin1Char('_'));
    struct Caso {
        const char* nome;
        const char* modelo;
        int fatModNf;
        const char* pergunta;  ///< the receipt question
        bool sim;
        QString esperada;
    };
    // The sale number 812 is printed with seven digits. Both the line holding one space and the
    // space before the underline are part of the text.
    const QStringList recebemos = {QStringLiteral("RECEBEMOS A(S) MERCADORIA(S) CONSTANTE(S) NO"),
                                   QStringLiteral("CUPOM FISCAL Nro 0000812."),
                                   QStringLiteral("CAXIAS , ____ DE ______________ DE ______"), QStringLiteral(" "),
                                   QStringLiteral(" ") + sublinhado};
    // The Daruma coupon labels the customer's data, while the Bematech one below prints the same
    // name, address and document bare.
    const QStringList darumaCupom = kItens + QStringList{QStringLiteral("Dinheiro         7,50"),
                                                         QStringLiteral("CONSUMIDOR: 77 JOSE DA SILVA"),
                                                         QStringLiteral("ENDERECO: RUA A 10"),
                                                         QStringLiteral("CPF/CNPJ: 12345678909"),
                                                         QStringLiteral("16/12/2026     7,50   ")};
    const QStringList bemafiCupom = kItens + QStringList{QStringLiteral("Dinheiro         7,50"), QStringLiteral("JOSE DA SILVA"),
                                                         QStringLiteral("RUA A 10"), QStringLiteral("12345678909"),
                                                         QStringLiteral("16/12/2026     7,50   ")};
    // The question depends on installation as well as model: DARUMA345 with 7 asks for the
    // delivery receipt, FS600 with 1 for the additional coupon. Answering no leaves one document
    // on the tape; answering yes adds a second, numbered 2.
    const Caso casos[] = {
        {"daruma entrega sim", "DARUMA345", 7, "Emitir comprovante de entrega ?", true,
         documento("CUPOM FISCAL", 1, darumaCupom) +
             documento("COMPROVANTE VINCULADO", 2, recebemos + QStringList{QStringLiteral("JOSE")})},
        {"daruma entrega nao", "DARUMA345", 7, "Emitir comprovante de entrega ?", false,
         documento("CUPOM FISCAL", 1, darumaCupom)},
        {"daruma adicional", "FS600", 1, "Emitir cupom adicional ?", true,
         documento("CUPOM FISCAL", 1, darumaCupom) +
             documento("COMPROVANTE VINCULADO", 2,
                       {QStringLiteral("CLIENTE: 77 JOSE DA SILVA"), QStringLiteral("VENDEDOR: 5"),
                        QStringLiteral("CUPOM Nro 0000812"), QStringLiteral("VALOR R$           7,50")})},
        {"bemafi entrega sim", "BEMAFI32", 1, "Emitir comprovante de entrega ?", true,
         documento("CUPOM FISCAL", 1, bemafiCupom) +
             documento("COMPROVANTE VINCULADO", 2,
                       recebemos + QStringList{QStringLiteral("JOSE DA SILVA"), QStringLiteral("RUA A 10"),
                                               QStringLiteral("12345678909")})},
        {"bemafi entrega nao", "MP2100", 1, "Emitir comprovante de entrega ?", false,
         documento("CUPOM FISCAL", 1, bemafiCupom)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The tape file is appended to and the counter runs on, so both start afresh and each
        // coupon is again number 1.
        QFile::remove(sim().arquivoFita());
        sim().altera([](EstadoSimulado& e) { e.coo = 0; });
        vende(QString::fromLatin1(c.modelo));
        FechamentoCaixa f = fechamento(c.fatModNf);
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QString::fromLatin1(c.pergunta)), c.sim ? Botao::Sim : Botao::Nao);
        EXPECT_TRUE(FechaCupomCaixa(QString::fromLatin1(c.modelo), sim(), f));
        EXPECT_EQ(fita(), c.esperada);
    }
}

// EPSON: the coupon, then its mirror as a management report when the entry
// screen asks for it.
TEST_F(FechamentoCaixaEcf, FitaEpsonComEspelho)
{
    for (bool espelho : {true, false}) {
        SCOPED_TRACE(espelho ? "com espelho" : "sem espelho");
        QFile::remove(sim().arquivoFita());
        sim().altera([](EstadoSimulado& e) { e.coo = 0; });
        vende(QStringLiteral("EPSON"));
        FechamentoCaixa f = fechamento(1);
        f.imprimeEspelho = espelho;
        EXPECT_TRUE(FechaCupomCaixa(QStringLiteral("EPSON"), sim(), f));
        // The customer block appears here in reading order, with an empty line before the seller.
        const QStringList itensEpson = {QStringLiteral("001 000101 PARAFUSO"), QStringLiteral("    1.000 x 2,50 01"),
                                        QStringLiteral("002 000102 ARRUELA"), QStringLiteral("    2.000 x 2,50 01"),
                                        QStringLiteral("TOTAL R$ 7,50"), QStringLiteral("Dinheiro         7,50"),
                                        QStringLiteral("Dados Cliente :"), QStringLiteral("JOSE DA SILVA"),
                                        QStringLiteral("Cpf : 12345678909"), QStringLiteral("Endereco : RUA A"),
                                        QStringLiteral("Bairro : CENTRO"), QStringLiteral("Cidade : CAXIAS - Uf : RS"),
                                        QString(), QStringLiteral("Vendedor : ANA")};
        QString esperada = documento("CUPOM FISCAL", 1, itensEpson);
        // The mirror is a document of its own with number 2, but its heading quotes 000001, the
        // number of the coupon it repeats.
        if (espelho)
            esperada += documento("RELATORIO GERENCIAL", 2, LinhasEspelhoCupom(f, QStringLiteral("000001")));
        EXPECT_EQ(fita(), esperada);
    }
    const QStringList espelho = LinhasEspelhoCupom(fechamento(1), QStringLiteral("000001"));
    // Six heading lines, two for each of the two items and six closing lines: 6 + 4 + 6 = 16.
    ASSERT_EQ(espelho.size(), 16);
    EXPECT_EQ(espelho[1], QStringLiteral("Espelho Cupom Fiscal: 000001   -   Data: 16/12/2026"));
    // Items start at index 6 with two lines each, so index 9 is the second line of item 2: 2,00 x
    // 2,50 = 5,00.
    EXPECT_EQ(espelho[9], QStringLiteral("   2,00 PC               2,50    18,00            5,00"));
    EXPECT_EQ(espelho[13], QStringLiteral("Dinheiro  ") + QStringLiteral("              7,50"));
}

// A printer that stops answering clears the closing: nothing more is sent
// and the caller undoes the sale. A refused call is retried a bounded
// number of times before the operator is asked.
TEST_F(FechamentoCaixaEcf, ImpressoraQueNaoRespondeEncerraOFechamento)
{
    vende(QStringLiteral("BEMAFI32"));
    // Without a count the call keeps answering 0 until limpaFalhas(), so each retry fails as well.
    sim().falha(QStringLiteral("Bematech_FI_EfetuaFormaPagamento"), 0);
    FechamentoCaixa f = fechamento(89);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QString::fromLatin1(kPerguntaImpressoraNaoResponde)), Botao::Nao);
        EXPECT_FALSE(FechaCupomCaixa(QStringLiteral("BEMAFI32"), sim(), f));
    }
    // The log holds the bare name beside the form with arguments. count() matches whole entries,
    // so this counts attempts.
    EXPECT_EQ(sim().chamadas().count(QStringLiteral("Bematech_FI_EfetuaFormaPagamento")), kTentativasFechamento);
    EXPECT_FALSE(sim().chamadas().join(' ').contains(QStringLiteral("TerminaFechamento")));
    // The coupon stays open on the printer after the closing gives up, and undoing it is left to
    // the caller.
    EXPECT_TRUE(sim().estado().cupomAberto);

    sim().limpaFalhas();
    // The second way to fail: the printer is off, so here it is no single call that is refused.
    sim().altera([](EstadoSimulado& e) { e.ligada = false; });
    const qsizetype antes = sim().chamadas().size();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer(), Botao::Nao);
        EXPECT_FALSE(FechaCupomCaixa(QStringLiteral("DARUMA345"), sim(), f));
    }
    // Looks only at entries logged since the printer went off; not even the call that starts the
    // closing may be among them.
    for (qsizetype k = antes; k < sim().chamadas().size(); ++k)
        EXPECT_FALSE(sim().chamadas()[k].contains(QStringLiteral("Fechamento"))) << sim().chamadas()[k].toStdString();
}

// The raw-command, SWEDA and SCHALTER models on the same sale.
TEST_F(FechamentoCaixaEcf, ModelosDeComandos)
{
    struct Caso {
        const char* modelo;
        int fatModNf;
        QStringList esperadas;  ///< calls that must appear, in order
    };
    // The same 7.50 takes a different shape on each model: 750 for SCHALTER30, twelve digits after
    // the form's place for SWEDA, fourteen digits for BEMATECH. BEMATECH also sends the form's
    // name in a command of its own before the payment.
    const Caso casos[] = {
        {"SCHALTER30", 72, {"ecfPagamento(0,00,750,0)", "ecfImpLinha(Destinatario:)", "ecfImpLinha(77  JOSE DA SILVA)",
                            "ecfImpLinha(54 3222-1111  CAXIAS  RS)", "ecfFimTrans()", "ecfLineFeed(1,9)"}},
        {"SWEDA", 1, {"SWEDA <ESC>.1001000000000750}", "SWEDA <ESC>.12}"}},
        {"BEMATECH", 89, {"FormataTX <ESC>|32|A|0000|<ESC>", "FormataTX <ESC>|71|Dinheiro|<ESC>", "FormataTX <ESC>|72|01|00000000000750| |<ESC>"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        const qsizetype antes = sim().chamadas().size();
        usa(QString::fromLatin1(c.modelo));
        // The open coupon is written straight into the simulated state instead of being sold. The
        // quantity is in thousandths and the price in cents, so 3000 and 250 make 3 x 2.50 = 7.50.
        sim().altera([](EstadoSimulado& e) {
            e.cupomAberto = true;
            e.itens = {{QStringLiteral("1"), QStringLiteral("PARAFUSO"), QStringLiteral("01"), 3000, 250, 0, false}};
        });
        FechamentoCaixa f = fechamento(c.fatModNf);
        // No choice from the closing screen is applied here, so the amount received, which
        // SCHALTER30 pays with, is set by hand.
        f.valorRecebido = M(7.5);
        EXPECT_TRUE(FechaCupomCaixa(QString::fromLatin1(c.modelo), sim(), f));
        chamadasEmOrdem(antes, c.esperadas);
        EXPECT_FALSE(sim().estado().cupomAberto);
    }
}

// The closing screen's choice is what the printer is paid with: its form by
// name (or its place for SWEDA), the amount received for SCHALTER30, the
// customer block as edited there.
TEST_F(FechamentoCaixaEcf, PagamentoDaFormaEscolhidaNoFechamento)
{
    ResultadoFechamentoCaixa r;
    r.textoForma = QStringLiteral("Cartao");
    // Counted from zero: position 1 is "Cartao", which SWEDA receives as 02.
    r.posicaoForma = 1;
    r.letraForma = QStringLiteral("B");
    // Deliberately different from the sale's 7.50. SCHALTER30 must send 1000, while the other
    // models are expected to pay 7.50.
    r.valorRecebido = M(10);
    // Only these four fields are given; the Bematech message shows them in place of the name,
    // address and document of fechamento().
    r.clienteBloco = {{QStringLiteral("Nome"), QStringLiteral("MARIA EDITADA")}, {QStringLiteral("Cgc"), QStringLiteral("999")},
                      {QStringLiteral("Endereco"), QStringLiteral("RUA B")}, {QStringLiteral("Numero"), QStringLiteral("7")}};
    struct Caso {
        const char* modelo;
        QStringList esperadas;  ///< calls that must appear, in order
    };
    // EPSON gets the amount with three decimals, so 7.50 goes out as 7500 with a 3 after it.
    const Caso casos[] = {
        {"BEMAFI32", {"Bematech_FI_EfetuaFormaPagamento(Cartao,          7,50)",
                      "Bematech_FI_TerminaFechamentoCupom(MARIA EDITADA\nRUA B 7\n999\n16/12/2026     7,50   )"}},
        {"DARUMA345", {"Daruma_FI_EfetuaFormaPagamentoDescricaoForma(Cartao,          7,50,)"}},
        {"EPSON", {"EPSON_Fiscal_Pagamento(1,7500,3,Cartao,)"}},
        {"SWEDA", {"SWEDA <ESC>.1002000000000750}"}},
        {"SCHALTER30", {"ecfPagamento(0,00,1000,0)", "ecfImpLinha(77  MARIA EDITADA)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        const qsizetype antes = sim().chamadas().size();
        vende(QString::fromLatin1(c.modelo));
        FechamentoCaixa f = fechamento(89);
        AplicaFechamentoCaixa(f, r);
        DialogosRoteiro d;
        const QString modelo = QString::fromLatin1(c.modelo);
        // These two models ask about a further receipt even with installation 89; the other three
        // have no question scripted.
        if (modelo == QLatin1String("DARUMA345") || modelo == QLatin1String("SCHALTER30"))
            d.mensagem(Casa::qualquer(), Botao::Nao);  // the extra receipt
        EXPECT_TRUE(FechaCupomCaixa(modelo, sim(), f));
        chamadasEmOrdem(antes, c.esperadas);
        EXPECT_FALSE(sim().estado().cupomAberto);
    }
    // No choice (the closing not shown): cash, as before.
    FechamentoCaixa f = fechamento(89);
    // A default result must leave the closing as it was: no form is set and the customer is not
    // blanked.
    AplicaFechamentoCaixa(f, ResultadoFechamentoCaixa());
    EXPECT_TRUE(f.forma.isEmpty());
    EXPECT_EQ(f.cupom.destinatario.nome, QStringLiteral("JOSE DA SILVA"));
}

// SCHALTER30 gives the closing screen the open coupon's total in place of
// a list of forms; a printer that answers an error says it and gives none.
TEST_F(FechamentoCaixaEcf, Schalter30DaOValorAPagar)
{
    usa(QStringLiteral("SCHALTER30"));
    // 3 x 2.50 = 7.50 and 1.5 x 1000.00 = 1500.00, so the coupon's total is 1507.50. The
    // fractional quantity makes sure the thousandths are counted.
    sim().altera([](EstadoSimulado& e) {
        e.cupomAberto = true;
        e.itens = {{QStringLiteral("1"), QStringLiteral("PARAFUSO"), QStringLiteral("01"), 3000, 250, 0, false},
                   {QStringLiteral("2"), QStringLiteral("ARRUELA"), QStringLiteral("01"), 1500, 100000, 0, false}};
    });
    EXPECT_EQ(impressoraAtual().valorAPagarCupom(), M(1507.5));
    sim().altera([](EstadoSimulado& e) { e.ligada = false; });
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QStringLiteral("Erro 01")), Botao::Ok);
    EXPECT_FALSE(impressoraAtual().valorAPagarCupom());
    EXPECT_EQ(r.pendentes(), 0);
    // Switched on again so that the missing value below comes from the model and not from the
    // printer being off.
    sim().altera([](EstadoSimulado& e) { e.ligada = true; });
    usa(QStringLiteral("SCHALTER2"));
    EXPECT_FALSE(impressoraAtual().valorAPagarCupom());  // that model leaves the amount as the sale's
}

// The EPSON mirror of a 100-item sale: two lines per item between the heading and the totals.
TEST_F(FechamentoCaixaEcf, EspelhoDeCemItens)
{
    // Calls the line builder directly, so no coupon is sold and nothing is printed.
    FechamentoCaixa f = fechamento(1);
    f.cupom.itens.clear();
    for (int n = 1; n <= 100; ++n)
        f.cupom.itens.push_back({n, n, QStringLiteral("PRODUTO %1").arg(n), QStringLiteral("UN"), QStringLiteral("18,00"),
                                 M(1), M(1.5), M(1.5)});
    const QStringList l = LinhasEspelhoCupom(f, QStringLiteral("000042"));
    EXPECT_EQ(l.size(), 6 + 200 + 6);
    EXPECT_EQ(l[6], QStringLiteral("0001 000001 PRODUTO 1"));
    // Item n starts at index 6 + 2 x (n - 1), which is 204 for n = 100. The item number is padded
    // to four digits and the product code to six.
    EXPECT_EQ(l[204], QStringLiteral("0100 000100 PRODUTO 100"));
}
