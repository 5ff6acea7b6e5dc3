/*
 * Checks the rules for promotions, first on plain values and then against a database. The value
 * tests cover the required fields, the period and the reading of a typed product code. The
 * database test drives one PromocoesLogica object through a promotion's life: create, save, add
 * items, delete. Its steps share that object and the stored rows, so each relies on the state the
 * ones before it left. Dialog answers are queued in a script just before the call that raises the
 * dialog.
 */
#include "products/promocoes.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

using namespace krav;
using teste::Casa;

namespace {

// Every case fills in one more field than the one before, so the message shows which check comes
// first: description, start date, end date, then period.
TEST(Promocoes, VerificacoesNaOrdem)
{
    const QDate d(2026, 3, 10);
    struct Caso {
        Promocao p;
        const char* mensagem;
    };
    // The first case lacks both dates as well, yet expects the description message alone: checking
    // stops at the first fault. The last case starts and ends on the same day, which is a valid
    // period and gives an empty message.
    const Caso casos[] = {
        {{1, 1, "", {}, {}}, "Falta informar Descrição!"},
        {{1, 1, "Verão", {}, d}, "Falta informar Data Início!"},
        {{1, 1, "Verão", d, {}}, "Falta informar Data Fim!"},
        {{1, 1, "Verão", d, d.addDays(-1)}, "Período inválido!"},
        {{1, 1, "Verão", d, d}, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(VerificaPromocao(c.p), QString::fromUtf8(c.mensagem));
    // The leading eight digits are the product number: 00000123|45678 gives 123. The twelve-digit
    // code in the database test reads the same way, 00000012|0000 giving 12.
    EXPECT_EQ(CodigoProdutoDigitado("0000012345678"), 123);
    // An empty entry yields a value that tests false, while a letter among the digits throws, so
    // callers have two different failures to handle.
    EXPECT_FALSE(CodigoProdutoDigitado(""));
    EXPECT_ANY_THROW(CodigoProdutoDigitado("12a"));
}

class PromocoesBanco : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        for (int p : {12, 13})
            teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", p}, {"NOME1", QStringLiteral("Produto %1").arg(p)}});
        // An expired promotion of another branch holds product 13.
        teste::gravaLinha("Promocao", {{"Filial", 2}, {"Codigo", 5}, {"Nome", "Antiga"}, {"Data_Inicio", QDate(2020, 1, 1)},
                                       {"Data_Fim", QDate(2020, 1, 31)}});
        // With this row neither the end date nor the branch can be used to let product 13 through.
        // It also has to survive the deletion at the end of the test.
        teste::gravaLinha("PromocIt", {{"Filial", 2}, {"Codigo", 5}, {"Cod_Reduz", 13}, {"Preco", 1.0}});
    }
    // Counts in branch 1 only, so the seeded item of branch 2 never shows up here.
    int itens(int codigo)
    {
        return ConsultaValor(banco(), "SELECT COUNT(*) FROM PromocIt WHERE Filial = 1 AND Codigo = ?", {codigo}).toInt();
    }
};

TEST_P(PromocoesBanco, CadastroItensEExclusao)
{
    PromocoesLogica l;
    l.Incluir();
    // Branch 1 has no promotion yet, but the code is 6: numbering continues after code 5 of branch
    // 2.
    EXPECT_EQ(l.promocao.codigo, 6);
    l.promocao.nome = "Verão";
    l.promocao.inicio = l.promocao.fim = QDate(2026, 1, 5);
    ASSERT_TRUE(l.Gravar());

    teste::DialogosRoteiro r;
    l.NovoItem();
    r.mensagem(Casa::texto("Produto sem cadastro!"), Botao::Ok);
    EXPECT_FALSE(l.SaidaCodigo("99"));
    r.mensagem(Casa::texto("Produto já cadastrado em outra promoção!"), Botao::Ok);
    EXPECT_FALSE(l.SaidaCodigo("13"));
    // A refused code leaves the item without a product, which is why the next save complains about
    // the missing product rather than the price.
    EXPECT_EQ(l.item.codReduz, 0);
    r.mensagem(Casa::texto("Falta informar o Produto!"), Botao::Ok);
    EXPECT_FALSE(l.GravarItem());
    ASSERT_TRUE(l.SaidaCodigo("000000120000"));
    EXPECT_EQ(l.descricaoProduto, "Produto 12");
    r.mensagem(Casa::texto("Falta informar Preço ou Desconto!"), Botao::Ok);
    EXPECT_FALSE(l.GravarItem());
    l.SaidaPreco(Moeda::deInteiro(5));
    l.SaidaDesconto(Moeda::deInteiro(10));
    // Price and discount exclude each other: entering the discount of 10 clears the price of 5
    // typed just before.
    EXPECT_EQ(l.item.preco, Moeda());
    ASSERT_TRUE(l.GravarItem());

    // The next item starts with the last one's discount; product 12 is now
    // in this promotion.
    l.NovoItem();
    EXPECT_EQ(l.item.desco, Moeda::deInteiro(10));
    r.mensagem(Casa::texto("Produto já cadastrado nesta promoção!"), Botao::Ok);
    EXPECT_FALSE(l.SaidaCodigo("12"));
    // A duplicate that slips past the check is reported in the screen's words.
    l.item.codReduz = 12;
    // Setting the field directly skips SaidaCodigo, so the duplicate is first noticed while
    // saving. The expected dialog is of the information type.
    r.mensagem(Casa::texto("Esse produto já foi incluído!").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_FALSE(l.GravarItem());
    // The failed save keeps the item in insert mode and adds no row, so the user could correct the
    // product and save again.
    EXPECT_EQ(l.modoItem, 'I');
    EXPECT_EQ(itens(6), 1);

    r.mensagem(Casa::texto("Confirma a exclusão do registro ?"), Botao::Sim);
    // Deleting the promotion must take its items along. The one PromocIt row left afterwards is
    // the seeded item of branch 2.
    ASSERT_TRUE(l.Excluir(1, 6));
    EXPECT_EQ(itens(6), 0);
    EXPECT_EQ(ConsultaValor(banco(), "SELECT COUNT(*) FROM Promocao WHERE Filial = 1", {}).toInt(), 0);
    EXPECT_EQ(ConsultaValor(banco(), "SELECT COUNT(*) FROM PromocIt", {}).toInt(), 1);
}

// Value-parameterised tests run only when instantiated, so the TEST_P case above depends on this
// line.
KRAV_NOS_DOIS_MOTORES(PromocoesBanco);

} // namespace
