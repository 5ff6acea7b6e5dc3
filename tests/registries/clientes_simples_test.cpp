// The simplified client registry: the full registry's logic with its own
// page, texts and rules (account level, supplier gate, no copy), the
// complement's identity data on its page, and its window.
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "registries/TFoCadastroCliForSimples.h"
#include "services/log_sistema.h"
#include "clientes_fixture.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// Clients 1 to 899999 (last 100), suppliers 950000 to 999999; client 10
// "ANA" of São Leo without a seller, 20 "BRUNO" inactive.
class CadastroSimples : public teste::TesteClientes {
protected:
    void SetUp() override
    {
        TesteClientes::SetUp();
        // Set after the base step, which resets the context and would wipe an earlier value.
        contexto().FatModNf = 177;
        gravaLinha("Limitcod", {{"Filial", 1}, {"Cod_IniCli", 1}, {"Cod_FimCli", 899999}, {"UltCod_Cli", 100},
                                {"Cod_IniFor", 950000}, {"Cod_FimFor", 999999}, {"UltCod_For", 950000}});
        gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", 10}, {"NOME", "ANA"}, {"CIDADE", "SAO LEO"}, {"Tipo", 1},
                              {"Cod_Vend1", 0}, {"Ativo", true}});
        // BRUNO differs from ANA in two ways the tests rely on: he is inactive, and he has seller
        // 5. The city is the same, so a search by city cannot tell them apart by itself.
        gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", 20}, {"NOME", "BRUNO"}, {"CIDADE", "SAO LEO"}, {"Tipo", 1},
                              {"Cod_Vend1", 5}, {"Ativo", false}});
    }
    // Hides the base template so that the tests here open the simplified logic. The noting and
    // refusing of passwords still come from the base.
    std::unique_ptr<ClienteSimplesLogica> abre() { return TesteClientes::abre<ClienteSimplesLogica>(); }
    static QVariant valor(const QString& sql) { return bancoEmpresa().escalar(sql); }
    // Reads today's whole log sorted by action, whatever the window. "E" therefore comes before
    // "I" although the inclusion was written first.
    static QStringList auditoria()
    {
        QStringList r;
        QSqlQuery q = bancoEmpresa().executa(
            QStringLiteral("SELECT Acao, Log FROM %1 ORDER BY 1").arg(TabelaLogSistema(QDate::currentDate())));
        while (q.next())
            r << q.value(0).toString() + ":" + q.value(1).toString();
        return r;
    }
};

// Takes client 200 through inclusion, alteration and their audit rows, then shows that the account
// depends on "Contabil" at the moment of each inclusion, since the same open registry obeys the
// later change to "F".
TEST_P(CadastroSimples, IncluiGravaEAlteraComOsTextosEAsRegrasDaEdicao)
{
    gravaLinha("FATURCFG", {{"Filial", 1}, {"Contabil", "S"}});
    auto l = abre();
    EXPECT_TRUE(senhas_.isEmpty()); // no opening password
    EXPECT_EQ(l->Tabela.RecordCount(), 2);
    ASSERT_TRUE(inclui(*l, "200"));
    EXPECT_EQ(l->paginasVisiveis(), QStringList({"Endereço"}));
    // The account level is the client's code filled with zeros to six digits, so 200 becomes
    // "000200".
    EXPECT_EQ(l->dm.TCadCon["Nivel6"].AsString(), "000200");
    l->defineValor("EdNome", "NOVO");
    l->defineValor("MeCgc", "12345678909");
    l->defineValor("Ed2NOMEPAI", "JOSE");
    l->defineValor("Ed2DATANASC", "02/03/1990");
    l->defineValor("Ed2CART_IDEN", "1234567");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(valor("SELECT ICM FROM CLIFOR WHERE Cod_Clifor = 200").toDouble(), 0.0);
    EXPECT_EQ(valor("SELECT Sistema FROM CLIFOR WHERE Cod_Clifor = 200").toString(), "0");
    EXPECT_EQ(valor("SELECT NOMEPAI FROM CLIFOR2 WHERE Cod_Clifor = 200").toString(), "JOSE");
    EXPECT_EQ(valor("SELECT CART_IDEN FROM CLIFOR2 WHERE Cod_Clifor = 200").toLongLong(), 1234567);
    // The account is saved together with the client, under the client's code and with the same
    // name.
    EXPECT_EQ(valor("SELECT Nome FROM Contas WHERE Cod_Reduz = 200").toString(), "NOVO");

    // The alteration shows the complement again; password 41 guards it.
    ASSERT_TRUE(l->Tabela.Locate("Cod_Clifor", 200));
    // From here the list holds just the passwords asked by the alteration and its save.
    senhas_.clear();
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->valor("Ed2NOMEPAI").toString(), "JOSE");
    EXPECT_EQ(l->valor("Ed2DATANASC").toString(), "02/03/1990");
    l->defineValor("EdNome", "NOVO NOME");
    l->defineValor("Ed2NOMEPAI", "");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(senhas_, QList<int>({41}));
    // A text emptied on the page is stored as null, not as an empty string.
    EXPECT_TRUE(valor("SELECT NOMEPAI FROM CLIFOR2 WHERE Cod_Clifor = 200").isNull());
    EXPECT_EQ(auditoria(), QStringList({"E:Edição de Cliente  | 200 |NOVO NOME |Cgc 12345678909",
                                        "I:Inclusão Cliente  |200 |NOVO |Cgc 12345678909"}));

    // "Contabil" "F" gives the simplified edition no account; a cancelled
    // include leaves nothing.
    bancoEmpresa().executa("UPDATE FATURCFG SET Contabil = 'F'");
    ASSERT_TRUE(inclui(*l, "201"));
    EXPECT_NE(l->dm.TCadCon.State(), dsInsert);
    l->BotaoCancelarClick();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CLIFOR WHERE Cod_Clifor = 201").toInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CLIFOR2 WHERE Cod_Clifor = 201").toInt(), 0);
    // No answer is scripted: the simplified edition refuses the deletion without asking anything.
    EXPECT_FALSE(l->BotaoExcluirClick());
}

