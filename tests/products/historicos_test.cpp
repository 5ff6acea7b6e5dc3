/*
 * Tests the upkeep of stock history codes: the direction a parameter implies, the include, alter
 * and delete steps of the logic, and the screen built on it. The fixture stores history 5 with
 * parameter 51, opens the logic and records the passwords it asks for. Tests then press the
 * logic's buttons with scripted dialog answers and read the table and the audit log. The last test
 * hands the logic over to a real screen and checks that its widgets follow the edit state.
 */
#include "products/TFoCadHistEst.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "products/historicos.h"
#include "products/tabelas_estoque.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "ui/edit_dados.h"

#include <QComboBox>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::TesteMotores;

namespace {

TEST(SentidoDoHistorico, AbaixoDe50EntraAcimaSai)
{
    // The values 49, 50 and 51 are the edges: 49 is still an entry, 50 moves nothing and 51 is the
    // first exit.
    for (int p : {0, 1, 2, 19, 49})
        EXPECT_EQ(sentidoDoHistorico(p), SentidoEstoque::Entrada) << p;
    EXPECT_EQ(sentidoDoHistorico(50), SentidoEstoque::Nenhum);
    for (int p : {51, 69, 99})
        EXPECT_EQ(sentidoDoHistorico(p), SentidoEstoque::Saida) << p;
}

class CadastroHistoricos : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = "ANA";
        registraTabelasEstoque();
        Table t("HISTEST");
        t.Open();
        t.Append();
        t["Est_Hist"].SetAsInteger(5);
        t["DESCR_HIST"].SetAsString("VENDA");
        t["Param_Hist"].SetAsInteger(51);
        t["TIPO_EDI"].SetAsString("VD");
        t["Tipo_SNGPC"].SetAsString("VD");
        t.Post();
        logica = std::make_unique<HistoricoLogica>();
        // Set before the form is shown, because opening it already asks for password 57. A logic
        // without this callback could not record that request. The answer is read from the flag at
        // each call, so a test can change it midway.
        logica->autorizaSenha = [this](int codigo) {
            senhas << codigo;
            return liberaSenha;
        };
        ASSERT_TRUE(logica->FormShow());
        ASSERT_TRUE(logica->FormPaint());
        EXPECT_EQ(senhas, QList<int>({57}));
    }
    void TearDown() override
    {
        // The logic holds an open table, so it is released before the base class takes the test
        // environment down.
        logica.reset();
        reiniciaContexto();
        TesteMotores::TearDown();
    }
    static bool existe(int codigo)
    {
        return bancoEmpresa().escalar("SELECT COUNT(*) FROM HISTEST WHERE Est_Hist = ?", {codigo}).toInt() > 0;
    }
    QStringList auditoria()
    {
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        // The log table may not exist until something has been logged. In that case there are no
        // entries, and querying it would fail. The rows are read in the order they were written,
        // as action and text.
        if (!banco().existeTabela(tabela))
            return {};
        QSqlQuery q = banco().executa("SELECT Acao, Log FROM " + tabela + " WHERE Janela = 'FoCadHistEst' ORDER BY AutoInc");
        QStringList r;
        while (q.next())
            r << q.value(0).toString() + ":" + q.value(1).toString();
        return r;
    }

    std::unique_ptr<HistoricoLogica> logica;
    QList<int> senhas;
    bool liberaSenha = true;
};

TEST_P(CadastroHistoricos, CodigoNovoAte99)
{
    {
        DialogosRoteiro roteiro;
        // Each click uses one entry and the message that answers it: 100 is above the limit, "x1"
        // is not a number and 5 is already taken. The answers are consumed in order, so the pairs
        // must stay together.
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("100"));
        roteiro.mensagem(Casa::texto("Codigo e Historico maior que 99 não é permitido!!!"), Botao::Ok);
        roteiro.entrada(Casa::texto("Codigo"), QString("x1"));
        roteiro.mensagem(Casa::texto("Codigo invalido"), Botao::Ok);
        roteiro.entrada(Casa::texto("Codigo"), QString("5"));
        roteiro.mensagem(Casa::texto("Codigo ja existe"), Botao::Ok);
        EXPECT_FALSE(logica->BotaoIncluirClick());
        EXPECT_FALSE(logica->BotaoIncluirClick());
        EXPECT_FALSE(logica->BotaoIncluirClick());
    }
    EXPECT_FALSE(existe(100));
    EXPECT_FALSE(logica->editando());

    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo"), QString("99"));
    ASSERT_TRUE(logica->BotaoIncluirClick());
    EXPECT_TRUE(existe(99)); // posted at once
    // On a new history the parameter is open at once, so the button that unlocks it with a
    // password is not shown.
    EXPECT_TRUE(logica->parametroEditavel());
    EXPECT_FALSE(logica->botaoParametroVisivel());
    logica->BotaoCancelarClick();
    EXPECT_FALSE(existe(99)); // given up: taken back whole
}

