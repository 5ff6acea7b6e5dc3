/*
 * Checks a posting date against two closing dates of the current branch, the branch's own and that
 * of the module. The fixture sets them to 10 and 5 March for branch 2, and the test moves the date
 * below one limit, then below both.
 */
#include "core/contexto.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "services/processamento.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Processamento : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        registraTabelasFilial();
        reiniciaContexto();
        contexto().FilialAtual = 2;
        banco().garanteTabela("Filial");
        banco().garanteTabela("FATURCFG");
        banco().executa("INSERT INTO Filial (Filial, DataProces) VALUES (2, ?)", {QDate(2026, 3, 10)});
        banco().executa("INSERT INTO FATURCFG (Filial, Data) VALUES (2, ?)", {QDate(2026, 3, 5)});
    }
};

TEST_P(Processamento, DatasDaFilialEDoModulo)
{
    // The limit itself is still open: a date equal to DataProces passes.
    EXPECT_TRUE(ValidaDataProcessamento("FATURAMENTO", QDate(2026, 3, 10)));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Lancamento menor que a data de processamento"), Botao::Ok);
        // 9 March is before the branch date but after the module's 5 March, so only the first
        // message appears.
        EXPECT_FALSE(ValidaDataProcessamento("FATURAMENTO", QDate(2026, 3, 9)));
    }
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Lancamento menor que a data de processamento"), Botao::Ok);
        r.mensagem(Casa::texto("Lançamento no faturamento menor que a data de processamento"), Botao::Ok);
        // 1 March is before both dates. The first failure does not end the check, so both messages
        // appear, branch first.
        EXPECT_FALSE(ValidaDataProcessamento("FATURAMENTO", QDate(2026, 3, 1)));
    }
    // A module whose row is missing has no closing date of its own.
    EXPECT_TRUE(ValidaDataProcessamento("ESTOQUE", QDate(2026, 3, 10)));
}

KRAV_NOS_DOIS_MOTORES(Processamento);

} // namespace
