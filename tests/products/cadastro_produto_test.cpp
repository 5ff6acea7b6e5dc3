/*
 * Checks the product register from its arithmetic up to its window. Rules on plain values come
 * first: search keys, visible tabs and price lists. CadastroProdutoBanco then drives ProdutoLogica
 * on both database engines: FormShow opens the list, a button starts an inclusion, alteration or
 * consultation, and a save or cancel ends it, while passwords and dialogs are answered by the
 * test. TelaCadProduto sends clicks and keys to the window over the same logic. The state they
 * share is contexto(): its FatModNf selects the installation's rules, so it is set before the
 * action that depends on it.
 */
#include "products/cadastro_produto.h"
#include "products/TFoCadProduto.h"
#include "products/precos_produto.h"
#include "products/precos_compra.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "services/diretorios_lojas.h"
#include "services/log_sistema.h"
#include "products/TfoPesqAvancadaProdutos.h"
#include "data/campo_moeda.h"
#include "data/sessao.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include "ui/grade_dados.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace krav;

namespace {

// Reads the text through a double, with a decimal point whatever the locale, so the tables can
// write amounts as plain text.
Moeda M(const char* s) { return Moeda::deDouble(QString::fromLatin1(s).toDouble()); }

// ---- pure rules -------------------------------------------------------------------

TEST(CadastroProduto, OrdensEChavesDaPesquisa)
{
    const std::vector<OrdemPesquisa> ordens = ordensProduto();
    ASSERT_EQ(ordens.size(), 9u);
    // The level codes have fixed widths of 2, 3, 4, 3, 6 and 6 characters.
    // "0112233334445555556666667" is cut at those places and its 25th character, the 7, is
    // dropped; "01122" fills two levels and leaves the others empty. "Nivel / Alfa" takes five
    // levels, 18 characters, and then the rest as the name. Text keys are put in capitals, and a
    // code that is no number gives an empty key.
    const struct {
        const char* item;
        const char* indice;
        const char* texto;
        QVariantList chave;
    } casos[] = {
        {"Codigo", "", "42", {42}},
        {"Codigo", "", "4x", {}}, // the branch alone: the first product
        {"Classificação", "Classificacao", "0112233334445555556666667", {"01", "122", "3333", "444", "555555", "666666"}},
        {"Classificação", "Classificacao", "01122", {"01", "122", "", "", "", ""}},
        {"Classificação Fiscal", "Classificacao fiscal", "84713012", {"84713012"}},
        {"Marca", "Marca do produto", "acme", {"ACME"}},
        {"Nivel / Alfa", "Nivel / Alfa", "011223333444555555parafuso", {"01", "122", "3333", "444", "555555", "PARAFUSO"}},
        {"Nome", "Nome", "porca", {"PORCA"}},
        {"Referencia", "referencia do produto", "r-1", {"R-1"}},
        {"Ref. Fornecedor", "Ref Fornec", "f9", {"F9"}},
    };
    for (const auto& c : casos) {
        const auto o = std::find_if(ordens.begin(), ordens.end(),
                                    [&](const OrdemPesquisa& x) { return x.item == QString::fromUtf8(c.item); });
        ASSERT_NE(o, ordens.end()) << c.item;
        EXPECT_EQ(o->indice, QString::fromUtf8(c.indice)) << c.item;
        ASSERT_TRUE(o->chave) << c.item;
        EXPECT_EQ(o->chave(QString::fromUtf8(c.texto)), c.chave) << c.item << " " << c.texto;
    }
    // The last order has no row in the table above, as it is searched by prefix in its own field.
    // The starting order below is a position in this list, counted from 0, so 5 is "Nome".
    EXPECT_EQ(ordens.back().item, "Formula");
    EXPECT_EQ(ordens.back().campoPrefixo, "Formula");
    EXPECT_EQ(ordemInicialProduto(1), 5);  // Nome
    EXPECT_EQ(ordemInicialProduto(97), 6); // Referencia
    EXPECT_EQ(ordemInicialProduto(160), 0);
}

TEST(CadastroProduto, AbasPorInstalacaoEAcao)
{
    const QStringList todas = {"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7", "TabSheet10", "TabSheet11"};
    // Builds the expected tabs by leaving out the hidden ones, in the order of `todas`; the
    // comparison below includes the order.
    auto sem = [&](QStringList ocultas, QStringList mais = {}) {
        QStringList r;
        for (const QString& a : todas + mais)
            if (!ocultas.contains(a))
                r << a;
        return r;
    };
    SituacaoAbas base;
    base.fatModNf = 1;
    struct Caso {
        const char* nome;
        SituacaoAbas s;
        AcaoProduto acao;
        QStringList visiveis;
        bool lista1Desabilitada;
        QString rotulo;
    };
    // Each row starts from a copy of `base` and changes just the fields it names, so no row
    // affects the next.
    auto com = [&](auto mudar) {
        SituacaoAbas s = base;
        mudar(s);
        return s;
    };
    // Two cases go opposite ways on TabSheet5: without the price right it is hidden when
    // consulting, while 193 hides it when altering and shows it when consulting. 132 adds
    // TabSheet9 between 7 and 10. Store 4 of 97 keeps TabSheet2 alone, and list 1 is called
    // "Varejo" there.
    const Caso casos[] = {
        {"comum", base, AcaoProduto::Alterar, todas, false, "Lista 1"},
        {"sem direito de preço: incluir", com([](auto& s) { s.acessoAltPreco = false; }), AcaoProduto::Incluir, todas, false, "Lista 1"},
        {"sem direito de preço: consultar", com([](auto& s) { s.acessoAltPreco = false; }), AcaoProduto::Consultar, sem({"TabSheet5"}), false, "Lista 1"},
        {"193 altera", com([](auto& s) { s.fatModNf = 193; }), AcaoProduto::Alterar, sem({"TabSheet5"}), false, "Lista 1"},
        {"193 consulta", com([](auto& s) { s.fatModNf = 193; }), AcaoProduto::Consultar, todas, false, "Lista 1"},
        {"97 loja 4", com([](auto& s) { s.fatModNf = 97; s.loja = 4; }), AcaoProduto::Incluir,
         {"TabSheet2"}, false, "Varejo"},
        {"97 loja 3", com([](auto& s) { s.fatModNf = 97; s.loja = 3; }), AcaoProduto::Incluir, todas, false, "Lista 1"},
        {"170 USU altera", com([](auto& s) { s.fatModNf = 170; s.nivelUsuario = "USU"; }), AcaoProduto::Alterar,
         sem({"TabSheet4", "TabSheet5"}), true, "Lista 1"},
        {"170 USU consulta", com([](auto& s) { s.fatModNf = 170; s.nivelUsuario = "USU"; }), AcaoProduto::Consultar,
         sem({"TabSheet4"}), false, "Lista 1"},
        {"170 ADM", com([](auto& s) { s.fatModNf = 170; s.nivelUsuario = "ADM"; }), AcaoProduto::Alterar, todas, false, "Lista 1"},
        {"160 altera", com([](auto& s) { s.fatModNf = 160; }), AcaoProduto::Alterar, todas, true, "Lista 1"},
        {"160 inclui", com([](auto& s) { s.fatModNf = 160; }), AcaoProduto::Incluir, todas, false, "Lista 1"},
        {"estatísticos bloqueados", com([](auto& s) { s.bloqueiaEstatisticos = true; }), AcaoProduto::Incluir,
         sem({"TabSheet4"}), false, "Lista 1"},
        {"preços de compra", com([](auto& s) { s.fatModNf = 132; }), AcaoProduto::Consultar,
         {"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7", "TabSheet9", "TabSheet10", "TabSheet11"},
         false, "Lista 1"},
    };
    for (const Caso& c : casos) {
        const AbasProduto a = abasDaAcao(c.s, c.acao);
        EXPECT_EQ(a.visiveis, c.visiveis) << c.nome;
        EXPECT_EQ(a.lista1Desabilitada, c.lista1Desabilitada) << c.nome;
        EXPECT_EQ(a.rotuloLista1, c.rotulo) << c.nome;
    }
}

TEST(CadastroProduto, RegrasDePreco)
{
    struct Caso {
        const char* nome;
        int fat;
        std::function<ListasAlteradas(PrecosProduto&)> regra;
        PrecosProduto antes;
        std::vector<std::pair<int, const char*>> esperado; ///< list, value
    };
    // List 3 is list 1 plus 10 %: 12.3456 x 1.1 = 13.58016, kept as 13.5802, or as 13.58 for 47.
    // The other percentages are zero, and a zero leaves its list as it was, so list 2 keeps 7.
    std::array<Moeda, 7> percentuais{};
    percentuais[3] = M("10");
    auto precos = [](std::initializer_list<std::pair<int, const char*>> listas, const char* custo = "0",
                     const char* ct = "0", const char* densidade = "0") {
        PrecosProduto p;
        for (const auto& [n, v] : listas)
            p.lista[size_t(n)] = M(v);
        p.ultimoCusto = M(custo);
        p.ct = M(ct);
        p.densidade = M(densidade);
        return p;
    };
    // For 81, list 6 holds the markup. Cost 10 plus 20 % is 12, but list 1 already has 15 and is
    // not lowered. The others follow from list 1: 15 x 0.95 = 14.25, 15 x 1.25 = 18.75, and 18.75
    // x 0.95 = 17.8125, kept as 17.81. When list 1 starts at 5 it rises to 12 and the chain runs
    // from there.
    const Caso casos[] = {
        {"derivada arredondada", 1, [&](auto& p) { return ListasDerivadas(p, percentuais, 1); }, precos({{1, "12.3456"}, {2, "7"}},
         "0"), {{3, "13.5802"}, {2, "7"}}},
        {"derivada em centavos (47)", 47, [&](auto& p) { return ListasDerivadas(p, percentuais, 47); }, precos({{1, "12.3456"}}),
         {{3, "13.58"}}},
        {"81 nunca baixa", 81, [](auto& p) { return RegraMarkup(p, 81); }, precos({{1, "15"}, {6, "20"}}, "10"),
         {{1, "15"}, {2, "14.25"}, {3, "18.75"}, {4, "17.81"}}},
        {"81 sobe", 81, [](auto& p) { return RegraMarkup(p, 81); }, precos({{1, "5"}, {6, "20"}}, "10"),
         {{1, "12"}, {2, "11.4"}, {3, "15"}, {4, "14.25"}}},
        {"170 margem em centavos", 170, [](auto& p) { return RegraPrecoVenda(p, 170); }, precos({{1, "4.99"}}, "3"),
         {{6, "66.33"}}},
        {"160 margem", 160, [](auto& p) { return RegraPrecoVenda(p, 160); }, precos({{1, "4.99"}}, "3"), {{6, "66.3333"}}},
        {"171 markup", 171, [](auto& p) { return RegraMarkup(p, 171); }, precos({{6, "33.3"}}, "3"), {{1, "3.999"}}},
        {"175 markup em centavos", 175, [](auto& p) { return RegraMarkup(p, 175); }, precos({{6, "33.3"}}, "3"), {{1, "4"}}},
        {"160 segundo par", 160, [](auto& p) { return RegraUltimoCusto(p, 160); }, precos({{6, "50"}, {7, "10"}}, "2"),
         {{1, "3"}, {2, "2.2"}}},
        {"160 preço venda 2", 160, [](auto& p) { return RegraPrecoVenda2(p, 160); }, precos({{2, "3"}}, "2"), {{7, "50"}}},
        {"121 por quilo", 121, [](auto& p) { return RegraPrecoPorQuilo(p, 121); }, precos({}, "0", "2.345", "1.5"),
         {{2, "3.52"}}},
        {"121 sem fator", 121, [](auto& p) { return RegraPrecoPorQuilo(p, 121); }, precos({{2, "9"}}, "0", "2.345", "0"),
         {{2, "9"}}},
        {"outra instalação", 1, [](auto& p) { return RegraMarkup(p, 1); }, precos({{1, "15"}, {6, "20"}}, "10"), {{1, "15"}}},
    };
    // The other rules run both ways between cost and price. A price of 4.99 over a cost of 3 is a
    // margin of 66.3333 % in list 6; a markup of 33.3 % on 3 gives 3.999, or 4 where amounts are
    // in cents. For 160, lists 1 and 2 pair with percentages 6 and 7. For 121 the price is CT
    // times density, 2.345 x 1.5 = 3.5175, kept as 3.52, and a zero density leaves the list alone.
    for (const Caso& c : casos) {
        // The rule changes the prices in place, so it gets a copy; only the lists named in
        // `esperado` are compared.
        PrecosProduto p = c.antes;
        c.regra(p);
        for (const auto& [n, v] : c.esperado)
            EXPECT_EQ(p.lista[size_t(n)], M(v)) << c.nome << " lista " << n;
    }
}

TEST(CadastroProduto, PrecoDeCompraLiquidoEMargens)
{
    // The order of the steps matters: 100 less 10 % is 90, less 5 is 85, plus 10 % is 93.5. Taking
    // the 5 off first would give 94.05. Each margin divides the net price, so 0.7 gives 93.5 / 0.7
    // = 133.57.
    LinhaPrecoCompra l;
    l.precoCompra = M("100");
    l.descPer = M("10");
    l.descVlr = M("5");
    l.acrePer = M("10");
    std::array<Moeda, 8> margens{};
    margens[1] = M("0.7");
    margens[2] = M("0.3333");
    // Margem3..7 zero: their columns are 0, not a division by zero.
    RecalculaPrecoCompra(l, margens);
    EXPECT_EQ(l.precoCompraLiq, M("93.5"));
    EXPECT_EQ(l.margem[1], M("133.57"));
    EXPECT_EQ(l.margem[2], M("280.52")); // 280.5280..., cut
    EXPECT_EQ(l.margem[3], Moeda());
}

// ---- on the engines -------------------------------------------------------------

class CadastroProdutoBanco : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasCadastroProduto();
    }
    static void produto(int codigo, const char* nome, const QVariantMap& mais = {}, int filial = 1)
    {
        teste::gravaProdutoCompleto(codigo, nome, mais, filial);
    }
    static QList<int> codigos(Table& t)
    {
        // Walks the table in its current order and filter, so the result checks both. It ends past
        // the last record; a caller that needs a current record must search again.
        QList<int> r;
        for (t.First(); !t.Eof(); t.Next())
            r << int(t["Cod_Reduz"].AsInteger());
        return r;
    }
    static void semSenhas(ProdutoLogica& l)
    {
        // Grants each password asked for. Tests about passwords install their own function
        // instead.
        l.autorizaSenha = [](int) { return true; };
    }
};

