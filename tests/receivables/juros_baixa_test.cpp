// The dialogs around a settlement: late-payment interest (the daily rate to
// four places, the total in cents, full, partial, "Baixa Total" and "Sem
// Juros", the ways out), the cheque forecast's checks in order, and the
// authentication strip and second copies, page by page, with the counter
// raised under its lock.
#include "baixa_fixture.h"
#include "support/moeda_teste.h"

#include "print/motor_fixture.h"
#include "receivables/autenticacao.h"
#include "receivables/cheque_cartao.h"
#include "receivables/juros_baixa.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::kHojeBaixa;

namespace {

using krav::teste::m;
// Four places are needed to see the daily rate: at two, 0.0010 and 0.0007 would both read 0.00.
QString t(Moeda v) { return QString::number(v.paraDouble(), 'f', 4); }

class JurosBaixa : public teste::EmpresaBaixa {};

// Drops spaces from the right end only. The left margin is part of what the printed rows are
// checked for, so trimmed() would hide an error there. A row of nothing but spaces becomes an
// empty string.
QString semBrancosNoFim(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

TEST(JurosBaixaCalculo, TaxaDiariaFatorETotal)
{
    struct Caso {
        double valor, taxaMes;
        int dias;
        const char *taxaDiaria, *fator, *total, *juros;
    };
    // The daily rate is the monthly one over 30, rounded to four places before it is multiplied by
    // the days. 3% gives 0.0010, so ten days make 1.0100 and 250 becomes 252.50. 2% gives
    // 0.000667, rounded to 0.0007, so thirty days make 1.0210 and 100 becomes 102.10, not 102.00.
    // With zero days the total equals the value.
    const Caso casos[] = {
        {250, 3.00, 10, "0.0010", "1.0100", "252.5000", "2.5000"},
        {100, 2.00, 30, "0.0007", "1.0210", "102.1000", "2.1000"},
        {250, 3.00, 15, "0.0010", "1.0150", "253.7500", "3.7500"},
        {33.33, 3.00, 0, "0.0010", "1.0000", "33.3300", "0.0000"},
    };
    for (const Caso& c : casos) {
        const CalculoJuros r = calculaJuros(m(c.valor), m(c.taxaMes), c.dias);
        EXPECT_EQ(t(r.taxaDiaria), c.taxaDiaria);
        EXPECT_EQ(t(r.fator), c.fator);
        EXPECT_EQ(t(r.total), c.total);
        EXPECT_EQ(t(r.juros), c.juros);
    }
}

TEST_P(JurosBaixa, PrincipalEJurosDoQueSePaga)
{
    struct Caso {
        const char* nome;
        int fat;
        double aPagar;
        bool baixaTotal;
        bool semJuros;
        double principal, juros;
    };
    // The debt is 250 plus 2.50 of interest. Paying 260 still settles 250 and 2.50. Paying 101 is
    // split by the factor: 101 / 1.01 = 100 of principal and 1 of interest. With "Baixa Total",
    // 251 settles the whole 250 and the 1 left over is interest. "Sem Juros" books no interest,
    // and its principal stops at 250 even when 252.50 is paid.
    const Caso casos[] = {
        {"paga o total", 1, 252.50, false, false, 250, 2.50},
        {"paga acima do total", 1, 260, false, false, 250, 2.50},
        {"paga em parte: juros na proporcao", 1, 101, false, false, 100, 1},
        {"paga em parte com Baixa Total", 1, 251, true, false, 250, 1},
        {"Sem Juros abaixo do valor", 1, 200, false, true, 200, 0},
        {"Sem Juros no total", 1, 252.50, false, true, 250, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        BaixaJurosLogica j;
        // Value, days, rate and today's date have to be set before abre(), which works out the
        // total and offers it as the amount to pay.
        j.valor = m(250);
        j.diasDuplicata = 10;
        j.taxaMes = m(3);
        j.hoje = kHojeBaixa;
        j.abre();
        EXPECT_EQ(t(j.total), QStringLiteral("252.5000"));
        EXPECT_EQ(j.aPagar, j.total);
        // The amount is changed between entering and leaving the field, because it is on leaving
        // that the dialog decides whether to show "Baixa Total".
        j.entraAPagar();
        j.aPagar = m(c.aPagar);
        j.saiAPagar();
        // The box appears strictly between the bare value and the total. 251 shows it; 101 and 200
        // are below, while 252.50 and 260 already cover the interest.
        EXPECT_EQ(j.baixaTotalVisivel, c.aPagar > 250 && c.aPagar < 252.5);
        if (c.baixaTotal)
            j.marcaBaixaTotal(true);
        // Each case takes one way out. Both fill the result read below, so the result has to be
        // read after the call.
        ASSERT_TRUE(c.semJuros ? j.semJuros() : j.ok());
        EXPECT_EQ(j.resultado.principal, m(c.principal));
        EXPECT_EQ(j.resultado.juros, m(c.juros));
    }
}

TEST_P(JurosBaixa, DiasDaDataDePagamentoERecusas)
{
    // 112: five days ahead of today on ten overdue are fifteen days.
    contexto().FatModNf = 112;
    BaixaJurosLogica j;
    j.valor = m(250);
    j.diasDuplicata = 10;
    j.taxaMes = m(3);
    j.hoje = kHojeBaixa;
    j.abre();
    EXPECT_TRUE(j.dataEditavel);
    j.dataPagamento = kHojeBaixa.addDays(5);
    j.saiData();
    // Fifteen days at 0.0010 make a factor of 1.0150, and 250 × 1.0150 = 253.75.
    EXPECT_EQ(j.dias, QStringLiteral("15"));
    EXPECT_EQ(t(j.total), QStringLiteral("253.7500"));
    // A date before today changes nothing; the change follows what is handed.
    j.dataPagamento = kHojeBaixa.addDays(-1);
    j.saiData();
    EXPECT_EQ(j.dias, QStringLiteral("15"));
    j.recebido = m(300);
    EXPECT_TRUE(j.saiRecebido());
    // 300 - 253.75 = 46.25, which also shows that the refused date left the total as it was.
    EXPECT_EQ(j.troco, m(46.25));

    // 51 hides "Sem Juros"; with no rate "OK" is refused, and Escape is the
    // way out: the settlement ends without a result.
    contexto().FatModNf = 51;
    // The monthly rate is left out on purpose, so the first refusal is about the rate.
    BaixaJurosLogica z;
    z.valor = m(100);
    z.diasDuplicata = 20;
    z.hoje = kHojeBaixa;
    z.abre();
    EXPECT_FALSE(z.semJurosVisivel);
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QStringLiteral("A Taxa Mensal deve ser informada!")), Botao::Ok);
    EXPECT_FALSE(z.ok());
    // After opening, the rate is corrected in the dialog's own field, not in the input that abre()
    // read. With a rate present, ok() goes on to the amount, and an empty one brings the second
    // message.
    z.taxa = m(3);
    z.aPagar = Moeda();
    r.mensagem(Casa::texto(QStringLiteral("O Valor Recebido deve ser informado!")), Botao::Ok);
    EXPECT_FALSE(z.ok());
    EXPECT_EQ(r.pendentes(), 0);
    z.desiste();
    EXPECT_TRUE(z.desistiu);
}

TEST_P(JurosBaixa, ChequeConferidoNaOrdem)
{
    InformaPrevCaixaLogica l(banco());
    l.prepara(1, 9, 7, 4711, QStringLiteral("000123"), QStringLiteral("D1"), QStringLiteral("0"), m(100), kHojeBaixa);
    EXPECT_EQ(l.nomeCliente, QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(l.cheque.loja, 3);
    EXPECT_EQ(l.cheque.vencimento, kHojeBaixa);
    l.cheque.conta = QStringLiteral("1234");
    l.cheque.agencia = QStringLiteral("0001");
    // Account and agency are the two fields filled in by hand; the others stay as prepara() left
    // them. This copy is the complete cheque from which each case starts, so what one case removes
    // does not carry over to the next.
    const ChequeCartao completo = l.cheque;
    struct Caso {
        const char* mensagem;
        std::function<void(ChequeCartao&)> tira;
    };
    // The rows follow the order of the checks. Three of them also clear a field that is checked
    // later, such as the account along with the bank, so the expected message proves which check
    // comes first. A cheque number made of spaces counts as missing.
    const Caso casos[] = {
        {"Banco não selecionado!!!", [](ChequeCartao& c) { c.banco = 0; c.conta.clear(); }},
        {"Numero do cheque não selecionado!!!", [](ChequeCartao& c) { c.numCheque = QStringLiteral("  "); c.valor = Moeda(); }},
        {"Documento não selecionado!!!", [](ChequeCartao& c) { c.documento.clear(); }},
        {"Conta não selecionado!!!", [](ChequeCartao& c) { c.conta.clear(); c.agencia.clear(); }},
        {"Agencia não selecionado!!!", [](ChequeCartao& c) { c.agencia.clear(); }},
        {"Vencimento não selecionado!!!", [](ChequeCartao& c) { c.vencimento = QDate(); }},
        {"Valor não pode ser zero ou não selecionado!!!", [](ChequeCartao& c) { c.valor = Moeda(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        l.cheque = completo;
        c.tira(l.cheque);
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        EXPECT_FALSE(l.confirma());
        EXPECT_EQ(r.pendentes(), 0);
    }
    // Only zero is refused: a negative value passes.
    l.cheque = completo;
    l.cheque.valor = m(-5);
    EXPECT_TRUE(l.confirma());
    // Nothing is written by the dialog itself.
    EXPECT_EQ(conta("Cheque"), 0);
}

TEST(Autenticacao, LinhaDeQuarentaColunasEVias)
{
    teste::MotorTeste mt;
    MotorImpressao& mo = mt.motor;
    DadosAutenticacao d;
    d.nomeLoja = QStringLiteral("LOJA");
    d.nomeFilial = QStringLiteral("MATRIZ CENTRO");
    d.valorBaixa = m(250);
    d.juros = m(2.5);
    // The part after the hyphen is what the two-part coupon prints as "PARC:B".
    d.duplicataBaixa = QStringLiteral("4711-B");
    // The blanks around the operator are deliberate: the strip for 51 has to end in a plain "7".
    d.operador = QStringLiteral(" 7 ");
    d.nota = 4711;
    d.duplicata = QStringLiteral("4711-B");
    d.valor = m(250);
    d.vencimento = QDate(2024, 2, 10);
    d.saldo = m(125.5);
    d.taxaMes = m(3);
    d.cliente = 7;
    d.nome = QStringLiteral("JOSE DA SILVA");
    const QDate dia(2024, 1, 5);
    struct Caso {
        int fat;
        QString linha1;
    };
    // The amount is settlement plus interest, 250 + 2.50 = 252,50. Model 51 prints the
    // authentication number 42, while 167 prints the duplicate there. That longer text ends at
    // column 39, so a blank and the operator would need column 41 and fall off the strip. Model
    // 182 leaves the row empty but still sets up the page of 5 by 40.
    const Caso casos[] = {
        {51, QStringLiteral("    LOJA 42 RC 05/01/2024    252,50 7")},
        // The strip has 40 columns: what passes them is not printed.
        {167, QStringLiteral("    LOJA 4711-B RC 05/01/2024    252,50")},
        {182, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        EscreveAutenticacao(mo, d, c.fat, 42, dia);
        EXPECT_EQ(mo.QtdLinhasPagina, 5);
        EXPECT_EQ(mo.QtdColunasPagina, 40);
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(1)), c.linha1);
    }

    // 167: the two-part coupon, each line twice.
    EscreveSegundaVia(mo, d, 167);
    // A half of 36 columns followed by three blanks puts the bar at column 40, the same place as
    // in the separator rows (39 blanks and the bar). The two halves and the six characters between
    // them make 78 columns, the width compared for the dashed row.
    const auto dupla = [](const QString& s) { return s + QStringLiteral("   |  ") + s; };
    const QString separador = QString(39, QLatin1Char(' ')) + QLatin1Char('|');
    EXPECT_EQ(mo.QtdLinhasPagina, 22);
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(3)), semBrancosNoFim(dupla(QStringLiteral("MATRIZ CENTRO").leftJustified(36))));
    EXPECT_EQ(mo.textoLinha(4).left(78), dupla(QString(36, QLatin1Char('-'))));
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(5)), dupla(QStringLiteral("PEDIDO: 004711 PARC:B VLR:   250,00")));
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(7)), dupla(QStringLiteral("JOSE DA SILVA").leftJustified(28) + QStringLiteral("  000007")));
    // The late charge is shown per day: 3% a month over 30 days is 0,10%.
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(9)), dupla(QStringLiteral("VCTO:10/02/2024 JURO ATRASO:0,10% AD")));
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(11)),
              semBrancosNoFim(dupla(QString(13, QLatin1Char(' ')) + QStringLiteral("Autenticacao") + QString(11, QLatin1Char(' ')))));
    // These rows carry the bar alone, which keeps the cut line running between the printed ones.
    // It stops at row 16; row 17 is blank.
    for (int l : {6, 8, 10, 12, 16})
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(l)), separador) << l;
    EXPECT_EQ(semBrancosNoFim(mo.textoLinha(17)), QString());

    // The booklet coupon: without an address the store's part starts at 18;
    // 51 and 112 add the card line.
    struct Carne {
        int fat;
        bool endereco;
        int loja;
        QString cartao;
    };
    // The third column is the row where the store's part begins with its own client line. An
    // address pushes it from 18 to 20.
    const Carne carnes[] = {
        {182, false, 18, QString()},
        {51, false, 18, QStringLiteral(" * FACA VOCE TAMBEM O SEU CARTAO LOJA *")},
        {182, true, 20, QString()},
    };
    for (const Carne& c : carnes) {
        SCOPED_TRACE(c.fat);
        // A copy, so that the address filled in for one case does not stay for the following ones.
        DadosAutenticacao e = d;
        if (c.endereco) {
            e.endereco = QStringLiteral("RUA B");
            e.cep = QStringLiteral("13170000");
            e.bairro = QStringLiteral("JARDIM DAS FLORES ALTAS");
            e.cidade = QStringLiteral("SUMARE");
            e.estado = QStringLiteral("SP");
        }
        EscreveSegundaVia(mo, e, c.fat);
        EXPECT_EQ(mo.QtdLinhasPagina, 36);
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(3)), QStringLiteral("MATRIZ CENTRO"));
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(4)), QStringLiteral("CARNE DE PAGAMENTO"));
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(5)), QStringLiteral("CLIENTE:  7"));
        if (c.endereco) {
            // The district is cut to 14 characters, which turns "JARDIM DAS FLORES ALTAS" into
            // "JARDIM DAS FLO".
            EXPECT_EQ(semBrancosNoFim(mo.textoLinha(8)), QStringLiteral("13170000-JARDIM DAS FLO-SUMARE-SP"));
        }
        // The client part's rows are counted back from the store's part: the value is at 18 - 9 =
        // 9, or 20 - 9 = 11 with an address. The card line is two rows further down and
        // "RECEBIMENTO" five. The value printed is the balance, 125,50, not the duplicate's 250.
        const int valor = c.loja - 9;
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(valor)), QStringLiteral("VALOR.......:     125,50"));
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(valor + 2)), c.cartao);
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(valor + 5)), QString(12, QLatin1Char(' ')) + QStringLiteral("RECEBIMENTO"));
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(c.loja)), QStringLiteral("CLIENTE:  7"));
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(c.loja - 1)), QString());
        // The address takes two rows in the store's part as well, so its value is at 18 + 4 = 22
        // without one and at 20 + 6 = 26 with one.
        EXPECT_EQ(semBrancosNoFim(mo.textoLinha(c.loja + (c.endereco ? 6 : 4))), QStringLiteral("VALOR.......:     125,50"));
    }
}

