// The invoice screen's coupon items on each model, as the simulated printer
// records the calls.

#include "ecf_fixture.h"
#include "pos/cupom_itens_ecf.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Sends coupon items to a simulated fiscal printer and compares, model by model, the exact calls
// it records. Each test resets the simulator's state, drops the calls made so far, acts through
// RegistraItemCupom, CancelaItemCupom or CancelaCupomNota, and then reads the new calls and the
// resulting items. The fixture keeps a mark in the call list, so every look returns just what came
// after the one before. Refusals are armed by call name and their messages answered by a script.
// The till's own variant hangs on a global switch that must be off for the other tests.
class CupomItens : public teste::EstacaoEcf {
protected:
    /// The calls with arguments made since the last look (the bare names
    /// the simulator records beside them left out).
    QStringList chamadas()
    {
        QStringList r;
        const QStringList& todas = sim().chamadas();
        // Starts at the mark left by the last look. A call without parentheses is kept if it is a
        // raw command, recognised by its FormataTX or SWEDA prefix.
        for (qsizetype k = visto_; k < todas.size(); ++k)
            if (todas[k].contains(QLatin1Char('(')) || todas[k].startsWith(QLatin1String("FormataTX ")) ||
                todas[k].startsWith(QLatin1String("SWEDA ")))
                r << todas[k];
        // The mark moves past the skipped names too, so calling this and ignoring the result
        // clears what the set-up sent.
        visto_ = todas.size();
        return r;
    }
    qsizetype visto_ = 0;
};

Moeda M(double v) { return Moeda::deDouble(v); }

// An item made to strain the formats: a description longer than most fields, a unit of three
// letters, a price of four decimals and a customer number with spaces around it that must not
// reach the printer. Item number 1 opens the coupon unless the test says otherwise.
ItemCupom item(int numero, const char* codigo)
{
    ItemCupom i;
    i.numItem = numero;
    i.codReduz = 123;
    i.descricao = QStringLiteral("PARAFUSO SEXTAVADO ZINCADO 3/8 X 2 POLEGADAS");
    i.unidade = QStringLiteral("PCT");
    i.quantidade = M(1.5);
    i.precoUnit = M(19.9999); // cut, never rounded, where the model cuts
    i.vlrDescit = M(1.5);
    i.descitPv = QStringLiteral("V");
    i.tipoDescIt = QStringLiteral("V");
    i.totalItem = M(28.49);
    i.cgcCliente = QStringLiteral(" 12345678000199 ");
    i.codigoTributario = QString::fromLatin1(codigo);
    i.slot = 2;
    i.abreCupom = numero == 1;
    return i;
}

} // namespace

// The arguments are value, width, decimals and whether to cut. Without the cut 19.9999 at two
// places rounds to 20,00; with it, at three places, it stays 19,999. The width pads on the left,
// and 0 pads nothing.
TEST(TextoDecimalCupom, FormatosDeValor)
{
    EXPECT_EQ(TextoDecimal(M(19.99), 0, 2, true), QStringLiteral("19,99"));
    EXPECT_EQ(TextoDecimal(M(19.999), 8, 3), QStringLiteral("  19,999"));
    EXPECT_EQ(TextoDecimal(M(19.9999), 8, 3, true), QStringLiteral("  19,999"));
    EXPECT_EQ(TextoDecimal(M(19.9999), 6, 2), QStringLiteral(" 20,00"));
    EXPECT_EQ(TextoDecimal(M(0.5), 7, 3), QStringLiteral("  0,500"));
}