// Product 3 is inactive and 4 belongs to branch 2, so the first list shows only 1 and 2.
TEST_P(CadastroProdutoBanco, PesquisaFiltrosComValoresLigados)
{
    produto(1, "PARAFUSO", {{"REFERENCIA", "ABCD"}, {"Formula", "AZ-10"}});
    produto(2, "PORCA", {{"REFERENCIA", "ABC"}, {"Formula", "bx-20"}});
    produto(3, "ARRUELA", {{"REFERENCIA", "O'BRIEN"}, {"SITUACAO", "0"}});
    produto(4, "BROCA", {{"REFERENCIA", "ABC"}}, 2);
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    EXPECT_EQ(codigos(l.Tabela), QList<int>({1, 2})); // the active ones, by name

    // Showing all situations lets product 3 in, so from here only the reference decides. "ABC"
    // must not bring "ABCD", as the whole value is compared.
    l.filtro.situacao = SituacaoProduto::Todos;
    l.filtro.referencia = "ABC";
    ASSERT_TRUE(l.BotaoFiltrarClick());
    EXPECT_EQ(codigos(l.Tabela), QList<int>({2}));
    l.filtro.referencia = "abc"; // the whole value, as typed
    ASSERT_TRUE(l.BotaoFiltrarClick());
    EXPECT_TRUE(l.Tabela.IsEmpty());
    l.filtro.referencia = "O'BRIEN";
    ASSERT_TRUE(l.BotaoFiltrarClick());
    EXPECT_EQ(codigos(l.Tabela), QList<int>({3}));
    // If this text became part of the SQL, its condition would hold for each product. Passed as a
    // value, it is just a reference that no product has, and the list is empty.
    l.filtro.referencia = "x' OR '1'='1";
    ASSERT_TRUE(l.BotaoFiltrarClick());
    EXPECT_TRUE(l.Tabela.IsEmpty());
    l.BotaoSemFiltrosClick();
    EXPECT_EQ(codigos(l.Tabela), QList<int>({3, 1, 2}));

    // Searches: a text that is no code goes to the branch's first product;
    // "Formula" finds a prefix whatever its case.
    l.mudaOrdem(0);
    ASSERT_TRUE(l.pesquisa("2"));
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 2);
    ASSERT_TRUE(l.pesquisa("zz"));
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 1);
    l.mudaOrdem(8);
    ASSERT_TRUE(l.pesquisa("BX"));
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 2);
    // Order 6 is the reference. The search puts the text in capitals and so finds "ABC", where the
    // filter above took "abc" as typed and found nothing.
    l.mudaOrdem(6);
    ASSERT_TRUE(l.pesquisa("abc"));
    EXPECT_EQ(l.Tabela["REFERENCIA"].AsString(), "ABC");
}

