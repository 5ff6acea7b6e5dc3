// The labour items of an invoice, on both engines: the CFOP and the items
// proposed on opening, the companion's items brought back into an altered
// document, the item panel's checks and the closing valuation.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"
#include "invoicing/mao_de_obra/TfoMaodeObraItens.h"
#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/mao_de_obra/transferencia_mao_de_obra.h"
#include "services/parametros.h"
#include "support/dialogos_roteiro.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// The date is part of the key of Notas and is repeated in the item rows. It has to agree with the
// ANO_MES of 202603 that item() writes.
const QDate kDia(2026, 3, 10);

TEST(MaoDeObraRegras, CfopProposto)
{
    // The proposal is the first digit of the header's CFOP followed by the configured suffix: 6101
    // with 933 gives 6933, and an empty suffix leaves the bare 5. Under 144 a header of 5560 is
    // kept whole while 5102 still becomes 5933. Under 207 the header 5949 yields 1949.
    struct Caso {
        const char* mocfop;
        int natCabecalho, fat;
        const char* esperado;
    } casos[] = {{"933", 6101, 1, "6933"}, {"933", 5102, 1, "5933"}, {"", 5102, 1, "5"},
                 {"933", 5560, 144, "5560"}, {"933", 5102, 144, "5933"}, {"933", 5949, 207, "1949"}};
    for (const Caso& c : casos)
        EXPECT_EQ(cfopMaoDeObra(c.mocfop, c.natCabecalho, c.fat), c.esperado) << c.natCabecalho << " " << c.fat;
}

TEST(MaoDeObraRegras, QuantidadesPassamAoProximoItemComBase)
{
    // items 1..3 with 5, 2, 4; only 1 and 3 have ICMS bases
    const auto r = quantidadesPropostas({{5, 50}, {2, 0}, {4, 40}});
    // The first number of a result pair is the zero-based position in the input, not an item
    // number. The 2 of the item without a base is added to the 4 of the next one that has a base,
    // giving 6.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], std::make_pair(0, 5.0));
    EXPECT_EQ(r[1], std::make_pair(2, 6.0));
    // A quantity with no later base to land on is dropped, so nothing is proposed.
    EXPECT_TRUE(quantidadesPropostas({{3, 0}}).empty());
}

TEST(MaoDeObraRegras, PropostaDosProdutosPorInstalacao)
{
    // The first call is the plain accepted case. The refusals then come from the switch being off
    // or from installations 95, 75 and 207. The letter D lifts the refusal for 75, and history 69
    // lifts it for 207.
    EXPECT_TRUE(propoeDosProdutos(true, 1, "", 51));
    EXPECT_FALSE(propoeDosProdutos(false, 1, "", 51));
    EXPECT_FALSE(propoeDosProdutos(true, 95, "", 51));
    EXPECT_FALSE(propoeDosProdutos(true, 75, "", 51));
    EXPECT_TRUE(propoeDosProdutos(true, 75, "D", 51));
    EXPECT_FALSE(propoeDosProdutos(true, 207, "", 51));
    EXPECT_TRUE(propoeDosProdutos(true, 207, "", 69));
}

