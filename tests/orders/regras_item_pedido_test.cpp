/*
 * Checks the rules that run while an order item is edited and saved, and how they change with the
 * installation number in FatModNf. A test seeds products and formulas, sets the installation, gets
 * the logic from the fixture, enters an item with novoItem() and calls one handler of
 * RegrasItemPedido or the item save. Results are read from the fields of the item still being
 * edited, or from the database once saved. Expected messages are scripted in a DialogosRoteiro
 * before the call. Tests that loop over cases cancel what is still open and free the module, so
 * that each case starts from a new one.
 */
#include "invoicing/gravacao/gravacao_nota.h"
#include "orders/pedido_fixture.h"
#include "orders/regras_item_pedido.h"
#include "products/tabelas_precos.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::EmpresaPedido;

namespace {

// Looked up again on each call, because the tests free the module between cases and a kept
// reference would belong to the old one.
Field& item(const char* campo) { return DMMovPed().TPdcpi[QString::fromLatin1(campo)]; }

} // namespace

// Leaving the quantity of a litre item: litres times the formula's density
// become the quantity and the price goes per weight; 102 takes the client
// table's price and refuses a formula without density.
TEST_P(EmpresaPedido, LitrosEDensidade)
{
    produto(10);
    registraTabelasPrecos();
    banco().garanteTabela(QStringLiteral("Formula"));
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "AZ1"}, {"Cod_Reduz", 10}, {"Densidade", 1.25}});
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "SEM"}, {"Cod_Reduz", 10}, {"Densidade", 0.0}});
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", "AZ1"}, {"PRECO", 30.0}});
    // A converted item goes from 4 litres to 4 x 1.25 = 5, and the 4 litres move to Qtd_Pecas. The
    // item's total is unchanged by this: 20 x 4 = 80 = 16 x 5. Where nothing is converted,
    // quantity 4 and price 20 stay and Qtd_Pecas stays 0.
    const struct {
        int instalacao;
        const char* formula;
        bool aceita;
        double quantidade, pecas, preco;
    } casos[] = {
        {95, "AZ1", true, 5, 4, 16},      // 20 x 4 / 5
        {102, "AZ1", true, 5, 4, 24},     // the client price: 30 x 4 / 5
        {102, "SEM", false, 4, 0, 20},    // "Fórmula sem densidade."
        {95, "SEM", true, 4, 0, 20},      // nothing on 95
        {7, "AZ1", true, 4, 0, 20},       // not a litre installation
    };
    // The installation is set before logica() and novoItem(), so the whole entry of the item runs
    // under it and not just the exit handler.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.instalacao) + c.formula);
        contexto().FatModNf = c.instalacao;
        MovPedidosLogica& l = logica("A");
        novoItem(l, 10, 4, 20);
        item("UnidPreco").SetAsString(QStringLiteral("LT"));
        item("Formula").SetAsString(QString::fromLatin1(c.formula));
        RegrasItemPedido r(l, DMMovPed(), tela_);
        DialogosRoteiro d;
        // Only the refusal shows a message; the same formula on 95 passes silently with the values
        // untouched.
        if (!c.aceita)
            d.mensagem(Casa::texto(QStringLiteral("Fórmula sem densidade.")), Botao::Ok);
        EXPECT_EQ(r.Dbe_Itens_QuantidadeExit(), c.aceita);
        EXPECT_DOUBLE_EQ(item("QUANTIDADE").AsFloat(), c.quantidade);
        EXPECT_DOUBLE_EQ(item("Qtd_Pecas").AsFloat(), c.pecas);
        EXPECT_DOUBLE_EQ(item("PRECO_UNIT").AsFloat(), c.preco);
        // The item is cancelled before its header, and both before the module is freed. After that
        // `l` belongs to a module that is gone, and the next logica() replaces it.
        DMMovPed().TPdcpi.Cancel();
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// Width and length: 144 computes the quantity from the product's
// multiplier; 90 writes the width into a piece item's description.
TEST_P(EmpresaPedido, Dimensoes)
{
    // The product's own length of 1.5 is a factor too, next to the multiplier. The unit PC is what
    // makes this a piece item for the second half of the test.
    produto(10, {{"Multiplicador", 2.0}, {"Comprimento", 1.5}, {"UNID_PAD", "PC"}});
    contexto().FatModNf = 144;
    MovPedidosLogica& l = logica("A");
    novoItem(l, 10, 0, 20);
    item("Largura2").SetAsFloat(3);
    item("Compriment").SetAsFloat(4);
    item("Qtd_Pecas").SetAsFloat(5);
    RegrasItemPedido(l, DMMovPed(), tela_).Dbe_Itens_LarguraExit();
    // 2 x 1.5 x 3 x 4 x 5 = 180. No factor is 1, so leaving one out would change the result.
    EXPECT_DOUBLE_EQ(item("QUANTIDADE").AsFloat(), 2 * 1.5 * 3 * 4 * 5);

    // The same item goes on under another installation, so the description starts from a known
    // text without a width.
    contexto().FatModNf = 90;
    item("DESCR_PROD").SetAsString(QStringLiteral("CHAPA"));
    item("Largura2").SetAsFloat(12.5);
    RegrasItemPedido(l, DMMovPed(), tela_).Dbe_Itens_LarguraExit();
    // The width is written with a decimal comma, and a whole number such as 8 below gets no
    // decimals.
    EXPECT_EQ(item("DESCR_PROD").AsString(), QStringLiteral("CHAPA 12,5 MM"));
    // novoItem() left AcaoItem at "I". With "A" the description already ends in a width, which has
    // to be replaced: "CHAPA 12,5 MM" becomes "CHAPA 8 MM", not "CHAPA 12,5 MM 8 MM".
    l.AcaoItem = QStringLiteral("A");
    item("Largura2").SetAsFloat(8);
    RegrasItemPedido(l, DMMovPed(), tela_).Dbe_Itens_LarguraExit();
    EXPECT_EQ(item("DESCR_PROD").AsString(), QStringLiteral("CHAPA 8 MM"));
    DMMovPed().TPdcpi.Cancel();
    DMMovPed().TPdcps.Cancel();
}