TEST_P(JurosBaixa, ImprimirAutenticacaoTomaONumeroSobTrava)
{
    teste::MotorTeste mt;
    mt.motor.ModoImpressao = QLatin1Char('T');
    mt.motor.DestinoImpressao = QLatin1Char('I');
    // The printer port is a file in the test's folder, so what is sent to the printer can be read
    // back below.
    mt.motor.PortaImpressora = mt.caminho(QStringLiteral("saida.prn"));
    mt.motor.CodigoCompactacao = MotorImpressao::Normal;
    ImprAutenticacaoLogica l(banco());
    l.dados.filial = 1;
    l.dados.nomeLoja = QStringLiteral("LOJA");
    l.dados.valorBaixa = m(10);
    l.hoje = QDate(2024, 1, 5);
    contexto().FatModNf = 182;
    // 182 prints an empty strip and still moves the counter.
    ASSERT_TRUE(l.imprime(mt.motor));
    EXPECT_EQ(l.numeroAutenticacao, 42);
    // The number is read back from the table as well as from the object, since the next print has
    // to continue from the stored one.
    EXPECT_EQ(banco().escalar("SELECT Nro_Autent FROM CRECFG WHERE Filial = 1").toInt(), 42);
    // The same object prints again under another model, so the model has to be read at each print
    // and the number goes on from 42 to 43.
    contexto().FatModNf = 148;
    ASSERT_TRUE(l.imprime(mt.motor));
    EXPECT_EQ(l.numeroAutenticacao, 43);
    // The amount is right-aligned in ten columns: five blanks before "10,00", where the longer
    // "252,50" above has four.
    EXPECT_TRUE(teste::MotorTeste::le(mt.caminho(QStringLiteral("saida.prn"))).contains("LOJA 43 RC 05/01/2024     10,00"));
    // A second copy takes no number.
    l.escolha = 1;
    ASSERT_TRUE(l.imprime(mt.motor));
    EXPECT_EQ(banco().escalar("SELECT Nro_Autent FROM CRECFG WHERE Filial = 1").toInt(), 43);
}

KRAV_NOS_DOIS_MOTORES(JurosBaixa);
