// The closing and payment screen's logic on both engines: change and
// balance, the preparation's stops, what F9 writes together and what F8
// and a refusal drop.

#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"
#include "core/contexto.h"
#include "pos/frente_caixa.h"
#include "pos/pagamento_caixa.h"
#include "pos/TfoFrenteCaixaFechamento.h"
#include "pos/tef_configuracao.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using krav::teste::m;

class PagamentoCaixaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        defineTabelaValetick();
        for (const char* t : {"FormaPgt", "Valetick"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa("UPDATE Filial SET TIPO_DUPL = 'ABC', TDoc_Cod = 4 WHERE Filial = 1");
        teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 2}, {"VCT_VENC1", 30}, {"VCT_PERC1", 100.0}});
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                                    {"VLR_NOTA", 100.0}, {"Nat_Oper", 5102}});
        ConfiguracaoTef() = TTEF();
        p = std::make_unique<PagamentoCaixa>(banco(), estado);
        p->dados.filial = 1;
        p->dados.numNota = 120;
        p->dados.cliente = 5;
        p->dados.entrada = dia;
        p->dados.totalNota = m(100);
    }
    void TearDown() override
    {
        ConfiguracaoTef() = TTEF();
        EmpresaFatura::TearDown();
    }
    int conta(const char* sql) { return banco().escalar(QString::fromLatin1(sql)).toInt(); }
    const QDate dia{2026, 3, 10};
    EstadoVendaCaixa estado;
    std::unique_ptr<PagamentoCaixa> p;
};

TEST_P(PagamentoCaixaTeste, TrocoESaldo)
{
    p->FormShow();
    EXPECT_EQ(p->reg.dinheiro, m(100));
    struct Caso {
        const char* nome;
        double vale, dinheiro, ticket;
        bool saiTicket;
        double recebido, saldo, troco, dinheiroDepois;
        const char* rotulo;
    };
    const Caso casos[] = {
        {"vale e dinheiro acima", 50, 70, 0, false, 120, -20, 20, 70, "Troco"},
        {"dinheiro abaixo", 50, 30, 0, false, 80, 20, -20, 30, "Saldo Devedor"},
        {"ticket abaixo do cupom", 0, 100, 80, true, 100, 0, 0, 20, "Troco"},
        {"ticket acima do cupom", 0, 100, 120, true, 120, -20, 20, 0, "Troco"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        p->reg.vale = m(c.vale);
        p->reg.dinheiro = m(c.dinheiro);
        p->reg.ticket = m(c.ticket);
        if (c.saiTicket)
            p->saiTicket();
        else
            p->RecalculaValoresFechamento();
        EXPECT_EQ(p->reg.recebido, m(c.recebido));
        EXPECT_EQ(p->reg.saldo, m(c.saldo));
        EXPECT_EQ(p->reg.troco, m(c.troco));
        EXPECT_EQ(p->reg.dinheiro, m(c.dinheiroDepois));
        EXPECT_EQ(p->rotuloTroco, c.rotulo);
    }
}

// A printer that cannot give its payment forms: BEMAFI32 off cancels
// itself after half a second with "Dinheiro" alone; a reading error of the
// other models ends the preparation, and F9 then closes with Cancel.
TEST_P(PagamentoCaixaTeste, PreparacaoSemImpressora)
{
    contexto().ModoFaturamento = QStringLiteral("CUP");
    p->leFormasImpressora = [] { return std::optional<QStringList>(); };
    contexto().ModeloEcf = QStringLiteral("BEMAFI32");
    p->FormShow();
    EXPECT_EQ(p->formas, QStringList{"Dinheiro"});
    EXPECT_TRUE(p->cancelaSozinha);
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Cancela);
    contexto().ModeloEcf = QStringLiteral("EPSON");
    p->FormShow();
    EXPECT_FALSE(p->preparado);
    EXPECT_FALSE(p->TeclasLiberadas);
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Cancela);
    // The printer's forms when it answers.
    p->leFormasImpressora = [] { return std::optional<QStringList>(QStringList{"Dinheiro", "Cartao"}); };
    p->FormShow();
    EXPECT_TRUE(p->preparado);
    EXPECT_EQ(p->formas.size(), 2);
}

