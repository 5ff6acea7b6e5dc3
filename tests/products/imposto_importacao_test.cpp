/*
 * Saves import tax rates through the logic object of a product screen, with no window open, and
 * checks both the refusals and the stored row. The fixture writes one known country and a rate of
 * another product. The case then includes, fills and saves or cancels on one object, so each pass
 * relies on the previous one having left its table empty. Refusals are read through a scripted
 * message, the good save through direct SQL.
 */
#include "products/TFoCadImpostoImportacaoPorOrigem.h"

#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "products/tabelas_estoque.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

class ImpostoImportacao : public krav::teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasEstoque();
        registraTabelasClifor();
        teste::gravaLinha("PAISES", {{"CODIGO", "1058"}, {"NOME", "BRASIL"}});
        // Another product's rate, never listed on this product's screen.
        teste::gravaLinha("ALIQBASE_Importacao",
                          {{"Filial", 1}, {"Cod_Reduz", 9}, {"CodPais", "1058"}, {"Operacao", "I"}, {"PercImpImportacao", 5.0}});
    }
};

TEST_P(ImpostoImportacao, GravacaoListaOQueFaltaEIncluiDoProduto)
{
    ImpostoImportacaoLogica l(100);
    ASSERT_TRUE(l.FormShow());
    EXPECT_TRUE(l.Tabela.IsEmpty());
    struct Caso {
        const char* pais;
        std::optional<double> taxa;
        const char* linhas;
    };
    // 9999 has no row in PAISES, so with code and rate filled only the name is missing; the first
    // case fills nothing and gets all three lines, in this order.
    const Caso casos[] = {
        {"", std::nullopt, "\n Codigo do Pais em branco\n Nome do Pais em branco\n Aliquota em branco"},
        {"9999", 3.0, "\n Nome do Pais em branco"},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(l.BotaoIncluirClick()); // no code prompt: the code is typed in the panel
        l.Tabela["CodPais"].SetAsString(c.pais);
        if (c.taxa)
            l.Tabela["PercImpImportacao"].SetAsFloat(*c.taxa);
        // The answer must be queued before the save, because the message opens inside
        // BotaoGravarClick.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QString("Erros encontrados impedem a gravação do registro : \n\n") + c.linhas
                                     + "\n\nFavor conferir e tentar novamente"),
                         Botao::Ok);
        EXPECT_FALSE(l.BotaoGravarClick()) << c.pais;
        l.BotaoCancelarClick();
        EXPECT_TRUE(l.Tabela.IsEmpty()) << "an abandoned include leaves nothing";
    }
    ASSERT_TRUE(l.BotaoIncluirClick());
    l.Tabela["CodPais"].SetAsString("1058");
    l.Tabela["PercImpImportacao"].SetAsFloat(12.5);
    ASSERT_TRUE(l.BotaoGravarClick());
    // The test sets neither Filial nor Operacao, so 1 and "I" must come from the logic.
    QSqlQuery q = banco().executa("SELECT Filial, Operacao, PercImpImportacao FROM ALIQBASE_Importacao WHERE Cod_Reduz = 100");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "I");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(l.Tabela.RecordCount(), 1);
    // The grid's last column names the country.
    EXPECT_EQ(colunasDaLista(l.config().campos).last(), "NomePais");
    EXPECT_EQ(l.Tabela["NomePais"].DisplayLabel, "Nome Pais");
    // The name was never typed: it follows from code 1058 through PAISES.
    EXPECT_EQ(l.Tabela["NomePais"].AsString(), "BRASIL");
}

KRAV_NOS_DOIS_MOTORES(ImpostoImportacao);

} // namespace
