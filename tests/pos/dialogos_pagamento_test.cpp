// The closing screen's small dialogs: their rules as tables, then each
// window driven through the scripted dialogs, on both engines where they
// read the database.

#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"
#include "core/contexto.h"
#include "pos/baixa_entrada_caixa.h"
#include "pos/dialogos_pagamento.h"
#include "pos/frente_caixa.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>
#include <QApplication>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using krav::teste::m;

// Fills a box by its object name. ASSERT_TRUE leaves just this helper, so after a missing box the
// calling script still goes on, with the test already marked as failed.
void preenche(QDialog& d, const char* nome, const QString& v)
{
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
    ASSERT_TRUE(e) << nome;
    e->setText(v);
}
void clica(QDialog& d, const char* nome)
{
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(nome));
    ASSERT_TRUE(b) << nome;
    b->click();
}
QString texto(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text(); }

// Covers the window-free rules: the adding machine's running total and the split of a card sale.
TEST(DialogosPagamento, CalculadoraEParcelasDoCartao)
{
    Calculadora c;
    c.total = m(10);
    // The product goes into the total but the tape shows the first value alone: 10 + 2.50 x 3 -
    // 1.00 x 1 = 16.50, while the tape reads 2,50 and 1,00. The last argument set to true
    // subtracts.
    c.soma(m(2.5), m(3), false);
    c.soma(m(1), m(1), true);
    EXPECT_EQ(c.total, m(16.5));
    EXPECT_EQ(c.fita, (QStringList{"      2,50 +", "      1,00 -"}));
    c.zera();
    EXPECT_EQ(c.total, Moeda());

    struct Caso {
        double valor;
        int n;
        std::vector<double> esperado;
    };
    // Each part is cut down to the cent and the first takes what is left. 100 in 3 gives 33.33
    // each and 33.34 first; 10 in 6 gives 1.66 each, 9.96 in all, so the first gets 1.70. Zero
    // instalments give an empty list.
    for (const Caso& k : {Caso{100, 3, {33.34, 33.33, 33.33}}, Caso{10, 6, {1.70, 1.66, 1.66, 1.66, 1.66, 1.66}},
                          Caso{50, 1, {50}}, Caso{50, 0, {}}}) {
        std::vector<Moeda> e;
        for (double x : k.esperado)
            e.push_back(m(x));
        EXPECT_EQ(ParcelasCartaoCredito(m(k.valor), k.n), e) << k.valor << " em " << k.n;
    }
}

// The adding machine through its window: the buttons, then "Fechar".
TEST(DialogosPagamento, CalculoNaJanela)
{
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TFoCalculo"), [](QDialog& d) {
        preenche(d, "Valor1", "2,50");
        preenche(d, "Valor2", "3");
        clica(d, "btMais");
        // Posting puts the multiplier back to 1, which is why the next posting fills Valor1 alone:
        // 100 + 7.50 - 1.00 = 106.50.
        EXPECT_EQ(texto(d, "Valor2"), "1");
        preenche(d, "Valor1", "1");
        clica(d, "btMenos");
        EXPECT_EQ(texto(d, "Total"), "106,50");
        // Closing by reject still hands back the total, as the check on MostraCalculo below
        // expects; there is no cancelled result here.
        d.reject();
        return d.result();
    });
    EXPECT_EQ(MostraCalculo(m(100)), m(106.5));
}