TEST_P(CadastroHistoricos, ParametroSoComASenha209)
{
    ASSERT_TRUE(logica->Tabela.Locate("Est_Hist", 5));
    ASSERT_TRUE(logica->BotaoAlterarClick());
    EXPECT_FALSE(logica->parametroEditavel());
    EXPECT_TRUE(logica->botaoParametroVisivel());
    // A refused password leaves the parameter locked but keeps the edit going, so the button can
    // be pressed again. The list afterwards holds 57 from the opening and one 209 for each of the
    // two attempts.
    liberaSenha = false;
    EXPECT_FALSE(logica->Button1Click());
    EXPECT_FALSE(logica->parametroEditavel());
    liberaSenha = true;
    EXPECT_TRUE(logica->Button1Click());
    EXPECT_TRUE(logica->parametroEditavel());
    EXPECT_EQ(senhas, QList<int>({57, 209, 209}));

    logica->Tabela["Param_Hist"].SetAsInteger(50);
    ASSERT_TRUE(logica->BotaoGravarClick());
    EXPECT_FALSE(logica->botaoParametroVisivel());
    // The log text is compared exactly and carries the values after the change: parameter 50, not
    // the 51 it had before.
    EXPECT_EQ(auditoria(), QStringList({"E:Edição de historico de estoque | 5 |VENDA|Param.:50|Atualiza Prod: |Conversao: "
                                        "|Hist. Trans.: |Tipo Edi: VDTipo SNGPC: VD"}));

    // A new alter locks the parameter again.
    ASSERT_TRUE(logica->BotaoAlterarClick());
    EXPECT_FALSE(logica->parametroEditavel());
    logica->BotaoCancelarClick();
}

TEST_P(CadastroHistoricos, ExclusaoPedeMotivoEHistoricoSemUso)
{
    ASSERT_TRUE(logica->Tabela.Locate("Est_Hist", 5));
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma eliminação deste historico ?"), Botao::Sim);
        // Nine characters are one too few: the same deletion passes further down with ten.
        roteiro.entrada(Casa::texto("Motivo :").titulo("Informe o motivo da exclusão :"), QString("123456789"));
        roteiro.mensagem(Casa::contem("você precisa informar o motivo da exclusão"), Botao::Ok);
        EXPECT_FALSE(logica->BotaoExcluirClick());
    }
    EXPECT_TRUE(existe(5));

    // Used by a document: never deleted, whatever the reason.
    Table notas("Notas");
    notas.Open();
    notas.Append();
    for (auto [campo, valor] : {std::pair<const char*, QVariant>{"Filial", 1}, {"Num_Nota", 1}, {"Tipo_Nota", 1},
                                {"Cod_Clifor", 7}, {"DT_ENTRADA", QDate(2024, 3, 1)}, {"Est_Hist", 5}})
        notas[campo].SetValue(valor);
    notas.Post();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma eliminação deste historico ?"), Botao::Sim);
        // No reason is queued here, because the search for uses comes right after the confirmation
        // and ends the deletion before a reason is asked.
        roteiro.mensagem(Casa::contem("Encontrada(s) 1 ocorrencia(s)"), Botao::Ok);
        EXPECT_FALSE(logica->BotaoExcluirClick());
    }
    EXPECT_TRUE(existe(5));

    // The cursor is still on the document just posted, so this removes the one use of history 5
    // and the deletion can go through.
    notas.Delete();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste historico ?"), Botao::Sim);
    roteiro.entrada(Casa::texto("Motivo :"), QString("1234567890"));
    EXPECT_TRUE(logica->BotaoExcluirClick());
    EXPECT_FALSE(existe(5));
    EXPECT_EQ(auditoria(), QStringList({"X:Exclusão historico de estoque | 5 |VENDA|Param.:51|Atualiza Prod: |Conversao: "
                                        "|Hist. Trans.: |Tipo Edi: VDTipo SNGPC: VD|Motivo:1234567890"}));
}

TEST_P(CadastroHistoricos, TelaMostraParametroETipoSngpc)
{
    // The screen takes ownership, so the fixture's pointer is empty from here on and the logic is
    // reached through the screen. Resetting the empty pointer in TearDown does nothing.
    auto tela = std::make_unique<TFoCadHistEst>(std::move(logica));
    HistoricoLogica& l = tela->historico();
    l.autorizaSenha = [](int) { return true; };
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Est_Hist", 5));
    EXPECT_EQ(tela->ComboParametro->currentText(), "51 - Saída normal de estoque");
    EXPECT_EQ(tela->ComboTipoSngpc->currentText(), "VD - VENDA");
    // The window has not been shown yet, so isVisible would be false for every child. isHidden
    // tells whether the button itself was hidden.
    EXPECT_TRUE(tela->Button1->isHidden());

    tela->BotaoAlterarClick();
    EXPECT_FALSE(tela->Button1->isHidden());
    EXPECT_FALSE(tela->EditParametro->isEnabled());
    tela->Button1Click();
    EXPECT_TRUE(tela->EditParametro->isEnabled());
    tela->ComboTipoSngpc->setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the test emits it by hand to have the field written.
    emit tela->ComboTipoSngpc->activated(0);
    EXPECT_EQ(l.Tabela["Tipo_SNGPC"].AsString(), "CP");
    tela->BotaoCancelarClick();
    EXPECT_TRUE(tela->Button1->isHidden());

    // Restoring the grid's columns says the screen will close, and closes it.
    tela->show();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Para concluir esta alteração, a tela será fechada!!!"), Botao::Ok);
    tela->ColunasdoGridRestaurarPadro1Click();
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(roteiro.pendentes(), 0);
}

} // namespace

// A TEST_P suite runs nothing until it is instantiated, so the tests of the fixture above depend
// on this line. The plain direction test does not need it.
KRAV_NOS_DOIS_MOTORES(CadastroHistoricos);
