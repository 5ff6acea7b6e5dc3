// The receivables of a till sale: the amounts as a table of cases, then
// "Gravar" on both engines with its dialogs scripted, and a till killed
// while the closing's writes are under way.

#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"
#include "core/contexto.h"
#include "pos/duplicatas_cupom.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using krav::teste::m;

// Turns pairs of days and percentage into the slots of a PrazoCupom, in order from slot 0. The
// index moves on in the second assignment, after both halves are stored, and slots without a pair
// keep their defaults.
PrazoCupom prazo(std::initializer_list<std::pair<int, int>> fatias)
{
    PrazoCupom p;
    size_t i = 0;
    for (auto [d, pc] : fatias) {
        p.dias[i] = d;
        p.percentuais[i++] = pc;
    }
    return p;
}

TEST(PlanoDuplicatasCupom, Casos)
{
    const QDate dia(2026, 3, 10);
    struct Caso {
        const char* nome;
        int fat, cliente;
        double total, ipi, entrada;
        PrazoCupom prazo;
        // number, value, kind, days from the sale
        std::vector<std::tuple<QString, double, QString, int>> esperado;
    };
    // The last part takes the remainder: 33 % of 100 twice leaves 34. IPI is set aside before the
    // split and added to the first part: 110 - 10 = 100, then 50 + 10. A down payment comes off
    // first, so 100 - 20 leaves 40 and 40, and its AV row does not use up a letter. Under 177 the
    // earlier parts are whole units, so 100.50 splits into 50 and 50.50.
    const Caso casos[] = {
        {"tres de 33 %: o resto na ultima", 1, 5, 100, 0, 0, prazo({{30, 33}, {60, 33}, {90, 33}}),
         {{"0001234-A", 33, " ", 30}, {"0001234-B", 33, " ", 60}, {"0001234-C", 34, " ", 90}}},
        {"IPI na primeira", 1, 5, 110, 10, 0, prazo({{30, 50}, {60, 50}}),
         {{"0001234-A", 60, " ", 30}, {"0001234-B", 50, " ", 60}}},
        {"entrada AV", 1, 5, 100, 0, 20, prazo({{30, 50}, {60, 50}}),
         {{"0001234AV", 20, "A", 0}, {"0001234-A", 40, " ", 30}, {"0001234-B", 40, " ", 60}}},
        {"177 em unidades inteiras", 177, 5, 100.50, 0, 0, prazo({{30, 50}, {60, 50}}),
         {{"0001234-A", 50, " ", 30}, {"0001234-B", 50.50, " ", 60}}},
        {"fora do 177 em centavos", 1, 5, 100.50, 0, 0, prazo({{30, 50}, {60, 50}}),
         {{"0001234-A", 50.25, " ", 30}, {"0001234-B", 50.25, " ", 60}}},
        {"25 com barra", 25, 5, 100, 0, 0, prazo({{30, 100}}), {{"0001234/A", 100, " ", 30}}},
        {"999 pre-datado, 0 e 666 a vista", 1, 5, 90, 0, 0, prazo({{999, 34}, {0, 33}, {666, 33}}),
         {{"0001234-A", 30.6, "P", 0}, {"0001234-B", 29.7, "A", 0}, {"0001234-C", 29.7, "A", 0}}},
        {"consumidor: uma a vista do todo", 1, 30000, 80, 0, 0, prazo({{30, 50}, {60, 50}}), {{"0001234-A", 80, "A", 0}}},
        {"consumidor do 51 guarda o prazo", 51, 30000, 80, 0, 0, prazo({{30, 50}, {60, 50}}),
         {{"0001234-A", 40, " ", 30}, {"0001234-B", 40, " ", 60}}},
        {"prazo vazio: tudo na primeira a vista", 1, 5, 70, 0, 0, prazo({}), {{"0001234-A", 70, "A", 0}}},
        {"entrada do todo: so a AV", 1, 5, 50, 0, 50, prazo({{30, 100}}), {{"0001234AV", 50, "A", 0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaPlanoCupom e;
        // The number is padded to seven digits in the receivable's name, so 1234 becomes "0001234"
        // before its suffix.
        e.numNota = 1234;
        e.cliente = c.cliente;
        e.fatModNf = c.fat;
        e.tipoDupl = QStringLiteral("ABC");
        e.entrada = dia;
        e.totalNota = m(c.total);
        e.vlrIpi = m(c.ipi);
        e.valorEntrada = m(c.entrada);
        e.prazo = c.prazo;
        const auto r = PlanoDuplicatasCupom(e);
        // Stops the case on a wrong count, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(r.size(), c.esperado.size());
        for (size_t i = 0; i < r.size(); ++i) {
            const auto& [numero, valor, tipo, dias] = c.esperado[i];
            EXPECT_EQ(r[i].duplicata, numero);
            EXPECT_EQ(r[i].valor, m(valor)) << r[i].valor.paraDouble();
            EXPECT_EQ(r[i].tipoVcto, tipo);
            // Slots of 999, 0 and 666 days are codes here and fall due on the day of the sale
            // itself, not that many days later.
            EXPECT_EQ(r[i].vencimento, dia.addDays(dias));
        }
    }
}

// Prepares note 120 of client 5, worth 110.00 with 10.00 of IPI in it, and the gathered list of
// writes that each test hands to DuplicatasCupom and then commits, or not, through grava.
class DuplicatasCupomTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        banco().garanteTabela(QStringLiteral("FormaPgt"));
        // These branch defaults are expected on the receivables: document type 4 and history 9 are
        // read back in the first test.
        banco().executa("UPDATE Filial SET TIPO_DUPL = 'ABC', TDoc_Cod = 4, Cod_Histo = 9, Reduzido = 8, Cod_CCusto = 7 WHERE Filial = 1");
        // Payment plan 2 has half at sight and half in 30 days, so a plain run gives one row that
        // can be settled at once and one left open.
        teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 2}, {"VCT_VENC1", 0}, {"VCT_PERC1", 50.0}, {"VCT_VENC2", 30},
                                     {"VCT_PERC2", 50.0}});
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                                    {"VLR_NOTA", 110.0}, {"VLR_ICMS", 19.8}, {"VLR_IPI", 10.0}, {"Cod_Vend1", 3}, {"Cod_Vend2", 4}});
        // The key and the total repeat those of the Notas row above; a change to one must be made
        // to the other.
        dados.filial = 1;
        dados.numNota = 120;
        dados.cliente = 5;
        dados.entrada = dia;
        dados.totalNota = m(110);
        dados.codPrazo = 2;
    }
    int duplicatas() { return banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = 120").toInt(); }
    const QDate dia{2026, 3, 10};
    DadosFechamentoCupom dados;
    EscritasFechamento escritas;
};

