// The closing of the invoice screen's coupon on each model, as the simulated
// printer records the calls.

#include "ecf_fixture.h"
#include "pos/fechamento_cupom_ecf.h"
#include "pos/impressora_fiscal.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Converts the test amounts, some of which have more than two decimals on purpose.
Moeda M(double v) { return Moeda::deDouble(v); }

// Puts an open coupon directly into the simulated printer, closes it with FechaCupomEcf and
// compares the calls that were sent. cupomAberto() marks where the log stands, and chamadas()
// returns what came after that mark and moves it on, so the order in which the two are called
// matters.
class FechamentoCupomEcf : public teste::EstacaoEcf {
protected:
    void SetUp() override
    {
        EstacaoEcf::SetUp();
        esperaAnterior_ = esperaEcf();
        // Pauses are collected instead of slept. The function captures this fixture, so TearDown
        // has to put the old one back before the object is gone.
        esperaEcf() = [this](int ms) { esperas_ << ms; };
    }
    void TearDown() override
    {
        esperaEcf() = esperaAnterior_;
        sim().limpaFalhas();
        EstacaoEcf::TearDown();
    }
    /// A coupon open on the printer with one item of 19.99.
    void cupomAberto()
    {
        // The whole state is replaced, which also drops payments and an open coupon left by the
        // model tested before. The item is 1.000 x 19.99, held as 1000 thousandths and 1999 cents.
        sim().altera([](EstadoSimulado& e) {
            e = EstadoSimulado();
            e.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cartao")};
            e.cupomAberto = true;
            e.itens.append({QStringLiteral("000123"), QStringLiteral("PARAFUSO"), QStringLiteral("01"), 1000, 1999, 0,
                            false});
        });
        // Calls made earlier, such as those of selecting the model, are left out of the next look.
        visto_ = sim().chamadas().size();
    }
    /// The calls with arguments made since the last look.
    QStringList chamadas()
    {
        QStringList r;
        const QStringList& todas = sim().chamadas();
        // The log also has entries without arguments, which are skipped; the raw-command models
        // are recognised by their prefix. The escape character is made readable so that expected
        // texts can be written plainly.
        for (qsizetype k = visto_; k < todas.size(); ++k)
            if (todas[k].contains(QLatin1Char('(')) || todas[k].startsWith(QLatin1String("FormataTX ")))
                r << QString(todas[k]).replace(QChar(27), QStringLiteral("<ESC>"));
        // Reading consumes: a second look right away returns an empty list, so a test that needs
        // the calls twice must keep the result.
        visto_ = todas.size();
        return r;
    }

    static FechamentoCupom fechamento()
    {
        FechamentoCupom f;
        f.numNota = 4521;
        f.codClifor = 77;
        f.fatModNf = 1;
        f.filCidade = QStringLiteral("CAXIAS");
        // The two totals have a third decimal on purpose, to tell rounding from cutting. SCHALTER2
        // is expected to send 2000, BEMATECH 1999 and EPSON 19999.
        f.valorNota = M(19.995);
        f.vlrNota = M(19.999);
        f.baseIcmsTributada = M(19.99);
        f.valorIcms = M(3.6);
        f.codVend1 = QStringLiteral("5");
        f.nomeVendedor = QStringLiteral("ANA");
        f.textoParcelas = QStringLiteral("A VISTA  19,99   ");
        f.destinatario = {QStringLiteral("JOSE DA SILVA"), QStringLiteral("12345678909"), QStringLiteral("ISENTO"),
                          QStringLiteral("RUA A"), QStringLiteral("10"), QStringLiteral("95000000"),
                          QStringLiteral("CENTRO"), QStringLiteral("CAXIAS"), QStringLiteral("RS")};
        f.itens = {{1, 123, QStringLiteral("PARAFUSO"), QStringLiteral("PC"), QStringLiteral("18,00"), M(1), M(19.99),
                    M(19.99)}};
        f.dataHoje = QStringLiteral("16/12/2026");
        // Names a form other than cash, so the expected lists show who uses it: BEMATECH pays with
        // "Cartao", while DARUMA345, MP2100 and EPSON send "Dinheiro".
        f.formaPagamento = [](Moeda) { return QStringLiteral("Cartao"); };
        return f;
    }

