/*
 * Drives the user registry screen through an include and an alter, then answers the password
 * prompt as the user just saved. The screen is worked by calling its handlers directly, in the
 * order a clerk would set them off, and its result is read back from Usuarios by SQL. The prompt
 * then works from that same user and from a row the test puts in Acesso, so each stage rests on
 * the one before it.
 */
#include "core/contexto.h"
#include "data/sessao.h"
#include "services/hash_senha.h"
#include "services/senhas.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "ui/TFormSenha.h"
#include "ui/TfoCadUsuarios.h"
#include "ui/edit_dados.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class CadUsuarios : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        // Set before a hash is made, so the saved user's password and the one put in Acesso are
        // made under the same count.
        defineIteracoesHashSenha(1000);
        registraFormulariosSenhas();
        defineTabelasSenhas();
        banco();
        contexto().FilialAtual = 1;
    }
    void TearDown() override
    {
        liberaFormSenha();
        reiniciaContexto();
        TesteMotores::TearDown();
    }
};

// The user saved on the screen identifies himself at a prompt, before and
// after an alter that leaves the password edits empty.
TEST_P(CadUsuarios, UsuarioGravadoNaTelaIdentificaSeNaSenha)
{
    auto tela = std::make_unique<TfoCadUsuarios>();
    tela->FormShow();
    tela->btnIncluirClick();
    ASSERT_FALSE(tela->Panel1->isHidden());
    EXPECT_TRUE(tela->rbUsuario->isChecked());
    tela->edCod->setText(" Z E ");
    tela->edCodExit();
    EXPECT_EQ(tela->edCod->text(), "ZE");
    EXPECT_FALSE(tela->edCod->isEnabled());  // settled
    tela->edDescrEnter();
    EXPECT_EQ(tela->edDescr->text(), "ZE");
    tela->edSenha->setText("pw");
    // The two edits differ only in case, and the save must still go through.
    tela->edConfSenha->setText("PW");
    tela->rbAdministrador->setChecked(true);
    tela->DBCheckBox1->setChecked(true);
    tela->btnGravarClick();
    EXPECT_TRUE(tela->Panel1->isHidden());

    QSqlQuery q = banco().executa("SELECT Codigo, Nome, Nivel, Ativo FROM Usuarios");
    ASSERT_TRUE(q.next());
    // Code ZE, name ZE, level ADM and Ativo S, joined in the order of the SELECT.
    EXPECT_EQ(q.value(0).toString() + q.value(1).toString() + q.value(2).toString() + q.value(3).toString(),
              "ZEZEADMS");
    q.finish();

    tela->btnAlterarClick();
    EXPECT_EQ(tela->edCod->text(), "ZE");
    EXPECT_TRUE(tela->edSenha->text().isEmpty());
    EXPECT_TRUE(tela->rbAdministrador->isChecked());
    tela->edDescr->setText("José");
    tela->edDescr->setModified(true);  // as typing leaves it
    tela->btnGravarClick();
    EXPECT_TRUE(tela->Panel1->isHidden());
    tela.reset();

    banco().garanteTabela("Acesso");
    // FILIAL 1 is the branch set in SetUp and CODIGO 0 the number passed to AutorizaSenhaFuncao
    // below.
    banco().executa("INSERT INTO Acesso (FILIAL, CODIGO, CONTEUDO, Inf_Usuario) VALUES (1, 0, ?, 'S')",
                    {HashSenha("x", FormaSenha::Operacao)});
    DialogosRoteiro roteiro;
    roteiro.dialogo("TFormSenha", [](QDialog& d) {
        auto& f = dynamic_cast<TFormSenha&>(d);
        // X is typed against the hash of x, and Pw against the saved pw: case does not count in
        // either password.
        f.EdSenha->setText("X");
        f.edUsuario->setText("ZE");
        f.edSenhaUsu->setText("Pw");
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(AutorizaSenhaFuncao(0));
    EXPECT_EQ(contexto().UsuarioAtual, "ZE");
    EXPECT_EQ(contexto().NivelUsuario, "ADM");
    EXPECT_EQ(banco().escalar("SELECT Nome FROM Usuarios WHERE Codigo = 'ZE'").toString(), "José");
}

KRAV_NOS_DOIS_MOTORES(CadUsuarios);

} // namespace
