/*
 * Checks how client prices are formed, saved and broken down for print. The FormacaoPreco and
 * FormacaoImpressa tests call the calculations alone, with no database. The PrecosCliente tests
 * run PrecoClienteLogica: Incluir or Alterar opens a row in l.linha, the Escolhe and Pesquisa
 * methods or the test fill it, and Gravar writes it while Cancelar drops it. The installation
 * number in contexto().FatModNf decides which formulas, defaults and passwords apply, so each test
 * that depends on it sets it first. The senha callback and DialogosRoteiro answer in the user's
 * place.
 */
#include "products/precos_cliente.h"
#include "products/formacao_impressa.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QDialog>

using namespace krav;
using teste::Casa;

namespace {

Moeda m(const char* t) { return Moeda::deDouble(QString::fromLatin1(t).toDouble()); }

// The order is price, margin, ICMS, mp135 and commission; all but the price are percentages. The
// row used most, 10 / 10 / 17 / 6.5 / 5, has percentages that add up to 38.5, so 61.5 is left
// before any cost.
LinhaPrecoCliente linha(const char* preco, const char* margem, const char* icms, const char* mp135, const char* comis)
{
    LinhaPrecoCliente l;
    l.preco = m(preco);
    l.margem = m(margem);
    l.icms = m(icms);
    l.mp135 = m(mp135);
    l.perComis1 = m(comis);
    return l;
}

TEST(FormacaoPreco, MargensDosCasosConhecidos)
{
    // Formula family: unit cost 50 / 10 = 5.00 on a price of 10.00.
    const FormulaPreco f{m("50"), m("10"), {}, {}, 1, {}};
    auto tela = MargemContribuicaoTela(95, linha("10", "10", "17", "6.5", "5"), f, std::nullopt);
    ASSERT_TRUE(tela);
    // The unit cost of 5.00 is 50 % of the price: 100 - 50 - 38.5 = 11.5.
    EXPECT_EQ(tela->margemContr, m("11.5"));
    // A formula without batch quantity, a zero price and a non-forming
    // installation leave the margin alone.
    EXPECT_FALSE(MargemContribuicaoTela(95, linha("10", "10", "17", "6.5", "5"), FormulaPreco{m("50"), {}, {}, {}, 1, {}},
                                        std::nullopt));
    // With a zero price the cost has no share to be worked out, so no margin is returned.
    EXPECT_FALSE(MargemContribuicaoTela(95, linha("0", "10", "17", "6.5", "5"), f, std::nullopt));
    EXPECT_FALSE(MargemContribuicaoTela(1, linha("10", "10", "17", "6.5", "5"), f, std::nullopt));
    // Sheet: 2 pieces per plate of cost 3 at 10.00 each: 30 % of the plate.
    tela = MargemContribuicaoTela(172, linha("10", "10", "17", "6.5", "5"), std::nullopt, FichaPreco{m("3"), m("2"), {}});
    ASSERT_TRUE(tela);
    // 100 - 30 - 38.5 = 31.5.
    EXPECT_EQ(tela->margemContr, m("31.5"));

    // Net last cost 4.00 at 10.00: 36.30 + 3 + 12.15 + 1.
    EXPECT_EQ(MargemCustoLiquido(linha("10", "7", "0", "12.15", "1"), m("4")), m("47.55"));
    // With no price the cost share drops out and the rest still counts: 100 - 3 - 12.15 - 1 =
    // 83.85. The row's own margin of 7 is not deducted in either case.
    EXPECT_EQ(MargemCustoLiquido(linha("0", "7", "0", "12.15", "1"), m("4")), m("83.85"));

    // Save-time formula margin: the boundary of the 15 % check.
    EXPECT_EQ(MargemFormula(linha("10", "10", "17", "6.5", "5"), m("4.65")), m("15"));
    // A tenth of a cent more in the cost is 46.51 %, enough to fall below the limit. Rounding the
    // cost to cents first would hide the difference.
    EXPECT_EQ(MargemFormula(linha("10", "10", "17", "6.5", "5"), m("4.651")), m("14.99"));
    EXPECT_EQ(MargemFormula(linha("0", "10", "17", "6.5", "5"), m("4.65")), m("61.5"));
    // The sum of cost times quantity, divided by the batch: (10 x 3 + 2 x 1) / 4 = 8.
    EXPECT_EQ(CustoUnitarioFormula({{m("10"), m("3")}, {m("2"), m("1")}}, m("4")), m("8"));
    // A batch quantity of zero gives a zero cost and no division.
    EXPECT_EQ(CustoUnitarioFormula({{m("10"), m("3")}}, Moeda()), Moeda());
}

TEST(FormacaoPreco, PrecoSugerido)
{
    ProdutoPreco p;
    // Lists 9 and 10 serve here as percentages to add to the cost, not as prices.
    p.lista[9] = m("10");
    p.lista[10] = m("5");
    p.ultimoCusto = m("2");
    // Without a sheet 191 prices from the product's last cost.
    auto s = CalculaPrecoSugerido(191, linha("2.53", "0", "0", "0", "0"), p, std::nullopt, std::nullopt);
    ASSERT_TRUE(s);
    // The two percentages are added before they are applied: 2.00 x 1.15 = 2.30. One after the
    // other they would give 2.31.
    EXPECT_EQ(s->sugerido, m("2.3"));
    // The price in the row against the suggestion: 2.53 is 10 % above 2.30.
    EXPECT_EQ(s->percDif, m("10"));
    // The destination tells where the suggestion belongs: the product here, as its last cost was
    // used, and the sheet in the next case.
    EXPECT_EQ(s->destino, DestinoSugerido::Produto);
    // A negative loss adds nothing; 172 has no fallback without a sheet.
    p.lista[9] = m("-10");
    s = CalculaPrecoSugerido(184, linha("2.53", "0", "0", "0", "0"), p, std::nullopt, FichaPreco{m("2"), {}, "01"});
    ASSERT_TRUE(s);
    // Only list 10 counts now: 2.00 x 1.05 = 2.10.
    EXPECT_EQ(s->sugerido, m("2.1"));
    EXPECT_EQ(s->destino, DestinoSugerido::Ficha);
    EXPECT_FALSE(CalculaPrecoSugerido(172, linha("2.53", "0", "0", "0", "0"), p, std::nullopt, std::nullopt));
    // Formulas: the batch cost shown, the unit cost formed.
    s = CalculaPrecoSugerido(95, linha("6", "0", "0", "0", "0"), p, FormulaPreco{m("50"), m("10"), {}, {}, 1, {}}, std::nullopt);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->custo, m("50"));
    // The unit cost is 50 / 10 = 5.00, and list 9 is still negative, so only 5 % is added: 5.25.
    EXPECT_EQ(s->sugerido, m("5.25"));
}

