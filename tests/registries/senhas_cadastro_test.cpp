// The access-password registry: codes per branch, the confirmation, what
// the row keeps of the password and how the prompt then accepts it.
#include "core/contexto.h"
#include "data/dataset.h"
#include "registries/TfoCadSenha.h"
#include "services/hash_senha.h"
#include "services/log_sistema.h"
#include "services/senhas.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/TFormSenha.h"

#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class CadastroSenhas : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        defineIteracoesHashSenha(1000);
        registraTFormSenha();
        defineTabelasSenhas();
        teste::gravaLinha("Acesso", {{"FILIAL", 2}, {"CODIGO", 45}, {"DESCRICAO", "Outra filial"}, {"Inf_Usuario", "N"}});
        teste::gravaLinha("Acesso", {{"FILIAL", 1}, {"CODIGO", 50},
                                     {"CONTEUDO", HashSenha("velha", FormaSenha::Operacao)},
                                     {"DESCRICAO", "Exclui estado"}, {"Inf_Usuario", "N"}});
    }
    void TearDown() override
    {
        liberaFormSenha();
        TesteCadastro::TearDown();
    }

    QString conteudo(int filial, int codigo)
    {
        return banco().escalar("SELECT COALESCE(CONTEUDO, '') FROM Acesso WHERE FILIAL = ? AND CODIGO = ?", {filial, codigo}).toString();
    }

    // The prompt as a user answers it: the text typed and OK; a refusal
    // is told.
    static bool promptAceita(int codigo, const QString& digitada, bool recusa = false)
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFormSenha", [=](QDialog& d) {
            dynamic_cast<TFormSenha&>(d).EdSenha->setText(digitada);
            return int(QDialog::Accepted);
        });
        if (recusa)
            roteiro.mensagem(Casa::texto("Senha invalida"), Botao::Ok);
        return AutorizaSenhaFuncao(codigo);
    }
};

TEST_P(CadastroSenhas, InclusaoPorFilialConfirmacaoExataEHashAceitoPeloPrompt)
{
    SenhaLogica l;
    ASSERT_TRUE(l.FormShow());
    EXPECT_EQ(l.Tabela.RecordCount(), 2); // every branch's rows
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("50"));
    roteiro.mensagem(Casa::texto("Senha já cadastrada"), Botao::Ok);
    EXPECT_FALSE(l.BotaoIncluirClick());

    // Another branch's code may be registered for this one.
    roteiro.entrada(Casa::texto("Codigo"), QString("45"));
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.valor("EdSenha").toString(), "");
    EXPECT_FALSE(l.valor("CheckInfUsuario").toBool());
    l.defineValor("EdSenha", QString("Segredo"));
    l.defineValor("EdConfirmacao", QString("segredo"));
    l.defineValor("EdDescricao", QString("Altera natureza"));
    l.defineValor("CheckInfUsuario", true);
    roteiro.mensagem(Casa::texto("Senha inválida!").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l.BotaoGravarClick());
    EXPECT_TRUE(l.editando());
    l.defineValor("EdConfirmacao", QString("Segredo"));
    ASSERT_TRUE(l.BotaoGravarClick());
    l.FormClose();

    const QString hash = conteudo(1, 45);
    EXPECT_TRUE(EhHashSenha(hash)) << hash.toStdString();
    EXPECT_EQ(auditoria("foCadSenha"), QStringList{"I|Inclusão de senha |Codigo:45|Descrição:Altera natureza|Inf. Usuario:S"});
    EXPECT_EQ(banco().escalar("SELECT Inf_Usuario FROM Acesso WHERE FILIAL = 1 AND CODIGO = 45").toString(), "S");

    // The prompt compares without regard to case.
    banco().executa("UPDATE Acesso SET Inf_Usuario = 'N' WHERE FILIAL = 1 AND CODIGO = 45");
    EXPECT_TRUE(promptAceita(45, " SEGREDO "));
    EXPECT_FALSE(promptAceita(45, "outra", true));
}

TEST_P(CadastroSenhas, AlteracaoSemSenhaMantemBrancosLiberamEExclusao)
{
    SenhaLogica l;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("FILIAL;CODIGO", QVariantList{1, 50}));
    const QString antes = conteudo(1, 50);

    // Both edits left empty: only the description and the flag change.
    ASSERT_TRUE(l.BotaoAlterarClick());
    EXPECT_EQ(l.valor("EdSenha").toString(), ""); // a stored value is never shown
    EXPECT_EQ(l.valor("EdDescricao").toString(), "Exclui estado");
    l.defineValor("EdDescricao", QString("Exclusão de estados"));
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(conteudo(1, 50), antes);
    EXPECT_TRUE(promptAceita(50, "VELHA"));

    // Blanks only free the code.
    ASSERT_TRUE(l.BotaoAlterarClick());
    l.defineValor("EdSenha", QString("   "));
    l.defineValor("EdConfirmacao", QString("   "));
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(conteudo(1, 50), "");
    {
        DialogosRoteiro nenhuma; // a free code asks nothing
        EXPECT_TRUE(AutorizaSenhaFuncao(50));
    }

    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste codigo ?"), Botao::Sim);
    ASSERT_TRUE(l.BotaoExcluirClick());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Acesso WHERE FILIAL = 1").toInt(), 0);
    const QString partes = "50|Descrição:Exclusão de estados|Inf. Usuario:N";
    EXPECT_EQ(auditoria("foCadSenha"), (QStringList{"E|Edição de senha |Codigo:" + partes, "E|Edição de senha |Codigo:" + partes,
                                        "X|Exclusao de senha |Codigo:" + partes}));
}

TEST_P(CadastroSenhas, TelaEscondeOPainelEMostraOsCodigosConhecidos)
{
    TfoCadSenha tela;
    EXPECT_TRUE(tela.PainelEdicao->isHidden());
    auto* senha = qobject_cast<QLineEdit*>(tela.controle("EdSenha"));
    ASSERT_NE(senha, nullptr);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(tela.controle("EdDescricao"))->maxLength(), 30);
    ASSERT_EQ(tela.ListaSenhas->count(), SenhasDisponiveis().size());
    EXPECT_EQ(tela.ListaSenhas->item(0)->text(), "0000 - Acesso ao Cad de Senhas");
    EXPECT_EQ(SenhasDisponiveis().filter("0155 - ").size(), 2);
    EXPECT_TRUE(SenhasDisponiveis().contains("0161 - Fat Cleinte Atraso"));
}

KRAV_NOS_DOIS_MOTORES(CadastroSenhas);

} // namespace