/// A key to the box that has the focus, with the text it types.
void tecla(Qt::Key k, const QString& t = QString())
{
    // The event goes straight to the focused widget and is handled before sendEvent returns, so
    // the next line already sees its effect. The window must therefore be shown and active
    // beforehand.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}
// Each character travels as event text with an unknown key code, which is enough for a line edit
// to insert it. "+" and "-" have meaning as keys and are sent by tecla with their own codes.
void digita(const QString& t)
{
    for (QChar c : t)
        tecla(Qt::Key_unknown, QString(c));
}
// Without a focused widget the name is empty, so a lost focus shows up as a failed comparison.
QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

// The adding machine by keyboard only: "+" and "-" typed in either box
// post the value, the arrows walk between the boxes, Enter on a button
// presses it.
TEST(DialogosPagamento, CalculoPeloTeclado)
{
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TFoCalculo"), [](QDialog& d) {
        d.show();
        d.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(foco(), "Valor1");
        digita("2,50");
        tecla(Qt::Key_Down);
        EXPECT_EQ(foco(), "Valor2");
        // Selecting first makes the typed 3 replace what the box holds instead of joining it.
        d.findChild<QLineEdit*>("Valor2")->selectAll();
        digita("3");
        tecla(Qt::Key_Plus, "+");
        EXPECT_EQ(texto(d, "Total"), "7,50");
        EXPECT_EQ(texto(d, "Valor2"), "1");  // the "+" was not typed into the box
        EXPECT_EQ(foco(), "Valor1");
        // Nothing is selected here by hand: posting must itself leave Valor1 ready to take a fresh
        // value. With the multiplier back at 1, the total goes from 7.50 to 6.50.
        digita("1");
        tecla(Qt::Key_Minus, "-");
        EXPECT_EQ(texto(d, "Total"), "6,50");
        EXPECT_TRUE(texto(d, "Fita").contains("1,00 -"));
        tecla(Qt::Key_Up);
        EXPECT_EQ(foco(), "Valor1");
        // Focus goes to the button because tecla sends Enter to whichever widget has it.
        d.findChild<QPushButton*>("btZera")->setFocus();
        tecla(Qt::Key_Return);
        EXPECT_EQ(texto(d, "Total"), "0,00");
        d.reject();
        return d.result();
    });
    EXPECT_EQ(MostraCalculo(Moeda()), Moeda());
}

// Each test starts from a sale of 100.00 on note 120 and 22 vouchers: the first worth 60, the
// others 5 each, and the last already used by coupon 9.
class DialogosPagamentoTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        // The table's definition has to be in place before garanteTabela can be asked for it.
        defineTabelaValetick();
        banco().garanteTabela(QStringLiteral("Valetick"));
        // CupomBaixa 0 means an open voucher. 22 rows are what the limit needs: twenty to take,
        // one more to be refused for the count, and one refused as used.
        for (int i = 1; i <= 22; ++i)
            banco().executa("INSERT INTO Valetick (Emissao, Valor, CupomOrigem, CupomBaixa) VALUES (?, ?, 7, ?)",
                            {banco().paraMotor(QDate(2026, 3, 1), TipoCampo::Date), i == 1 ? 60.0 : 5.0, i == 22 ? 9 : 0});
        dados.filial = 1;
        dados.numNota = 120;
        dados.cliente = 5;
        dados.entrada = QDate(2026, 3, 10);
        dados.totalNota = m(100);
    }
    // The inserts leave Numero to the engine, so the tests start from the lowest number and count
    // on the rest following it without gaps.
    int primeiro() { return banco().escalar("SELECT MIN(Numero) FROM Valetick").toInt(); }
    DadosFechamentoCupom dados;
};

TEST_P(DialogosPagamentoTeste, ValesTomados)
{
    const int v1 = primeiro();
    // Takes vouchers against an amount of 100.00 in memory; refusals return false and add no row
    // to tomados.
    RecebeVales r(banco(), m(100));
    EXPECT_TRUE(r.toma(v1));
    EXPECT_FALSE(r.toma(v1));           // twice: one row
    EXPECT_FALSE(r.toma(v1 + 21));      // taken by another coupon
    EXPECT_FALSE(r.toma(999999));       // none
    // Nineteen more join the first and fill the list of twenty, so the next open voucher is
    // refused for the count alone.
    for (int i = 1; i < 20; ++i)
        EXPECT_TRUE(r.toma(v1 + i));
    EXPECT_EQ(r.tomados.size(), 20u);
    EXPECT_FALSE(r.toma(v1 + 20));      // the twenty-first
    RegistroFechamento reg;
    r.aplica(reg);
    // 60 + 19 x 5 = 155, above the sale's 100, so the cash is held at zero instead of going
    // negative. Once the 60 is given back, vouchers of 95 leave 5 in cash.
    EXPECT_EQ(reg.vale, m(60 + 19 * 5));
    EXPECT_EQ(reg.dinheiro, Moeda());   // above the sale: no cash
    r.devolve(v1);
    r.aplica(reg);
    EXPECT_EQ(reg.vale, m(95));
    EXPECT_EQ(reg.dinheiro, m(5));
    // Taking and applying leave CupomBaixa as it was in the table.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Valetick WHERE CupomBaixa = 120").toInt(), 0);  // nothing written
}

