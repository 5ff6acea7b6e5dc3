#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "registries/vendedores_grupo.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

class VendedoresGrupo : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        defineTabelasVendedoresGrupo();
        gravaLinha("Estniv2", {{"Filial", 1}, {"Nivel2", "A01"}, {"Descric2", "CALCADOS"}});
        gravaLinha("Estniv2", {{"Filial", 1}, {"Nivel2", "B02"}, {"Descric2", "BOLSAS"}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 5}, {"NOME_VENDE", "ZECA"}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 150}, {"NOME_VENDE", "ALTO"}});
    }
    void TearDown() override
    {
        reiniciaContexto();
        TesteMotores::TearDown();
    }
    static int linhas(VendedoresGrupoLogica& l)
    {
        int n = 0;
        for (l.lista().First(); !l.lista().Eof(); l.lista().Next())
            ++n;
        return n;
    }
};

// A typed seller code is a whole number or refused by name; a group the
// client has already is refused by the post and the row stays in edit; a row
// another station deleted is told, not edited.
TEST_P(VendedoresGrupo, CodigoDigitadoGrupoRepetidoELinhaApagada)
{
    VendedoresGrupoLogica l;
    l.defineCliente(1, 10);
    ASSERT_TRUE(l.incluir());
    l.tabela()["Nivel2"].SetAsString("A01");
    EXPECT_TRUE(l.defineCodigoVendedor(" 150 ")); // not offered in the list, but typed
    ASSERT_TRUE(l.gravar());
    ASSERT_EQ(linhas(l), 1);
    l.lista().First();
    EXPECT_EQ(l.lista()["NOME_VENDE"].AsString(), "ALTO");

    ASSERT_TRUE(l.incluir());
    l.tabela()["Nivel2"].SetAsString("B02");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Código de vendedor inválido: 5x"), Botao::Ok);
        EXPECT_FALSE(l.defineCodigoVendedor("5x"));
    }
    EXPECT_TRUE(l.tabela()["Cod_Vende"].IsNull());
    EXPECT_TRUE(l.defineCodigoVendedor(""));
    EXPECT_TRUE(l.defineCodigoVendedor("5"));
    ASSERT_TRUE(l.gravar());

    ASSERT_TRUE(l.incluir());
    l.tabela()["Nivel2"].SetAsString("A01");
    l.defineCodigoVendedor("5");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Registro ja existe - "), Botao::Ok);
        EXPECT_FALSE(l.gravar());
    }
    EXPECT_TRUE(l.editando());
    l.cancelar();
    EXPECT_EQ(linhas(l), 2);

    l.lista().First();
    bancoEmpresa().executa("DELETE FROM CLPRVEND WHERE Nivel2 = 'A01'");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Registro não cadastrado"), Botao::Ok);
        EXPECT_FALSE(l.alterar());
    }
    EXPECT_EQ(linhas(l), 1);
}

KRAV_NOS_DOIS_MOTORES(VendedoresGrupo);

} // namespace