TEST_P(CadastroProdutoBanco, PesquisaAvancadaDistingueCaixa)
{
    produto(1, "Parafuso Sextavado");
    produto(2, "PORCA SEXTAVADA");
    produto(3, "Arruela 50%");
    ProdutoLogica l;
    ASSERT_TRUE(l.FormShow());
    teste::DialogosRoteiro roteiro;
    // The first script answers the first search, the second the next one. "SEXTAV" meets only
    // product 2, because this search keeps the case; a match without case would also count product
    // 1.
    roteiro.dialogo("TfoPesqAvancadaProdutos", [](QDialog& d) {
        auto& p = static_cast<TfoPesqAvancadaProdutos&>(d);
        EXPECT_EQ(p.qrPesq.RecordCount(), 1);
        p.DBGrid1DblClick();
        return p.result();
    });
    roteiro.dialogo("TfoPesqAvancadaProdutos", [](QDialog& d) {
        auto& p = static_cast<TfoPesqAvancadaProdutos&>(d);
        EXPECT_EQ(p.qrPesq.RecordCount(), 1); // '%' is a character, not a wildcard
        p.DBGrid1DblClick();
        return p.result();
    });
    EXPECT_EQ(l.pesquisaAvancada("SEXTAV"), 2);
    // The choice also puts the list in code order and stands it on the product.
    EXPECT_EQ(l.ordem(), 0);
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 2);
    EXPECT_EQ(l.pesquisaAvancada("50%"), 3);
}

TEST_P(CadastroProdutoBanco, PropostaDeCodigo)
{
    for (int c : {1, 12345, 20001, 20100})
        produto(c, "P");
    produto(90000, "OUTRA FILIAL", {}, 2);
    // The usual proposal is the branch's highest code plus one, 20101; the 90000 of branch 2
    // doesn't count. 114 passes over 20001 and 20100 and proposes 12346, and a branch with no
    // products starts at 1.
    EXPECT_EQ(propoeCodigoProduto(banco(), 1, 1), 20101);
    EXPECT_EQ(propoeCodigoProduto(banco(), 1, 114), 12346);
    EXPECT_EQ(propoeCodigoProduto(banco(), 3, 1), 1);
    produto(4014510, "P");
    produto(4014400, "P");
    // 51 goes on from 4014400 and isn't moved by the higher 4014510.
    EXPECT_EQ(propoeCodigoProduto(banco(), 1, 51), 4014401);

    // 123: from the head store's product table, another company.
    {
        // Branch 1 of the head store ends at 777, so the proposal is 778, whatever the local table
        // holds; the 999 belongs to branch 2.
        auto matriz = amb().outraConexao(DiretorioDaLoja(0, 123));
        matriz->garanteTabela(QStringLiteral("Estproma"));
        matriz->executa("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1) VALUES (1, 777, 'M')");
        matriz->executa("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1) VALUES (2, 999, 'M')");
    }
    EXPECT_EQ(propoeCodigoProduto(banco(), 1, 123), 778);
}