TEST(MaoDeObraRegras, ValorDoItemPorLetraDaNatureza)
{
    // The discount comes off before the tax: 2 x 50.00 less 10 % is 90.00, and 18 % of that is
    // 16.20. T alone fills the taxed base, and with simples set even T goes to the other base with
    // no ICMS. In the last row 3 x 3.333 = 9.999 is rounded to 10.00. A discount of 10 on 100.00
    // gives 90.00 as P or as V, so these rows do not tell the two types apart; the closing test
    // does.
    struct Caso {
        double q, preco, desconto;
        const char *tipo, *letra;
        bool simples;
        double valor, bt, bo, icms;
        const char* sit;
    } casos[] = {
        {2, 50, 0, "", "T", false, 100, 100, 0, 18, "000"},
        {2, 50, 10, "P", "T", false, 90, 90, 0, 16.2, "000"},
        {2, 50, 10, "V", "I", false, 90, 0, 90, 0, "040"},
        {2, 50, 0, "", "N", false, 100, 0, 100, 0, "041"},
        {2, 50, 0, "", "D", false, 100, 0, 100, 0, "051"},
        {2, 50, 0, "", "O", false, 100, 0, 100, 0, "050"},
        {2, 50, 0, "", "T", true, 100, 0, 100, 0, "050"},
        {3, 3.333, 0, "", "I", false, 10, 0, 10, 0, "040"},
    };
    for (const Caso& c : casos) {
        const ValorItemMaoDeObra v = valoraItemMaoDeObra(c.q, c.preco, c.desconto, c.tipo, c.letra, c.simples, 18);
        EXPECT_DOUBLE_EQ(v.valor, c.valor) << c.letra << c.desconto;
        EXPECT_DOUBLE_EQ(v.btIcms, c.bt) << c.letra;
        EXPECT_DOUBLE_EQ(v.boIcms, c.bo) << c.letra;
        EXPECT_DOUBLE_EQ(v.vlrIcms, c.icms) << c.letra;
        EXPECT_EQ(v.sitTribut, c.sit) << c.letra;
    }
}

class MaoDeObraItensNota : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    std::unique_ptr<MaoDeObraItens> editor;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        for (const char* t : {"NOTAI3", "Precocli", "Natuoper"})
            banco().garanteTabela(QString::fromLatin1(t));
        // With the header's 5102 below, this suffix makes the 5933 that the tests expect the
        // editor to propose.
        banco().executa(QStringLiteral("UPDATE FATURCFG SET MOCFOP = '933' WHERE Filial = 1"));
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"ICMS", "T"}});
        // The Servicos flag on 5933 is what brings up the question about a missing service code.
        // Tests that save under this CFOP have to script an answer to it.
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5933}, {"ICMS", "I"}, {"Servicos", true}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5934}, {"ICMS", "T"}, {"NaoSomaTotalProdServ", "S"}});
        produto(1, 0);
        produto(2, 0);
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                             {"Nat_Oper", 5102}, {"Est_Hist", 51}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDia}));
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->CreditoUtilizadoCliente = Moeda::deDouble(1); // the client's own balance is not under test
        // The editor works on logica, which in turn works on the screen and the data module.
        // TearDown therefore releases them in the opposite order.
        editor = std::make_unique<MaoDeObraItens>(*logica);
    }
    void TearDown() override
    {
        editor.reset();
        logica.reset();
        EmpresaFatura::TearDown();
    }

    static void produto(int codigo, double conversao)
    {
        // LISTA1 is the price an item gets when its product is chosen, so the 12.50 here is behind
        // the 25.00, 22.50 and 37.50 of the later tests. A conversion factor of 0 means quantities
        // are not converted.
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString("SERVICO %1").arg(codigo)}, {"UNID_PAD", "SV"},
                                {"LISTA1", 12.5}, {"LISTA2", 9.0}, {"CONVERSAO", conversao}});
    }
    static void item(int tipo, int num, double qtd, double base, const QVariantMap& extra = {})
    {
        QVariantMap i{{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}, {"Num_Item", num},
                      {"Cod_Reduz", 1}, {"DESCR_PROD", QString("ITEM %1").arg(num)}, {"QUANTIDADE", qtd}, {"BT_ICMS", base},
                      {"Parametro", 51}, {"ANO_MES", "202603"}};
        // Values in extra replace the defaults above, but map keys are case-sensitive: an override
        // must spell the column exactly as it is spelled here, or the row gets it twice.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            i[it.key()] = it.value();
        gravaLinha("Notai", i);
    }
    std::vector<std::pair<int, double>> labour()
    {
        std::vector<std::pair<int, double>> r;
        for (const QVariantMap& i : editor->itens())
            r.emplace_back(i.value("NUM_ITEM").toInt(), i.value("QUANTIDADE").toDouble());
        return r;
    }
    QString ext(int num, const char* campo)
    {
        // The column name is put into the text because a bound parameter cannot stand for one. A
        // row that does not exist reads as an empty string, which is how the deletion test sees
        // that the extension row is gone.
        return banco()
            .escalar(QStringLiteral("SELECT %1 FROM NOTAI3 WHERE Filial = 1 AND Num_Nota = 500 AND Tipo_Nota = 1 AND Num_Item = ?")
                         .arg(QLatin1String(campo)),
                     {num})
            .toString();
    }
};