    QList<int> esperas_;
    std::function<void(int)> esperaAnterior_;
    // Position in the log up to which calls have been looked at; shared by cupomAberto() and
    // chamadas().
    qsizetype visto_ = 0;
};

} // namespace

TEST_F(FechamentoCupomEcf, ChamadasDeCadaModelo)
{
    const QString recebemos = QStringLiteral("RECEBEMOS A(S) MERCADORIA(S) CONSTANTE(S) NO");
    const QString sublinhado = QStringLiteral("_______________________________________________");
    struct Caso {
        const char* modelo;
        QStringList perguntas;  ///< answered Sim, in order
        QStringList esperadas;
    };
    // BEMATECH takes the message as one text with line breaks inside and pads the client code to
    // 000077, where SCHALTER2 sends a call per line and prints 77.
    const QString mensagemBematech =
        QStringLiteral("Base Icms:      19,99  Valor Icms:       3,60\r\nVendedor: 5\r\nDestinatario:\r\n000077  JOSE DA "
                       "SILVA\r\nCGC:12345678909  IE:ISENTO\r\nRUA A 10  95000000\r\nCENTRO  CAXIAS  RS\r\nA VISTA  19,99   ");
    // Complete lists, so an extra call fails the test as much as a missing one. Small differences
    // between models are intended: DARUMA345 gets the street with its number and MP2100 the street
    // alone. EPSON's message takes its lines last first, from the instalments back to the
    // customer's name.
    const Caso casos[] = {
        {"SCHALTER2",
         {"Emitir comprovante de entrega ?"},
         {"ecfPagCancPag(0,VALOR PAGO,2000,1,0)", "ecfImpLinha(Base Icms:      19,99  Valor Icms:       3,60)",
          "ecfImpLinha(Vendedor: 5)", "ecfImpLinha(Destinatario:)", "ecfImpLinha(77  JOSE DA SILVA)",
          "ecfImpLinha(CGC:12345678909  IE:ISENTO)", "ecfImpLinha(RUA A 10  95000000)",
          "ecfImpLinha(CENTRO  CAXIAS  RS)", "ecfImpLinha(A VISTA  19,99   )", "ecfFimTrans()", "ecfImpCab(0)",
          "ecfInicCupomNFiscal(1)", "ecfImpLinha(COMPROVANTE DE ENTREGA)", "ecfImpLinha(" + recebemos + ")",
          "ecfImpLinha(CUPOM FISCAL Nro 0004521)", "ecfImpLinha(CAXIAS , ____ DE _________________ DE ______)",
          "ecfImpLinha( )", "ecfImpLinha(" + sublinhado + ")", "ecfImpLinha(JOSE DA SILVA)", "ecfFimTrans()",
          "ecfLineFeed(1,10)"}},
        {"BEMATECH",
         {"Emitir comprovante de entrega ?"},
         {"FormataTX <ESC>|32|A|0000|<ESC>", "FormataTX <ESC>|71|Cartao|<ESC>",
          "FormataTX <ESC>|72|02|00000000001999| |<ESC>", "FormataTX <ESC>|34|" + mensagemBematech + "|<ESC>",
          "FormataTX <ESC>|66|Cartao|<ESC>",
          "FormataTX <ESC>|67|" + recebemos +
              "\nCUPOM FISCAL Nro 0004521\nCAXIAS , ____ DE _________________ DE ______\n \n" + sublinhado +
              "\nJOSE DA SILVA|<ESC>",
          "FormataTX <ESC>|21|<ESC>"}},
        {"DARUMA345",
         {"Emitir comprovante de entrega ?"},
         {"Daruma_FI_IniciaFechamentoCupom(D,%,0000)", "Daruma_FI_EfetuaFormaPagamento(Dinheiro,         20,00)",
          "Daruma_FI_IdentificaConsumidor(JOSE DA SILVA,RUA A 10,12345678909)",
          "Daruma_FI_TerminaFechamentoCupom(A VISTA  19,99   )",
          "Daruma_FI_AbreComprovanteNaoFiscalVinculado(Dinheiro,         20,00,4521)",
          "Daruma_FI_UsaComprovanteNaoFiscalVinculado(" + recebemos +
              "\nCUPOM FISCAL Nro 0004521\nCAXIAS , ____ DE ______________ DE ______\n\n" + sublinhado +
              "\nJOSE DA SILVA)"}},
        {"MP2100",
         {},
         {"Bematech_FI_IniciaFechamentoCupom(D,%,0000)", "Bematech_FI_EfetuaFormaPagamento(Dinheiro,         20,00)",
          "Bematech_FI_TerminaFechamentoCupom(JOSE DA SILVA\nRUA A\n12345678909\nA VISTA  19,99   )"}},
        {"EPSON",
         {"Deseja imprimir Relatório Gerencial (Espelho documento) ???"},
         {"EPSON_Fiscal_Pagamento(1,19999,3,Dinheiro,)",
          "EPSON_Fiscal_Imprimir_Mensagem(A VISTA  19,99   ,Vendedor : ANA,Cidade : CAXIAS - Uf : RS,Bairro : CENTRO - "
          "Cep : 95000000,Endereco : RUA A, 10,Cpf : 12345678909,Dados Cliente :,JOSE DA SILVA)",
          "EPSON_Fiscal_Fechar_Cupom(1,0)", "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(1)",
          "EPSON_NaoFiscal_Imprimir_Linha(" + QString(55, QLatin1Char('-')) + ")",
          "EPSON_NaoFiscal_Imprimir_Linha(Espelho Cupom Fiscal: 000000   -   Data: 16/12/2026)",
          "EPSON_NaoFiscal_Imprimir_Linha(" + QString(55, QLatin1Char('-')) + ")",
          "EPSON_NaoFiscal_Imprimir_Linha(Item Codigo Descricao)",
          "EPSON_NaoFiscal_Imprimir_Linha(Qtd     Un   Vl Unitario (R$)     ST       Vl Item (R$))",
          "EPSON_NaoFiscal_Imprimir_Linha(" + QString(55, QLatin1Char('-')) + ")",
          "EPSON_NaoFiscal_Imprimir_Linha(0001 000123 PARAFUSO)",
          "EPSON_NaoFiscal_Imprimir_Linha(   1,00 PC              19,99    18,00           19,99)",
          "EPSON_NaoFiscal_Imprimir_Linha(" + QString(55, QLatin1Char('-')) + ")",
          QString::fromUtf8("EPSON_NaoFiscal_Imprimir_Linha(NÃO É DOCUMENTO FISCAL)"),
          "EPSON_NaoFiscal_Imprimir_Linha(Total                         20,00)",
          "EPSON_NaoFiscal_Imprimir_Linha(Dinheiro                      20,00)",
          "EPSON_NaoFiscal_Imprimir_Linha(" + QString(55, QLatin1Char('-')) + ")",
          "EPSON_NaoFiscal_Imprimir_Linha(Vendedor : ANA)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        // The model is selected before the coupon is set up, because cupomAberto() resets the
        // state and marks the log.
        usa(QString::fromLatin1(c.modelo));
        cupomAberto();
        DialogosRoteiro r;
        // The answers are scripted before the closing starts, since it asks its questions while it
        // runs. MP2100 has none.
        for (const QString& p : c.perguntas)
            r.mensagem(Casa::contem(p), Botao::Sim);
        EXPECT_TRUE(FechaCupomEcf(QString::fromLatin1(c.modelo), sim(), fechamento()));
        EXPECT_EQ(chamadas(), c.esperadas);
        // the coupon is closed on the printer, paid once
        EXPECT_FALSE(sim().estado().cupomAberto);
        EXPECT_EQ(sim().estado().pagamentos.size(), 1);
    }
    // Taken over the five models together: there is a single pause, of 1500 ms.
    EXPECT_EQ(esperas_, QList<int>{1500});
    // For these models the closing reports success without sending a call that has arguments. They
    // are not selected with usa(); the name passed in decides.
    for (const char* m : {"SCHALTER30", "FS345", "REMOTO"}) {
        EXPECT_TRUE(FechaCupomEcf(QString::fromLatin1(m), sim(), fechamento()));
        EXPECT_TRUE(chamadas().isEmpty()) << m;
    }
}

TEST_F(FechamentoCupomEcf, DestinatarioSemVendedorEInstalacao96)
{
    usa(QStringLiteral("SCHALTER2"));
    FechamentoCupom f = fechamento();
    f.codVend1.clear();
    // Filled by both callbacks, so it shows which of them ran and in what order.
    QStringList ordem;
    f.linhaPlacaKilo = [&] {
        ordem << QStringLiteral("placa");
        return QStringLiteral("Placa: ABC1234  Km: 900");
    };
    f.confirmaDestinatario = [&] {
        // This look consumes the log, so the call counted here is no longer in the list read after
        // the closing.
        ordem << QString::number(chamadas().size());  // calls sent before the consumer was asked
        DestinatarioCupom d;
        d.nome = QStringLiteral("CONSUMIDOR DIGITADO");
        return d;
    };
    cupomAberto();
    {
        DialogosRoteiro r;
        // The answer is no, so the delivery receipt stays out of the calls checked below.
        r.mensagem(Casa::qualquer(), Botao::Nao);
        FechaCupomEcf(QStringLiteral("SCHALTER2"), sim(), f);
    }
    // the plate dialog, then the consumer before any recipient line
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("placa"), QStringLiteral("1")}));
    const QStringList enviadas = chamadas();
    EXPECT_TRUE(enviadas.contains(QStringLiteral("ecfImpLinha(Placa: ABC1234  Km: 900)")));
    EXPECT_TRUE(enviadas.contains(QStringLiteral("ecfImpLinha(77  CONSUMIDOR DIGITADO)")));

    // installation 96: no plate dialog; the carrier's plate and volumes instead of the instalments
    f.fatModNf = 96;
    f.placaTransportadora = QStringLiteral("XYZ9876");
    f.qtVolume = QStringLiteral("3");
    f.especVolu = QStringLiteral("CX");
    f.marca = QStringLiteral("KRV");
    f.pesoBrut = QStringLiteral("10,5");
    f.pesoLiqui = QStringLiteral("9");
    ordem.clear();
    cupomAberto();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer(), Botao::Nao);
        FechaCupomEcf(QStringLiteral("SCHALTER2"), sim(), f);
    }
    // Only the plate is looked for, since the consumer callback may still add its own entry to the
    // list.
    EXPECT_FALSE(ordem.contains(QStringLiteral("placa")));
    const QStringList linhas96 = chamadas();
    EXPECT_TRUE(linhas96.contains(QStringLiteral("ecfImpLinha(Placa: XYZ9876  QTD: 3  CX)")));
    EXPECT_TRUE(linhas96.contains(QStringLiteral("ecfImpLinha(MARCA: KRV  PB:: 10,5  PL:: 9)")));
    EXPECT_FALSE(linhas96.contains(QStringLiteral("ecfImpLinha(A VISTA  19,99   )")));
}

