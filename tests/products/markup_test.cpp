/*
 * Runs the markup registry against a test database, first through MarkupLogica without a window,
 * then through the TfoCadMarkup form. A row goes through BotaoIncluirClick or BotaoAlterarClick,
 * then field changes, then BotaoGravarClick, and the results are read back by SQL or from the
 * logic's own Tabela.
 */
#include "products/TfoCadMarkup.h"

#include "core/contexto.h"
#include "data/sessao.h"
#include "products/tabelas_produtos.h"
#include "estoque_fixture.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QLineEdit>

using namespace krav;

namespace {

class Markup : public krav::teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasProdutos();
        // Another branch's markups do not count for this branch's codes.
        teste::gravaLinha("Markup", {{"Filial", 2}, {"Codigo_Markup", 7}, {"Descricao", "OUTRA"}});
    }
};

TEST_P(Markup, CodigoDaFilialMaiusculasEDatas)
{
    MarkupLogica l;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoIncluirClick());
    // Branch 2 already holds code 7, so a numbering that ignored the branch would propose 8 here.
    EXPECT_EQ(l.Tabela["Codigo_Markup"].AsInteger(), 1);
    l.Tabela["Descricao"].SetAsString("varejo");
    ASSERT_TRUE(l.BotaoGravarClick());
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela["Codigo_Markup"].AsInteger(), 2);
    l.Tabela["Codigo_Markup"].SetAsInteger(10); // the proposal may be typed over
    l.Tabela["Descricao"].SetAsString("atacado");
    ASSERT_TRUE(l.BotaoGravarClick());
    // The next code is the branch's highest plus one, 10 + 1 = 11, not one more than the number of
    // rows.
    EXPECT_EQ(l.proximoCodigo(), 11);

    // An old row edited today keeps its creation date.
    banco().executa("UPDATE Markup SET DtCadastro = ?, DtManutencao = ? WHERE Filial = 1 AND Codigo_Markup = 1",
                    {banco().paraMotor(QDate(2020, 1, 2), TipoCampo::Date), banco().paraMotor(QDate(2020, 1, 2), TipoCampo::Date)});
    // The UPDATE above went straight to the database, so the open table must reload before the
    // edit starts from the old dates.
    l.Tabela.Refresh();
    ASSERT_TRUE(l.Tabela.Locate("Filial;Codigo_Markup", {1, 1}));
    ASSERT_TRUE(l.BotaoAlterarClick());
    ASSERT_TRUE(l.BotaoGravarClick());
    QSqlQuery q = banco().executa("SELECT Descricao, DtCadastro, DtManutencao FROM Markup WHERE Filial = 1 AND Codigo_Markup = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "VAREJO");
    EXPECT_EQ(Banco::doMotor(q.value(1), TipoCampo::Date).toDate(), QDate(2020, 1, 2));
    EXPECT_EQ(Banco::doMotor(q.value(2), TipoCampo::Date).toDate(), QDate::currentDate());

    // The description order finds the first that begins with the text, in any case.
    l.mudaOrdem(1);
    // ATACADO sorts before VAREJO, so landing on code 1 takes a real search and not just the first
    // row.
    ASSERT_TRUE(l.pesquisa("var"));
    EXPECT_EQ(l.Tabela["Codigo_Markup"].AsInteger(), 1);
}

TEST_P(Markup, TelaMostraOsCamposCalculadosSemEdicao)
{
    TfoCadMarkup tela;
    ASSERT_NE(tela.controle("DbeDescricao"), nullptr);
    for (const char* nome : {"DbeIcmsEntrada", "DbePis", "DbeDtCadastro"}) {
        auto* e = qobject_cast<QLineEdit*>(tela.controle(nome));
        ASSERT_NE(e, nullptr) << nome;
        // Either state will do, since both keep the user from typing.
        EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << nome;
    }
}

KRAV_NOS_DOIS_MOTORES(Markup);

} // namespace