// The voucher window: a new opening drops what an earlier one took;
// Cancelar leaves no voucher amount.
TEST_P(DialogosPagamentoTeste, ValesNaJanela)
{
    EstadoVendaCaixa estado;
    PagamentoCaixa p(banco(), estado);
    p.dados = dados;
    // Stands for a voucher from an earlier opening; number 12345 must be gone from the list after
    // the first window.
    p.vales.push_back({12345, m(1)});
    const int v1 = primeiro();
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoRecebeValeTicket"), [&](QDialog& d) {
        preenche(d, "edNumero", QString::number(v1));
        clica(d, "btToma");
        EXPECT_EQ(texto(d, "Vales"), "60,00");
        EXPECT_EQ(texto(d, "Saldo"), "40,00");
        clica(d, "btOK");
        return d.result();
    });
    // The scripts are used in the order they are queued, one per opening. This one takes a voucher
    // before cancelling, so the check is that a selection already made is dropped.
    r.dialogo(QStringLiteral("TfoRecebeValeTicket"), [&](QDialog& d) {
        preenche(d, "edNumero", QString::number(v1 + 1));
        clica(d, "btToma");
        clica(d, "btCancelar");
        return d.result();
    });
    EXPECT_TRUE(MostraRecebeValeTicket(banco(), p));
    ASSERT_EQ(p.vales.size(), 1u);
    EXPECT_EQ(p.vales[0].numero, v1);
    EXPECT_EQ(p.reg.vale, m(60));
    EXPECT_EQ(p.reg.dinheiro, m(40));
    EXPECT_FALSE(MostraRecebeValeTicket(banco(), p));
    // Cancelling also discards the voucher accepted in the first opening: the list is empty and
    // the amount zero, not the earlier 60.
    EXPECT_TRUE(p.vales.empty());
    EXPECT_EQ(p.reg.vale, Moeda());
}

// The open vouchers' grid: the typed number locates (exactly first, else
// by its start), "+" or Enter takes it, "-" gives it back, Enter on the
// grid takes its row and on the taken list gives the row back.
TEST_P(DialogosPagamentoTeste, ValesPelaGradeEPeloTeclado)
{
    // Read before the window opens, to compare the grid's rows with the list by position.
    const std::vector<ValeAberto> abertos = ValesAbertos(banco());
    ASSERT_EQ(abertos.size(), 21u);  // the 22nd was taken by another coupon
    const int v1 = abertos.front().numero;
    // The result is a row index, so 0 is a hit and -1 a miss. Empty text is a miss too, although
    // it is the start of every number.
    EXPECT_EQ(LocalizaVale(abertos, QString::number(v1)), 0);
    EXPECT_EQ(LocalizaVale(abertos, "999999"), -1);
    EXPECT_EQ(LocalizaVale(abertos, ""), -1);

    EstadoVendaCaixa estado;
    PagamentoCaixa p(banco(), estado);
    p.dados = dados;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoRecebeValeTicket"), [&](QDialog& d) {
        d.show();
        d.activateWindow();
        QCoreApplication::processEvents();
        auto* grade = d.findChild<QTableWidget*>("Abertos");
        EXPECT_EQ(grade->rowCount(), 21);
        EXPECT_EQ(grade->item(0, 2)->text(), "60,00");
        EXPECT_EQ(foco(), "edNumero");
        digita(QString::number(v1));
        // The current row follows the digits as they are typed, before any key takes the voucher.
        EXPECT_EQ(grade->currentRow(), 0);
        tecla(Qt::Key_Plus, "+");
        EXPECT_EQ(texto(d, "Vales"), "60,00");
        // The box empties after each voucher, so the next number can be typed without clearing it.
        EXPECT_EQ(texto(d, "edNumero"), "");
        digita(QString::number(v1 + 1));
        tecla(Qt::Key_Return);
        EXPECT_EQ(texto(d, "Vales"), "65,00");
        digita(QString::number(v1));
        tecla(Qt::Key_Minus, "-");
        EXPECT_EQ(texto(d, "Vales"), "5,00");
        grade->setFocus();
        // Row 2 is still abertos[2] although v1 + 1 has been taken, which the number checked at
        // the end confirms: taken vouchers keep their rows in the grid.
        grade->setCurrentCell(2, 0);
        tecla(Qt::Key_Return);
        EXPECT_EQ(texto(d, "Vales"), "10,00");
        auto* tomados = d.findChild<QTableWidget*>("Tomados");
        EXPECT_EQ(tomados->rowCount(), 2);
        tomados->setFocus();
        // The first row of the taken list is v1 + 1. Giving it back leaves the voucher from the
        // grid's row 2, worth 5, and a balance of 95.
        tomados->setCurrentCell(0, 0);
        tecla(Qt::Key_Return);
        EXPECT_EQ(tomados->rowCount(), 1);
        EXPECT_EQ(texto(d, "Saldo"), "95,00");
        clica(d, "btOK");
        return d.result();
    });
    EXPECT_TRUE(MostraRecebeValeTicket(banco(), p));
    ASSERT_EQ(p.vales.size(), 1u);
    EXPECT_EQ(p.vales[0].numero, abertos[2].numero);
    EXPECT_EQ(p.reg.vale, m(5));
}