TEST_F(FechamentoCupomEcf, ValoresEMensagensNosLimites)
{
    // BEMATECH: the message is cut at 492 characters
    usa(QStringLiteral("BEMATECH"));
    FechamentoCupom f = fechamento();
    // Long enough to pass the limit by itself, whatever the lines before it add.
    f.textoParcelas = QString(600, QLatin1Char('9'));
    cupomAberto();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer(), Botao::Nao);
        FechaCupomEcf(QStringLiteral("BEMATECH"), sim(), f);
    }
    for (const QString& c : chamadas())
        if (c.contains(QLatin1String("|34|")))
            EXPECT_EQ(c.size(), QStringLiteral("FormataTX <ESC>|34||<ESC>").size() + kTamanhoMensagemBematech);

    // EPSON: digits with exactly three decimals, cut; a leading zero below one
    usa(QStringLiteral("EPSON"));
    // The last value shows the cut: 1234.5678 becomes 1234567, where rounding would give 1234568.
    // 0.5 becomes 0500 and not 500.
    const std::pair<double, const char*> valores[] = {{19.99, "19990"}, {0.5, "0500"}, {1234.5678, "1234567"}};
    for (const auto& [valor, texto] : valores) {
        f = fechamento();
        f.vlrNota = M(valor);
        cupomAberto();
        // Without items the coupon has no total of its own, so the amount sent has to come from
        // vlrNota.
        sim().altera([](EstadoSimulado& e) { e.itens.clear(); });
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("Espelho")), Botao::Nao);
        FechaCupomEcf(QStringLiteral("EPSON"), sim(), f);
        // The payment is the first call of the EPSON closing.
        EXPECT_EQ(chamadas().first(), QStringLiteral("EPSON_Fiscal_Pagamento(1,%1,3,Dinheiro,)").arg(QLatin1String(texto)));
    }
}