TEST_P(CadastroSimples, PortaoDeFornecedorNoLancadorCidadeSemVendedorESomenteAtivos)
{
    contexto().LoginExterno = true;
    auto l = abre();
    // Works after the registry is open because the password callback reads the list at each call.
    // Code 960000 falls in the supplier range 950000 to 999999, so 131 is asked and its refusal
    // stops the inclusion.
    recusadas_ = {131};
    EXPECT_FALSE(inclui(*l, "960000"));
    EXPECT_EQ(senhas_, QList<int>({131}));

    // "Cidade" reaches only the clients without a seller.
    l->mudaOrdem(7);
    EXPECT_EQ(l->Tabela.IndexName(), "Vendedor/Cidade/Nome");
    // The search ignores case. BRUNO lives in the same city, but his seller 5 keeps him out of
    // reach, so the search stops at client 10.
    EXPECT_TRUE(l->pesquisa("sao"));
    EXPECT_EQ(l->Tabela["Cod_Clifor"].AsInteger(), 10);

    l->somenteAtivos(true);
    EXPECT_EQ(l->Tabela.RecordCount(), 1);
    l->somenteAtivos(false);
    EXPECT_EQ(l->Tabela.RecordCount(), 2);
}

// Checks what the window leaves out as well as what it shows: two tabs, no delete button, no
// seller field and no actions on the grid.
TEST_P(CadastroSimples, JanelaComUmaPaginaSemExclusaoNemMenu)
{
    // The class must be registered before the form registry can create it by name.
    registraFormulariosCliForSimples();
    auto* w = qobject_cast<TFoCadastroCliForSimples*>(formularios().cria("TFoCadastroCliForSimples"));
    ASSERT_NE(w, nullptr);
    // From here the test owns the window and destroys it at the end.
    std::unique_ptr<TFoCadastroCliForSimples> tela(w);
    tela->show();
    QApplication::processEvents();
    EXPECT_FALSE(tela->BotaoExcluir->isVisible());
    EXPECT_TRUE(tela->Grade->actions().isEmpty());
    EXPECT_EQ(tela->windowTitle(), "Cadastro de clientes");
    ASSERT_NE(tela->CheckBox1, nullptr);
    // With BRUNO inactive, the click leaves ANA as the single row.
    tela->CheckBox1->click();
    EXPECT_EQ(tela->logica().Tabela.RecordCount(), 1);
    EXPECT_EQ(tela->Paginas->count(), 2);
    EXPECT_EQ(tela->Paginas->tabText(1), "Endereço");
    for (const char* nome : {"EdNome", "MeCgc", "Ed2NOMEPAI", "DBEdit8", "CbAtivo"})
        EXPECT_NE(tela->controle(nome), nullptr) << nome;
    EXPECT_EQ(tela->controle("EdVendedor"), nullptr);
    {
        DialogosRoteiro roteiro;
        // Moving a column brings up this message during the call, so the answer has to be scripted
        // first.
        roteiro.mensagem(Casa::texto("Trocou"), Botao::Ok);
        tela->Grade->horizontalHeader()->moveSection(0, 2);
    }
    tela->close();
}

KRAV_NOS_DOIS_MOTORES(CadastroSimples);

} // namespace
