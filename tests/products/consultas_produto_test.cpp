/*
 * Checks what the product registry offers about the product under the cursor: the information
 * panel, the description log, and the menu entries and buttons that open other screens. Each test
 * gets an open registry over two products, moves to one of them with vaiPara and then acts as a
 * user would, by click or menu. Modal dialogs are answered by a DialogosRoteiro set up before the
 * action that opens them, while the windows that are not modal are fetched from formularios()
 * afterwards. Events are processed after showing or closing, so that queued work is done before
 * anything is compared.
 */
#include "products/TFoCadProduto.h"
#include "products/TFoCadDeposito.h"
#include "products/TFoFichadeEstoque.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/TfoConsultaMovProduto.h"
#include "products/busca_produto.h"
#include "products/consultas_produto.h"
#include "products/painel_informacoes_produto.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "estoque_fixture.h"
#include "services/permissoes.h"
#include "support/linhas_teste.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;

namespace {


// The two products differ in minimum quantity, 8 and 2, which tells the tests whose figures the
// panel is showing.
class ConsultasProduto : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasCadastroProduto();
        teste::gravaProdutoCompleto(1, "ARRUELA", {{"QTD_MIN", 8.0}, {"ULTIMOCUST", 3.5}});
        teste::gravaProdutoCompleto(2, "PARAFUSO", {{"QTD_MIN", 2.0}});
        tela = abre();
    }
    void TearDown() override
    {
        // The screen is closed and destroyed, and its pending events are run, before the base
        // class takes down what the screen was using. The test may have left no screen, hence the
        // check.
        if (tela)
            tela->close();
        tela.reset();
        QApplication::processEvents();
        TesteFilial::TearDown();
    }
    static std::unique_ptr<TFoCadProduto> abre()
    {
        auto t = std::make_unique<TFoCadProduto>();
        // The password question is answered with yes, so that no test stops at it.
        t->produto().autorizaSenha = [](int) { return true; };
        t->show();
        QApplication::processEvents();
        return t;
    }
    void vaiPara(int codigo)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the cursor where it was.
        ASSERT_TRUE(tela->produto().Tabela.Locate("Filial;Cod_Reduz", {1, codigo}));
        // Moving the cursor from code emits no click, and the click is what the screen reacts to,
        // so it is emitted by hand.
        emit tela->Grade->clicked(tela->Grade->currentIndex());
    }
    QString celula(int coluna) const
    {
        // The panel shows one row. A cell never filled gives an empty text, which cannot be
        // mistaken for "0,00".
        auto* item = tela->JvGroupHeader1->Grade->item(0, coluna);
        return item ? item->text() : QString();
    }
    QAction* item(const QString& rotulo) const
    {
        // The grid's menu is made of its own actions. The label must match to the letter, accents
        // included; otherwise the result is null and the caller has to check it.
        for (QAction* a : tela->Grade->actions())
            if (a->text() == rotulo)
                return a;
        return nullptr;
    }
    std::unique_ptr<TFoCadProduto> tela;
};

TEST_P(ConsultasProduto, PainelDeInformacoesRecolhidoAbrePeloCabecalhoESegueALista)
{
    teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 1}, {"Cod_Reduz", 1}, {"Saldo", 2.0}});
    PainelInformacoesProduto* painel = tela->JvGroupHeader1;
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->altura(), PainelInformacoesProduto::Recolhido);
    vaiPara(1);
    // One press event serves for opening and for closing, since each press on the header turns the
    // panel to its other state.
    QMouseEvent clique(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(painel, &clique);
    EXPECT_EQ(painel->altura(), PainelInformacoesProduto::Expandido);
    EXPECT_EQ(celula(0), "0,00"); // no balance this month
    // The balance of the order item written above; it belongs to product 1, so product 2 shows
    // zero in this cell.
    EXPECT_EQ(celula(1), "2,00");
    EXPECT_EQ(celula(2), "8,00");
    EXPECT_EQ(celula(5), "3,50");
    // A click on the list refills it for the row under the cursor.
    vaiPara(2);
    EXPECT_EQ(celula(1), "0,00");
    EXPECT_EQ(celula(2), "2,00");
    // Closed, it no longer follows the list; the window keeps its height.
    QApplication::sendEvent(painel, &clique);
    EXPECT_EQ(painel->altura(), PainelInformacoesProduto::Recolhido);
    vaiPara(1);
    // Still product 2's minimum: had the closed panel followed the list, product 1's 8,00 would be
    // here.
    EXPECT_EQ(celula(2), "2,00");
    painel->JvGroupHeader1Click();
    tela->close();
    // The new screen is built before the old one is destroyed, so the open state has to be stored
    // by the time close() returns.
    tela = abre();
    EXPECT_EQ(tela->JvGroupHeader1->altura(), PainelInformacoesProduto::Expandido);
}