TEST_P(CadastroProdutoBanco, InclusaoComValoresLembrados)
{
    contexto().FatModNf = 132;
    produto(5, "EXISTENTE");
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    {
        teste::DialogosRoteiro roteiro;
        // Three attempts: the code entry is cancelled, then 5 is already taken, then 6 is free.
        // The first two return false.
        roteiro.entrada(teste::Casa::contem("Codigo"), std::nullopt);
        EXPECT_FALSE(l.BotaoIncluirClick());
        roteiro.entrada(teste::Casa::contem("Codigo"), QString("5"));
        roteiro.mensagem(teste::Casa::contem("Produto ja existe"), Botao::Ok);
        EXPECT_FALSE(l.BotaoIncluirClick());
        roteiro.entrada(teste::Casa::contem("Codigo"), QString("6"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    EXPECT_EQ(l.Tabela["UNID_PAD"].AsString(), "PC");
    EXPECT_EQ(l.Tabela["Nivel5"].AsString(), ""); // nothing saved yet since opening
    EXPECT_EQ(l.abas().visiveis.contains("TabSheet9"), true);
    l.Tabela["NOME1"].SetAsString("PRIMEIRO");
    l.Tabela["Nivel1"].SetAsString("01");
    l.Tabela["MARCA"].SetAsString("ACME");
    l.Tabela["CLAS_FISC"].SetAsString("84713012");
    l.Tabela["TipoItemSped"].SetAsString("00");
    ASSERT_TRUE(l.BotaoGravarClick());
    {
        teste::DialogosRoteiro roteiro;
        roteiro.entrada(teste::Casa::contem("Codigo"), QString("7"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    // The second inclusion starts with the name, level and brand saved in the first. CLAS_FISC
    // stays empty although it was saved with them.
    EXPECT_EQ(l.Tabela["NOME1"].AsString(), "PRIMEIRO");
    EXPECT_EQ(l.Tabela["Nivel1"].AsString(), "01");
    EXPECT_EQ(l.Tabela["MARCA"].AsString(), "ACME");
    EXPECT_EQ(l.Tabela["CLAS_FISC"].AsString(), ""); // the NCM only with its parameter
    // Cancelling leaves no row 7, and a query that finds no row gives an invalid value.
    l.BotaoCancelarClick();
    EXPECT_FALSE(banco().escalar("SELECT 1 FROM Estproma WHERE Cod_Reduz = 7").isValid());
}

TEST_P(CadastroProdutoBanco, ReferenciaDuplicadaSemGravarORegistro)
{
    produto(1, "A", {{"REFERENCIA", "R-1"}});
    produto(2, "B", {{"REFERENCIA", "R-2"}});
    produto(3, "C", {{"REFERENCIA", "R-1"}}, 2);
    produto(4, "D", {{"REFERENCIA", QString::fromUtf8("aço-1")}});
    // The arguments are the branch, the product's own code and the text. The own code is left out
    // of the search, so a product doesn't clash with itself; another branch's reference and an
    // empty text don't count either.
    EXPECT_TRUE(referenciaDuplicada(banco(), 1, 2, QString::fromUtf8("aço-1"))); // folded as the engine folds
    EXPECT_FALSE(referenciaDuplicada(banco(), 1, 1, "R-1")); // the same product
    EXPECT_TRUE(referenciaDuplicada(banco(), 1, 2, "R-1"));
    EXPECT_FALSE(referenciaDuplicada(banco(), 1, 2, "r-1")); // equality as typed
    EXPECT_FALSE(referenciaDuplicada(banco(), 1, 2, ""));

    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 2}));
    ASSERT_TRUE(l.BotaoAlterarClick());
    EXPECT_EQ(l.valor("edReferencia").toString(), "R-2");
    // A half-typed name in the edit shows whether the check posts the record: the database must
    // still hold "B" afterwards.
    l.Tabela["NOME1"].SetAsString("MEIO EDITADO");
    l.defineValor("edReferencia", "R-1");
    EXPECT_TRUE(l.edReferenciaExit(true)); // on its way to "Cancelar"
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("Referencia ja cadastrada"), Botao::Ok);
        EXPECT_FALSE(l.edReferenciaExit(false));
    }
    // Nothing was posted: the record is still in its edit.
    EXPECT_EQ(l.Tabela.State(), dsEdit);
    EXPECT_EQ(banco().escalar("SELECT NOME1 FROM Estproma WHERE Filial = 1 AND Cod_Reduz = 2").toString(), "B");
    l.BotaoCancelarClick();

    // 168 accepts repeated references, so the same exit passes without a message.
    contexto().FatModNf = 168;
    ProdutoLogica livre;
    semSenhas(livre);
    ASSERT_TRUE(livre.FormShow());
    ASSERT_TRUE(livre.Tabela.Locate("Filial;Cod_Reduz", {1, 2}));
    ASSERT_TRUE(livre.BotaoAlterarClick());
    livre.defineValor("edReferencia", "R-1");
    EXPECT_TRUE(livre.edReferenciaExit(false));
    livre.BotaoCancelarClick();
}

TEST_P(CadastroProdutoBanco, PrecosDeClienteSoComAGravacao)
{
    contexto().FatModNf = 86;
    produto(1, "A", {{"LISTA2", 10.0}});
    // Client 50 has a price from list 2 and client 51 one from list 3, so a change of LISTA2
    // should reach the first and leave the second alone.
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 50}, {"Cod_Reduz", 1}, {"Lista", "2"}, {"Preco", 10.0}});
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 51}, {"Cod_Reduz", 1}, {"Lista", "3"}, {"Preco", 10.0}});
    auto preco = [&](int cliente) {
        return banco().escalar("SELECT PRECO FROM Precocli WHERE Cod_Clifor = ?", {cliente}).toDouble();
    };
    ProdutoLogica l;
    int senhas142 = 0;
    l.autorizaSenha = [&](int c) {
        senhas142 += c == 142;
        return true;
    };
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoAlterarClick());
    // gravaMoeda puts the price in the open edit and listaDigitada reports the change. The client
    // prices wait for the save, so the cancel drops them with the rest.
    gravaMoeda(l.Tabela["LISTA2"], M("12.5"));
    l.listaDigitada(2);
    l.BotaoCancelarClick();
    EXPECT_EQ(preco(50), 10.0);

    ASSERT_TRUE(l.BotaoAlterarClick());
    gravaMoeda(l.Tabela["LISTA2"], M("11"));
    l.listaDigitada(2);
    // Two changes in one edit: only the last, 13.25, reaches the client.
    gravaMoeda(l.Tabela["LISTA2"], M("13.25"));
    l.listaDigitada(2);
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(preco(50), 13.25);
    EXPECT_EQ(preco(51), 10.0);
    EXPECT_EQ(senhas142, 1); // asked once per opening

    // A refused 142 stops the alteration.
    ProdutoLogica recusada;
    recusada.autorizaSenha = [](int c) { return c != 142; };
    ASSERT_TRUE(recusada.FormShow());
    EXPECT_FALSE(recusada.BotaoAlterarClick());
    EXPECT_FALSE(recusada.editando());
}

TEST_P(CadastroProdutoBanco, MargemDoGrupoNosDoisFormatos)
{
    teste::gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", 1}, {"PrecoCompraLiq", 93.5}, {"Margem1", 5.0}});
    teste::gravaLinha("Precos", {{"Filial", 2}, {"Cod_Reduz", 9}, {"PrecoCompraLiq", 10.0}, {"Margem1", 5.0}});
    auto margem = [&](int codigo) {
        return banco().escalar("SELECT Margem1 FROM Precos WHERE Cod_Reduz = ?", {codigo}).toDouble();
    };
    // For 132 the margin divides the net price: 93.5 / 0.5 = 187. For 277 a zero margin gives 0
    // and no division. For 86 and 239 the margin is a percentage added to the price, so 10 % on 10
    // gives 11 and 0 % gives 10 back.
    AtualizaColunaMargem(banco(), 1, M("0.5"), 132);
    EXPECT_DOUBLE_EQ(margem(1), 187.0);
    EXPECT_DOUBLE_EQ(margem(9), 20.0); // every branch: one row of margins for all
    AtualizaColunaMargem(banco(), 1, Moeda(), 277);
    EXPECT_DOUBLE_EQ(margem(1), 0.0);
    AtualizaColunaMargem(banco(), 1, M("10"), 86);
    EXPECT_NEAR(margem(9), 11.0, 1e-9);
    AtualizaColunaMargem(banco(), 1, Moeda(), 239);
    EXPECT_DOUBLE_EQ(margem(9), 10.0);
}