TEST_P(MaoDeObraItensNota, NovaNotaPropoeDosItensComBaseUmaVezSo)
{
    // Without this parameter the products are not proposed. The quantities 5, 2 and 4 repeat the
    // carrying rule tested above, here through the tables: items 1 and 3 have bases and become
    // 1001 and 1002.
    GravaParametro(banco(), "1", "TranportarItensNfParaMaoObra", 1, true, 0, QString());
    item(1, 1, 5, 50);
    item(1, 2, 2, 0);
    item(1, 3, 4, 40);
    gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 1}, {"Formula", ""}, {"PRECO", 7.0}});
    editor->FormShow();
    EXPECT_EQ(editor->Cfop, "5933");
    using V = std::vector<std::pair<int, double>>;
    EXPECT_EQ(labour(), V({{1001, 5.0}, {1002, 6.0}}));
    EXPECT_DOUBLE_EQ(editor->itens().front().value("PRECO_UNIT").toDouble(), 7.0); // the client's price wins
    EXPECT_EQ(ext(1001, "IssqnRetido"), "N");
    EXPECT_EQ(ext(1001, "IndTotal"), "S");
    // opened again, the document keeps what it has
    editor->FormClose();
    editor->FormShow();
    EXPECT_EQ(labour(), V({{1001, 5.0}, {1002, 6.0}}));
}

TEST_P(MaoDeObraItensNota, SemMocfopAvisaEFicaSoOPrefixo)
{
    banco().executa(QStringLiteral("UPDATE FATURCFG SET MOCFOP = '' WHERE Filial = 1"));
    // The script holds the expected dialogs with their answers, and a pending count of 0 shows
    // that the warning really appeared.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("campo MOCFOP do arquivo faturcfg.db esta em branco"), Botao::Ok);
    editor->FormShow();
    EXPECT_EQ(editor->Cfop, "5");
    EXPECT_EQ(r.pendentes(), 0);
    r.mensagem(Casa::texto("Selecione primeiramente a CFOP!"), Botao::Ok);
    // An empty CFOP must stop the click before the partial order window is called. The flag set by
    // the hook tells that apart from a window that opened and was closed.
    editor->Cfop.clear();
    bool aberto = false;
    editor->abrePedidoParcial = [&] { aberto = true; };
    EXPECT_FALSE(editor->btnPedidoParcialClick());
    EXPECT_FALSE(aberto);
}