// Joins two checks on one sale: a cheque may be entered once, counting both the list in hand and
// the Cheque table, and a card forecast is prepared now but written later.
TEST_P(DialogosPagamentoTeste, ChequesRepetidosEPrevisaoDoCartao)
{
    std::vector<ChequeCaixa> cheques;
    // Bank 1, account "123" and number "000001" are what the repeat is recognised by; an empty
    // result from IncluiChequeCaixa means it was accepted.
    const ChequeCaixa c{1, "123", "000001", "FULANO", m(50), dados.entrada, dados.entrada.addDays(30)};
    EXPECT_FALSE(IncluiChequeCaixa(banco(), dados, cheques, c));
    EXPECT_EQ(IncluiChequeCaixa(banco(), dados, cheques, c), QStringLiteral("Cheque já cadastrado!"));
    // Number "000002" is not in the list, so its refusal can come from the table alone. The list
    // stays at one cheque after both refusals.
    banco().executa("INSERT INTO Cheque (Filial, Cod_Banco, Conta, NumCheque, Sistema) VALUES (1, 1, '123', '000002', '0')");
    ChequeCaixa gravado = c;
    gravado.numero = "000002";
    EXPECT_EQ(IncluiChequeCaixa(banco(), dados, cheques, gravado), QStringLiteral("Cheque já cadastrado!"));
    EXPECT_EQ(cheques.size(), 1u);

    // The card forecast: 7 refused, then 3 of 100.00 confirmed.
    contexto().LojaAtual = 2;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoInformaParcelasCartaoCredito"), [&](QDialog& d) {
        auto* cb = d.findChild<QComboBox*>(QStringLiteral("cbBandeira"));
        cb->setCurrentIndex(4);
        preenche(d, "edQtdParcelas", "7");
        // Seven is over the limit of six and the window stays open, so the same script can correct
        // it to three.
        clica(d, "btOK");
        preenche(d, "edQtdParcelas", "3");
        clica(d, "btOK");
        return d.result();
    });
    // Messages are queued in the order the window raises them: the refusal, then the confirmation,
    // answered with yes.
    r.mensagem(Casa::texto(QStringLiteral("Quantidade máxima de parcelas é 6")), Botao::Ok);
    r.mensagem(Casa::texto(QStringLiteral("Confirma os dados informados?")), Botao::Sim);
    // Returns the write to be done, not its result; an empty value would mean nothing was
    // confirmed.
    const auto escrita = MostraParcelasCartaoCredito(dados, m(100));
    ASSERT_TRUE(escrita);
    // The table may not exist yet, so its existence is tested first and the count is skipped when
    // it is absent.
    EXPECT_FALSE(banco().existeTabela("PrevCartaoCredito") &&
                 banco().escalar("SELECT COUNT(*) FROM PrevCartaoCredito").toInt() > 0);  // written with the sale
    (*escrita)(banco());
    QSqlQuery q = banco().executa("SELECT Parcela, Bandeira, Valor, Vencimento, Loja FROM PrevCartaoCredito ORDER BY Parcela");
    const double valores[] = {33.34, 33.33, 33.33};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), i + 1);
        EXPECT_EQ(q.value(1).toString(), "VISA");
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), valores[i]);
        // Due every 30 days from 10/03/2026: 09/04, 09/05 and 08/06. doMotor turns the engine's
        // stored form back into a date before comparing.
        EXPECT_EQ(Banco::doMotor(q.value(3), TipoCampo::Date).toDate(), dados.entrada.addDays(30 * (i + 1)));
        // The store number comes from the context, set to 2 before the window opened.
        EXPECT_EQ(q.value(4).toInt(), 2);
    }
}

} // namespace