TEST_P(CadastroProdutoBanco, AlterarTrazEmpenhoESaldo)
{
    produto(1, "A", {{"QTD_EMP1", 99.0}});
    teste::gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", 10}, {"Situacao", "A"}});
    teste::gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", 11}, {"Situacao", "F"}});
    teste::gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", 12}});
    // Only "Peca" items of orders not in situation "F" count: 2 from order 10 and 0.5 from order
    // 12, which has no situation, make 2.5. The "Serv" item and the 7 of order 11 stay out, and
    // the stored 99 is replaced.
    const struct {
        int orc, item;
        const char* tipo;
        double qtd;
    } itens[] = {{10, 1, "Peca", 2}, {10, 2, "Serv", 5}, {11, 1, "Peca", 7}, {12, 1, "Peca", 0.5}};
    for (const auto& i : itens)
        teste::gravaLinha("OrcaOfii", {{"Filial", 1}, {"Tipo", "Osv"}, {"NumOrca", i.orc}, {"Item", i.item},
                                       {"TipoItem", i.tipo}, {"Cod_Reduz", 1}, {"Quantidade", i.qtd}});
    // Deposit 1 is recomputed (its stale 99 becomes the previous month's 3);
    // deposit 2 counts only for 176.
    const QString mes = QDate::currentDate().toString("yyyyMM");
    const QString anterior = QDate::currentDate().addMonths(-1).toString("yyyyMM");
    const struct {
        const QString& mes;
        int dep;
        double fisico;
    } saldos[] = {{anterior, 1, 3}, {mes, 1, 99}, {mes, 2, 4}};
    for (const auto& s : saldos)
        teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", s.mes}, {"Cod_Reduz", 1}, {"Tamanho", ""},
                                    {"Cod_Deposi", s.dep}, {"Fisico", s.fisico}});
    ProdutoLogica l;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoAlterarClick());
    EXPECT_DOUBLE_EQ(l.Tabela["QTD_EMP1"].AsFloat(), 2.5);
    EXPECT_FALSE(l.Tabela["ProdutoControlado"].IsNull());
    EXPECT_EQ(l.saldoFisico, Format("%14.6n", {3.0}));
    l.BotaoCancelarClick();
    // Deposit 1 gives 3 and, for 176, deposit 2 adds its 4, making 7.
    contexto().FatModNf = 176;
    ASSERT_TRUE(l.BotaoAlterarClick());
    EXPECT_EQ(l.saldoFisico, Format("%14.6n", {7.0}));
    l.BotaoCancelarClick();
    EXPECT_TRUE(l.consulta());
    EXPECT_TRUE(l.consultando());
}

TEST_P(CadastroProdutoBanco, AbaPrecosDeCompra)
{
    contexto().FatModNf = 86;
    produto(1, "EDITADO", {{"MARCA", "ACME"}});
    produto(2, "OUTRO", {{"ULTIMOCUST", 1.0}});
    teste::gravaLinha("Indices", {{"Codigo", 3}, {"Indice", 0.9}});
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 50}, {"Cod_Reduz", 2}, {"Lista", "1"}, {"Preco", 1.0}});
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    AbaPrecosCompra* aba = l.abaPrecos();
    ASSERT_NE(aba, nullptr);
    // The margin is set before any row is calculated; margin 2 stays zero, and its column with it.
    aba->mudaMargem(1, M("0.7"));
    ASSERT_TRUE(l.Tabela.Locate("Filial;Cod_Reduz", {1, 1}));
    ASSERT_TRUE(l.BotaoAlterarClick());
    // Showing the tab makes sure the edited product has a row in Precos, with name and brand taken
    // from its record.
    aba->mostra();
    EXPECT_EQ(aba->tbPrecos["Descricao"].AsString(), "EDITADO");
    EXPECT_EQ(aba->tbPrecos["Marca"].AsString(), "ACME");

    // The edited product's row: its last cost follows in the edit, not on disk.
    aba->tbPrecos.Edit();
    aba->tbPrecos["PrecoCompra"].SetAsFloat(100);
    aba->tbPrecos["DescPer"].SetAsFloat(10);
    aba->tbPrecos["DescVlr"].SetAsFloat(5);
    aba->tbPrecos["AcrePer"].SetAsFloat(10);
    // The net price is 93.5, as in PrecoDeCompraLiquidoEMargens, and margin 1 makes it 93.5 / 0.7
    // = 133.57.
    aba->RecalculaPrecoCompra();
    EXPECT_EQ(leMoeda(aba->tbPrecos["Margem1"]), M("133.57"));
    EXPECT_EQ(leMoeda(aba->tbPrecos["Margem2"]), Moeda()); // a zero margin
    EXPECT_EQ(leMoeda(l.Tabela["ULTIMOCUST"]), M("93.5"));
    aba->teclaMargem(1, true); // F12
    EXPECT_EQ(leMoeda(l.Tabela["LISTA1"]), M("133.57"));
    aba->tbPrecos.Edit();
    aba->tbPrecos["IndiceAtacado"].SetAsInteger(3);
    // Index 3 is 0.9, and 133.57 x 0.9 = 120.213 is kept as 120.21. The result goes on into LISTA2
    // of the open edit.
    ASSERT_TRUE(aba->mudaIndice());
    EXPECT_EQ(leMoeda(l.Tabela["LISTA2"]), M("120.21"));
    // Code 9 isn't in Indices: the user is told and PrecoAtacado keeps its last value.
    aba->tbPrecos["IndiceAtacado"].SetAsInteger(9);
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("Índice não cadastrado!"), Botao::Ok);
        EXPECT_FALSE(aba->mudaIndice());
    }
    EXPECT_EQ(leMoeda(aba->tbPrecos["PrecoAtacado"]), M("120.21"));
    aba->grava();

    // Another product's row: its record (and client prices) now; the
    // edited product keeps its own last cost.
    teste::gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", 2}, {"Descricao", "OUTRO"}});
    // The row was inserted behind the open table, which has to be read again before FindKey can
    // see it.
    aba->tbPrecos.Refresh();
    ASSERT_TRUE(aba->tbPrecos.FindKey({1, 2}));
    aba->tbPrecos.Edit();
    aba->tbPrecos["PrecoCompra"].SetAsFloat(7);
    aba->RecalculaPrecoCompra();
    // The chosen margin column goes to LISTA1, here column 3. 8.999 is cut to 8.99, not rounded to
    // 9.
    aba->tbPrecos["Margem3"].SetAsFloat(8.999);
    aba->teclaMargem(3, true);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT ULTIMOCUST FROM Estproma WHERE Cod_Reduz = 2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT LISTA1 FROM Estproma WHERE Cod_Reduz = 2").toDouble(), 8.99);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PRECO FROM Precocli WHERE Cod_Reduz = 2").toDouble(), 8.99);
    EXPECT_EQ(leMoeda(l.Tabela["ULTIMOCUST"]), M("93.5"));
    l.BotaoCancelarClick();
}

TEST_P(CadastroProdutoBanco, ReferenciaDeVinteCaracteresNumaBaseAntiga)
{
    banco().garanteTabela(QStringLiteral("Estproma"));
    // SQLite has no such ALTER and does not hold text to a declared length, so the old
    // 16-character column is made only on the other engine.
    if (!banco().sqlite())
        banco().executa("ALTER TABLE Estproma ALTER COLUMN REFERENCIA TYPE VARCHAR(16)");
    // A station opening the company afterwards widens the column.
    auto outra = amb().outraConexao();
    outra->garanteTabela(QStringLiteral("Estproma"));
    outra->executa("INSERT INTO Estproma (Filial, Cod_Reduz, REFERENCIA, Altura) VALUES (1, 1, ?, 2.5)",
                   {QStringLiteral("12345678901234567890")});
    EXPECT_EQ(outra->escalar("SELECT REFERENCIA FROM Estproma").toString(), "12345678901234567890");
}

// The list's "Nivel 3" shows the product's level-3 description whole.
TEST_P(CadastroProdutoBanco, NomeDoNivel3Inteiro)
{
    const QString longa = QString::fromUtf8("GRUPO COM DESCRIÇÃO DE QUARENTA LETRAS!!");
    // Guards the sample: with fewer letters, a name cut short could pass unseen. The accented
    // letters count as one each, since the text was decoded from UTF-8.
    ASSERT_EQ(longa.size(), 40);
    teste::gravaLinha("Estniv3", {{"Filial", 1}, {"Nivel3", "0008"}, {"Descric3", longa}});
    produto(1, "A", {{"Nivel3", "0008"}});
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    EXPECT_EQ(l.Tabela["NomeNivel3"].AsString(), longa);
}

