// Product groups: the branch's list in a chosen order beside the table the
// edits work on, the branch's own next code, classification codes kept
// without the mask's dots, and the case-sensitive search.
#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "registries/TfoCadGrupo.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Grupos : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        configGrupo(); // declares the table
        grava(1, 1, "ferragens", "010000000000000000000000", "019999999999999999999999");
        grava(1, 2, "Ferramentas", "020000000000000000000000", "029999999999999999999999");
        grava(1, 3, "FERRAGENS PESADAS", "005000000000000000000000", "005999999999999999999999");
        grava(2, 7, "OUTRA LOJA", "000000000000000000000000", "999999999999999999999999");
    }
    static void grava(int filial, int codigo, const char* nome, const char* ini, const char* fim)
    {
        teste::gravaLinha("GRUPO", {{"Filial", filial}, {"Codigo", codigo}, {"NOME", nome}, {"Class_Ini", ini}, {"Class_Fim", fim}});
    }
    /// The list's codes, in its order.
    static QList<int> lista(CadastroLogica& l)
    {
        QList<int> r;
        Query& q = *l.Lista();
        const QVariantList onde = l.chaveDaLista();
        for (q.First(); !q.Eof(); q.Next())
            r << q["Codigo"].AsInteger();
        q.Locate("Filial;Codigo", onde);
        return r;
    }
    static int atual(CadastroLogica& l) { return (*l.Lista())["Codigo"].AsInteger(); }
};

// The new code follows the branch's own highest; the classification codes
// are kept as their 24 digits; the list comes back in its order on the
// saved group.
TEST_P(Grupos, InclusaoComCodigoDaFilialEClassificacaoSemPontos)
{
    GrupoLogica l;
    ASSERT_TRUE(l.FormShow());
    EXPECT_EQ(lista(l), QList<int>({3, 1, 2})); // by classification, then name
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela.State(), dsInsert);
    EXPECT_EQ(l.Tabela["Codigo"].AsInteger(), 4);
    EXPECT_EQ(l.Tabela["Filial"].AsInteger(), 1);
    l.Tabela["NOME"].SetAsString("PARAFUSOS");
    l.defineValor("EdClassIni", "01.500.0000.000.000000.000000");
    l.defineValor("EdClassFim", "01.599.9999.999.999999.999999");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT Class_Ini FROM GRUPO WHERE Filial = 1 AND Codigo = 4").toString(),
              "015000000000000000000000");
    EXPECT_EQ(banco().escalar("SELECT Class_Fim FROM GRUPO WHERE Filial = 1 AND Codigo = 4").toString(),
              "015999999999999999999999");
    EXPECT_EQ(lista(l), QList<int>({3, 1, 4, 2}));
    EXPECT_EQ(atual(l), 4);

    // A group given up leaves nothing behind.
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela["Codigo"].AsInteger(), 5);
    l.BotaoCancelarClick();
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM GRUPO WHERE Filial = 1").toInt(), 4);
    l.FormClose();
}

// "Alterar" and "Excluir" work on the list's row; a row another station
// deleted meanwhile is told, and "Não" keeps the group.
TEST_P(Grupos, AlteraEExcluiALinhaDaLista)
{
    GrupoLogica l;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Lista()->Locate("Codigo", 2));
    ASSERT_TRUE(l.BotaoAlterarClick());
    EXPECT_EQ(l.Tabela["NOME"].AsString(), "Ferramentas");
    EXPECT_EQ(l.valor("EdClassIni").toString(), "020000000000000000000000");
    l.Tabela["NOME"].SetAsString("FERRAMENTAS");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT NOME FROM GRUPO WHERE Filial = 1 AND Codigo = 2").toString(), "FERRAMENTAS");
    EXPECT_EQ(atual(l), 2);

    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma exclusao?"), Botao::Nao);
        EXPECT_FALSE(l.BotaoExcluirClick());
        roteiro.mensagem(Casa::texto("Confirma exclusao?"), Botao::Sim);
        ASSERT_TRUE(l.BotaoExcluirClick());
    }
    EXPECT_EQ(lista(l), QList<int>({3, 1}));

    ASSERT_TRUE(l.Lista()->Locate("Codigo", 1));
    banco().executa("DELETE FROM GRUPO WHERE Filial = 1 AND Codigo = 1");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Grupo não cadastrado"), Botao::Ok);
        EXPECT_FALSE(l.BotaoAlterarClick());
        roteiro.mensagem(Casa::texto("Confirma exclusao?"), Botao::Sim);
        roteiro.mensagem(Casa::texto("Grupo não cadastrado"), Botao::Ok);
        EXPECT_FALSE(l.BotaoExcluirClick());
    }
    EXPECT_FALSE(l.editando());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM GRUPO").toInt(), 2);
    l.FormClose();
}

// Choosing an order takes the current row's value into the search and
// lists in that order; the search moves by exact code or by a prefix whose
// case counts, on both engines.
TEST_P(Grupos, OrdemEPesquisaComCaixa)
{
    TfoCadGrupo tela;
    GrupoLogica& l = tela.grupo();
    tela.show();
    ASSERT_TRUE(l.Lista()->Active());
    EXPECT_EQ(tela.ComboBox1->currentText(), "CLASSIFICACAO");
    EXPECT_FALSE(tela.PainelEdicao->isVisible());
    ASSERT_TRUE(l.Lista()->Locate("Codigo", 2));

    tela.ComboBox1->setCurrentIndex(1);
    emit tela.ComboBox1->activated(1);
    EXPECT_EQ(tela.Edit1->text(), "Ferramentas");
    EXPECT_EQ(lista(l), QList<int>({3, 2, 1})); // upper case sorts first on both engines
    EXPECT_EQ(atual(l), 2);

    struct Caso {
        int ordem;
        const char* texto;
        int esperado;
    } casos[] = {
        {1, "FERR", 3},   // the first of the order that begins so
        {1, "ferr", 1},   // case counts
        {1, "Ferram", 2},
        {1, "xyz", 2},    // nothing matches: the list stays
        {2, "0199", 2},   // no classification begins so: stays
        {2, "02", 2},
        {2, "01", 1},
        {0, "3", 3},
        {0, "30", 3},     // no such code: stays
        {0, "abc", 3},
    };
    for (const auto& c : casos) {
        if (l.ordemEscolhida() != c.ordem)
            l.escolheOrdem(c.ordem);
        tela.Edit1->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(atual(l), c.esperado) << c.ordem << " " << c.texto;
    }

    tela.BotaoIncluirClick();
    EXPECT_TRUE(tela.PainelEdicao->isVisible());
    EXPECT_FALSE(tela.ComboBox1->isEnabled());
    // Enter walks name, first and last classification, then "Gravar".
    const char* const ordemFoco[] = {"EdClassIni", "EdClassFim"};
    tela.activateWindow();
    tela.controle("EdNome")->setFocus();
    QApplication::processEvents();
    for (const char* proximo : ordemFoco) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&tela, &enter);
        EXPECT_EQ(QApplication::focusWidget(), tela.controle(proximo)) << proximo;
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&tela, &enter);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tela.BotaoGravar));
    tela.BotaoCancelarClick();
    EXPECT_FALSE(tela.PainelEdicao->isVisible());
    tela.close();
}

KRAV_NOS_DOIS_MOTORES(Grupos);

} // namespace
