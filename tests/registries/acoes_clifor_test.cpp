// The client registry's actions on the chosen row: the delete with its
// reason and the row's lock, the change of system, the change-log viewer
// and the list's pop-up menu.
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/acoes_clifor.h"
#include "registries/medidas_confec.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// One character short of the minimum. Adding "0" gives the shortest reason that is accepted.
const QString kMotivo9 = QStringLiteral("123456789");

// Client 10 "ANA" with its complement and an observation; 20 "BRUNO"
// without a complement.
class AcoesClifor : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = "ANA";
        banco();
        registraTabelasClifor();
        registraTabelasFilial();
        registraTabelasCadastroClientes();
        // BRUNO's empty CGC is used later: his line in the deletion log has to show "Cgc" with
        // nothing after it.
        for (const auto& [codigo, nome, cgc] : {std::tuple{10, "ANA", "12345678909"}, std::tuple{20, "BRUNO", ""}})
            gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", codigo}, {"NOME", nome}, {"Tipo", 1}, {"CGC", cgc},
                                  {"Ativo", true}, {"Sistema", "0"}, {"Cod_Pais", "1058"}});
        gravaLinha("CLIFOR2", {{"Filial", 1}, {"Cod_Clifor", 10}, {"Sexo", "F"}});
        gravaLinha("ObserCli", {{"Filial", 1}, {"Cod_CliFor", 10}, {"Observacao", "fica"}});
    }
    // The client data module is released first, while the context and the base fixture are still
    // standing.
    void TearDown() override
    {
        liberaDMClifor();
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    // Opens the registry logic on the given client and hands it to the caller, who owns it. The
    // password request is answered yes before FormShow. The checks are EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value, so a failed search is reported but
    // the test goes on.
    std::unique_ptr<ClienteLogica> abre(int codigo)
    {
        auto l = std::make_unique<ClienteLogica>();
        l->autorizaSenha = [](int) { return true; };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->Tabela.Locate("Cod_Clifor", codigo));
        return l;
    }
    static int conta(const QString& sql) { return bancoEmpresa().escalar(sql).toInt(); }
    // Returns the deletion lines from today's log. The table may not exist yet, in which case the
    // list is empty. ORDER BY 2 sorts by the text of the line, not by time, so the order says
    // nothing about which delete came first.
    static QStringList auditoria()
    {
        QStringList r;
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        if (!bancoEmpresa().existeTabela(tabela))
            return r;
        QSqlQuery q = bancoEmpresa().executa(QStringLiteral("SELECT Acao, Log FROM %1 WHERE Acao = 'X' ORDER BY 2 DESC").arg(tabela));
        while (q.next())
            r << q.value(1).toString();
        return r;
    }
};