TEST_P(MaoDeObraItensNota, IncluiGravaAlteraExclui)
{
    editor->FormShow();
    EXPECT_TRUE(editor->estado().incluir);
    editor->btnIncluirClick();
    EXPECT_EQ(editor->item.value("NUM_ITEM").toInt(), 1001);
    // While an item is open it can be saved but the editor cannot be closed. After the save,
    // including is allowed again.
    EXPECT_TRUE(editor->estado().gravar);
    EXPECT_FALSE(editor->estado().fechar);
    editor->escolheProduto(2);
    editor->item["QUANTIDADE"] = 2.0;
    {
        DialogosRoteiro r; // service CFOP without a service code: No keeps the item open
        // After No the same item is still being edited, so the second click saves it without any
        // retyping.
        r.mensagem(Casa::contem("sem informar o Codigo de Serviço"), Botao::Nao);
        EXPECT_FALSE(editor->btnGravarClick());
        r.mensagem(Casa::contem("sem informar o Codigo de Serviço"), Botao::Sim);
        EXPECT_TRUE(editor->btnGravarClick());
    }
    EXPECT_EQ(editor->DescricaoMaoDeObra, "SERVICO 2");
    EXPECT_TRUE(editor->estado().incluir);
    editor->btnIncluirClick();
    EXPECT_EQ(editor->item.value("NUM_ITEM").toInt(), 1002);
    // Cancelling discards the new 1002, so the list still holds just the first item with its
    // quantity of 2.
    editor->btnCancelarClick();
    using V = std::vector<std::pair<int, double>>;
    EXPECT_EQ(labour(), V({{1001, 2.0}}));

    // an empty unit stops the save
    ASSERT_TRUE(editor->btnAlterarClick(1001));
    editor->item["UNID_PAD"] = "";
    {
        DialogosRoteiro r;
        // The order of the two expected dialogs matters: the service code is asked about first,
        // and the unit is checked after the Yes.
        r.mensagem(Casa::contem("sem informar o Codigo de Serviço"), Botao::Sim);
        r.mensagem(Casa::texto("Unidade padrão tem preenchimento obrigatório!"), Botao::Ok);
        EXPECT_FALSE(editor->btnGravarClick());
    }
    editor->btnCancelarClick();

    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusao do item?"), Botao::Nao);
    EXPECT_FALSE(editor->btnExcluirClick(1001));
    r.mensagem(Casa::texto("Confirma exclusao do item?"), Botao::Sim);
    EXPECT_TRUE(editor->btnExcluirClick(1001));
    EXPECT_TRUE(labour().empty());
    // Deleting the item has to take its NOTAI3 row along, otherwise a later item with the same
    // number would meet stale service data.
    EXPECT_EQ(ext(1001, "IndTotal"), "");
}

TEST_P(MaoDeObraItensNota, LimiteDeCreditoSegraOItem)
{
    defineFilial(QStringLiteral("FATLIMCRED"), QStringLiteral("S"));
    banco().executa(QStringLiteral("UPDATE Clifor SET LIMITCRED = 30 WHERE Cod_Clifor = 5"));
    logica->CreditoUtilizadoCliente = Moeda::deDouble(10);
    // The 5102 row has no Servicos flag, so no service code question gets in the way of the credit
    // check.
    editor->Cfop = QStringLiteral("5102");
    editor->btnIncluirClick();
    editor->escolheProduto(1);
    editor->item["QUANTIDADE"] = 2.0; // 25.00
    {
        DialogosRoteiro r;
        // 10.00 already used plus 2 x 12.50 makes 35.00, above the limit of 30.00. With a quantity
        // of 1 the sum is 22.50 and the item passes.
        r.mensagem(Casa::texto("LIMITE DE CREDITO ULTRAPASSADO"), Botao::Ok);
        EXPECT_FALSE(editor->btnGravarClick());
    }
    // The refused item stays open for inclusion, so its quantity can be corrected and saved again.
    EXPECT_EQ(editor->Modo, "I");
    editor->item["QUANTIDADE"] = 1.0;
    EXPECT_TRUE(editor->btnGravarClick());
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deDouble(22.5));
    // an alteration given up puts the value back
    ASSERT_TRUE(editor->btnAlterarClick(1001));
    // Opening the item takes its 12.50 out of the used credit, 22.50 - 12.50 = 10.00. Otherwise
    // the next check would count the same item twice.
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deDouble(10));
    editor->btnCancelarClick();
    EXPECT_EQ(logica->CreditoUtilizadoCliente, Moeda::deDouble(22.5));
}

