// Stamps: the posted code, the required description and the audit texts.
#include "registries/TFoCadCarimbo.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"

#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Carimbos : public teste::TesteCadastro {};

TEST_P(Carimbos, DescricaoObrigatoriaEAuditoria)
{
    CarimboLogica l;
    ASSERT_TRUE(l.FormShow());
    // The inclusion itself switches the list to the "Descricao" order, so the order at opening
    // must be a different one for the later check to mean anything.
    EXPECT_NE(l.Tabela.IndexName(), "Descricao");
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("7"));
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela.IndexName(), "Descricao");
    // The stamp's text alone is not enough: with "Descricao" still empty the save is refused and
    // the record stays in edit.
    l.Tabela["CAR_DESC1"].SetAsString("ICMS DIFERIDO CONFORME REGULAMENTO");
    roteiro.mensagem(Casa::texto("Informe a descrição do carimbo!").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l.BotaoGravarClick());
    EXPECT_TRUE(l.editando());
    l.Tabela["Descricao"].SetAsString("DIFERIMENTO");
    ASSERT_TRUE(l.BotaoGravarClick());
    roteiro.entrada(Casa::texto("Codigo"), QString("7"));
    roteiro.mensagem(Casa::texto("Carimbo ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_FALSE(l.BotaoIncluirClick());
    roteiro.mensagem(Casa::texto("Confirma eliminação deste carimbo ?"), Botao::Sim);
    ASSERT_TRUE(l.BotaoExcluirClick());
    const QString partes = "7|Txt 1:ICMS DIFERIDO CONFORME REGULAMENTO";
    // Just the completed inclusion and the deletion are logged. The refused save and the repeated
    // code 7 leave no audit row.
    EXPECT_EQ(auditoria("FoCadCarimbo"), (QStringList{"I|Inclusao de carimbo | " + partes, "X|Exclusão de carimbo | " + partes}));
}

KRAV_NOS_DOIS_MOTORES(Carimbos);

} // namespace
