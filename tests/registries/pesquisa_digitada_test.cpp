// Typed search texts as a clerk types them, and as a hostile one does: an
// accented capital typed in lower case is found; a text far longer than the
// field never reaches the engine whole.
#include "core/contexto.h"
#include "data/busca_texto.h"
#include "data/sessao.h"
#include "registries/pesquisas_clifor.h"
#include "clientes_fixture.h"
#include "support/linhas_teste.h"

#include <gtest/gtest.h>

using namespace krav;
using teste::gravaLinha;

namespace {

class PesquisaDigitada : public teste::TesteClientes {
protected:
    void SetUp() override
    {
        TesteClientes::SetUp();
        int codigo = 0;
        for (const char* nome : {"ÁGUA & CIA", "AGUA VIVA", "ÉDEN LTDA", "ZÉLIA"})
            gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", ++codigo}, {"NOME", QString::fromUtf8(nome)}, {"Ativo", true}});
    }
};

TEST_P(PesquisaDigitada, BuscaGeralPorNomeAchaMaiusculasAcentuadasDigitadasEmMinusculas)
{
    PesquisaGeralLogica g(&bancoEmpresa());
    g.abre(1);
    const struct {
        const char* digitado;
        const char* achado; ///< "" none
    } casos[] = {
        {"água", "ÁGUA & CIA"}, {"ÁGUA", "ÁGUA & CIA"}, {"Água &", "ÁGUA & CIA"}, {"agua", "AGUA VIVA"},
        {"éden", "ÉDEN LTDA"},  {"zél", "ZÉLIA"},       {"águas", ""},
    };
    for (const auto& c : casos) {
        const bool achou = g.busca(QString::fromUtf8(c.digitado));
        EXPECT_EQ(achou, *c.achado != 0) << c.digitado;
        if (achou)
            EXPECT_EQ(g.Clifor["NOME"].AsString(), QString::fromUtf8(c.achado)) << c.digitado;
    }
}

TEST_P(PesquisaDigitada, TextoMuitoLongoNaoChegaInteiroAoMotor)
{
    // ~25,000 wildcards: literal, and cut to what a search takes, so neither
    // engine refuses the pattern.
    QString hostil;
    for (int i = 0; i < 12500; ++i)
        hostil += QStringLiteral("%_");
    for (bool soInicio : {false, true}) {
        const BuscaTexto b = buscaTexto(QStringLiteral("NOME"), hostil, soInicio);
        EXPECT_LE(b.valor.size(), 2 * MaximoTextoBusca + 2);
        EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM CLIFOR WHERE ") + b.condicao, {b.valor}).toInt(), 0);
    }
    EXPECT_EQ(buscaTexto(QStringLiteral("NOME"), QStringLiteral("abcdef"), true, QStringLiteral("?"), 3).valor, "ABC%");
    PesquisaGeralLogica g(&bancoEmpresa());
    g.abre(1);
    EXPECT_FALSE(g.busca(hostil));
}

} // namespace

KRAV_NOS_DOIS_MOTORES(PesquisaDigitada);