// "Gravar" gathers; nothing is written until the closing's writes go, and
// then every row, its due-date key and the settlement of the at-sight one.
TEST_P(DuplicatasCupomTeste, GravarEscreveAsLinhasComAChaveEABaixa)
{
    contexto().FatModNf = 132;
    contexto().UsuarioAtual = QStringLiteral("ANA");
    DuplicatasCupom d(banco(), dados, escritas);
    // Answers for the settlement dialog with cashier 11, history 12 and the full value in payment
    // form 1. The check on "A" shows that it is asked for the at-sight row.
    d.baixaEntrada = [](const LinhaDuplicataCupom& l) {
        EXPECT_EQ(l.parcela.tipoVcto, "A");
        return std::optional<BaixaEntradaCupom>(BaixaEntradaCupom{11, 12, {{1, l.parcela.valor}}});
    };
    ASSERT_TRUE(d.btGravarClick());
    EXPECT_EQ(d.VencimentosGravados, "S");
    // The click has succeeded and marked the due dates as recorded, yet the table is still empty;
    // rows appear once grava has run the gathered writes.
    EXPECT_EQ(duplicatas(), 0);
    escritas.grava(banco());
    EXPECT_EQ(duplicatas(), 2);
    QSqlQuery q = banco().executa("SELECT DUPLICATA, VALOR, Saldo, VALOR_IPI, VALOR_MERC, TIPO_VCTO, TDoc_Cod, Cod_Histo, "
                                  "Cod_Vend2, DATA_VEN FROM Duplicat WHERE Nota = 120 ORDER BY DUPLICATA");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "0000120-A");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 60);  // 50 % of 100 plus the IPI
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0);   // settled at once
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 10);
    // The merchandise value is 110 less the IPI of 10. The tax itself is carried by the first row,
    // and the second has zero.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 100);
    EXPECT_EQ(q.value(5).toString(), "A");
    EXPECT_EQ(q.value(6).toInt(), 4);
    EXPECT_EQ(q.value(7).toInt(), 9);
    EXPECT_EQ(q.value(8).toInt(), 4);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "0000120-B");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 50);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0);
    EXPECT_EQ(q.value(5).toString(), " ");
    EXPECT_EQ(Banco::doMotor(q.value(9), TipoCampo::Date).toDate(), dia.addDays(30));
    // Each receivable has its matching row in duplica2, so the two tables must be written
    // together.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata LIKE '0000120%'").toInt(), 2);
    EXPECT_EQ(banco().escalar("SELECT VALOR FROM Baixadpl WHERE DUPLICATA = '0000120-A' AND Num_Seq = 1").toDouble(), 60);
    EXPECT_EQ(banco().escalar("SELECT Cod_Caixa FROM Baixadpl WHERE DUPLICATA = '0000120-A'").toInt(), 11);
}