TEST_P(ConsultasProduto, LogDeDescricaoDoProdutoDaLista)
{
    const QStringList antes = {"ARRUELA LISA", "ARRUELA"};
    // The later change is written first, so the expected order, oldest first, cannot come from the
    // order of insertion. The row of product 2 must not be listed.
    teste::gravaLinha("Sped_AlteraProduto", {{"Filial", 1}, {"Cod_Reduz", 1}, {"DataAlteracao", QDate(2024, 3, 2)}, {"Descricao", antes[1]}});
    teste::gravaLinha("Sped_AlteraProduto", {{"Filial", 1}, {"Cod_Reduz", 1}, {"DataAlteracao", QDate(2024, 1, 5)}, {"Descricao", antes[0]}});
    teste::gravaLinha("Sped_AlteraProduto", {{"Filial", 1}, {"Cod_Reduz", 2}, {"DataAlteracao", QDate(2024, 2, 1)}, {"Descricao", "OUTRO"}});
    vaiPara(1);
    QAction* log = item(QString::fromUtf8("Consulta Log de Alteração de Descrição do Produto"));
    ASSERT_NE(log, nullptr);
    teste::DialogosRoteiro roteiro;
    roteiro.dialogo("JanelaConsulta", [&](QDialog& d) {
        // The cast is not checked at run time; it relies on the script handing over the dialog
        // named in the line above.
        auto& j = static_cast<JanelaConsulta&>(d);
        EXPECT_EQ(j.windowTitle(), "Produto : 1 - ARRUELA");
        EXPECT_EQ(j.Cabecalho->text(), QString::fromUtf8("Log de Alteração da Descrição do Produto :"));
        EXPECT_EQ(j.size(), QSize(545, 400));
        EXPECT_FALSE(j.isMaximized());
        auto* m = j.Grade->model();
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Data Altera");
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Descrição Anterior"));
        QStringList lidos;
        for (int i = 0; i < m->rowCount(); ++i)
            lidos << m->index(i, 1).data().toString();
        EXPECT_EQ(lidos, antes);
        return int(QDialog::Accepted);
    });
    log->trigger();
    // Without this, a dialog that never opened would pass unnoticed, as the expectations inside
    // the callback would not have run.
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(ConsultasProduto, MenuEBotoesAbremAsConsultasDoProduto)
{
    registraFormulariosProdutos();
    banco().garanteTabela("Tamanho"); // the card lists the product's sizes
    // The installation number decides which stock card the menu opens; with this one it is the
    // window looked up below as TfoConsFichaEstoque2.
    contexto().FatModNf = 148;
    vaiPara(2);
    QStringList itens;
    for (QAction* a : tela->Grade->actions())
        itens << (a->isSeparator() ? "-" : a->text());
    ASSERT_GE(itens.size(), 6);
    // Only the first six entries are compared, so others may follow them; the separator is part of
    // the expected order.
    EXPECT_EQ(itens.mid(0, 6),
              QStringList({"Consulta Ficha de Estoque", QString::fromUtf8("Consulta Movimentação do Produto"), "Consulta Saldo Produto",
                           QString::fromUtf8("Consulta Log de Alteração de Descrição do Produto"),
                           QString::fromUtf8("Cadastro de Alíquotas de Importação Por Origem"), "-"}));

    // The colour card (these installations' card) and the balances open
    // on the product and this month, its code in their code box, shown.
    const auto noProduto = [](auto* tela) {
        ASSERT_NE(tela, nullptr);
        EXPECT_FALSE(tela->isModal());
        EXPECT_EQ(tela->EdMesAno->text(), QDate::currentDate().toString("MM/yyyy"));
        EXPECT_EQ(tela->busca->EdCodigo->text(), "2");
        EXPECT_EQ(tela->TEstProma["Cod_Reduz"].AsInteger(), 2);
        tela->close();
    };
    item("Consulta Ficha de Estoque")->trigger();
    QApplication::processEvents();
    noProduto(qobject_cast<TelaFichaEstoque*>(formularios().instancia("TfoConsFichaEstoque2")));
    item("Consulta Saldo Produto")->trigger();
    QApplication::processEvents();
    noProduto(qobject_cast<TfoConsSaldosPorProduto*>(formularios().instancia("TfoConsSaldosPorProduto")));

    teste::DialogosRoteiro roteiro;
    // The dialogs are scripted in the order of the clicks below: movements first, then import tax.
    // The movement query arrives with the product filled in and the client left empty.
    roteiro.dialogo("TfoConsultaMovProduto", [](QDialog& d) {
        auto& m = static_cast<TfoConsultaMovProduto&>(d);
        EXPECT_EQ(m.eProduto->text(), "2");
        EXPECT_EQ(m.eCliente->text(), "");
        return int(QDialog::Rejected);
    });
    roteiro.dialogo("TFoCadImpostoImportacaoPorOrigem", [](QDialog&) { return int(QDialog::Rejected); });
    tela->JvXPButton2->click();
    tela->JvXPButton1->click();
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(ConsultasProduto, DireitoRecusadoNaoAbreNadaEEdicaoIgnoraOMenu)
{
    vaiPara(1);
    // The import-tax registry asks no right; while altering nothing opens.
    tela->BotaoAlterar->click();
    QApplication::processEvents();
    ASSERT_TRUE(tela->produto().editando());
    tela->JvXPButton1->click(); // an unexpected dialog fails the script
    tela->BotaoCancelar->click();
    QApplication::processEvents();

    Contexto& c = contexto();
    c.LoginExterno = true;
    c.UsuarioLogado = true;
    c.UsuarioAtual = "ANA";
    c.NivelUsuario = "USU";
    // Rights already looked up are cached, so the cache is dropped for the new user's rights to be
    // read.
    LiberaCachePermissoes();
    {
        teste::DialogosRoteiro roteiro;
        // The refusal names the missing right. Only this message is scripted, so the movement
        // screen opening after all would fail the test.
        roteiro.mensagem(teste::Casa::contem("AcessoConsMovProduto"), Botao::Ok);
        tela->JvXPButton2->click();
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    // Dropped again, so that what was cached for this user does not reach the next test.
    LiberaCachePermissoes();
}

// Runs the cases above on both database engines.
KRAV_NOS_DOIS_MOTORES(ConsultasProduto);

} // namespace