TEST(FormacaoPreco, Padroes)
{
    struct Caso {
        int inst;
        const char* cgc;
        const char* alternativo;
        const char *margem, *icms, *mp135, *comis;
        bool temMargemContr;
    };
    // The second argument of PadroesNovoPreco, 3.1, is passed for every installation, but only the
    // 191 rows take it as their ICMS. For 191, mp135 also depends on the two settings: 6.67 when
    // both are "1.2", otherwise 8.16.
    const Caso casos[] = {
        {1, "", "", "10", "17", "6.5", "5", false},
        {188, "", "", "10", "0", "6.5", "5", false},
        {8, "", "", "7", "0", "12.15", "1", true},
        {102, "", "", "10", "17", "9.35", "1", false},
        {191, "1.2", "", "10", "3.1", "8.16", "0", false},
        {191, "1.2", "1.2", "10", "3.1", "6.67", "0", false},
        {191, "", "", "10", "3.1", "8.16", "0", false}, // an empty setting never matches
    };
    for (const Caso& c : casos) {
        const PadroesPreco p = PadroesNovoPreco(c.inst, m("3.1"), c.cgc, c.alternativo);
        EXPECT_EQ(p.margem, m(c.margem)) << c.inst;
        EXPECT_EQ(p.icms, m(c.icms)) << c.inst;
        EXPECT_EQ(p.mp135, m(c.mp135)) << c.inst << c.alternativo;
        EXPECT_EQ(p.perComis1, m(c.comis)) << c.inst;
        // Of these installations only 8 starts a new row with a contribution margin; for the
        // others the field must stay unset, which is not the same as zero.
        EXPECT_EQ(p.margemContr.has_value(), c.temMargemContr) << c.inst;
    }
}