// A settlement left without rows keeps the receivable open (the at-sight
// balance is zeroed only with its settlement).
TEST_P(DuplicatasCupomTeste, BaixaCanceladaDeixaADuplicataEmAberto)
{
    contexto().FatModNf = 132;
    DuplicatasCupom d(banco(), dados, escritas);
    // An empty answer stands for a settlement that was cancelled; "Gravar" still succeeds and the
    // full 60 stays open.
    d.baixaEntrada = [](const LinhaDuplicataCupom&) { return std::optional<BaixaEntradaCupom>(); };
    ASSERT_TRUE(d.btGravarClick());
    escritas.grava(banco());
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Saldo FROM Duplicat WHERE DUPLICATA = '0000120-A'").toDouble(), 60);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Baixadpl").toInt(), 0);
}

// Installation 51: the checks before anything, and the credit limit with
// password 160 (a refusal cancels the sale); installation 7's commission.
TEST_P(DuplicatasCupomTeste, ChecagensDasInstalacoes)
{
    // With 900 already open and this sale of 110, the client reaches 1,010 against a limit of
    // 1,000, just enough to bring up the credit question.
    banco().executa("UPDATE Clifor SET LIMITCRED = 1000 WHERE Cod_Clifor = 5");
    teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 3}, {"VCT_VENC1", 30}, {"VCT_PERC1", 100.0}});
    teste::gravaLinha("TIPOD_CC", {{"TDoc_Cod", 4}, {"TDOC_NOME", "CARNE"}, {"EmAberto", true}});
    contexto().FatModNf = 51;
    dados.codPrazo = 3;
    dados.saldoAbertoVenda = m(900);
    {
        DuplicatasCupom d(banco(), dados, escritas);
        DialogosRoteiro r;
        // The missing payment form is reported before the limit is looked at: no credit message is
        // scripted here, although the sale is already over.
        r.mensagem(Casa::texto("A forma de pagamento deve ser informada!"), Botao::Ok);
        EXPECT_FALSE(d.btGravarClick());
    }
    dados.formaPagto = 1;
    // The password is accepted for both levels, so the outcome turns on the user's level: USU has
    // the sale cancelled, ADM goes on with the limit released.
    for (const char* nivel : {"USU", "ADM"}) {
        SCOPED_TRACE(nivel);
        contexto().NivelUsuario = QString::fromLatin1(nivel);
        DuplicatasCupom d(banco(), dados, escritas);
        QList<int> senhas;
        bool cancelada = false;
        d.autorizaSenha = [&](int s) { senhas << s; return true; };
        d.cancelaVenda = [&] { cancelada = true; };
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Valor em aberto:     900,00 + valor da compra:     110,00, é maior que limite "
                                              "de crédito:   1.000,00 - E SÓ LIBERA COM SENHA DE ADMINISTRADOR!")),
                   Botao::Ok);
        const bool gravou = d.btGravarClick();
        EXPECT_EQ(gravou, !cancelada);
        EXPECT_EQ(senhas, QList<int>{160});
        EXPECT_EQ(cancelada, QByteArray(nivel) == "USU");
        if (!cancelada) {
            EXPECT_TRUE(d.LimiteLiberado);
            // The release is also marked on the rows themselves, with "*" as their movement type.
            EXPECT_EQ(d.linhas().at(0).tipoMovimento, "*");
        }
    }
    // At sight on its first slot: no question.
    dados.codPrazo = 2;
    // Plan 2 becomes a single at-sight slot of 100 %. Debt and limit are unchanged, so the missing
    // question is due to the plan and not to the amounts.
    banco().executa("UPDATE Vencto SET VCT_PERC1 = 100, VCT_VENC2 = 0, VCT_PERC2 = 0 WHERE Vct_Codigo = 2");
    {
        DuplicatasCupom d(banco(), dados, escritas);
        d.baixaEntrada = [](const LinhaDuplicataCupom&) { return std::optional<BaixaEntradaCupom>(); };
        EXPECT_TRUE(d.btGravarClick());
    }
    // Installation 7: 30 and 60 days average 45: 2 + (28 - 45) * 0.011.
    contexto().FatModNf = 7;
    // Days 30 and 60 average 45, so the commission is 2 - 17 x 0.011 = 1.813.
    banco().executa("UPDATE Vencto SET VCT_VENC1 = 30, VCT_PERC1 = 50, VCT_VENC2 = 60, VCT_PERC2 = 50 WHERE Vct_Codigo = 2");
    dados.percComissao1 = m(2);
    DuplicatasCupom d(banco(), dados, escritas);
    ASSERT_TRUE(d.btGravarClick());
    EXPECT_EQ(d.linhas().at(1).comissao1, m(1.813));
    // The adjusted rate is also stored back in the closing's data, so code that reads dados
    // afterwards sees 1.813 and not 2.
    EXPECT_EQ(dados.percComissao1, m(1.813));
}

