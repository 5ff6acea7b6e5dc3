#include "auxiliar/tabelas_teste.h"
#include "data/campos_lembrados.h"
#include "data/dataset.h"
#include "support/ambiente_teste.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace krav;

namespace {

class CamposLembradosTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }
};

// The fields kept follow the cursor's field list (a list declared anew
// would leave the kept ones freed), and a name built in a buffer that then
// holds another gives the other's field.
TEST_P(CamposLembradosTeste, SeguemAListaDoCursorEOTextoDoNome)
{
    Table itens("PedidoItem");
    itens.Open();
    CamposLembrados campos(itens);
    EXPECT_EQ(&campos("Quantidade"), &itens.FieldByName("Quantidade"));
    EXPECT_EQ(&campos("preco"), &itens.FieldByName("Preco")); // any case, as by name

    char buf[16];
    std::strcpy(buf, "Produto");
    EXPECT_EQ(&campos(buf), &itens.FieldByName("Produto"));
    std::strcpy(buf, "Item");
    EXPECT_EQ(&campos(buf), &itens.FieldByName("Item"));

    itens.Close();
    itens.AdicionaCalculado("Total", TipoCampo::Currency);
    itens.Open();
    EXPECT_EQ(&campos("Total"), &itens.FieldByName("Total"));
    EXPECT_EQ(&campos("Quantidade"), &itens.FieldByName("Quantidade"));
    EXPECT_EQ(&campos("preco"), &itens.FieldByName("Preco"));
    EXPECT_THROW(campos("NaoExiste"), ErroBanco);
}

INSTANTIATE_TEST_SUITE_P(Motores, CamposLembradosTeste, ::testing::Values(krav::Motor::SQLite), krav::teste::nomeMotor);

} // namespace