TEST_F(CupomItens, ChamadasDeCadaModelo)
{
    const QString esc = QStringLiteral("<ESC>");
    struct Caso {
        const char* modelo;
        const char* codigo;
        QStringList esperadas;
    };
    // The price of 19.9999 shows each model's treatment: SCHALTER2 prints it rounded as 20,00,
    // DARUMA345 and MP2100 cut it to 19,999, EPSON takes 19999 with 3 decimals and BEMATECH 1999
    // cents. The description is cut to 30 characters for SCHALTER2, to 29 for DARUMA345 and
    // MP2100, and to 26 plus a two-letter unit for BEMATECH, whose value discount goes as 0000
    // outside the till.
    const Caso casos[] = {
        {"SCHALTER2",
         "2",
         {"ecfVendaItem(PARAFUSO SEXTAVADO ZINCADO 3/8  1,50 x  20,00,2849,2)", "ecfDescItem(0,Desconto,150)"}},
        {"DARUMA345",
         "17,00",
         {"Daruma_FI_AbreCupom(12345678000199)",
          "Daruma_FI_VendeItem(000123,PARAFUSO SEXTAVADO ZINCADO 3/,17,00,F,1,500,3,19,999,$,1,50)"}},
        {"MP2100",
         "03",
         {"Bematech_FI_AbreCupom(12345678000199)",
          "Bematech_FI_VendeItem(000123,PARAFUSO SEXTAVADO ZINCADO 3/,03,F,1,500,3,19,999,$,1,50)"}},
        {"EPSON",
         "T1",
         {"EPSON_Fiscal_Abrir_Cupom(12345678000199,,,,1)",
          "EPSON_Fiscal_Vender_Item(000123,PARAFUSO SEXTAVADO ZINCADO 3/8 X 2 POLEGADAS,1500,3,PC,19999,3,T1,1)",
          "EPSON_Fiscal_Desconto_Acrescimo_Item(150,2,1,0)"}},
        {"BEMATECH",
         "FF",
         {"FormataTX <ESC>|00|<ESC>",
          "FormataTX <ESC>|09|0000000000123|PARAFUSO SEXTAVADO ZINCADO PC|FF|0001500|00001999|0000|<ESC>"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        // A coupon left open by the previous model would change the calls of the next, so each
        // case starts from a fresh state.
        sim().altera([](EstadoSimulado& e) { e = EstadoSimulado(); });
        chamadas();
        EXPECT_TRUE(RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), item(1, c.codigo)));
        EXPECT_EQ(chamadas(), c.esperadas);
        EXPECT_EQ(sim().estado().itens.size(), 1);
    }
    // Models that register no items send nothing.
    for (const char* m : {"SCHALTER30", "FS345", "FS300", "REMOTO"}) {
        // These still return true: having nothing to send is not a refusal, and the caller may go
        // on with the invoice.
        EXPECT_TRUE(RegistraItemCupom(QString::fromLatin1(m), sim(), item(1, "F ")));
        EXPECT_TRUE(chamadas().isEmpty()) << m;
    }
}

TEST_F(CupomItens, DescontosPercentuaisEItensSeguintes)
{
    // Item 2 comes without the opening flag, so the coupon is marked open in the simulator by
    // hand.
    ItemCupom i = item(2, "03");
    i.tipoDescIt = QStringLiteral("P");
    i.descitPv = QStringLiteral("P");
    i.vlrDescit = M(10);
    sim().altera([](EstadoSimulado& e) { e.cupomAberto = true; });
    // BEMATECH: item 2 opens nothing; "P" sends the hundredths
    EXPECT_TRUE(RegistraItemCupom(QStringLiteral("BEMATECH"), sim(), i));
    // The 10 % travels as 1000, that is 10.00 without its separator, in the field that carried
    // 0000 for a value discount.
    EXPECT_EQ(chamadas(), QStringList{QStringLiteral(
                              "FormataTX <ESC>|09|0000000000123|PARAFUSO SEXTAVADO ZINCADO PC|03|0001500|00001999|1000|<ESC>")});
    // SCHALTER2: 10 % of the item's bases, in cents
    i.slot = 1;
    EXPECT_TRUE(RegistraItemCupom(QStringLiteral("SCHALTER2"), sim(), i));
    // 10 % of the item total of 28.49 is 2.849, sent as 285 cents.
    EXPECT_EQ(chamadas().last(), QStringLiteral("ecfDescItem(0,Desconto,285)"));
    // Daruma and EPSON: a percentage reaches the call as zero
    EXPECT_TRUE(RegistraItemCupom(QStringLiteral("FS600"), sim(), i));
    EXPECT_TRUE(chamadas().last().endsWith(QStringLiteral(",%,0,00)")));
    EXPECT_TRUE(RegistraItemCupom(QStringLiteral("EPSON"), sim(), i));
    // The last argument is 1 for a percentage, where the value discount in the test above sent 0.
    EXPECT_EQ(chamadas().last(), QStringLiteral("EPSON_Fiscal_Desconto_Acrescimo_Item(000,2,1,1)"));
}