// A till killed while the closing's writes are under way leaves all of
// the receivables or none.
TEST_P(DuplicatasCupomTeste, CaixaMortoNaGravacaoDasDuplicatas)
{
    // The killed run comes first, while the tables are empty, so any row found would be its own.
    // The complete run then shows that the same steps do write two receivables, two keys and one
    // settlement.
    for (const char* ponto : {"mata:grupo:duplicatas", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const bool feito = QByteArray(ponto) == "nenhum";
        {
            // The other station is a separate process that reports "feito" when it gets to the
            // end; the killed one has no such word to wait for.
            teste::OutraEstacao outra({"duplicatas-cupom", "EMPRESA", ponto}, feito ? "feito" : "");
            if (!feito)
                outra.processo().waitForFinished(20000);
        }
        EXPECT_EQ(duplicatas(), feito ? 2 : 0);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM duplica2 WHERE Duplicata LIKE '0000120%'").toInt(), feito ? 2 : 0);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Baixadpl").toInt(), feito ? 1 : 0);
    }
}

} // namespace

namespace {

// Installation 51 with gift cheques: the cheques' value is taken off the
// amount split; their marks go before the sale's transaction, and a mark
// refused writes none of the sale's rows.
TEST_P(DuplicatasCupomTeste, ChequesPresenteAntesDasDuplicatas)
{
    // The sale uses document type 9, "Cheque-Presente". The client's limit is raised far above the
    // 110 so that installation 51's credit question does not come in between.
    contexto().FatModNf = 51;
    teste::gravaLinha("TIPOD_CC", {{"TDoc_Cod", 9}, {"TDOC_NOME", "Cheque-Presente"}, {"EmAberto", true}});
    banco().executa("UPDATE Vencto SET VCT_VENC1 = 30, VCT_PERC1 = 100, VCT_VENC2 = 0, VCT_PERC2 = 0 WHERE Vct_Codigo = 2");
    banco().executa("UPDATE Clifor SET LIMITCRED = 100000 WHERE Cod_Clifor = 5");
    dados.formaPagto = 1;
    dados.tdoc = 9;
    // Captured by reference, so the same gathered writes can be refused once and accepted on the
    // second try without another click.
    bool recusa = true;
    QStringList ordem;
    DuplicatasCupom d(banco(), dados, escritas);
    // Receives the amount to be split, 110, and answers with the cheques' value and the function
    // that marks them. The function runs at grava, not at the click.
    d.trocaChequePresente = [&](const Moeda& aParcelar) {
        EXPECT_EQ(aParcelar, m(110));
        return std::optional<DuplicatasCupom::ChequesPresente>(DuplicatasCupom::ChequesPresente{m(50), [&](Banco& b) {
            ordem << (b.emTransacao() ? "na transacao" : "antes");
            if (recusa)
                throw std::runtime_error("Cheque presente 101 já foi trocado");
        }});
    };
    ASSERT_TRUE(d.btGravarClick());
    ASSERT_EQ(d.linhas().size(), 1u);
    EXPECT_EQ(d.linhas()[0].parcela.valor, m(60));  // 110 less 50 of cheques (IPI 10 on the first)
    // The mark throws before the sale's transaction opens, so none of its rows exist and there is
    // nothing to undo.
    EXPECT_THROW(escritas.grava(banco()), std::runtime_error);
    EXPECT_EQ(duplicatas(), 0);
    recusa = false;
    // The list of writes survives the failure, which lets the same closing be tried again as it
    // stands.
    escritas.grava(banco());
    EXPECT_EQ(duplicatas(), 1);
    // One entry per attempt, each made outside the transaction: the second grava runs the marks
    // again from the start.
    EXPECT_EQ(ordem, (QStringList{"antes", "antes"}));
}

} // namespace

// Makes the fixture's tests run on each engine, those in the second namespace block included.
KRAV_NOS_DOIS_MOTORES(DuplicatasCupomTeste);