TEST_P(AcoesClifor, ExcluiSoComMotivoDe10CaracteresESemTravaAlheia)
{
    const QString recusa = "ATENÇÃO : Cliente\\Fornecedor não excluido, você precisa informar o motivo da exclusão... "
                           "tente novamente!";
    // The order matters: the last row really deletes client 10, which the refused cases before it
    // need to find in place. A reason of nullopt is the input box being cancelled, as opposed to a
    // text that is too short.
    const struct Caso {
        const char* nome;
        int codigo;
        Botao pergunta;
        std::optional<QString> motivo;
        bool travada;
        bool apaga;
    } casos[] = {
        {"nao confirmada", 10, Botao::Nao, {}, false, false},
        {"motivo de 9", 10, Botao::Sim, kMotivo9, false, false},
        {"caixa cancelada", 10, Botao::Sim, std::nullopt, false, false},
        {"linha de outra estacao", 10, Botao::Sim, kMotivo9 + "0", true, false},
        {"sem complemento", 20, Botao::Sim, "cliente duplicado", false, true},
        {"motivo de 10", 10, Botao::Sim, kMotivo9 + "0", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto l = abre(c.codigo);
        // The lock has to be held by a second connection to count as another station's. It is
        // declared before the table that uses it, so the table is destroyed first.
        auto outra = amb().outraConexao();
        Table alheia("CLIFOR", outra.get());
        if (c.travada) {
            alheia.Open();
            ASSERT_TRUE(alheia.FindKey({1, c.codigo}));
            // Edit() takes the row's lock, and it is kept until the Cancel() at the end of the
            // pass, so the delete below runs against a held row.
            alheia.Edit();
        }
        {
            DialogosRoteiro roteiro;
            if (c.travada) {
                // Held elsewhere: met before the question, which never comes.
                roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
            } else {
                roteiro.mensagem(Casa::texto("Confirma exclusao do registro?\r\rNa tela a seguir, informe o motivo da exclusão "
                                             "com no mínimo 10 caracteres..."),
                                 c.pergunta);
                if (c.pergunta == Botao::Sim) {
                    roteiro.entrada(Casa::texto("Motivo :").titulo("Informe o motivo da exclusão :"), c.motivo);
                    // A cancelled box and a short reason end in the same refusal. The empty case
                    // is tested first, because size() cannot be read without a text.
                    if (!c.motivo || c.motivo->size() < 10)
                        roteiro.mensagem(Casa::texto(recusa), Botao::Ok);
                }
            }
            EXPECT_EQ(l->BotaoExcluirClick(), c.apaga);
            EXPECT_NE(l->Tabela.State(), dsEdit); // nothing stays held
        }
        EXPECT_TRUE(l->Modo.isEmpty());
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIFOR WHERE Cod_Clifor = %1").arg(c.codigo)), c.apaga ? 0 : 1);
        // Client 20 never had a complement, so the side table is checked for client 10 alone.
        if (c.codigo == 10) {
            EXPECT_EQ(conta("SELECT COUNT(*) FROM CLIFOR2 WHERE Cod_Clifor = 10"), c.apaga ? 0 : 1);
        }
        if (c.travada)
            alheia.Cancel();
    }
    // Only the two deletes that happened are logged, each after its delete;
    // the side rows stay.
    EXPECT_EQ(auditoria(), QStringList({"Exclusão de Cliente |20 | BRUNO |Cgc |Motivo:cliente duplicado",
                                        "Exclusão de Cliente |10 | ANA |Cgc 12345678909|Motivo:1234567890"}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ObserCli WHERE Cod_CliFor = 10"), 1);
}

TEST_P(AcoesClifor, TrocaSistemaSemRegistroDeMudancasESemEdicaoPendente)
{
    auto l = abre(10);
    const QString pergunta =
        "Tem certeza que desja alterar o sistema deste registro?\r\rInforme : \r0 para CLIENTES\r1 para FORNECEDORES";
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
        // "2" is neither of the two systems offered in the question, so it is refused after the
        // input and the function reports failure.
        roteiro.entrada(Casa::texto("Sistema :").titulo("Informe o sistema :"), QString("2"));
        roteiro.mensagem(Casa::texto("Sistema incorreto"), Botao::Ok);
        EXPECT_FALSE(TrocaSistemaCliente(*l));
    }
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
        roteiro.entrada(Casa::texto("Sistema :"), QString("1"));
        EXPECT_TRUE(TrocaSistemaCliente(*l));
    }
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Sistema FROM CLIFOR WHERE Cod_Clifor = 10").toString(), "1");
    EXPECT_EQ(l->Tabela.State(), dsBrowse);
    // The table is created if needed so that the count can run. Zero rows then shows that the
    // change of system, although saved, was not recorded as a change of the client's data.
    bancoEmpresa().garanteTabela("Sped_AlteraClifor");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Sped_AlteraClifor"), 0);

    // A save that fails leaves neither the edit nor the row's lock.
    auto antes = l->Tabela.BeforePost;
    // The failure is raised just before the post, when the row is already in edit and locked,
    // which is the state that has to be undone. The former handler is kept and put back
    // afterwards.
    l->Tabela.BeforePost = [](DataSet&) { throw ErroBanco("disco cheio"); };
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
        roteiro.entrada(Casa::texto("Sistema :"), QString("0"));
        roteiro.mensagem(Casa::contem("disco cheio"), Botao::Ok);
        EXPECT_FALSE(TrocaSistemaCliente(*l));
    }
    l->Tabela.BeforePost = antes;
    EXPECT_EQ(l->Tabela.State(), dsBrowse);
    // Still "1" from the successful change above; the "0" of the failed save did not reach the
    // table.
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Sistema FROM CLIFOR WHERE Cod_Clifor = 10").toString(), "1");
    // The lock is tried from another connection, which could not edit the row if the failed save
    // had left it held. Cancel() then gives it back.
    auto outra = amb().outraConexao();
    Table alheia("CLIFOR", outra.get());
    alheia.Open();
    ASSERT_TRUE(alheia.FindKey({1, 10}));
    EXPECT_NO_THROW(alheia.Edit());
    alheia.Cancel();
}