TEST_P(MaoDeObraItensNota, FechamentoValoraOsItens)
{
    // The first item is 2 x 50.00 less 10 %, 90.00. The second is 20.00 less an amount of 5.00,
    // 15.00; read as a percentage, that discount would have given 19.00.
    item(1, 1001, 2, 0, {{"PRECO_UNIT", 50.0}, {"Nat_Oper", 5934}, {"VLR_DESCIT", 10.0}, {"DESCIT_PV", "P"}, {"Vlr_Remessa", 3.0}});
    item(1, 1002, 1, 0, {{"PRECO_UNIT", 20.0}, {"Nat_Oper", 5933}, {"VLR_DESCIT", 5.0}, {"DESCIT_PV", "V"}});
    editor->Cfop = QStringLiteral("5933");
    editor->FormClose();
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda::deDouble(105)); // 90 + 15
    // The tax letter comes from the CFOP stored in the item, here 5934 with T, before the closing
    // overwrites it with the editor's 5933. That is why the item keeps situation 000 and its 16.20
    // of ICMS.
    EXPECT_EQ(logica->IcmsMaoDeObra, Moeda::deDouble(16.2));  // 18 % of SP on the "T" item
    EXPECT_EQ(editor->DescontoMaoDeObra, Moeda::deDouble(15));
    auto campo = [&](int num, const char* c) {
        return banco()
            .escalar(QStringLiteral("SELECT %1 FROM Notai WHERE Filial = 1 AND Num_Nota = 500 AND Num_Item = ?").arg(QLatin1String(c)), {num})
            .toString();
    };
    EXPECT_EQ(campo(1001, "SIT_TRIBUT"), "000");
    EXPECT_EQ(campo(1001, "Nat_Oper"), "5933"); // the editor's CFOP
    // The cost is the value before the discount, 2 x 50.00, plus the 3.00 of Vlr_Remessa.
    EXPECT_DOUBLE_EQ(campo(1001, "VLR_CUSTO").toDouble(), 103);
    EXPECT_EQ(campo(1002, "SIT_TRIBUT"), "040");
    EXPECT_DOUBLE_EQ(campo(1002, "BO_ICMS").toDouble(), 15);

    // 82 and 90: the discount box replaces the items' discounts
    contexto().FatModNf = 90;
    editor->DescontoTotal = Moeda::deDouble(4);
    editor->FormClose();
    // The reported discount is now the 4.00 of the box rather than the 15.00 added up from the
    // items, and the total is 105.00 less those 4.00.
    EXPECT_EQ(editor->DescontoMaoDeObra, Moeda::deDouble(4));
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda::deDouble(101));
}

TEST_P(MaoDeObraItensNota, NotaAlteradaTrazOsItensDaCompanheira)
{
    produto(3, 0); // no conversion factor: the quantity comes back as is
    // The factor divides the companion's quantity on the way back: 8 / 2 = 4 for item 1. Item 2
    // uses product 3, whose factor is 0, and keeps its 5.
    banco().executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 2 WHERE Cod_Reduz = 1"));
    // The companion shares the number, client and date of the invoice and differs by its type, 2.
    // Its header supplies the CFOP, the history 77 and the discount of 3.00 that the editor must
    // show.
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 2}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                         {"Nat_Oper", 5933}, {"Est_Hist", 77}, {"VLR_DESCON", 3.0}});
    item(2, 1, 8, 0, {{"PRECO_UNIT", 4.0}});
    item(2, 2, 5, 0, {{"Cod_Reduz", 3}});
    // The service data has to follow its item through the renumbering, from item 1 of the
    // companion to 1001 of the invoice.
    gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 2}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}, {"Num_Item", 1},
                          {"CListServ", "0107"}, {"IssqnRetido", "S"}});
    item(1, 1001, 99, 0); // the stale labour item is replaced
    logica->ModoEdicaoNota = QStringLiteral("A");
    editor->FormShow();
    using V = std::vector<std::pair<int, double>>;
    EXPECT_EQ(labour(), V({{1001, 4.0}, {1002, 5.0}}));
    EXPECT_EQ(editor->Cfop, "5933");
    EXPECT_EQ(editor->Historico, 77);
    EXPECT_EQ(editor->DescontoTotal, Moeda::deDouble(3));
    EXPECT_EQ(ext(1001, "CListServ"), "0107");
    EXPECT_EQ(ext(1001, "IssqnRetido"), "S");
}

