// The states registry: the abbreviation prompt, the gates of save and
// delete, and the audit texts.
#include "core/contexto.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "registries/TFoCadEstados.h"
#include "services/log_sistema.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Drives the states form's logic without its window, on a table that starts with the single row
// SC. Each test opens the logic through abre(), whose password callback records the requested code
// and answers with senhaAceita_. Results are then checked in the stored rows, the recorded codes
// and the audit entries.
class Estados : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        registraTabelasMovPed();
        teste::gravaLinha("Estado", {{"ESTADO", "SC"}, {"DESCRICAO", "Santa Catarina"}, {"ICMS_ENT", 12}});
    }

    std::unique_ptr<CadastroLogica> abre()
    {
        // The callback captures the fixture, so the returned object must not outlive the test. The
        // checks below are EXPECT because gtest's ASSERT macros need a function returning void.
        auto l = std::make_unique<CadastroLogica>(configEstados());
        l->autorizaSenha = [this](int codigo) {
            senhas_ << codigo;
            return senhaAceita_;
        };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->FormPaint());
        return l;
    }

    // Reads the table by its own query instead of l->Tabela, so edits still pending do not show. A
    // null description gives "SC=".
    QStringList estados()
    {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT ESTADO, COALESCE(DESCRICAO, '') FROM Estado ORDER BY ESTADO");
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return r;
    }

    QList<int> senhas_;
    // Read at each request, so a test can change the answer after abre().
    bool senhaAceita_ = true;
};

TEST_P(Estados, SiglaExistenteEmQualquerCaixaEGuardadaComoDigitada)
{
    auto l = abre();
    DialogosRoteiro roteiro;
    // The answers are scripted before the click that asks for them. Typed "sc" matches the stored
    // "SC", so no insert begins.
    roteiro.entrada(Casa::texto("Sigla").titulo("Incluir Novo"), QString("sc"));
    roteiro.mensagem(Casa::texto("Estado ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());
    EXPECT_FALSE(l->editando());

    roteiro.entrada(Casa::texto("Sigla"), QString("rs"));
    ASSERT_TRUE(l->BotaoIncluirClick());
    l->Tabela["DESCRICAO"].SetAsString("Rio Grande do Sul");
    l->Tabela["ICMS_ENT"].SetAsFloat(17);
    l->Tabela["ICMS_SAI"].SetAsFloat(12.5);
    l->Tabela["REGIAOFISC"].SetAsString("S");
    l->Tabela["PercIcms"].SetAsFloat(4);
    l->Tabela["Subst_Trib"].SetAsBoolean(true);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_TRUE(senhas_.isEmpty()); // no password on saving an include
    // "SC" comes before "rs" only while ORDER BY sorts capitals first; a case-insensitive
    // collation would swap them.
    EXPECT_EQ(estados(), (QStringList{"SC=Santa Catarina", "rs=Rio Grande do Sul"}));
    EXPECT_EQ(auditoria("FoCadEstados"), QStringList{"I|Inclusão estado | rs |Rio Grande do Sul||Icms Ent = 17|Icms Sai = 12,5"
                                       "|Reg Fiscal = S|Aliq Interest ST = 4|St = True"});
}

TEST_P(Estados, AlteracaoComSenha49EExclusaoComSenha50)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("ESTADO", "SC"));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_TRUE(senhas_.isEmpty());
    l->Tabela["DESCRICAO"].SetAsString("S. Catarina");

    // A refused password keeps the edit open with its changes.
    senhaAceita_ = false;
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    EXPECT_EQ(l->Tabela["DESCRICAO"].AsString(), "S. Catarina");
    EXPECT_EQ(estados(), QStringList{"SC=Santa Catarina"});
    senhaAceita_ = true;
    ASSERT_TRUE(l->BotaoGravarClick());
    // Both save attempts asked for code 49, the refused one included.
    EXPECT_EQ(senhas_, (QList<int>{49, 49}));
    EXPECT_EQ(estados(), QStringList{"SC=S. Catarina"});

    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste estado ?"), Botao::Nao);
    EXPECT_FALSE(l->BotaoExcluirClick());
    roteiro.mensagem(Casa::texto("Confirma eliminação deste estado ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    // Code 50 appears twice: the password is requested even in the attempt whose confirmation is
    // answered No.
    EXPECT_EQ(senhas_, (QList<int>{49, 49, 50, 50}));
    EXPECT_TRUE(estados().isEmpty());
    // Empty fields give empty texts.
    const QString partes = "SC |S. Catarina||Icms Ent = 12|Icms Sai = |Reg Fiscal = |Aliq Interest ST = |St = ";
    // The refused save and the declined deletion leave no entry. Both texts carry the edited
    // description.
    EXPECT_EQ(auditoria("FoCadEstados"), (QStringList{"E|Edição de estado | " + partes, "X|Exclusão estado : | " + partes}));
}

KRAV_NOS_DOIS_MOTORES(Estados);

} // namespace