TEST_P(CadastroProdutoBanco, RegrasAoSairDosCampos)
{
    teste::gravaLinha("Filial", {{"Filial", 1}, {"PERCENT_L3", 10.0}});
    teste::gravaLinha("Estniv5", {{"Filial", 1}, {"Nivel5", "000007"}, {"Descric5", "FORTE"}});
    produto(1, "A", {{"ULTIMOCUST", 3.0}, {"LISTA1", 12.3456}, {"LISTA6", 20.0}, {"CT", 2.5}, {"Densidade", 3.0},
                     {"Nivel5", "000007"}, {"RefFornec", "RF-9"}});
    // One row per control left: installation, control, field read and value.
    const struct {
        int fat;
        const char* controle;
        const char* campo;
        const char* esperado;
    } casos[] = {
        {47, "EdLista1", "LISTA3", "13.58"},    // derived list, cut for 47
        {1, "EdLista1", "LISTA3", "13.5802"},   // rounded to 4 decimals
        {160, "DBEdit65", "LISTA1", "3.6"},     // markup over the last cost
        {170, "DBEdit134", "LISTA6", "311.52"}, // sale price: margin of LISTA1
        {121, "DBEdit137", "LISTA2", "7.5"},    // per kilogram
        {112, "DBLookupComboBox5", "MARCA", "FORTE"},
        {52, "DBLookupComboBox5", "MARCA", ""}, // not for this installation
    };
    // With the last cost at 3 and LISTA1 at 12.3456, the derived list is 13.58016 before cutting.
    // A markup of 20 % gives 3 x 1.2 = 3.6; the margin is 12.3456 / 3 = 4.1152, so 311.52 %; and
    // CT 2.5 times density 3 is 7.5. DBLookupComboBox5 copies the level-5 name into MARCA for 112
    // but not for 52.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.controle);
        contexto().FatModNf = c.fat;
        // A new object and a cancel for each row keep the product as first saved, so no rule
        // builds on the result of another.
        ProdutoLogica l;
        semSenhas(l);
        ASSERT_TRUE(l.FormShow());
        ASSERT_TRUE(l.BotaoAlterarClick());
        l.saiCampo(QString::fromLatin1(c.controle));
        if (QByteArray(c.campo) == "MARCA")
            EXPECT_EQ(l.Tabela[c.campo].AsString(), QString::fromLatin1(c.esperado));
        else
            EXPECT_EQ(leMoeda(l.Tabela[c.campo]), M(c.esperado));
        l.BotaoCancelarClick();
    }

    // RefFornec becomes the reference for 182; store 2 of 83 jumps on.
    contexto().FatModNf = 182;
    ProdutoLogica r;
    semSenhas(r);
    ASSERT_TRUE(r.FormShow());
    ASSERT_TRUE(r.BotaoAlterarClick());
    EXPECT_TRUE(r.saiCampo("DBEdit111").mudou);
    EXPECT_EQ(r.valor("edReferencia").toString(), "RF-9");
    EXPECT_TRUE(r.saiCampo("DBEdit10").proximo.isEmpty());
    // The installation is read at each exit, so changing it here takes effect on the object
    // already open. `proximo` names the control that gets the focus next; it is empty when the
    // rule asks for no jump.
    contexto().FatModNf = 83;
    contexto().LojaAtual = 2;
    EXPECT_EQ(r.saiCampo("DBEdit10").proximo, "DBEdit80");
    EXPECT_EQ(r.saiCampo("DBLookupComboBox3").proximo, "BotaoGravar");
    contexto().LojaAtual = 0;
    r.BotaoCancelarClick();
}

TEST_P(CadastroProdutoBanco, GuardasAoEntrarNosCampos)
{
    produto(1, "A");
    QList<int> pedidas;
    bool concede = false;
    // The function holds `concede` by reference, so a test can grant or refuse later without
    // opening the record again. `pedidas` keeps the numbers asked for, in order.
    auto abre = [&](ProdutoLogica& l) {
        l.autorizaSenha = [&](int c) {
            pedidas << c;
            return concede;
        };
        ASSERT_TRUE(l.FormShow());
        ASSERT_TRUE(l.BotaoAlterarClick());
    };
    contexto().FatModNf = 10;
    ProdutoLogica l;
    abre(l);
    // entraCampo returns the control to go to when the password is refused, and an empty name when
    // the field may be entered. The refusal isn't remembered: DbeNCM asks for 128 again and, once
    // granted, lets the user in.
    EXPECT_EQ(l.entraCampo("DbeNCM"), "DBEdit11");
    EXPECT_EQ(l.entraCampo("DBEdit80"), "DBEdit111");
    concede = true;
    EXPECT_EQ(l.entraCampo("DbeNCM"), QString());
    EXPECT_EQ(pedidas, (QList<int>{128, 196, 128}));
    l.BotaoCancelarClick();

    // Elsewhere the NCM is free; 193's "Preços" opens the price lists.
    contexto().FatModNf = 193;
    ProdutoLogica p;
    pedidas.clear();
    concede = false;
    abre(p);
    EXPECT_EQ(p.entraCampo("DbeNCM"), QString());
    EXPECT_FALSE(p.abas().visiveis.contains("TabSheet5"));
    // The tab opens only with password 196, and leaving it hides it again. The final list, 196
    // twice, also shows that DbeNCM asked for nothing here.
    EXPECT_FALSE(p.Button8Click());
    EXPECT_FALSE(p.abas().visiveis.contains("TabSheet5"));
    concede = true;
    EXPECT_TRUE(p.Button8Click());
    EXPECT_TRUE(p.abas().visiveis.contains("TabSheet5"));
    p.TabSheet5Exit();
    EXPECT_FALSE(p.abas().visiveis.contains("TabSheet5"));
    EXPECT_EQ(pedidas, (QList<int>{196, 196}));
    p.BotaoCancelarClick();
}

TEST_P(CadastroProdutoBanco, ListaIntocadaNaoMexeNosPrecosDeCliente)
{
    contexto().FatModNf = 86;
    produto(1, "A", {{"LISTA2", 10.0}});
    // The client's price of 7 differs from the list's 10, so copying an unchanged list would be
    // noticed.
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 50}, {"Cod_Reduz", 1}, {"Lista", "2"}, {"Preco", 7.0}});
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoAlterarClick());
    l.saiCampo("EdLista2"); // passed through, not changed
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT PRECO FROM Precocli").toDouble(), 7.0);
    ASSERT_TRUE(l.BotaoAlterarClick());
    gravaMoeda(l.Tabela["LISTA2"], M("11"));
    l.saiCampo("EdLista2");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT PRECO FROM Precocli").toDouble(), 11.0);
}