// Fixture with two active products and two formulas of product 10 in branch 1. The helpers read
// the results from the database, not from the logic under test.
class PrecosCliente : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "Tinta Azul"}, {"LISTA1", 5.0},
                                       {"LISTA2", 6.0}, {"ULTIMOCUST", 4.0}, {"SITUACAO", "1"}});
        // The small first letter is on purpose: the search and the look-up must keep the case as
        // stored.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "tinta verde"}, {"LISTA1", 7.0},
                                       {"ULTIMOCUST", 2.0}, {"SITUACAO", "1"}});
        teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 10}, {"UltimoCusto", 50.0}, {"QtdTotal", 10.0}});
        teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F2"}, {"Cod_Reduz", 10}, {"UltimoCusto", 60.0}, {"QtdTotal", 10.0}});
        // Formula F1 has two costs. Its stored one is 50 / 10 = 5.00 a unit, used for the
        // suggested price; its components give 5 x 2.00 / 10 = 1.00, used for the minimum margin.
        // Changing either row moves the figures of the margin test.
        teste::gravaLinha("Formulai", {{"Filial", 1}, {"Formula", "F1"}, {"OrdComp", 1}, {"Componente", 11}, {"Quantidade", 5.0}});
    }
    // The list number becomes part of the column name, which can't be a bound parameter; the
    // product code is bound.
    Moeda lista(int n, int produto = 10)
    {
        return Moeda::deDouble(
            ConsultaValor(banco(), QStringLiteral("SELECT LISTA%1 FROM Estproma WHERE Filial = 1 AND Cod_Reduz = ?").arg(n), {produto})
                .toDouble());
    }
    // Reads the stored row of branch 1 by client, product and formula. There is no value when no
    // such row exists, and tests use that to show that nothing was saved.
    std::optional<LinhaPrecoCliente> le(int cliente, int produto, const char* formula)
    {
        return LePrecoCliente(banco(), {1, cliente, produto, QString::fromLatin1(formula)});
    }
    // Includes a price for product 10 and returns what Gravar answers. Formula and price are set
    // after EscolheProduto, so that the values asked for are the ones saved. After a refusal the
    // row stays open and the caller must cancel it.
    bool inclui(PrecoClienteLogica& l, int cliente, const char* formula, const char* preco)
    {
        l.Incluir(cliente);
        l.EscolheProduto(10, true);
        l.linha.chave.formula = QString::fromLatin1(formula);
        l.linha.preco = m(preco);
        return l.Gravar();
    }
};

TEST_P(PrecosCliente, FormulasDuplicataEPrecoGeral)
{
    contexto().FatModNf = 95;
    PrecoClienteLogica l;
    ASSERT_TRUE(inclui(l, 7, "F1", "10"));
    // Same client and product but another formula, so this is a second row and not a duplicate.
    ASSERT_TRUE(inclui(l, 7, "F2", "12"));
    {
        // The same client, product and formula again: refused, still in edit.
        teste::DialogosRoteiro r;
        r.mensagem(Casa::contem("Violação de chave."), Botao::Ok);
        EXPECT_FALSE(inclui(l, 7, "F1", "11"));
        // A refused duplicate keeps the row and the typed price, so the user can correct the key
        // and save again.
        EXPECT_EQ(l.modo(), 'I');
        EXPECT_EQ(*l.linha.preco, m("11"));
    }
    l.Cancelar();
    // The refused 11 did not overwrite the stored 10.
    EXPECT_EQ(*le(7, 10, "F1")->preco, m("10"));
    EXPECT_EQ(*le(7, 10, "F2")->preco, m("12"));

    // The price grid, ordered by formula for this installation.
    auto grade = ConsultaPrecosCliente(banco(), 1, 7, 95);
    ASSERT_EQ(grade.size(), 2u);
    EXPECT_EQ(grade[0].chave.formula, "F1");

    // Client 0 is the product's general price: list 1 follows it in the
    // same save.
    ASSERT_TRUE(inclui(l, 0, "", "8.5"));
    // List 1 of product 10 was 5.00 before this save.
    EXPECT_EQ(lista(1), m("8.5"));
}

