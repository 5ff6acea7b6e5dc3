// Where the keyboard stands when a registry screen of the frame shows: in
// the search text where the screen's list is searched the moment it opens
// (the clients registries, the products registry), on the list's grid in
// the screens that open on their list.

#include "clientes_fixture.h"
#include "core/formularios.h"
#include "products/TFoCadDeposito.h"
#include "products/TFoCadProduto.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/TFoCadastroCliForSimples.h"
#include "registries/cadastros_codigos.h"
#include "registries/cadastros_fiscais.h"
#include "support/dialogos_roteiro.h"
#include "ui/cadastro_base.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QLineEdit>
#include <memory>

using namespace krav;

namespace {

class FocoDosCadastros : public teste::TesteClientes {};

TEST_P(FocoDosCadastros, AoMostrarNaPesquisaOuNaGrade)
{
    registraFormulariosCadastros();
    registraFormulariosCliForSimples();
    registraFormulariosFiscais();
    registraFormulariosCodigos();
    registraFormulariosProdutos();
    struct Caso {
        const char* classe;
        bool naPesquisa;
    };
    const Caso casos[] = {
        {"TFoCadastroCliFor", true}, {"TFoCadastroCliForSimples", true}, {"TFoCadProduto", true},
        {"TFoCadNatuOper", false},   {"TFoCadCentroCusto", false},       {"TfoCadMarkup", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.classe);
        std::unique_ptr<QObject> criada(formularios().cria(QString::fromLatin1(c.classe)));
        auto* tela = qobject_cast<FormCadastro*>(criada.get());
        ASSERT_NE(tela, nullptr);
        tela->logica().autorizaSenha = [](int) { return true; };
        teste::DialogosRoteiro roteiro;
        tela->show();
        QApplication::setActiveWindow(tela);
        QApplication::processEvents();
        auto* pesquisa = tela->findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        ASSERT_NE(pesquisa, nullptr); // each searches through its order box
        QWidget* esperado = c.naPesquisa ? static_cast<QWidget*>(pesquisa) : tela->Grade;
        QWidget* foco = QApplication::focusWidget();
        EXPECT_EQ(foco, esperado) << (foco ? foco->objectName().toStdString() : std::string("(nothing)"));
        tela->close();
        QApplication::processEvents();
    }
}

KRAV_NOS_DOIS_MOTORES(FocoDosCadastros);

} // namespace