TEST_P(MaoDeObraItensNota, JanelaPeloTecladoEFechamentoValora)
{
    // A second row for 5933, told apart by its complement A. It carries no Servicos flag, so the
    // save below runs without a dialog once A is typed in Edit2.
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5933}, {"COMPLNATOP", "A"}, {"ICMS", "O"}});
    auto tecla = [](QWidget* w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        // The event goes straight to the widget and is handled before the call returns, so the
        // test needs neither focus nor an event loop.
        QApplication::sendEvent(w, &e);
    };
    {
        // The window lives in its own block so that the totals are read after it has been
        // destroyed.
        TfoMaodeObraItens j(*editor);
        EXPECT_EQ(j.Edit1->text(), "5933");
        EXPECT_TRUE(j.Panel1->isHidden());
        EXPECT_FALSE(j.btnGravar->isEnabled());
        j.Edit2->setText("A");
        j.btnIncluir->click();
        EXPECT_FALSE(j.Panel1->isHidden());
        EXPECT_FALSE(j.btnFechar->isEnabled());
        j.edCodReduz->setText("2");
        // Setting the text does not look the product up; the Return key does, and it also brings
        // the price of 12.50. Three units then close at 37.50.
        tecla(j.edCodReduz, Qt::Key_Return); // the product fills the item
        EXPECT_EQ(j.edDescricao->text(), "SERVICO 2");
        j.Button1->click();
        EXPECT_FALSE(j.Panel2->isHidden());
        tecla(j.DBGrid4, Qt::Key_Escape);
        EXPECT_TRUE(j.Panel2->isHidden());
        j.edQuantidade->setText("3");
        j.btnGravar->click();
        EXPECT_TRUE(j.Panel1->isHidden());
        ASSERT_EQ(j.DBGrid1->rowCount(), 1);
        EXPECT_EQ(j.DBGrid1->item(0, 0)->text(), "1");
        EXPECT_EQ(j.DBGrid1->item(0, 7)->text(), "A");
        j.btnFechar->click();
    }
    // the editor outlives its window with the totals of the closing
    EXPECT_EQ(logica->TotalMaoDeObra, Moeda::deDouble(37.5));
    EXPECT_EQ(editor->ComplementoCfop, "A");
}

// ---- labour from open orders ------------------------------------------------------------

class MaoDeObraDePedidos : public MaoDeObraItensNota {
protected:
    std::unique_ptr<EscolhaPedidosLogica> escolha;
    std::unique_ptr<TransferenciaMaoDeObra> transferencia;