// Leaving the formula: on 95 and 102 the formula's product becomes the
// item's; elsewhere the formula must be the item product's, and one of
// another product is named.
TEST_P(EmpresaPedido, FormulaDoItem)
{
    produto(10);
    produto(20);
    registraTabelasPrecos();
    banco().garanteTabela(QStringLiteral("Formula"));
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"NOME", "OUTRO CLIENTE"}});
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "AZ1"}, {"Cod_Reduz", 20}});
    // Made for another client, at a special price: warnings, never refusals.
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "VD6"}, {"Cod_Reduz", 10}, {"Cod_Clifor", 6},
                                  {"PrecoEspecial", "S"}});
    // The order's own client's formula warns of nothing.
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "VD5"}, {"Cod_Reduz", 10}, {"Cod_Clifor", 5}});
    // `produto` is the item's product after the exit: 20 only where 95 takes it over from AZ1,
    // otherwise the 10 it was entered with. For VD6 the two installations give their warnings in
    // opposite order and with different wording, so the lists are not interchangeable. The refusal
    // on 7 shows the product code padded to six digits.
    const struct {
        int instalacao;
        const char* formula;
        QStringList mensagens;
        bool aceita;
        int produto;
    } casos[] = {
        {95, "AZ1", {}, true, 20},
        {95, "XX", {QStringLiteral("Formula não cadastrada")}, false, 10},
        {95, "VD6", {QStringLiteral("Formula desenvolvida para o cliente: 6-OUTRO CLIENTE"),
                     QStringLiteral("Formula Com Preco Especial")}, true, 10},
        {95, "VD5", {}, true, 10},
        {7, "AZ1", {QStringLiteral("Esta fórmula está cadastrada para o produto: 000020 : PRODUTO 20")}, false, 10},
        {7, "XX", {QStringLiteral("Formula não cadastrada")}, false, 10},
        {7, "VD6", {QStringLiteral("Formula Com Preco Especial"),
                    QStringLiteral("Formula não foi desenvolvida para esse cliente")}, true, 10},
        {7, "VD5", {}, true, 10},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.instalacao) + c.formula);
        contexto().FatModNf = c.instalacao;
        MovPedidosLogica& l = logica("A");
        novoItem(l, 10, 1, 20);
        item("Formula").SetAsString(QString::fromLatin1(c.formula));
        DialogosRoteiro d;
        // Scripted in the order in which the handler is expected to show them.
        for (const QString& m : c.mensagens)
            d.mensagem(Casa::texto(m), Botao::Ok);
        EXPECT_EQ(RegrasItemPedido(l, DMMovPed(), tela_).Dbe_Itens_FormulaExit(), c.aceita);
        EXPECT_EQ(item("Cod_Reduz").AsInteger(), c.produto);
        // The typed formula stays in the field even when the exit is refused.
        EXPECT_EQ(item("Formula").AsString().trimmed(), QString::fromLatin1(c.formula));
        DMMovPed().TPdcpi.Cancel();
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// Installation 95's minimum price of a formula item and the save's
// password 194: components' dollar cost 2 x 50 % + 4 x 50 % = 3, rate 2:
// cost 6, x 1.07 = 6.42, factor 2: 12.84, less 18 % ICMS: 10.5288; history
// 61 takes 12 % off: 9.2653.
TEST_P(EmpresaPedido, PrecoMinimoDaFormula)
{
    produto(10, {{"SITUACAO", "1"}});
    // LISTA6 holds the component's dollar cost here, replacing the fixture's default of 15.
    produto(31, {{"LISTA6", 2.0}});
    produto(32, {{"LISTA6", 4.0}});
    registraTabelasPrecos();
    registraTabelaPcpcfg();
    registraTabelasGravacaoNota();
    for (const char* t : {"Formula", "Formulai", "Valores", "Pcpcfg", "Estado"})
        banco().garanteTabela(QString::fromLatin1(t));
    // The share of each component counts, not its quantity in the batch.
    teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "AZ1"}, {"OrdComp", 1}, {"Componente", 31}, {"Quantidade", 3.0},
                                   {"Percentual", 50.0}});
    // If the quantities counted, the cost would be 2 x 3 + 4 x 3 = 18 instead of 3, and the limits
    // below would not hold.
    teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "AZ1"}, {"OrdComp", 2}, {"Componente", 32}, {"Quantidade", 3.0},
                                   {"Percentual", 50.0}});
    teste::gravaLinha("Pcpcfg", {{"Filial", 1}, {"Fator1", 2.0}});
    teste::gravaLinha("Estado", {{"ESTADO", "SP"}, {"ICMS_SAI", 18.0}});
    // Ties the client to the Estado row above, which supplies the 18 % ICMS.
    banco().executa(QStringLiteral("UPDATE Clifor SET ESTADO = 'SP', VlrMinPed = 0"));
    contexto().FatModNf = 95;
    // The prices lie one cent apart around each limit: 10.52 and 10.53 around 10.5288, 9.26 and
    // 9.27 around 9.2653. In the last case 50 is far above the minimum but is still refused,
    // because without a dollar rate no minimum can be worked out.
    const struct {
        double preco;
        int historico;
        bool dolar, valido;
    } casos[] = {{10.52, 51, true, false}, {10.53, 51, true, true}, {9.26, 61, true, false}, {9.27, 61, true, true},
                 {50, 51, false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.preco) + " " + std::to_string(c.historico));
        // Cleared for each case, so the one without a rate does not find the row of the case
        // before it.
        banco().executa(QStringLiteral("DELETE FROM Valores"));
        if (c.dolar)
            teste::gravaLinha("Valores", {{"Cod_Moeda", "1"}, {"Data", QDate(2003, 12, 12)}, {"Valor", 2.0}});
        MovPedidosLogica& l = logica("A");
        // Set only on the header in edit and not saved, so the rule has to take the history from
        // the open record; the Cancel below drops it again.
        DMMovPed().TPdcps["Est_Hist"].SetAsInteger(c.historico);
        novoItem(l, 10, 1, c.preco);
        item("Formula").SetAsString(QStringLiteral("AZ1"));
        DialogosRoteiro d;
        if (!c.valido)
            d.mensagem(Casa::texto(c.dolar ? QStringLiteral("Preço inferior ao mínimo...!")
                                           : QStringLiteral("Valor do dolar não cadastrado")),
                       Botao::Ok);
        EXPECT_EQ(RegrasItemPedido(l, DMMovPed(), tela_).ValidaPrecoMinimoFormula(), c.valido);
        DMMovPed().TPdcpi.Cancel();
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }

    // the save: below the minimum it needs password 194, refused the price
    // takes the focus and nothing is saved
    teste::gravaLinha("Valores", {{"Cod_Moeda", "1"}, {"Data", QDate(2003, 12, 12)}, {"Valor", 2.0}});
    // The last case above left Valores empty, which is why the rate is written again. The refusal
    // runs first: after an accepted save item 3 would exist, and the count of 0 could not hold.
    for (bool aceita : {false, true}) {
        // Codes and screen calls add up over the test, so both lists are cleared to hold this save
        // alone.
        senhas_.clear();
        senhaAceita_ = aceita;
        tela_.chamadas.clear();
        MovPedidosLogica& l = logica("A");
        // A price of 5 is below the 10.5288 of history 51, which the seeded header carries.
        novoItem(l, 10, 1, 5);
        item("Formula").SetAsString(QStringLiteral("AZ1"));
        DialogosRoteiro d;
        d.mensagem(Casa::texto(QStringLiteral("Preço inferior ao mínimo...!")), Botao::Ok);
        EXPECT_EQ(l.btnGravarItensClick(), aceita);
        EXPECT_EQ(senhas_, QList<int>{194});
        EXPECT_EQ(tela_.chamadas.contains(QStringLiteral("preco")), !aceita);
        EXPECT_EQ(conta("Pdcpi", "WHERE Num_Item = 3"), aceita ? 1 : 0);
        // A refused save leaves the item being entered, and it must be cancelled before the module
        // is freed; once saved, there may be nothing left to cancel.
        if (DMMovPed().TPdcpi.State() != dsBrowse)
            DMMovPed().TPdcpi.Cancel();
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// Item save: 102's litre item without density is saved after the warning;
// 86's item takes the letter of the list chosen in the box.
TEST_P(EmpresaPedido, AvisoDeDensidadeELetraDaLista)
{
    produto(10);
    registraTabelasPrecos();
    banco().garanteTabela(QStringLiteral("Formula"));
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "SEM"}, {"Cod_Reduz", 10}, {"Densidade", 0.0}});
    contexto().FatModNf = 102;
    {
        MovPedidosLogica& l = logica("A");
        novoItem(l, 10, 1, 20);
        item("UnidPreco").SetAsString(QStringLiteral("LT"));
        item("Formula").SetAsString(QStringLiteral("SEM"));
        DialogosRoteiro d;
        // The same formula that makes the quantity exit on 102 return false only warns here: the
        // save still returns true.
        d.mensagem(Casa::texto(QStringLiteral("Fórmula sem densidade. Favor corrigir e regravar este item.")), Botao::Ok);
        EXPECT_TRUE(l.btnGravarItensClick());
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
    banco().garanteTabela(QStringLiteral("NomLista"));
    teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "3"}, {"Descricao", "ATACADO"}});
    contexto().FatModNf = 86;
    MovPedidosLogica& l = logica("A");
    // The header is already open in edit and does not follow an UPDATE made behind it, so the
    // value is set in the field as well.
    banco().executa(QStringLiteral("UPDATE Pdcps SET Cod_Vend2 = 4"));
    DMMovPed().TPdcps["Cod_Vend2"].SetAsInteger(4);
    // Stands in for the box on the screen. It returns the description, and the save has to find
    // the matching Lista, "3", in NomLista.
    l.textoListas = [] { return QStringLiteral("ATACADO"); };
    // Item 3 was saved by the block above, so this one needs a number of its own.
    novoItem(l, 10, 1, 20, 4);
    EXPECT_TRUE(l.btnGravarItensClick());
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Lista FROM Pdcpi WHERE Num_Item = 4")).toString(), QStringLiteral("3"));
    DMMovPed().TPdcps.Cancel();
}

