// The client's name by branch and code, as every screen beside a code reads it.
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "registries/nome_clifor.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

class NomeCliforTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        registraTabelasClifor();
        banco().garanteTabela(QStringLiteral("Clifor"));
        teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "ANA MARIA  "}});
        teste::gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 6}, {"NOME", "LOJA DOIS"}});
        teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}});
    }
};

TEST_P(NomeCliforTeste, PorFilialECodigo)
{
    struct Caso {
        int filial, codigo;
        std::optional<QString> nome;
    };
    const Caso casos[] = {
        {1, 5, QStringLiteral("ANA MARIA  ")}, // as stored, blanks kept
        {1, 7, QString()},                     // a row without a name
        {1, 6, std::nullopt},                  // another branch's client
        {2, 6, QStringLiteral("LOJA DOIS")},
        {1, 999, std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(LeNomeClifor(banco(), c.filial, c.codigo), c.nome) << c.filial << ' ' << c.codigo;
        EXPECT_EQ(NomeClifor(banco(), c.filial, c.codigo), c.nome.value_or(QString())) << c.filial << ' ' << c.codigo;
    }
}

KRAV_NOS_DOIS_MOTORES(NomeCliforTeste);

} // namespace