// "F": the branch's formulas, one pick; the chosen formula and its
// product go into the row (the product's price is not taken, as from the
// look-up). Cancelling changes nothing.
TEST_P(PrecosCliente, PesquisaDeFormulasLevaFormulaEProduto)
{
    // A formula of another branch, which must not appear: the look-up counts 3 and not 4.
    teste::gravaLinha("Formula", {{"Filial", 2}, {"Formula", "FX"}, {"Cod_Reduz", 11}});
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "G1"}, {"Cod_Reduz", 11}, {"COR", "VERDE"}});
    PrecoClienteLogica l;
    l.Incluir(7);
    // Set before the look-up so the last check can see that the pick left it alone; the chosen
    // product's own list price is 7.00.
    l.linha.preco = m("9");
    {
        teste::DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(l.PesquisaFormula());
    }
    EXPECT_TRUE(l.linha.chave.formula.isEmpty());
    {
        teste::DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_EQ(s.logica().QLista.RecordCount(), 3); // F1, F2, G1: the branch's
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", "G1"));
            // Both calls are needed, in this order, and act on the row Locate has just found.
            // Their names differ only in an underscore and the case of one letter.
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(l.PesquisaFormula());
    }
    EXPECT_EQ(l.linha.chave.formula, "G1");
    EXPECT_EQ(l.linha.chave.codReduz, 11);
    EXPECT_EQ(*l.linha.preco, m("9"));
    l.Cancelar();
}

// The client look-up of a new row lists the branch's clients (no
// supplier) and puts the pick into the row the save writes; an
// alteration keeps its client.
TEST_P(PrecosCliente, ClienteDaLinhaNovaPeloLookup)
{
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "ANA"}});
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 9}, {"NOME", "BIA"}});
    teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 950001}, {"NOME", "FORNECEDOR"}});
    teste::gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 8}, {"NOME", "OUTRA FILIAL"}});
    PrecoClienteLogica l;
    // The row starts with client 7 and the pick is 9, so the check after it can't pass by chance.
    l.Incluir(7);
    l.EscolheProduto(11, true);
    {
        teste::DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_EQ(s.logica().QLista.RecordCount(), 2);
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", 9));
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(l.PesquisaCliente());
    }
    EXPECT_EQ(l.linha.chave.codClifor, 9);
    ASSERT_TRUE(l.Gravar());
    EXPECT_TRUE(le(9, 11, "").has_value());
    ASSERT_TRUE(l.Alterar({1, 9, 11, QString()}));
    // An empty script: the look-up must refuse before it opens a dialog.
    teste::DialogosRoteiro nada;
    // The client is part of the stored row's key, so an alteration can't change it.
    EXPECT_FALSE(l.PesquisaCliente());
    l.Cancelar();
}

// The product look-up of a new row lists the branch's active products by
// name and takes the pick as the look-up does (installation 8: its ICMS);
// the formula look-up lists that product's formulas, and closing it on a
// formula runs the formula check.
TEST_P(PrecosCliente, ProdutoEFormulaPelosLookups)
{
    // Set before the include, because the ICMS taken with the product depends on the installation.
    contexto().FatModNf = 8;
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "Aguarras"}, {"SITUACAO", "0"}});
    teste::gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 13}, {"NOME1", "Outra filial"}, {"SITUACAO", "1"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 14}, {"NOME1", "Solvente"}, {"SITUACAO", "1"}, {"SUBST_TRIB", "N"}});
    PrecoClienteLogica l;
    l.Incluir(7);
    {
        teste::DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_EQ(s.logica().QLista.RecordCount(), 3); // 10, 11, 14: active, of the branch
            s.logica().QLista.First();
            // In code order "Tinta Azul", product 10, would come first.
            EXPECT_EQ(s.logica().QLista["Descricao"].AsString(), "Solvente"); // by name, case as stored
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", 14));
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(l.PesquisaProduto());
    }
    EXPECT_EQ(l.linha.chave.codReduz, 14);
    EXPECT_EQ(l.linha.icms, m("17")); // no region-1 rate: 17.00 (the new row had 0)
    EXPECT_FALSE(l.linha.preco.has_value()); // the look-up takes no list price

    const auto formulas = FormulasDoLookup(banco(), 1, 10);
    ASSERT_EQ(formulas.size(), 2u);
    EXPECT_EQ(formulas[0].first, "F1");
    EXPECT_EQ(formulas[1].first, "F2");
    // A product without formulas gives an empty list, not an error.
    EXPECT_TRUE(FormulasDoLookup(banco(), 1, 14).empty());

    l.Cancelar();
    // The first row is cancelled before the installation changes, and a new logic object is used
    // for the formula checks.
    contexto().FatModNf = 95; // a formula must be of the row's product
    PrecoClienteLogica f;
    f.Incluir(7);
    f.EscolheProduto(11, false);
    struct Caso { const char* formula; const char* mensagem; bool ok; };
    // Product 11 is in the row while F1 belongs to product 10, so the two refusals have different
    // reasons: F9 does not exist and F1 is of another product. No formula at all is accepted.
    const Caso casos[] = {{"", nullptr, true}, {"F9", "Formula nao cadastrada", false},
                          {"F1", "Formula nao pertence ao produto", false}};
    for (const Caso& c : casos) {
        teste::DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto(QString::fromLatin1(c.mensagem)), Botao::Ok);
        EXPECT_EQ(f.EscolheFormula(QString::fromLatin1(c.formula)), c.ok) << c.formula;
        // A refused formula stays in the row as typed; only the answer tells the caller that it is
        // wrong.
        EXPECT_EQ(f.linha.chave.formula, QString::fromLatin1(c.formula));
    }
    f.EscolheProduto(10, false);
    // F2 is accepted as soon as the row holds its own product, 10.
    EXPECT_TRUE(f.EscolheFormula("F2"));
    f.Cancelar();
    teste::DialogosRoteiro nada;
    PrecoClienteLogica alteracao;
    // Says yes to any password, so a false from PesquisaProduto below can only come from the row
    // being an alteration.
    alteracao.senha = [](int) { return true; };
    ASSERT_TRUE(inclui(alteracao, 7, "", "9"));
    ASSERT_TRUE(alteracao.Alterar({1, 7, 10, QString()}));
    EXPECT_FALSE(alteracao.PesquisaProduto());
    alteracao.Cancelar();
}