// The editor's commands: the two "!" need passwords 104 and 105; the
// description offered comes back changed; "Saldo =>" sums the month's
// deposits; an accounting code of the branch is written.
TEST_P(EmpresaPedido, ComandosDoEditorDoItem)
{
    produto(10);
    MovPedidosLogica& l = logica("A");
    novoItem(l, 10, 1, 20);
    RegrasItemPedido r(l, DMMovPed(), tela_);
    int descontos = 0;
    r.dialogoDescontoEspecial = [&] { ++descontos; };
    // Both commands have to stop at the password: the discount callback must not run, and no text
    // entry is scripted for the description.
    senhaAceita_ = false;
    EXPECT_FALSE(r.Button4Click());
    EXPECT_FALSE(r.btnAlteraDescrProdClick());
    senhaAceita_ = true;
    EXPECT_TRUE(r.Button4Click());
    {
        DialogosRoteiro d;
        d.entrada(Casa::texto(QStringLiteral("Descrição:")), QStringLiteral("PRODUTO 10 AZUL"));
        EXPECT_TRUE(r.btnAlteraDescrProdClick());
    }
    // The password is asked again on each click, and a refusal is not remembered. Of the two
    // clicks on Button4 only the accepted one reaches the callback, so `descontos` ends at 1.
    EXPECT_EQ(senhas_, (QList<int>{104, 105, 104, 105}));
    EXPECT_EQ(descontos, 1);
    EXPECT_EQ(item("DESCR_PROD").AsString().trimmed(), QStringLiteral("PRODUTO 10 AZUL"));

    banco().garanteTabela(QStringLiteral("Sldpr"));
    // Button2Click() takes no month, so the balances have to be seeded under the current one.
    const QString mes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    for (int dep : {1, 2})
        teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 10}, {"Cod_Deposi", dep}, {"Fisico", 3.0 * dep}});
    // The two deposits hold 3 x 1 = 3 and 3 x 2 = 6. Installation 7 gives their sum, 9, while 10
    // gives 3, the first deposit's balance alone. The same `r` serves both, so the installation is
    // read at the click and not when the object is built.
    contexto().FatModNf = 7;
    EXPECT_EQ(r.Button2Click(), Moeda::deInteiro(9));
    contexto().FatModNf = 10;
    EXPECT_EQ(r.Button2Click(), Moeda::deInteiro(3));

    banco().garanteTabela(QStringLiteral("Contas"));
    teste::gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 311}, {"Nome", "VENDAS"}});
    // 31 is only the start of 311 and matches no account, so a partly typed code gives no name.
    EXPECT_EQ(r.edContabilChange(QStringLiteral("31")), std::nullopt);
    EXPECT_EQ(r.edContabilChange(QStringLiteral("311")), QStringLiteral("VENDAS"));
    EXPECT_EQ(item("Cod_Contab").AsInteger(), 311);
    DMMovPed().TPdcpi.Cancel();
    DMMovPed().TPdcps.Cancel();
}