TEST_P(AcoesClifor, LogDeAlteracaoSoDoClienteEmJanelaDeGrade)
{
    bancoEmpresa().garanteTabela("Sped_AlteraClifor");
    // The later date is stored first, so finding ANNA ahead of ANA O'HARA shows that the list is
    // sorted by date and not by insertion. The row of branch 2 has the same client code and must
    // stay out.
    gravaLinha("Sped_AlteraClifor", {{"Filial", 1}, {"Cod_Clifor", 10}, {"Dt_Altera", QDate(2024, 3, 1)}, {"Nome", "ANA O'HARA"}});
    gravaLinha("Sped_AlteraClifor", {{"Filial", 1}, {"Cod_Clifor", 10}, {"Dt_Altera", QDate(2024, 1, 5)}, {"Nome", "ANNA"}});
    gravaLinha("Sped_AlteraClifor", {{"Filial", 2}, {"Cod_Clifor", 10}, {"Dt_Altera", QDate(2024, 1, 5)}, {"Nome", "OUTRA"}});
    // Client 20 has no changes, yet the window must still open, with its title and headings over
    // an empty grid.
    for (const auto& [codigo, nomes] : {std::pair{10, QStringList{"ANNA", "ANA O'HARA"}}, std::pair{20, QStringList{}}}) {
        auto l = abre(codigo);
        DialogosRoteiro roteiro;
        roteiro.dialogo("JanelaConsulta", [&](QDialog& d) {
            auto& j = static_cast<JanelaConsulta&>(d);
            EXPECT_EQ(j.windowTitle(), codigo == 10 ? "Cliente : 10 - ANA" : "Cliente : 20 - BRUNO");
            EXPECT_EQ(j.Cabecalho->text(), "Log de Alteração de Clientes e Fornecedores :");
            EXPECT_TRUE(j.Cabecalho->font().bold());
            auto* m = j.Grade->model();
            EXPECT_EQ(m->columnCount(), 11);
            EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Data Altera");
            EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Nome Anterior");
            EXPECT_EQ(m->headerData(10, Qt::Horizontal).toString(), "Bairro");
            QStringList lidos;
            for (int i = 0; i < m->rowCount(); ++i)
                lidos << m->index(i, 1).data().toString();
            EXPECT_EQ(lidos, nomes);
            return int(QDialog::Accepted);
        });
        ConsultaLogAlteracaoCliente(*l);
        // Nothing pending means the window did open; without this, checks placed inside the
        // handler could be skipped unnoticed.
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
}

TEST_P(AcoesClifor, MenuDaListaPorGruposComTelasNaoConstruidasDesligadas)
{
    // The registry of screens is shared, so another test may have filled in these two. Removing
    // them makes sure that the two entries marked "(off)" below find no screen to open.
    formularios().remove("TfoConsultaMovProduto");
    formularios().remove("TfoInfCadastrais");
    registraFormulariosCadastros();
    registraFormulariosMedidas();
    DialogosRoteiro roteiro;
    roteiro.dialogo("FoCadastroCliFor", [&](QDialog& d) -> int {
        auto& tela = static_cast<TFoCadastroCliFor&>(d);
        // The password answer has to be in place before show(), which would otherwise ask for it.
        tela.logica().autorizaSenha = [](int) { return true; };
        tela.show();
        QApplication::processEvents();
        EXPECT_TRUE(tela.BotaoExcluir->isVisible());
        // Each action becomes one string: a separator is "-", submenu entries are appended after "
        // > ", and "(off)" comes last. The inner loop goes one level down, so "Cadastro -
        // Completo" and "Por Cidade" are entries side by side under "Relatórios", not one inside
        // the other.
        QStringList itens;
        for (QAction* a : tela.Grade->actions()) {
            QString t = a->isSeparator() ? "-" : a->text();
            if (a->menu())
                for (QAction* s : a->menu()->actions())
                    t += " > " + s->text();
            if (!a->isEnabled())
                t += " (off)";
            itens << t;
        }
        EXPECT_EQ(itens, QStringList({"Cadastro de Emails ", "Cadastro de Medidas p/ Confecção", "-",
                                      "Consulta Dados Cadastrais (off)", "Consulta Log Alteração Cliente/Fornecedor",
                                      "Consulta Movimentação de Cliente (off)", "-", "Trocar Sistema do Cliente\\Fornecedor",
                                      "-", "Relatórios > Cadastro - Completo > Por Cidade", "-",
                                      ">> Colunas do Grid - Restaurar Padrão"}));
        tela.close();
        return int(QDialog::Accepted);
    });
    // The handler above runs inside this call, so everything it checks has to be queued
    // beforehand.
    AbreCadastroClientesModal();
}

KRAV_NOS_DOIS_MOTORES(AcoesClifor);

} // namespace