TEST_F(CupomItens, ChamadaRecusadaParaOItem)
{
    struct Caso {
        const char* modelo;
        const char* chamada;
        int retorno;
        QStringList mensagens;
        bool itemEnviado;
    };
    // The forced return code comes back in most of the messages, as 7, 9 or -2. BEMATECH is
    // refused at its first FormataTX, the opening, so its item command never goes out; the
    // SCHALTER2 discount is refused after the item was already sent.
    const Caso casos[] = {
        {"SCHALTER2", "ecfVendaItem", 7, {"7"}, true},
        {"SCHALTER2", "ecfDescItem", 9, {"9"}, true},
        {"DARUMA345", "Daruma_FI_VendeItem", 0, {"Erro na venda do tem:0"}, true},
        {"DARUMA345", "Daruma_FI_AbreCupom", 0, {"Erro na abertura do cupom: 0"}, true},
        {"BEMAFI32", "Bematech_FI_VendeItem", -2, {"Erro na venda do item:-2"}, true},
        {"EPSON", "EPSON_Fiscal_Vender_Item", 1, {"Erro ao registrar item no cupom!!!", "*"}, true},
        {"BEMATECH", "FormataTX", 1, {"Ocorreu o erro número 1"}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + " " + c.chamada);
        // the Daruma opening error is shown and the item goes on
        const bool soAbertura = QLatin1String(c.chamada) == QLatin1String("Daruma_FI_AbreCupom");
        // The opening refusal is tried with the coupon already open in the simulator, so the item
        // that follows has a coupon to enter.
        sim().altera([&](EstadoSimulado& e) {
            e = EstadoSimulado();
            e.cupomAberto = soAbertura;
        });
        // Clears the refusal of the previous case before arming this one, so each case has a
        // single call failing.
        sim().limpaFalhas();
        sim().falha(QString::fromLatin1(c.chamada), c.retorno);
        chamadas();
        DialogosRoteiro r;
        // The asterisk accepts whatever the message says; EPSON shows a second one after its own
        // error, and its text is not compared.
        for (const QString& m : c.mensagens)
            r.mensagem(m == QLatin1String("*") ? Casa::qualquer() : Casa::texto(m), Botao::Ok);
        const bool aceito = RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), item(1, "2"));
        // Every refusal makes the registration fail except the opening one, which is shown and
        // passed over.
        EXPECT_EQ(aceito, soAbertura);
        // Looks for the item command in any model's spelling; |09| is the one in BEMATECH's raw
        // commands.
        bool enviou = false;
        for (const QString& ch : chamadas())
            enviou = enviou || ch.contains(QLatin1String("VendeItem")) || ch.contains(QLatin1String("Vender_Item")) ||
                     ch.contains(QLatin1String("|09|")) || ch.contains(QLatin1String("ecfVendaItem"));
        EXPECT_EQ(enviou, c.itemEnviado);
    }
    // Leaves no armed refusal behind in the simulator.
    sim().limpaFalhas();
}

TEST_F(CupomItens, CupomAbrePeloPrimeiroItemDoDocumentoEItemCancelado)
{
    struct Caso {
        const char* modelo;
        const char* abertura; ///< the opening call's start; empty: the model opens by itself
        const char* cancela;
    };
    // The cancelling call names the item by its place in the coupon, four digits wide for
    // SCHALTER2 and BEMATECH and plain for the others.
    const Caso casos[] = {
        {"SCHALTER2", "", "ecfCancItemDef(0002,)"},
        {"DARUMA345", "Daruma_FI_AbreCupom", "Daruma_FI_CancelaItemGenerico(2)"},
        {"BEMAFI32", "Bematech_FI_AbreCupom", "Bematech_FI_CancelaItemGenerico(2)"},
        {"EPSON", "EPSON_Fiscal_Abrir_Cupom", "EPSON_Fiscal_Cancelar_Item(2)"},
        {"BEMATECH", "FormataTX <ESC>|00|", "FormataTX <ESC>|31|0002|<ESC>"},
    };
    auto abriu = [](const QStringList& ch, const char* abertura) {
        return std::any_of(ch.begin(), ch.end(), [&](const QString& c) { return c.startsWith(QLatin1String(abertura)); });
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        sim().altera([](EstadoSimulado& e) { e = EstadoSimulado(); });
        chamadas();
        // A document whose first item is number 5 (sizes, deleted items)
        // still opens its coupon; its second item opens nothing.
        ItemCupom primeiro = item(5, "2");
        // Needed because item() raises the flag for number 1 alone, and this document starts at 5.
        primeiro.abreCupom = true;
        ASSERT_TRUE(RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), primeiro));
        const QStringList doPrimeiro = chamadas();
        ASSERT_TRUE(RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), item(6, "2")));
        const QStringList doSegundo = chamadas();
        // An empty opening text means there is no opening call to look for in that model.
        if (*c.abertura) {
            EXPECT_TRUE(abriu(doPrimeiro, c.abertura));
            EXPECT_FALSE(abriu(doSegundo, c.abertura));
        }
        // The 2 is a position in the coupon, not the document's number: the items were 5 and 6,
        // and the one cancelled must be the second sent, itens[1].
        EXPECT_TRUE(CancelaItemCupom(QString::fromLatin1(c.modelo), sim(), 2));
        EXPECT_EQ(chamadas(), QStringList{QString::fromLatin1(c.cancela)});
        ASSERT_EQ(sim().estado().itens.size(), 2);
        EXPECT_TRUE(sim().estado().itens[1].cancelado);
        EXPECT_FALSE(sim().estado().itens[0].cancelado);
    }
    // A refusal is told where the model tells it.
    sim().falha(QStringLiteral("FormataTX"), 1);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Ocorreu erro no Cancelamento do item"), Botao::Ok);
    // A refused cancellation returns false after its message, unlike the models below that have
    // nothing to send and return true.
    EXPECT_FALSE(CancelaItemCupom(QStringLiteral("BEMATECH"), sim(), 1));
    sim().limpaFalhas();
    EXPECT_TRUE(CancelaItemCupom(QStringLiteral("FS300"), sim(), 1));
}