    void SetUp() override
    {
        MaoDeObraItensNota::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* t : {"Pdcps", "Pdcpi"})
            banco().garanteTabela(QString::fromLatin1(t));
        // These tests never open the editor's form, so the CFOP it would have proposed is set by
        // hand.
        editor->Cfop = QStringLiteral("5933");
        transferencia = std::make_unique<TransferenciaMaoDeObra>(*editor, *logica);
        escolha = std::make_unique<EscolhaPedidosLogica>(banco());
        escolha->maoDeObra = true;
        // The picker knows nothing of labour items: it hands the chosen order over through this
        // hook, and the transfer writes it through the editor. TearDown releases the picker first,
        // because its hook points at the transfer.
        escolha->transfere = [this](const PassagemPedido& p) { transferencia->executa(p); };
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 10}, {"Cod_Clifor", 5}, {"SITUACAO", "1"},
                             {"DT_INIENT", QDate(2026, 3, 5)}, {"Cod_Vend1", 7}, {"Cod_Vend2", 8}});
    }
    void TearDown() override
    {
        escolha.reset();
        transferencia.reset();
        MaoDeObraItensNota::TearDown();
    }
    static void tamanho(int item, int seq, const char* tam, double saldo, const char* sistema = "0")
    {
        // Delivered is derived from the balance so that a row stays consistent with its 5 ordered:
        // a balance of 3 means 2 delivered, and -1 means 6 delivered.
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", 10}, {"Cod_Clifor", 5}, {"Num_Item", item},
                             {"Sequencia", seq}, {"Cod_Reduz", 1}, {"TAMANHO", tam}, {"QUANTIDADE", 5.0}, {"QT_ENTREGE", 5.0 - saldo},
                             {"QT_CANCELA", 0.0}, {"Saldo", saldo}, {"PRECO_UNIT", 10.0}, {"DESCR_PROD", "COSTURA"}, {"Unid_Pad", "SV"}});
    }
    void abre()
    {
        escolha->FormShow(5);
        ASSERT_TRUE(escolha->Edit3Change("10"));
        escolha->DBGrid1DblClick();
    }
    QVariant ordem(int item, const char* campo, const char* sistema = "0")
    {
        // The size is not part of the condition, so a test must give each size its own item number
        // for this to read one definite row.
        return banco().escalar(
            QStringLiteral("SELECT %1 FROM Pdcpi WHERE Filial = 1 AND SISTEMA = ? AND Num_Pdcp = 10 AND Num_Item = ?").arg(QLatin1String(campo)),
            {sistema, item});
    }
    QVariant campo(int num, const char* c)
    {
        return banco().escalar(
            QStringLiteral("SELECT %1 FROM Notai WHERE Filial = 1 AND Num_Nota = 500 AND Tipo_Nota = 1 AND Num_Item = ?").arg(QLatin1String(c)),
            {num});
    }
};

TEST_P(MaoDeObraDePedidos, UmItemPorTamanhoOUltimoComOsImpostos)
{
    tamanho(1, 1, "P", 3);
    tamanho(2, 1, "M", 2);
    tamanho(3, 1, "G", 0);
    tamanho(4, 2, "P", -1); // a line gone below zero is listed too
    abre();
    // The sizes P, M and G of sequence 1 form one line, and sequence 2 forms the other. G has no
    // balance left, so the transfer creates no labour item for it.
    ASSERT_EQ(escolha->linhas.size(), 2u);
    EXPECT_DOUBLE_EQ(escolha->linhas[1].value("SALDO").toDouble(), -1);
    escolha->btnItemClick({0});
    using V = std::vector<std::pair<int, double>>;
    EXPECT_EQ(labour(), V({{1001, 3.0}, {1002, 2.0}}));
    EXPECT_EQ(campo(1001, "TipoPreco").toString(), "G");
    // The taxes of the line go to its last item alone: the earlier size is marked G with a zero
    // base, and the last one is marked T and carries the base.
    EXPECT_DOUBLE_EQ(campo(1001, "BO_ICMS").toDouble(), 0);
    EXPECT_EQ(campo(1002, "TipoPreco").toString(), "T");
    EXPECT_DOUBLE_EQ(campo(1002, "BO_ICMS").toDouble(), 1.0);
    EXPECT_EQ(campo(1002, "Nat_Oper").toInt(), 5933);
    EXPECT_EQ(campo(1002, "It_OrdComp").toInt(), 2);
    EXPECT_EQ(campo(1002, "Cod_Vend2").toInt(), 8);
    EXPECT_EQ(ext(1002, "IndTotal"), "S");
    // the CFOP above 5000 consumes the sales order rows
    EXPECT_DOUBLE_EQ(ordem(1, "Saldo").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ordem(2, "QT_ENTREGE").toDouble(), 5);
    EXPECT_EQ(ordem(2, "NotaFiscal").toInt(), 500);
    EXPECT_EQ(DMMovPed().TNotas["Cod_Vend1"].AsInteger(), 0); // the header was not in edit: written in the table
    EXPECT_EQ(banco().escalar("SELECT Cod_Vend1 FROM Notas WHERE Num_Nota = 500 AND Tipo_Nota = 1").toInt(), 7);
    EXPECT_TRUE(editor->Modo.isEmpty());
}

