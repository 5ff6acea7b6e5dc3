#include "products/TfoCadPrecoCli.h"
#include "products/TfoCadPromocoes.h"
#include "products/TfoCorrecao.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

using namespace krav;

namespace {

class JanelasPrecos : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasPrecos();
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "Cola"}});
    }
};

TEST_P(JanelasPrecos, PromocaoComUmItemPelaJanela)
{
    TfoCadPromocoes j;
    j.BtnIncluir->click();
    EXPECT_EQ(j.Paginas->currentIndex(), 1);
    j.EdNome->setText("Semana");
    j.EdInicio->setText("01/02/2026");
    j.EdFim->setText("07/02/2026");
    j.BtnProdutos->click();
    ASSERT_EQ(j.Paginas->currentIndex(), 2);
    EXPECT_TRUE(j.Panel1->isEnabled());
    EXPECT_FALSE(j.Panel2->isEnabled());
    j.BtnIncluirItem->click();
    EXPECT_TRUE(j.Panel2->isEnabled());
    ASSERT_TRUE(j.logica.SaidaCodigo("12"));
    j.EdPreco->setText("3,50");
    j.BtnGravarItem->click();
    ASSERT_EQ(j.GradeItens->rowCount(), 1);
    EXPECT_EQ(j.GradeItens->item(0, 0)->text(), "12");
    j.BtnFinalizar->click();
    EXPECT_EQ(j.GradePromocoes->rowCount(), 1);
    EXPECT_EQ(j.GradePromocoes->item(0, 1)->text(), "Semana");
}

TEST_P(JanelasPrecos, CorrecaoFechaAoTerminar)
{
    QPointer<TfoCorrecao> j = new TfoCorrecao(configSituacaoPedidos());
    EXPECT_EQ(j->windowTitle(), "Corrige Situação dos Pedidos");
    EXPECT_EQ(j->BtnCancelar, nullptr);
    j->show();
    j->BtnOk->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(j.isNull());
    TfoCorrecao lotes(configSaldoLotes());
    EXPECT_NE(lotes.BtnCancelar, nullptr);
}

TEST_P(JanelasPrecos, PrecosCampoDeInformacaoPorInstalacao)
{
    contexto().FatModNf = 95;
    TfoCadPrecoCli j;
    EXPECT_FALSE(j.Panel1->isVisibleTo(&j));
    j.btnIncluir->click();
    EXPECT_TRUE(j.Panel1->isVisibleTo(&j));
    EXPECT_TRUE(j.informacoes[0]->isVisibleTo(&j));
    EXPECT_FALSE(j.informacoes[2]->isVisibleTo(&j));
    EXPECT_FALSE(j.btnIncluir->isEnabled());
    EXPECT_EQ(j.EdMargem->text(), "10,00");
    j.btnCancelar->click();
    EXPECT_TRUE(j.btnIncluir->isEnabled());
}

KRAV_NOS_DOIS_MOTORES(JanelasPrecos);

} // namespace