TEST_P(CadastroProdutoBanco, NomesDasListasEAbaPesquisa)
{
    teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2"}, {"Descricao", "ATACADO"}});
    teste::gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "3"}, {"Descricao", "OUTRA FILIAL"}});
    produto(1, "A", {{"NOME3", "zeta"}});
    produto(2, "B", {{"NOME3", "Alfa"}});
    produto(7, "C", {{"NOME3", "alfabeto"}}, 2);
    contexto().FatModNf = 95;
    ProdutoLogica l;
    ASSERT_TRUE(l.FormShow());
    // The positions count from 0, so position 1 is list 2. List 3 has a name only in branch 2 and
    // falls back to its number.
    EXPECT_EQ(l.nomesListas().value(1), "ATACADO");
    EXPECT_EQ(l.nomesListas().value(2), "Lista 3");
    EXPECT_EQ(l.nomesListas().value(9), "Lista 10");

    // Every product, by the box's order; names by prefix ignoring case.
    l.AbrePesquisaProdutos(2);
    EXPECT_EQ(l.qrProd.RecordCount(), 3);
    // Box 2 searches NOME3 over all branches. "ALFAB" passes over "Alfa" and stops at "alfabeto",
    // product 7 of branch 2.
    ASSERT_TRUE(l.pesquisaProdutos(2, "ALFAB"));
    EXPECT_EQ(l.qrProd["COD_REDUZ"].AsInteger(), 7);
    ASSERT_TRUE(l.pesquisaProdutos(0, "2"));
    // A text that is no code is refused and the grid stays on product 2, which the double click
    // then takes.
    EXPECT_FALSE(l.pesquisaProdutos(0, "x"));
    // The double click puts the list on the branch's product.
    EXPECT_TRUE(l.DBGrid4DblClick());
    EXPECT_EQ(l.ordem(), 0);
    EXPECT_EQ(l.Tabela["Cod_Reduz"].AsInteger(), 2);
}

TEST_P(CadastroProdutoBanco, PesquisaEIndiceDaGradeDePrecos)
{
    contexto().FatModNf = 132;
    produto(1, "A");
    teste::gravaLinha("Indices", {{"Codigo", 4}, {"Indice", 0.5}});
    const struct {
        int codigo;
        const char* descricao;
        const char* marca;
    } linhas[] = {{1, "PARAFUSO", "ZETA"}, {2, "porca", "ACME"}, {3, "PREGO", "BETA"}};
    for (const auto& r : linhas)
        teste::gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", r.codigo}, {"Descricao", r.descricao},
                                     {"Marca", r.marca}, {"PrecoVarejo", 10.0}});
    ProdutoLogica l;
    semSenhas(l);
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoAlterarClick());
    AbaPrecosCompra* aba = l.abaPrecos();
    ASSERT_NE(aba, nullptr);
    aba->mostra();
    ASSERT_TRUE(aba->pesquisa(1, "Por"));
    EXPECT_EQ(aba->tbPrecos["Cod_Reduz"].AsInteger(), 2);
    ASSERT_TRUE(aba->pesquisa(2, "be"));
    EXPECT_EQ(aba->tbPrecos["Cod_Reduz"].AsInteger(), 3);
    // Back on product 1, because escolheIndice works on the current row.
    ASSERT_TRUE(aba->pesquisa(0, "1"));
    EXPECT_EQ(aba->tbPrecos["Cod_Reduz"].AsInteger(), 1);
    EXPECT_EQ(aba->listaIndices().value(0).second, "4; 0.5");
    // PrecoVarejo 10 x 0.5 = 5. The row in Precos is saved at once, while LISTA2 changes in the
    // open edit of the same product.
    ASSERT_TRUE(aba->escolheIndice(4));
    EXPECT_EQ(banco().escalar("SELECT IndiceAtacado FROM Precos WHERE Cod_Reduz = 1").toInt(), 4);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PrecoAtacado FROM Precos WHERE Cod_Reduz = 1").toDouble(), 5.0);
    EXPECT_EQ(leMoeda(l.Tabela["LISTA2"]), M("5"));
    l.BotaoCancelarClick();
}

// Runs the tests above on both engines. Each TEST_P class needs its own line like this, a derived
// class too.
KRAV_NOS_DOIS_MOTORES(CadastroProdutoBanco);

// ---- the window -----------------------------------------------------------------

class TelaCadProduto : public CadastroProdutoBanco {};

TEST_P(TelaCadProduto, TecladoNaListaENasAbas)
{
    produto(1, "A");
    produto(2, "B");
    auto tela = std::make_unique<TFoCadProduto>();
    tela->produto().autorizaSenha = [](int) { return true; };
    tela->show();
    // Qt delivers part of the work of showing a window through the event queue, so the queue is
    // emptied before the checks; the same is done after the clicks below.
    QApplication::processEvents();
    EXPECT_EQ(FoCadProduto.data(), tela.get());
    ASSERT_TRUE(tela->Paginas);
    EXPECT_TRUE(tela->Paginas->isTabVisible(0));
    EXPECT_EQ(tela->produto().Tabela.RecordCount(), 2);

    // Ctrl+Delete in the list deletes nothing.
    tela->Grade->setFocus();
    // The key goes straight to the grid. Counting rows in the database, not in the grid, also
    // catches a delete that the display doesn't show.
    QKeyEvent ctrlDel(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::sendEvent(tela->Grade, &ctrlDel);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Estproma").toInt(), 2);

    // "Alterar" shows the record's tabs; the reference edit is filled.
    tela->BotaoAlterar->click();
    QApplication::processEvents();
    EXPECT_FALSE(tela->Paginas->isTabVisible(0));
    EXPECT_TRUE(tela->Paginas->isTabVisible(1));
    EXPECT_TRUE(tela->BotaoGravar->isEnabled());
    EXPECT_FALSE(tela->BotaoIncluir->isEnabled());
    ASSERT_NE(tela->edReferencia, nullptr);

    // A level added elsewhere is in the choice box when it drops down.
    auto* nivel1 = qobject_cast<QComboBox*>(tela->controle("DBLookupComboBox1"));
    ASSERT_NE(nivel1, nullptr);
    teste::gravaLinha("ESTNIV1", {{"Filial", 1}, {"Nivel1", "07"}, {"DESCRIC1", "FERRAGENS"}});
    EXPECT_EQ(nivel1->findText("FERRAGENS"), -1);
    // The level was saved after the box was filled, so it is missing until showPopup reads the
    // choices again.
    nivel1->showPopup();
    EXPECT_GE(nivel1->findText("FERRAGENS"), 0);
    nivel1->hidePopup();

    // Enter moves on from the name.
    QWidget* nome = tela->controle("DBEdit2");
    ASSERT_NE(nome, nullptr);
    nome->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(nome, &enter);
    EXPECT_NE(QApplication::focusWidget(), nome);
    tela->BotaoCancelar->click();
    QApplication::processEvents();
    EXPECT_TRUE(tela->Paginas->isTabVisible(0));
    // Consulting shows the record's tabs as altering does, but leaves "Gravar" disabled.
    tela->BotaoConsultar->click();
    QApplication::processEvents();
    EXPECT_TRUE(tela->Paginas->isTabVisible(1));
    EXPECT_FALSE(tela->BotaoGravar->isEnabled());
    tela->BotaoCancelar->click();
    QApplication::processEvents();
    tela->close();
    QApplication::processEvents();
}

// The record's controls write their columns (typed in the window, read
// back after "Gravar"); the production flag typed in its box leaves its
// audit row.
TEST_P(TelaCadProduto, CamposDaFichaGravamSuasColunas)
{
    // The flag starts at "N", so typing "S" is a real change and leads to the audit row.
    produto(1, "A", {{"Producao", "N"}});
    auto tela = std::make_unique<TFoCadProduto>();
    tela->produto().autorizaSenha = [](int) { return true; };
    tela->show();
    QApplication::processEvents();
    tela->BotaoAlterar->click();
    QApplication::processEvents();
    ASSERT_TRUE(tela->produto().editando());
    struct Caso {
        const char *controle, *valor, *coluna, *gravado;
    };
    const Caso casos[] = {
        {"DbeSubstTrib", "T", "SUBST_TRIB", "T"},       {"DbeTransfIcm", "80", "TRANSF_ICM", "80"},
        {"DbeListaPreco", "N", "LISTAPRECO", "N"},      {"DbeProducao", "S", "Producao", "S"},
        {"DbeContrato", "CQ-12", "CONTRCOMOD", "CQ-12"}, {"DbePerIcmS", "18", "PER_ICM_S", "18"},
        {"DbeClasseRisco", "3", "ClasseDeRisco", "3"},  {"DbeComprador", "ANA", "COMPRADOR", "ANA"},
        {"DbeQtdPtoEnc", "12", "QTD_PTOENC", "12"},      {"DbeUltFornecedor", "950001", "Cod_Ult_Fo", "950001"},
        {"DbeDataEntr", "02/03/2026", "DATA_ENTR", "2026-03-02"},
    };
    for (const Caso& c : casos) {
        auto* e = qobject_cast<QLineEdit*>(tela->controle(c.controle));
        // A missing control is reported and skipped, so one failure doesn't hide the others.
        if (!e) {
            ADD_FAILURE() << "sem o controle " << c.controle;
            continue;
        }
        e->setText(QString::fromLatin1(c.valor));
        // setText clears the modified mark that real typing would set. Without it the control
        // would look untouched and its value might not reach the record.
        e->setModified(true);
    }
    tela->BotaoGravar->click();
    QApplication::processEvents();
    EXPECT_FALSE(tela->produto().editando());
    for (const Caso& c : casos) {
        const QVariant v = banco().escalar(QStringLiteral("SELECT %1 FROM Estproma WHERE Cod_Reduz = 1").arg(c.coluna));
        // Two hyphens mark an ISO date; "CQ-12" has one and is read as text. "02/03/2026" is day
        // first, so it is stored as 2 March.
        const QString lido = QString::fromLatin1(c.gravado).count('-') == 2 ? v.toDate().toString(Qt::ISODate) : v.toString();
        EXPECT_EQ(lido, QString::fromLatin1(c.gravado)) << c.controle;
    }
    EXPECT_EQ(banco()
                  .escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Log LIKE ?").arg(TabelaLogSistema(QDate::currentDate())),
                           {QString::fromUtf8("%Produção alterado de  N para S")})
                  .toInt(),
              1);
    tela->close();
    QApplication::processEvents();
}