// A typed product code must name an active product of the branch: no
// price row (nor general price) is written for one that does not.
TEST_P(PrecosCliente, CodigoDeProdutoDigitadoConferidoNaGravacao)
{
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "Tinta Velha"}, {"SITUACAO", "0"}});
    teste::gravaLinha("Estproma", {{"Filial", 2}, {"Cod_Reduz", 13}, {"NOME1", "De Outra Filial"}, {"SITUACAO", "1"}});
    PrecoClienteLogica l;
    // The three ways to fail: 99 does not exist, 12 is inactive and 13 belongs to another branch.
    for (int produto : {99, 12, 13}) {
        SCOPED_TRACE(produto);
        // Product 12 goes with client 0, whose save would also write list 1 of the product. The
        // last check of the test shows that it did not.
        l.Incluir(produto == 12 ? 0 : 7);
        // The code goes straight into the key, as if typed, without passing through
        // EscolheProduto. The check must therefore be made by Gravar itself.
        l.linha.chave.codReduz = produto;
        l.linha.preco = m("3");
        teste::DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Produto não cadastrado ou inativo : %1").arg(produto)), Botao::Ok);
        EXPECT_FALSE(l.Gravar());
        EXPECT_EQ(l.modo(), 'I');
        l.Cancelar();
    }
    l.Incluir(7);
    l.linha.chave.codReduz = 11;
    l.linha.preco = m("3");
    EXPECT_TRUE(l.Gravar());
    // Only the last save, with product 11, left a row.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT COUNT(*) FROM Precocli", {}).toInt(), 1);
    // Product 12 was stored without a LISTA1, so an empty column is read as zero.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT COALESCE(LISTA1, 0) FROM Estproma WHERE Cod_Reduz = 12", {}).toDouble(), 0.0);
}

TEST_P(PrecosCliente, ListaEscolhidaNaInstalacao191)
{
    contexto().FatModNf = 191;
    PrecoClienteLogica l;
    l.Incluir(0);
    l.EscolheProduto(10, true);
    l.EscolheLista("2");
    // Choosing the list brings that list's price, 6.00, in place of the one from list 1.
    EXPECT_EQ(*l.linha.preco, m("6"));
    l.linha.preco = m("9");
    ASSERT_TRUE(l.Gravar());
    EXPECT_EQ(lista(2), m("9"));
    // The new price went to the chosen list alone; list 1 keeps its 5.00.
    EXPECT_EQ(lista(1), m("5"));
    // List 5 writes nothing into the product.
    l.Incluir(0);
    l.EscolheProduto(11, true);
    l.EscolheLista("5");
    l.linha.preco = m("3");
    ASSERT_TRUE(l.Gravar());
    EXPECT_EQ(lista(1, 11), m("7"));
}