// The coupon left open by a cancelled invoice is cancelled as each model
// takes it; a model outside the table has nothing sent.
TEST_F(CupomItens, CupomDaNotaCanceladaPorModelo)
{
    struct Caso {
        const char* modelo;
        bool cancela;
    };
    // The two models marked false still report success, but their coupon stays open and the
    // simulator receives nothing.
    const Caso casos[] = {{"SCHALTER2", true}, {"BEMATECH", true}, {"DARUMA345", true}, {"FS600", true},
                          {"BEMAFI32", true},  {"EPSON", true},    {"FS300", false},    {"SCHALTER30", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        // Makes the model the station's own as well, besides passing it to the call.
        usa(QString::fromLatin1(c.modelo));
        // One open coupon holding one item, flagged as the last document, so that there is
        // something for the cancellation to act on.
        sim().altera([](EstadoSimulado& e) {
            e = EstadoSimulado();
            e.cupomAberto = true;
            e.ultimoECupom = true;
            e.itens = {{QStringLiteral("1"), QStringLiteral("PRODUTO"), QStringLiteral("T01"), 1000, 500, 0, false}};
        });
        chamadas();
        EXPECT_TRUE(CancelaCupomNota(QString::fromLatin1(c.modelo), sim()));
        EXPECT_EQ(sim().estado().cupomAberto, !c.cancela);
        EXPECT_EQ(sim().estado().cuponsCancelados, c.cancela ? 1 : 0);
        if (!c.cancela)
            EXPECT_TRUE(chamadas().isEmpty());
    }
    // A refusal of the raw-command model shows its code and closes the port.
    usa(QStringLiteral("BEMATECH"));
    sim().altera([](EstadoSimulado& e) { e.cupomAberto = true; });
    // The 7 armed here must return at the end of the message.
    sim().falha(QStringLiteral("FormataTX"), 7, 1);
    // Counts the simulator's full list, because FechaPorta is recorded as a bare name and
    // chamadas() would leave it out.
    const qsizetype antes = sim().chamadas().size();
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf8("Ocorreu o erro número no Cancelamento do Cupom 7")), Botao::Ok);
    EXPECT_FALSE(CancelaCupomNota(QStringLiteral("BEMATECH"), sim()));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_TRUE(sim().chamadas().mid(antes).contains(QStringLiteral("FechaPorta")));
    // The refused command must not change the coupon, which remains open.
    EXPECT_TRUE(sim().estado().cupomAberto);
}