// The items tab: 86 without a payment term warns; a consultation on 95
// rewrites the third descriptions from the products.
TEST_P(EmpresaPedido, AbaDosItens)
{
    // Product 10 has a third name and 11 has none, so the consultation must fall back to the first
    // name, "PRODUTO 11", for the second item.
    produto(10, {{"NOME3", "TERCEIRO"}});
    banco().executa(QStringLiteral("UPDATE Pdcpi SET Cod_Reduz = 10 WHERE Num_Item = 1"));
    banco().executa(QStringLiteral("UPDATE Pdcpi SET Cod_Reduz = 11 WHERE Num_Item = 2"));
    produto(11);
    // The seeded header has no payment term, which is what sets off the warning.
    contexto().FatModNf = 86;
    {
        MovPedidosLogica& l = logica("A");
        DialogosRoteiro d;
        d.mensagem(Casa::texto(QStringLiteral("O Campo Condicoes de Pagamento Esta Vazio")), Botao::Ok);
        RegrasItemPedido(l, DMMovPed(), tela_).TabSheet3Show();
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
    // "A" goes first because it must find the descriptions still empty ("|"); the consultation
    // writes them to the table, and they would remain for a later case.
    for (const char* acao : {"A", "C"}) {
        contexto().FatModNf = 95;
        MovPedidosLogica& l = logica(acao);
        RegrasItemPedido(l, DMMovPed(), tela_).TabSheet3Show();
        const QString esperado = QLatin1String(acao) == QLatin1String("C") ? QStringLiteral("TERCEIRO|PRODUTO 11") : QStringLiteral("|");
        QStringList d;
        // Read from the database and not from the module, so the rewritten descriptions must have
        // been stored.
        QSqlQuery q = banco().executa(QStringLiteral("SELECT DESCR_PRO3 FROM Pdcpi ORDER BY Num_Item"));
        while (q.next())
            d << q.value(0).toString().trimmed();
        EXPECT_EQ(d.join(QLatin1Char('|')), esperado) << acao;
        // In the consultation the fixture never put the header in edit, so there may be nothing to
        // cancel.
        if (DMMovPed().TPdcps.State() != dsBrowse)
            DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}