TEST_P(PrecosCliente, AlteracaoSenhasEMargemNaGravacao)
{
    contexto().FatModNf = 8;
    PrecoClienteLogica l;
    std::vector<int> pedidas;
    bool libera = true;
    // Records each code asked for. The answer follows libera, which the test changes between
    // steps.
    l.senha = [&](int c) {
        pedidas.push_back(c);
        return libera;
    };
    // Including never asks 147; the save writes the net-cost margin.
    l.Incluir(7);
    l.EscolheProduto(10, true);
    EXPECT_EQ(l.linha.icms, m("17")); // no region-1 tax row
    // Entering and leaving the price box enclose the change: SaidaPreco needs the price from
    // before it to put back when the password is refused.
    l.EntradaPreco();
    l.linha.preco = m("10");
    EXPECT_TRUE(l.SaidaPreco());
    l.linha.mp135 = m("12.15");
    l.linha.perComis1 = m("1");
    ASSERT_TRUE(l.Gravar());
    EXPECT_TRUE(pedidas.empty());
    EXPECT_EQ(*le(7, 10, "")->margemContr, m("30.55")); // 100 - (36.30 + 3 + 17 + 12.15 + 1)

    // Altering asks 142; a changed price asks 147, refused puts it back.
    ASSERT_TRUE(l.Alterar({1, 7, 10, ""}));
    l.EntradaPreco();
    l.linha.preco = m("11");
    // Only now, after Alterar has had its 142 accepted, so that the refusal falls on 147.
    libera = false;
    EXPECT_FALSE(l.SaidaPreco());
    EXPECT_EQ(*l.linha.preco, m("10"));
    EXPECT_EQ(contexto().TabelaLogSenha, "PRECOCLI");
    // The log names the client and the product, so a password request can be traced to its row.
    EXPECT_EQ(contexto().RegistroLogSenha, "Cliente:7 / Produto:10");
    l.Cancelar();
    EXPECT_EQ(pedidas, (std::vector<int>{142, 147}));
    // The answer is still no, so this time 142 itself stops the alteration.
    EXPECT_FALSE(l.Alterar({1, 7, 10, ""}));
}

TEST_P(PrecosCliente, MargemMinimaDaFormulaNaGravacao)
{
    // Formula F1: 5 of component 11 (cost 2.00) per batch of 10 = 1.00 a unit.
    contexto().FatModNf = 102;
    PrecoClienteLogica l;
    std::vector<int> pedidas;
    l.senha = [&](int c) {
        pedidas.push_back(c);
        return false;
    };
    // Opens a row on formula F1 in which only the price varies; the percentages add up to 77.35
    // with the margin of 50.
    auto prepara = [&](const char* preco) {
        l.Incluir(7);
        l.EscolheProduto(10, true);
        l.linha.chave.formula = "F1";
        l.linha.preco = m(preco);
        l.linha.margem = m("50");
        l.linha.icms = m("17");
        l.linha.mp135 = m("9.35");
        l.linha.perComis1 = m("1");
    };
    prepara("10"); // 100 - 10 - 17 - 9.35 - 1 - 50 = 12.65
    {
        teste::DialogosRoteiro r;
        r.mensagem(Casa::texto("Margem de contribuição menor que 15%."), Botao::Ok);
        EXPECT_FALSE(l.Gravar());
    }
    // The save asked for password 217 once. With the answer no, the message is shown and nothing
    // is stored.
    EXPECT_EQ(pedidas, std::vector<int>{217});
    EXPECT_FALSE(le(7, 10, "F1"));
    // The row is still open after the refusal, so changing the margin is enough to try again. 100
    // - 10 - 17 - 9.35 - 1 - 47.65 = 15.00, and the callback would still refuse if asked.
    l.linha.margem = m("47.65"); // exactly 15.00: saved without a question
    ASSERT_TRUE(l.Gravar());
    EXPECT_EQ(*le(7, 10, "F1")->margemContr, m("15"));
    // The formula's suggested price is stored when the row is opened.
    l.senha = [](int) { return true; };
    ASSERT_TRUE(l.Alterar({1, 7, 10, "F1"}));
    // The edit is given up, yet the suggestion stays in the formula, as it was written on opening.
    l.Cancelar();
    // The stored cost, 50 / 10 = 5.00, with no percentages in the product's lists 9 and 10. The
    // row's price of 10.00 is 100 % above it.
    EXPECT_EQ(ConsultaValor(banco(), "SELECT PrecoSugerido FROM Formula WHERE Filial = 1 AND Formula = 'F1'", {}).toDouble(), 5.0);
    EXPECT_EQ(ConsultaValor(banco(), "SELECT PercDifPreco FROM Formula WHERE Filial = 1 AND Formula = 'F1'", {}).toDouble(), 100.0);
}

