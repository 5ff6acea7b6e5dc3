#include "auxiliar/tabelas_teste.h"
#include "data/dataset.h"
#include "support/ambiente_teste.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace krav;

namespace {

class CamposPorNomeTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }
};

// The fields a cursor remembers by name follow its field list (a list
// declared anew would leave the remembered ones freed), a name built in a
// buffer that then holds another gives the other's field, and a row set
// field by field finds every one of its fields, however many.
TEST_P(CamposPorNomeTeste, SeguemAListaDoCursorEOTextoDoNome)
{
    Table itens("PedidoItem");
    itens.Open();
    Field& quantidade = itens.FieldByName(QStringLiteral("Quantidade"));
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &quantidade);
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &quantidade);
    EXPECT_EQ(&itens.FieldByName("preco"), &itens.FieldByName(QStringLiteral("Preco"))); // any case

    char buf[16];
    std::strcpy(buf, "Produto");
    EXPECT_EQ(itens.FieldByName(buf).FieldName(), QStringLiteral("Produto"));
    std::strcpy(buf, "Item");
    EXPECT_EQ(itens.FieldByName(buf).FieldName(), QStringLiteral("Item"));

    for (int volta = 0; volta < 2; ++volta)
        for (int k = 0; k < itens.FieldCount(); ++k) {
            const QByteArray nome = itens.Fields(k).FieldName().toUtf8();
            EXPECT_EQ(&itens.FieldByName(nome.constData()), &itens.Fields(k)) << nome.constData();
        }

    itens.Close();
    itens.AdicionaCalculado("Total", TipoCampo::Currency);
    itens.Open();
    EXPECT_EQ(&itens.FieldByName("Total"), &itens.FieldByName(QStringLiteral("Total")));
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &itens.FieldByName(QStringLiteral("Quantidade")));
    EXPECT_EQ(&itens.FieldByName("preco"), &itens.FieldByName(QStringLiteral("Preco")));
    EXPECT_THROW(itens.FieldByName("NaoExiste"), ErroBanco);
}

INSTANTIATE_TEST_SUITE_P(Motores, CamposPorNomeTeste, ::testing::Values(krav::Motor::SQLite), krav::teste::nomeMotor);

} // namespace