// The till's item calls: SCHALTER30 and SWEDA send theirs (SWEDA's cents
// quirk and its discount command always), BEMATECH takes a value discount,
// a percentage discount reaches the Daruma, BEMAFI32 and EPSON calls with
// its value, EPSON's empty unit is "It".
TEST_F(CupomItens, ItensDoCaixa)
{
    // Turns on the till's rules for this test and turns them off when it ends, even by an early
    // exit. Left on, they would break the tests above, where SCHALTER30 sends nothing and BEMATECH
    // drops a value discount.
    struct Restaura {
        Restaura() { RegistroDoCaixa() = true; }
        ~Restaura() { RegistroDoCaixa() = false; }
    } caixa;
    // A short item whose total is quantity times price before the discount, so the expected
    // amounts can be worked out by hand. The type goes to both discount fields.
    auto caneta = [](const char* tipo, double desconto, double quantidade, double preco) {
        ItemCupom i = item(1, "01");
        i.descricao = QStringLiteral("CANETA AZUL");
        i.unidade = QStringLiteral("UN");
        i.quantidade = M(quantidade);
        i.precoUnit = M(preco);
        i.totalItem = M(quantidade * preco);
        i.tipoDescIt = i.descitPv = QString::fromLatin1(tipo);
        i.vlrDescit = M(desconto);
        return i;
    };
    struct Caso {
        const char* nome;
        const char* modelo;
        ItemCupom item;
        QStringList esperadas;  ///< the item's calls (the opening left out)
    };
    // Without a unit the EPSON call must carry It in its place.
    ItemCupom semUnidade = caneta("P", 10, 2, 1.5);
    semUnidade.unidade.clear();
    semUnidade.codigoTributario = QStringLiteral("T1");
    // For SWEDA, 3 x 1.115 sends the price cut to 111 and the total of 3.345 as 334, not the 333
    // that three times 1.11 would give. For SCHALTER30, 2.5 x 1.999 is 4.9975, whose 10 % goes as
    // 50 cents. BEMATECH tells the discounts apart by width: 0.30 takes eight digits, 00000030,
    // and 10 % four, 1000.
    const Caso casos[] = {
        {"bematech valor", "BEMATECH", caneta("V", 0.30, 2, 1.5),
         {"FormataTX <ESC>|09|0000000000123|CANETA AZUL" + QString(15, QLatin1Char(' ')) + " UN|01|0002000|00000150|00000030|<ESC>"}},
        {"bematech percentual", "BEMATECH", caneta("P", 10, 2, 1.5),
         {"FormataTX <ESC>|09|0000000000123|CANETA AZUL" + QString(15, QLatin1Char(' ')) + " UN|01|0002000|00000150|1000|<ESC>"}},
        {"sweda terceira casa 5", "SWEDA", caneta("V", 0, 3, 1.115),
         {"SWEDA <ESC>.0100000000001230003000000000111000000000334CANETA AZUL          UN 01}",
          "SWEDA <ESC>.02          000000000000001}"}},
        {"sweda sem desconto", "SWEDA", caneta("V", 0, 2, 1.5),
         {"SWEDA <ESC>.0100000000001230002000000000150000000000300CANETA AZUL          UN 01}",
          "SWEDA <ESC>.02          000000000000001}"}},
        {"schalter30", "SCHALTER30", caneta("P", 10, 2.5, 1.999),
         {"ecfVenda_Item(0000000000123," + QStringLiteral("CANETA AZUL").leftJustified(63) + ",002,500,000000199,2)",
          "ecfDescItem(0,Desconto,50)"}},
        {"daruma percentual", "DARUMA345", caneta("P", 10, 2, 1.5),
         {"Daruma_FI_VendeItem(000123,CANETA AZUL,01,F,2,000,3,1,500,%,10,00)"}},
        {"bemafi percentual", "BEMAFI32", caneta("P", 10, 2, 1.5),
         {"Bematech_FI_VendeItem(000123,CANETA AZUL,01,F,2,000,3,1,500,%,10,00)"}},
        {"epson percentual sem unidade", "EPSON", semUnidade,
         {"EPSON_Fiscal_Vender_Item(000123,CANETA AZUL,2000,3,It,1500,3,T1,1)",
          "EPSON_Fiscal_Desconto_Acrescimo_Item(1000,2,1,1)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        usa(QString::fromLatin1(c.modelo));
        // Besides clearing the state, gives the simulated printer one rate to hold, which the
        // other tests do without.
        sim().altera([](EstadoSimulado& e) { e = EstadoSimulado(); e.aliquotas = {{QStringLiteral("1800"), false}}; });
        ItemCupom i = c.item;
        i.abreCupom = true;
        EXPECT_TRUE(RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), i));
        // The first registration opens the coupon and its calls are dropped here; the same item
        // sent again then shows its own commands alone.
        chamadas();
        // The coupon open, the same item again shows only its own calls.
        i.abreCupom = false;
        EXPECT_TRUE(RegistraItemCupom(QString::fromLatin1(c.modelo), sim(), i));
        QStringList feitas;
        // Status queries of the Bematech library surround the sale and are left out, so the table
        // lists just the commands that sell.
        for (const QString& f : chamadas())
            if (!f.startsWith(QLatin1String("Bematech_FI_Verifica")) && !f.startsWith(QLatin1String("Bematech_FI_Retorno")))
                feitas << f;
        EXPECT_EQ(feitas, c.esperadas);
        // Both registrations must have entered the coupon, not just the one whose calls were
        // compared.
        EXPECT_EQ(sim().estado().itens.size(), 2);
    }
}