// SCHALTER30's coupon: the amount due is the printer's total, the forms
// stay the screen's own list.
TEST_P(PagamentoCaixaTeste, Schalter30PagaOTotalDaImpressora)
{
    contexto().ModoFaturamento = QStringLiteral("CUP");
    contexto().ModeloEcf = QStringLiteral("SCHALTER30");
    p->leFormasImpressora = [] { return std::optional<QStringList>(QStringList{"nunca"}); };
    p->leValorAPagarImpressora = [] { return std::optional<Moeda>(Moeda::deDouble(87.5)); };
    p->FormShow();
    EXPECT_EQ(p->ValorAPagar, m(87.5));
    EXPECT_EQ(p->reg.dinheiro, m(87.5));
    EXPECT_EQ(p->formas.value(0), QStringLiteral("Dinheiro"));
    EXPECT_TRUE(p->preparado);
    // An error read (shown by the printer layer) leaves the sale's total.
    p->leValorAPagarImpressora = [] { return std::optional<Moeda>(); };
    p->FormShow();
    EXPECT_EQ(p->ValorAPagar, m(100));
}

// The result of F9 by installation, total and exchange; the forgotten
// instalments stop it.
TEST_P(PagamentoCaixaTeste, ResultadoDoEncerramento)
{
    struct Caso {
        const char* nome;
        int fat;
        double total, troca;
        PagamentoCaixa::Fim fim;
    };
    const Caso casos[] = {
        {"venda comum", 1, 100, 0, PagamentoCaixa::Fim::Ok},
        {"total zero sem troca", 1, 0, 0, PagamentoCaixa::Fim::Cancela},
        {"troca do total no 132", 132, 100, 100, PagamentoCaixa::Fim::Ok},
        {"troca do total no 193", 193, 100, 100, PagamentoCaixa::Fim::Cancela},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        p->dados.totalNota = m(c.total);
        p->comTroca = true;
        p->trocaMercadoria = [&] { return std::optional<Moeda>(m(c.troca)); };
        p->FormShow();
        EXPECT_EQ(p->ValorAPagar, m(c.total - c.troca));
        EXPECT_EQ(p->Button2Click(), c.fim);
    }
    // Installation 132 with instalments to write.
    contexto().FatModNf = 132;
    p->dados.totalNota = m(100);
    p->comTroca = false;
    p->FormShow();
    EXPECT_TRUE(p->painelParcelas);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Você esqueceu de gravar os vencimentos"), Botao::Ok);
        EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Fica);
    }
    p->dados.codPrazo = 2;
    ASSERT_TRUE(p->duplicatas().btGravarClick());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 0);
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Ok);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 120"), 1);
    EXPECT_EQ(p->LetraFormaPagamento, "A");
}

// F9 writes the cheques with the receivables; F8 drops what was kept.
TEST_P(PagamentoCaixaTeste, ChequesEDuplicatasJuntosOuNada)
{
    contexto().FatModNf = 132;
    p->FormShow();
    p->dados.codPrazo = 2;
    ASSERT_TRUE(p->duplicatas().btGravarClick());
    p->cheques.push_back({1, "123", "000001", "FULANO", m(100), dia, dia.addDays(30)});
    EXPECT_EQ(p->btnCancelaCupomClick(), PagamentoCaixa::Fim::Cancela);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Cheque"), 0);

    p->FormShow();
    p->dados.codPrazo = 2;
    ASSERT_TRUE(p->duplicatas().btGravarClick());
    p->cheques.push_back({1, "123", "000001", "FULANO", m(100), dia, dia.addDays(30)});
    // A receivable already there under the same key fails the write: the
    // cheque is not written either, and the screen stays.
    banco().executa("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT) VALUES (1, '0', 5, '0000120-A', ?)",
                    {banco().paraMotor(dia, TipoCampo::Date)});
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer(), Botao::Ok);
        EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Fica);
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Cheque"), 0);
    banco().executa("DELETE FROM Duplicat");
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Ok);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Cheque WHERE Num_Nota = 120 AND Sistema = '0' AND Cod_Clifor = 5"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 1);
}

// Installation 150: the change voucher gets its number from its one
// insert; vouchers taken are written at F9 only with a voucher amount,
// and a voucher another till took first fails the whole write.
TEST_P(PagamentoCaixaTeste, ValesDoCento150)
{
    contexto().FatModNf = 150;
    p->FormShow();
    EXPECT_EQ(p->focoInicial, "Ticket");
    EXPECT_FALSE(p->painelCliente);
    p->reg.ticket = m(120);
    p->saiTicket();
    ASSERT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Ok);
    EXPECT_GT(p->NumeroValeTroco, 0);
    EXPECT_EQ(p->ValorValeTroco, m(20));
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Valor FROM Valetick WHERE Numero = ?", {p->NumeroValeTroco}).toDouble(), 20);
    EXPECT_EQ(conta("SELECT CupomOrigem FROM Valetick"), 120);
    const int vale = p->NumeroValeTroco;

    // Taken, then the sale cancelled: nothing marked.
    p->FormShow();
    p->vales.push_back({vale, m(20)});
    p->reg.vale = m(20);
    p->reg.dinheiro = m(80);
    p->RecalculaValoresFechamento();
    p->btnCancelaCupomClick();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Valetick WHERE CupomBaixa = 120"), 0);
    // Taken by another till first: the write fails whole.
    p->FormShow();
    p->vales.push_back({vale, m(20)});
    p->reg.vale = m(20);
    p->reg.dinheiro = m(80);
    p->RecalculaValoresFechamento();
    banco().executa("UPDATE Valetick SET CupomBaixa = 999 WHERE Numero = ?", {vale});
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("Vale %1 já foi recebido").arg(vale)), Botao::Ok);
        EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Fica);
    }
    banco().executa("UPDATE Valetick SET CupomBaixa = 0 WHERE Numero = ?", {vale});
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Ok);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Valetick WHERE CupomBaixa = 120"), 1);
    // Short payment.
    p->FormShow();
    p->reg.dinheiro = m(50);
    p->RecalculaValoresFechamento();
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Valor do pagamento menor que o valor do cupom"), Botao::Ok);
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Fica);
}

