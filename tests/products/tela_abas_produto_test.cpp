/*
 * Drives the product registration form through its real widgets and then reads the database to see
 * what was stored. The fixture stores one product, opens the form on it and grants its password
 * requests. The tests add a size on its page, clone the product and edit the supplier notes. Modal
 * prompts are answered by a DialogosRoteiro, which has to exist before the click that opens them.
 * Events are pumped after most actions so the widgets settle before they are checked.
 */
#include "products/TFoCadProduto.h"
#include "products/abas_produto_tela.h"
#include "support/dialogos_roteiro.h"

#include "core/contexto.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

using namespace krav;

namespace {

class TelaAbasProduto : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasCadastroProduto();
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 1}, {"NOME1", "A"}, {"SITUACAO", "1"}, {"UNID_PAD", "UN"},
                                       {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"TipoItemSped", "00"}});
        // Built only after the product row is stored: the tests edit and clone product 1 without
        // searching for it first.
        tela = std::make_unique<TFoCadProduto>();
        tela->produto().autorizaSenha = [](int) { return true; };
        tela->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes away before the base fixture is torn down, since it works on what that
        // fixture set up.
        tela->close();
        tela.reset();
        QApplication::processEvents();
        TesteFilial::TearDown();
    }
    // Picks the page by its visible title. With no match the current page stays; with a repeated
    // title the last one wins.
    void pagina(const QString& titulo)
    {
        for (int i = 0; i < tela->Paginas->count(); ++i)
            if (tela->Paginas->tabText(i) == titulo)
                tela->Paginas->setCurrentIndex(i);
        QApplication::processEvents();
    }
    // Gives null when no child has both this object name and type T.
    template <class T>
    T* filho(const char* nome)
    {
        return tela->findChild<T*>(QString::fromLatin1(nome));
    }
    std::unique_ptr<TFoCadProduto> tela;
};

TEST_P(TelaAbasProduto, TamanhoPeloPainelComEnterEOK)
{
    tela->BotaoAlterar->click();
    QApplication::processEvents();
    pagina("Tamanho");
    auto* incluir = filho<QPushButton>("TamanhoBotaoIncluir");
    ASSERT_NE(incluir, nullptr);
    ASSERT_TRUE(incluir->isEnabled());
    {
        // The prompt opens inside click(), so the scripted answer "GG" must already be waiting.
        teste::DialogosRoteiro roteiro;
        roteiro.entrada(teste::Casa::contem("Tamanho"), QString("GG"));
        incluir->click();
    }
    QApplication::processEvents();
    auto* lista1 = filho<QLineEdit>("EdLISTA1");
    ASSERT_NE(lista1, nullptr);
    EXPECT_TRUE(lista1->isVisible());
    EXPECT_FALSE(incluir->isEnabled());
    // Without focus here first, the check after Enter would pass even if Enter did nothing.
    lista1->setFocus();
    lista1->setText("9");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(lista1, &enter);
    EXPECT_NE(QApplication::focusWidget(), lista1); // Enter moves on
    filho<QPushButton>("TamanhoBotaoOK")->click();
    QApplication::processEvents();
    // The size is already stored by its own OK, while the product's edit is still open.
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT LISTA1 FROM Tamanho WHERE Cod_Reduz = 1 AND Tamanho = 'GG'").toDouble(), 9.0);
    EXPECT_EQ(banco().escalar("SELECT Codigo FROM Tamanhos WHERE Tamanho = 'GG'").toInt(), 1);
    EXPECT_TRUE(incluir->isEnabled());
    tela->BotaoCancelar->click();
}

TEST_P(TelaAbasProduto, CloneDaListaSoSaiPorGravar)
{
    ASSERT_NE(tela->ClonarProduto1, nullptr);
    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(teste::Casa::contem("clonar o registro"), Botao::Sim);
        roteiro.mensagem(teste::Casa::contem("Registro clonado com sucesso!"), Botao::Ok);
        tela->ClonarProduto1->trigger();
    }
    QApplication::processEvents();
    // Only product 1 exists, so the clone takes code 2.
    EXPECT_EQ(tela->produto().Tabela["Cod_Reduz"].AsInteger(), 2);
    EXPECT_TRUE(tela->BotaoGravar->isEnabled());
    EXPECT_FALSE(tela->BotaoCancelar->isEnabled());
    tela->BotaoGravar->click();
    QApplication::processEvents();
    EXPECT_FALSE(tela->produto().editando());
    // The clone keeps the name, so the original and the copy both match.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Estproma WHERE NOME1 = 'A'").toInt(), 2);
}

TEST_P(TelaAbasProduto, ObservacoesDosFornecedoresPeloDuploClique)
{
    // Set after the form was built, so the value has to count when the double click arrives.
    contexto().FatModNf = 95;
    auto* fornecedor3 = filho<QWidget>("DBLookupComboBox8");
    ASSERT_NE(fornecedor3, nullptr);
    auto duploClique = [&] {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), fornecedor3->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fornecedor3, &e);
    };
    // Each use makes the dialog anew on the stored row (inserted when missing).
    for (const auto& [texto, resposta] : {std::pair{"Entrega em 10 dias", "JvXPButton1"}, {"descartado", "btnCancelar"}}) {
        teste::DialogosRoteiro roteiro;
        // The bindings are copied into captures of their own because C++17 lambdas cannot capture
        // structured bindings.
        roteiro.dialogo("TfoRecebeObsFornProd", [&, texto = texto, resposta = resposta](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Observações dos Fornecedores do Produto");
            d.show();
            QApplication::processEvents();
            auto* ed1 = d.findChild<QLineEdit*>("EdObsForn1");
            auto* ed2 = d.findChild<QLineEdit*>("EdObsForn2");
            ed1->setFocus();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(ed1, &enter);
            EXPECT_EQ(QApplication::focusWidget(), ed2); // Enter moves on
            ed2->setText(QString::fromUtf8(texto));
            d.findChild<QPushButton*>(resposta)->click();
            return d.result();
        });
        duploClique();
        // Proves the dialog did open; otherwise the checks inside the lambda would never have run.
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    // Two openings leave one row: the first inserts it, the second finds it, and cancelling keeps
    // the first text.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM ObsFornProd WHERE Filial = 1 AND Cod_Reduz = 1").toInt(), 1);
    EXPECT_EQ(banco().escalar("SELECT ObsForn2 FROM ObsFornProd WHERE Filial = 1 AND Cod_Reduz = 1").toString(),
              "Entrega em 10 dias");

    // Other installations have no such dialog.
    contexto().FatModNf = 1;
    teste::DialogosRoteiro roteiro;
    duploClique();
    EXPECT_EQ(roteiro.pendentes(), 0);
}

// Tests written with TEST_P run only once instantiated, here for both database engines.
KRAV_NOS_DOIS_MOTORES(TelaAbasProduto);

} // namespace