TEST_F(FechamentoCupomEcf, RecusasDaImpressora)
{
    // EPSON: each failure shows its message and the printer's text, and the closing goes on
    usa(QStringLiteral("EPSON"));
    cupomAberto();
    // The last argument limits the failure to one call, and 5 is what that call answers.
    sim().falha(QStringLiteral("EPSON_Fiscal_Imprimir_Mensagem"), 5, 1);
    sim().falha(QStringLiteral("EPSON_NaoFiscal_Abrir_Relatorio_Gerencial"), 5, 1);
    {
        DialogosRoteiro r;
        // Each failure brings two messages, the closing's own text and then the printer's, so the
        // script has two entries per failure with the mirror question between them.
        r.mensagem(Casa::texto(QStringLiteral("Erro ao imprimir mensagem ECF EPSON")), Botao::Ok)
            .mensagem(Casa::qualquer(), Botao::Ok)
            .mensagem(Casa::contem(QStringLiteral("Espelho")), Botao::Sim)
            .mensagem(Casa::texto(QString::fromUtf8("Erro ao efetuar abertura de relatório gerencial ECF EPSON")), Botao::Ok)
            .mensagem(Casa::qualquer(), Botao::Ok);
        // Failing to print the message or the mirror does not count against the closing, which
        // still returns true.
        EXPECT_TRUE(FechaCupomEcf(QStringLiteral("EPSON"), sim(), fechamento()));
    }
    const QStringList epson = chamadas();
    EXPECT_TRUE(epson.contains(QStringLiteral("EPSON_Fiscal_Fechar_Cupom(1,0)")));
    // The report could not be opened, so no mirror lines may follow although the operator asked
    // for it.
    EXPECT_FALSE(epson.last().startsWith(QLatin1String("EPSON_NaoFiscal_Imprimir_Linha")));

    // Daruma: a refused call is sent again only while the operator says so
    usa(QStringLiteral("FS600"));
    cupomAberto();
    // Two refusals against two answers: yes sends the payment again, and no after the second
    // refusal ends the closing with false. Hence exactly two payment calls in the log.
    sim().falha(QStringLiteral("Daruma_FI_EfetuaFormaPagamento"), 0, 2);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromLatin1(kPerguntaImpressoraNaoResponde)), Botao::Sim)
            .mensagem(Casa::texto(QString::fromLatin1(kPerguntaImpressoraNaoResponde)), Botao::Nao);
        EXPECT_FALSE(FechaCupomEcf(QStringLiteral("FS600"), sim(), fechamento()));
    }
    const QStringList daruma = chamadas();
    EXPECT_EQ(daruma.count(QStringLiteral("Daruma_FI_EfetuaFormaPagamento(Dinheiro,         20,00)")), 2);
    EXPECT_FALSE(daruma.last().contains(QLatin1String("Terminar")));
    // Giving up leaves the coupon open, as at the till.
    EXPECT_TRUE(sim().estado().cupomAberto);

    // BEMATECH: a form the printer does not know pays under code 01, once
    usa(QStringLiteral("BEMATECH"));
    // Also clears away the coupon that the Daruma part left open.
    cupomAberto();
    FechamentoCupom f = fechamento();
    // An empty name stands for a form that cannot be matched with those of the printer.
    f.formaPagamento = [](Moeda) { return QString(); };
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Forma de Pagamento Nao Encontrada na BEMATECH ")), Botao::Ok)
            .mensagem(Casa::qualquer(), Botao::Nao);
        FechaCupomEcf(QStringLiteral("BEMATECH"), sim(), f);
    }
    const QStringList bematech = chamadas();
    // filter() picks the payment commands out of the log; comparing with a list of one proves that
    // the message does not lead to a second payment.
    EXPECT_EQ(bematech.filter(QStringLiteral("|72|")), QStringList{QStringLiteral("FormataTX <ESC>|72|01|00000000001999| |<ESC>")});
}