// Card payment on: "TEF" is added for BEMAFI32 and chosen; a refusal keeps
// the screen with "NEG", an approval reaches the header at F9.
TEST_P(PagamentoCaixaTeste, PagamentoComCartao)
{
    ConfiguracaoTef().Ativo = true;
    contexto().ModoFaturamento = QStringLiteral("CUP");
    contexto().ModeloEcf = QStringLiteral("BEMAFI32");
    p->leFormasImpressora = [] { return std::optional<QStringList>(QStringList{"Dinheiro"}); };
    p->FormShow();
    EXPECT_EQ(p->formas, (QStringList{"Dinheiro", "CHQ", "TEF"}));
    EXPECT_EQ(p->textoForma(), "TEF");
    EXPECT_TRUE(p->layoutCartao);
    QList<QString> pedidos;
    std::optional<QString> resposta;
    p->pagaTef = [&](const QString& op, const Moeda& v) {
        pedidos << op + " " + QString::number(v.paraDouble());
        return resposta;
    };
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Selecione outra forma de pagamento"), Botao::Ok);
        EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Fica);
    }
    EXPECT_EQ(p->StatusCUP, "NEG");
    resposta = QStringLiteral("REL");
    EXPECT_EQ(p->Button2Click(), PagamentoCaixa::Fim::Ok);
    EXPECT_EQ(pedidos, (QList<QString>{"PGT 100", "PGT 100"}));
    EXPECT_EQ(banco().escalar("SELECT StatusCUP FROM Notas WHERE Num_Nota = 120").toString(), "REL");
    EXPECT_EQ(p->LetraFormaPagamento, "C");
}

KRAV_NOS_DOIS_MOTORES(PagamentoCaixaTeste);

// The window at the keyboard: cash typed and Enter gives the change, F9
// closes with OK; a printer off cancels it on its half-second tick.
class JanelaFechamentoTeste : public PagamentoCaixaTeste {};

TEST_P(JanelaFechamentoTeste, TecladoETempoDeMeioSegundo)
{
    {
        TfoFrenteCaixaFechamento w;
        w.setProperty("TotalNota", 100.0);
        w.setProperty("NumNota", 120);
        w.setProperty("Cliente", 5);
        w.show();
        QApplication::processEvents();
        ASSERT_TRUE(w.edDinheiro->hasFocus());
        w.edDinheiro->selectAll();
        QTest::keyClicks(w.edDinheiro, "150");
        QTest::keyClick(w.edDinheiro, Qt::Key_Return);
        EXPECT_EQ(w.lRotuloTroco->text(), "Troco");
        EXPECT_EQ(w.lTroco->text(), "50,00");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.property("ValorRecebidoFechamento").toDouble(), 150);
    }
    std::function<void()> tique;
    auto antes = TfoFrenteCaixaFechamento::agenda();
    TfoFrenteCaixaFechamento::agenda() = [&](int ms, QObject*, std::function<void()> f) {
        EXPECT_EQ(ms, 500);
        tique = std::move(f);
    };
    contexto().ModoFaturamento = QStringLiteral("CUP");
    contexto().ModeloEcf = QStringLiteral("BEMAFI32");
    TfoFrenteCaixaFechamento w;
    w.logica().leFormasImpressora = [] { return std::optional<QStringList>(); };
    w.setProperty("TotalNota", 100.0);
    w.setProperty("NumNota", 120);
    w.setProperty("Cliente", 5);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.cbForma->count(), 1);
    ASSERT_TRUE(tique);
    EXPECT_TRUE(w.isVisible());
    tique();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    TfoFrenteCaixaFechamento::agenda() = antes;
}

KRAV_NOS_DOIS_MOTORES(JanelaFechamentoTeste);

} // namespace