TEST_P(PrecosCliente, PesquisaAvancadaLiteralComCaixa)
{
    contexto().FatModNf = 1;
    PrecoClienteLogica l;
    for (int p : {10, 11}) {
        l.Incluir(7);
        l.EscolheProduto(p, true);
        ASSERT_TRUE(l.Gravar());
    }
    // The names the price grid returns for a search text, in grid order; an empty text filters
    // nothing.
    auto nomes = [&](const QString& t) {
        QStringList r;
        for (const auto& g : ConsultaPrecosCliente(banco(), 1, 7, 1, t))
            r << g.nome1;
        return r;
    };
    EXPECT_EQ(nomes("inta"), (QStringList{"Tinta Azul", "tinta verde"}));
    // The search keeps case and wildcards literal: "Tinta" leaves out "tinta verde", and "%" finds
    // nothing. A plain LIKE would not do, as in SQLite it ignores the case of ASCII letters and
    // takes "%" for any text.
    EXPECT_EQ(nomes("Tinta"), QStringList{"Tinta Azul"});
    EXPECT_EQ(nomes("%"), QStringList{});
    {
        teste::DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma exclusao do preço?"), Botao::Sim);
        EXPECT_TRUE(l.Excluir({1, 7, 11, ""}));
    }
    EXPECT_EQ(nomes(""), QStringList{"Tinta Azul"});
}

KRAV_NOS_DOIS_MOTORES(PrecosCliente);

} // namespace

namespace {

TEST(FormacaoImpressa, LinhaDetalhadaECascata)
{
    LinhaPrecoCliente l = linha("10", "10", "17", "6.5", "5");
    l.margemContr = m("30");
    const LinhaDetalhada d = CalculaLinhaDetalhada(l, m("4"), true, m("100"));
    // The cost of 4.00 enters net, as 3.63, which is 36.3 % of the price of 10.00. The other
    // amounts are the row's percentages of that price.
    EXPECT_EQ(d.ultimoCusto.valor, m("3.63"));
    EXPECT_EQ(d.ultimoCusto.percentual, m("36.3"));
    EXPECT_EQ(d.custoFinanceiro.valor, m("0.3"));
    EXPECT_EQ(d.icms.valor, m("1.7"));
    EXPECT_EQ(d.federais.valor, m("0.65"));
    EXPECT_EQ(d.comissao.valor, m("0.5"));
    EXPECT_EQ(d.margem.valor, m("3"));
    EXPECT_EQ(d.custoAdm.valor, m("2.5"));
    // The margin of 30 % is 3.00; less the 2.50 of administration it leaves 0.50, or 5 % of the
    // price.
    EXPECT_EQ(d.lucro.valor, m("0.5"));
    EXPECT_EQ(d.lucro.percentual, m("5"));
    EXPECT_TRUE(d.lucroAzul);
    l.margemContr = m("20");
    // At 20 % the margin is 2.00, less than the 2.50 of administration, so the profit is negative
    // and the flag goes off.
    EXPECT_FALSE(CalculaLinhaDetalhada(l, m("4"), true, m("100")).lucroAzul);
    // A zero price has no shares (and no division).
    l.preco = Moeda();
    EXPECT_EQ(CalculaLinhaDetalhada(l, m("4"), true, m("100")).ultimoCusto.percentual, Moeda());

    // The cascade: material 5.00 of 10.00, then the row's percentages.
    const CascataMargem c = CalculaCascata(linha("10", "10", "17", "6.5", "5"), m("10"), m("5"), Moeda(), true);
    EXPECT_EQ(c.materiaPrima.percentual, m("50"));
    // 100 - 50 - 38.5 = 11.5 %, which on 10.00 is 1.15.
    EXPECT_EQ(c.margem.percentual, m("11.5"));
    EXPECT_EQ(c.margem.valor, m("1.15"));
    // With no price the cost amounts have no share, so only the row's percentages are deducted:
    // 100 - 38.5 = 61.5.
    EXPECT_EQ(CalculaCascata(linha("0", "10", "17", "6.5", "5"), Moeda(), m("5"), m("1"), true).margem.percentual, m("61.5"));
}

} // namespace
