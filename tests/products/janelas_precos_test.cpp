/*
 * Works three windows through their own widgets and reads the results back from their fields,
 * grids and page indexes. Each case writes the rows it needs before building the window, then
 * clicks in the order a user would. Signals that Qt raises only for real user input are emitted by
 * hand, and modal dialogs are answered by a script queued beforehand. The cases share only the
 * product and tables set up by the fixture.
 */
#include "products/TfoCadPrecoCli.h"
#include "products/TfoCadPromocoes.h"
#include "products/TfoCorrecao.h"

#include "core/contexto.h"
#include "data/consulta_linhas.h"
#include "products/tabelas_precos.h"
#include "estoque_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QComboBox>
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
    // The code is handed to the logic directly, not typed; 12 is the product SetUp wrote, and it
    // has to be accepted before the price is entered.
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
    // The window goes away by itself after closing, so it must live on the heap; QPointer turns
    // null when that happens, which is what the case checks.
    QPointer<TfoCorrecao> j = new TfoCorrecao(configSituacaoPedidos());
    EXPECT_EQ(j->windowTitle(), "Corrige Situação dos Pedidos");
    EXPECT_EQ(j->BtnCancelar, nullptr);
    j->show();
    j->BtnOk->click();
    // No event loop is running here, so the deferred deletion has to be delivered by hand before
    // the pointer is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(j.isNull());
    // This one is never shown or closed, so it can live on the stack; its configuration does
    // create the cancel button.
    TfoCorrecao lotes(configSaldoLotes());
    EXPECT_NE(lotes.BtnCancelar, nullptr);
}

TEST_P(JanelasPrecos, PrecosCampoDeInformacaoPorInstalacao)
{
    contexto().FatModNf = 95;
    TfoCadPrecoCli j;
    // The window is never shown, so isVisible would be false for every child; isVisibleTo asks
    // whether the child would appear along with its parent.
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

// The list look-up shows the branch's lists by description; a pick puts
// its code in "Lista" and, for lists 1 to 6, that list's price in "Preço".
TEST_P(JanelasPrecos, ListaPeloLookupDaJanela)
{
    // Both lists are written before the window is built; the one of branch 2 must not be counted,
    // hence the single entry below.
    teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2"}, {"Descricao", "ATACADO"}});
    teste::gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "3"}, {"Descricao", "DE OUTRA FILIAL"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 14}, {"NOME1", "Verniz"}, {"LISTA2", 8.25}, {"SITUACAO", "1"}});
    TfoCadPrecoCli j;
    ASSERT_NE(j.DBLookupComboBox3, nullptr);
    ASSERT_EQ(j.DBLookupComboBox3->count(), 1);
    EXPECT_EQ(j.DBLookupComboBox3->itemText(0), "ATACADO");
    j.btnIncluir->click();
    j.EdProduto->setText("14");
    j.DBLookupComboBox3->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // pick is completed by hand. List "2" then reads LISTA2, and 8.25 shows as "8,2500".
    emit j.DBLookupComboBox3->activated(0);
    EXPECT_EQ(j.EdLista->text(), "2");
    EXPECT_EQ(j.DBEdit1->text(), "8,2500");
    j.btnCancelar->click();
}

// The product picked by its look-up fills the formula look-up with that
// product's formulas; picking one puts it in "Fórmula" and shows "Cor".
TEST_P(JanelasPrecos, ProdutoEFormulaPelosLookupsDaJanela)
{
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 14}, {"NOME1", "Verniz"}, {"SITUACAO", "1"}});
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "A1"}, {"Cod_Reduz", 14}, {"COR", "AZUL"}});
    // B1 belongs to product 12 and must stay out of the look-up once product 14 is picked.
    teste::gravaLinha("Formula", {{"Filial", 1}, {"Formula", "B1"}, {"Cod_Reduz", 12}});
    TfoCadPrecoCli j;
    j.btnIncluir->click();
    {
        teste::DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [](QDialog& d) {
            // The cast is unchecked and rests on the dialog being the class named in the call
            // above.
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", 14));
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        });
        j.BtnPesqProduto->click();
    }
    EXPECT_EQ(j.EdProduto->text(), "14");
    ASSERT_EQ(j.DBLookupFormula->count(), 2); // blank, A1
    EXPECT_EQ(j.DBLookupFormula->itemText(1), "A1 - AZUL");
    j.DBLookupFormula->setCurrentIndex(1);
    emit j.DBLookupFormula->activated(1);
    EXPECT_EQ(j.DBEdit2->text(), "A1");
    EXPECT_TRUE(j.EdCor->isVisibleTo(&j));
    j.btnCancelar->click();
}

KRAV_NOS_DOIS_MOTORES(JanelasPrecos);

} // namespace