TEST_P(MaoDeObraDePedidos, GradeSoComQuantidadesInteiras)
{
    tamanho(1, 1, "P", 3);
    tamanho(2, 1, "M", 2);
    abre();
    escolha->vaiParaLinha(0);
    escolha->DBGrid2DblClick();
    escolha->btnCopiarGradeClick();
    // Copying fills the grid with the open balances, 3 + 2 = 5.
    EXPECT_EQ(escolha->textoQuantidade, "5");
    // Column 1 is size M, counted from zero. One fractional quantity refuses the whole grid, so
    // the valid 3 of size P is not saved either.
    escolha->editaGrade(1, "1,5");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("1,5"), Botao::Ok);
        escolha->btnGradeClick();
    }
    EXPECT_TRUE(labour().empty());
    escolha->DBGrid2DblClick();
    escolha->btnCopiarGradeClick();
    escolha->editaGrade(1, "1");
    escolha->btnGradeClick();
    using V = std::vector<std::pair<int, double>>;
    EXPECT_EQ(labour(), V({{1001, 3.0}, {1002, 1.0}}));
    // One of the 2 open units was taken, so the order keeps a balance of 1.
    EXPECT_DOUBLE_EQ(ordem(2, "Saldo").toDouble(), 1);
    EXPECT_EQ(campo(1001, "TipoPreco").toString(), "");
}

TEST_P(MaoDeObraDePedidos, LinhaPresaEmOutraEstacaoNaoGravaNada)
{
    tamanho(1, 1, "P", 3);
    tamanho(2, 1, "M", 2);
    auto outra = amb().outraConexao();
    Table presa("Pdcpi", outra.get());
    presa.Open();
    // The key picks the row of item 2, and Edit on the second connection keeps it locked. Item 1
    // stays free, so the transfer could have written it before meeting the lock.
    ASSERT_TRUE(presa.FindKey({1, "0", 10, 5, 2}));
    presa.Edit();
    abre();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Existe outro usuário alterando este registro"), Botao::Cancelar);
        escolha->btnPedidoClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_TRUE(labour().empty());
    // The free row must be untouched as well: the order is taken whole or not at all.
    EXPECT_DOUBLE_EQ(ordem(1, "Saldo").toDouble(), 3);
    presa.Cancel();
}

TEST_P(MaoDeObraDePedidos, VendedorUnicoEmTodaInstalacao)
{
    contexto().FatModNf = 8; // exempt in the goods picker, not here
    tamanho(1, 1, "P", 3);
    // This order has a header with seller 9 and no item rows. The first transfer brought seller 7,
    // so the message must come from comparing the headers.
    gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 11}, {"Cod_Clifor", 5}, {"SITUACAO", "1"}, {"Cod_Vend1", 9}});
    abre();
    escolha->btnPedidoClick();
    ASSERT_TRUE(escolha->Edit3Change("11"));
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Vendedor diferente do item anterior"), Botao::Ok);
    escolha->btnPedidoClick();
    EXPECT_EQ(r.pendentes(), 0);
}

} // namespace

// A parameterized fixture runs only once it is instantiated. The derived fixture needs its own
// line, because the instantiation of its base does not cover it.
KRAV_NOS_DOIS_MOTORES(MaoDeObraItensNota);
KRAV_NOS_DOIS_MOTORES(MaoDeObraDePedidos);