TEST_P(TelaCadProduto, F12NaGradeDePrecos)
{
    contexto().FatModNf = 132;
    produto(1, "A");
    teste::gravaLinha("Precos", {{"Filial", 1}, {"Cod_Reduz", 1}, {"Margem1", 50.0}, {"PrecoCompraLiq", 100.0}});
    auto tela = std::make_unique<TFoCadProduto>();
    tela->produto().autorizaSenha = [](int) { return true; };
    tela->show();
    QApplication::processEvents();
    tela->BotaoAlterar->click();
    QApplication::processEvents();
    int precos = -1;
    for (int i = 0; i < tela->Paginas->count(); ++i)
        if (tela->Paginas->tabText(i) == "Preços")
            precos = i;
    ASSERT_GE(precos, 0);
    ASSERT_TRUE(tela->Paginas->isTabVisible(precos));
    tela->Paginas->setCurrentIndex(precos);
    QApplication::processEvents();
    GradeDados* grade = tela->DbgAlteraListaPrecos;
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(tela->produto().abaPrecos()->tbPrecos["Descricao"].AsString(), "A");
    // F12 works on the current cell, and its column says which margin is copied, here Margem1 with
    // 50.
    const int coluna = grade->modelo().campos().indexOf("Margem1");
    grade->setCurrentIndex(grade->model()->index(0, coluna));
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(grade, &f12);
    EXPECT_DOUBLE_EQ(tela->produto().Tabela["LISTA1"].AsFloat(), 50.0);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PrecoVarejo FROM Precos WHERE Cod_Reduz = 1").toDouble(), 50.0);

    // A margin of the group recomputes its column; a text that is no
    // number changes nothing and the stored margin shows again.
    QLineEdit* margem2 = tela->EdMargem[2];
    ASSERT_NE(margem2, nullptr);
    margem2->setText("2,5");
    margem2->setModified(true);
    // Setting the text by code doesn't emit editingFinished, so the test does. The comma is the
    // decimal sign: 100 / 2.5 = 40, and the box then shows four decimals.
    emit margem2->editingFinished();
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Margem2 FROM Precos WHERE Cod_Reduz = 1").toDouble(), 40.0);
    EXPECT_EQ(margem2->text(), "2,5000");
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::qualquer(), Botao::Ok);
        margem2->setText("x");
        margem2->setModified(true);
        emit margem2->editingFinished();
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    EXPECT_EQ(margem2->text(), "2,5000");
    // The first call changes the logic only; mostraEstado carries the new state to the controls.
    tela->produto().BloqListasPrecos();
    tela->mostraEstado();
    EXPECT_FALSE(tela->GrupoMargens->isEnabled());
    tela->BotaoCancelar->click();
    tela->close();
    QApplication::processEvents();
}

TEST_P(TelaCadProduto, TabulandoPelasRegrasDePreco)
{
    contexto().FatModNf = 160;
    produto(1, "A", {{"ULTIMOCUST", 10.0}, {"LISTA1", 11.0}});
    auto tela = std::make_unique<TFoCadProduto>();
    tela->produto().autorizaSenha = [](int) { return true; };
    tela->show();
    QApplication::processEvents();
    // The filter panel opens at its header and a click on it unfolds it.
    ASSERT_NE(tela->JvGroupHeader2, nullptr);
    EXPECT_EQ(tela->JvGroupHeader2->maximumHeight(), 20);
    QMouseEvent clique(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(tela->JvGroupHeader2, &clique);
    EXPECT_EQ(tela->JvGroupHeader2->maximumHeight(), 100);

    tela->BotaoAlterar->click();
    QApplication::processEvents();
    // Focus events reach an active window only.
    tela->activateWindow();
    QApplication::setActiveWindow(tela.get());
    // The control must be on the visible tab, or it could not take the focus.
    for (int i = 0; i < tela->Paginas->count(); ++i)
        if (tela->Paginas->tabText(i) == QString::fromUtf8("Estatísticos"))
            tela->Paginas->setCurrentIndex(i);
    QApplication::processEvents();
    auto* markup = qobject_cast<QLineEdit*>(tela->controle("DBEdit65"));
    ASSERT_NE(markup, nullptr);
    markup->setFocus();
    QApplication::processEvents();
    // With the old text selected, the first digit replaces it and the box reads 50.
    markup->selectAll();
    // Real key events, not setText: Tab makes the control lose the focus, which starts the markup
    // rule. Cost 10 plus 50 % is 15.
    for (const auto& [tecla, texto] : {std::pair{Qt::Key_5, "5"}, std::pair{Qt::Key_0, "0"}, std::pair{Qt::Key_Tab, "\t"}}) {
        QKeyEvent k(QEvent::KeyPress, tecla, Qt::NoModifier, QString::fromLatin1(texto));
        QApplication::sendEvent(markup, &k);
    }
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), markup);
    EXPECT_EQ(leMoeda(tela->produto().Tabela["LISTA1"]), M("15"));
    auto* venda = qobject_cast<QLineEdit*>(tela->controle("DBEdit134"));
    ASSERT_NE(venda, nullptr);
    // The other control shows the new price without being touched, as both are tied to one record.
    // Only the start is compared, leaving the decimals open.
    EXPECT_TRUE(venda->text().startsWith("15")) << venda->text().toStdString();
    tela->BotaoCancelar->click();
    tela->close();
    QApplication::processEvents();
}

KRAV_NOS_DOIS_MOTORES(TelaCadProduto);

} // namespace