namespace {

// The settlement's checks in their order, plain and split.
TEST(BaixaEntradaCaixa, Conferencia)
{
    using P = BaixaEntradaCupom::Parte;
    // Each case holds the choice, whether it is split, and either the message expected or the
    // number of parts accepted. The choice lists cashier, history and parts, then a flag that is
    // false when there is no table of payment forms.
    struct Caso {
        const char* nome;
        EscolhaBaixaEntrada e;
        bool dividida;
        QString mensagem;  // empty: accepted
        size_t partes;
    };
    const Moeda cem = m(100);
    // In the split cases a part of zero without a form is an unused slot and is dropped, so three
    // slots give two parts. 60 + 30 misses the total of 100; 60 + 40 reaches it but is refused
    // when the 40 has no form.
    const Caso casos[] = {
        {"sem caixa", {0, 1, {{1, cem}}}, false, "Informe o código do caixa!", 0},
        {"sem historico", {1, 0, {{1, cem}}}, false, "Informe o histórico da baixa!", 0},
        {"sem forma", {1, 1, {{0, cem}}}, false, "Informe a forma de pagamento!", 0},
        {"sem forma e sem tabela de formas", {1, 1, {{0, cem}}, false}, false, "", 1},
        {"60 + 40", {1, 1, {P{1, m(60)}, P{2, m(40)}, P{0, Moeda()}}}, true, "", 2},
        {"60 + 30 nao fecha", {1, 1, {P{1, m(60)}, P{2, m(30)}, P{0, Moeda()}}}, true, "Valores informados não fecham com o total!", 0},
        {"valor sem forma", {1, 1, {P{1, m(60)}, P{0, m(40)}, P{0, Moeda()}}}, true, "Valor sem forma de pagamento!", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The answer is either a message or a settlement, never both, so the alternative held is
        // checked before it is read.
        const auto r = ConfereBaixaEntrada(c.e, cem, c.dividida);
        if (!c.mensagem.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<QString>(r));
            EXPECT_EQ(std::get<QString>(r), c.mensagem);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BaixaEntradaCupom>(r));
        EXPECT_EQ(std::get<BaixaEntradaCupom>(r).partes.size(), c.partes);
    }
}

} // namespace

// The split settlement written with its receivable: two rows, Num_Seq 1
// and 2, and the balance at 0.
TEST_P(DialogosPagamentoTeste, BaixaDivididaGravadaComADuplicata)
{
    // An at-sight receivable of 100.00, number "0000120AV", built by hand so that the writing is
    // tested without the closing screen.
    LinhaDuplicataCupom l;
    l.filial = 1;
    l.cliente = 5;
    l.nota = 120;
    l.entrada = dados.entrada;
    l.parcela = {0, 0, "0000120AV", dados.entrada, m(100), "A"};
    const auto r = ConfereBaixaEntrada({7, 8, {{1, m(60)}, {2, m(40)}, {0, Moeda()}}}, m(100), true);
    ASSERT_TRUE(std::holds_alternative<BaixaEntradaCupom>(r));
    // One call writes the receivable and both settlement rows. The balance ends at 100 - 60 - 40 =
    // 0, and each row keeps its own payment form.
    GeraDuplicatasCupom(banco(), l, std::get<BaixaEntradaCupom>(r));
    QSqlQuery q = banco().executa("SELECT Num_Seq, VALOR, FormaPagto, OBS1 FROM Baixadpl ORDER BY Num_Seq");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 60);
    EXPECT_EQ(q.value(3).toString(), "BAIXA AUTOMATICA");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Saldo FROM Duplicat WHERE DUPLICATA = '0000120AV'").toDouble(), 0);
}

// Repeats the database tests on each engine; the plain TESTs above are outside it and run once.
KRAV_NOS_DOIS_MOTORES(DialogosPagamentoTeste);
