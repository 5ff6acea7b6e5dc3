// Carriers: the search by seven fields (case for case on both engines, a
// bad code keeps the list), the save's checks and audit, the copy into the
// shared branch database and the printed list of what the list holds.
#include "core/contexto.h"
#include "data/dataset.h"
#include "registries/TFoCadTranspor.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

enum Campo { Codigo, Nome, Contato, Cgc, Fone, Fax, Fantasia };

class Transportadoras : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        contexto().NomeFilialAtual = "MATRIZ";
        configTranspor(); // declares the tables
        teste::gravaLinha("Transpor", {{"Tr_Codigo", 1}, {"TR_NOME", "RODOVIA SUL"}, {"TR_CIDADE", "CANOAS"},
                                       {"TR_FONE1", "5133330000"}, {"TR_FAX", "5133331111"}, {"TR_CONTATO", "ANA"}});
        teste::gravaLinha("Transpor", {{"Tr_Codigo", 2}, {"TR_NOME", "rodovia norte"}, {"TR_FONE1", "5144440000"}});
        teste::gravaLinha("Transpor", {{"Tr_Codigo", 3}, {"TR_NOME", "EXPRESSO RODOVIA"}, {"Fantasia", "EXPRESSO"}});
    }

    std::unique_ptr<TransporLogica> abre()
    {
        auto l = std::make_unique<TransporLogica>();
        l->autorizaSenha = [](int codigo) { return codigo == 59; };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->FormPaint());
        return l;
    }

    static QList<int> codigos(DataSet& t)
    {
        QList<int> r;
        for (t.First(); !t.Eof(); t.Next())
            r << t["Tr_Codigo"].AsInteger();
        return r;
    }
};

TEST_P(Transportadoras, PesquisaDiferenciaCaixaECodigoInvalidoMantemALista)
{
    auto l = abre();
    struct Caso {
        Campo campo;
        QString texto;
        QList<int> achados;
    };
    const Caso casos[] = {
        {Nome, "RODOVIA", {1, 3}},   // not the lower-case one
        {Nome, "rodovia", {2}},
        {Nome, "%", {}},             // typed text is literal
        {Fone, "5144", {2}},
        {Fax, "1111", {1}},
        {Contato, "AN", {1}},
        {Fantasia, "EXP", {3}},
        {Codigo, "2", {2}},
        {Nome, "", {1, 2, 3}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_TRUE(l->pesquisaTransportadora(c.campo, c.texto));
        EXPECT_EQ(codigos(l->Tabela), c.achados);
    }
    ASSERT_TRUE(l->pesquisaTransportadora(Nome, "RODOVIA"));
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("'X1' is not a valid integer value").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l->pesquisaTransportadora(Codigo, "X1"));
    EXPECT_TRUE(l->Tabela.Active());
    EXPECT_EQ(codigos(l->Tabela), (QList<int>{1, 3}));

    // The printed list holds the rows found, with the page's number.
    const auto paginas = compoeRelatorio(relatorioTransportadoras(), &l->Tabela);
    ASSERT_EQ(paginas.size(), 1u);
    QStringList textos;
    for (const ItemPosto& p : paginas[0])
        textos << p.texto;
    EXPECT_TRUE(textos.contains("Página : 1"));
    EXPECT_TRUE(textos.contains("RODOVIA SUL"));
    EXPECT_TRUE(textos.contains("5133330000 - 5133331111"));
    EXPECT_TRUE(textos.contains("EXPRESSO RODOVIA"));
    EXPECT_FALSE(textos.contains("rodovia norte"));
}

TEST_P(Transportadoras, GravacaoExigeMunicipioEPaisAuditaECopiaNaBaseCompartilhada)
{
    contexto().FatModNf = 7;
    auto alvo = amb().outraConexao("Tirvel\\Filial");
    alvo->garanteTabela("Transpor");
    auto l = abre();
    EXPECT_EQ(l->codigoProposto(), 4);
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("4"));
    ASSERT_TRUE(l->BotaoIncluirClick());
    l->Tabela["TR_NOME"].SetAsString("NOVA");
    l->Tabela["TR_CGC"].SetAsString("12345678000199");
    roteiro.mensagem(Casa::texto("Preenchimento obrigatório do codigo de município!").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l->BotaoGravarClick());
    l->Tabela["CodMunic"].SetAsString("4304606");
    roteiro.mensagem(Casa::texto("Preenchimento obrigatório do codigo de pais!").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    l->Tabela["CodPais"].SetAsString("1058");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(alvo->escalar("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = 4").toString(), "NOVA");
    EXPECT_EQ(auditoria("FoCadTranspor"), QStringList{"I|Inclusão transportadora | 4 |NOVA|Cnpj12345678000199|Ie="});

    // A branch named apart: logged, not copied; a delete leaves the shared row.
    contexto().NomeFilialAtual = "DORVIBOLAGRE";
    ASSERT_TRUE(l->BotaoAlterarClick());
    l->Tabela["TR_NOME"].SetAsString("NOVA LTDA");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(alvo->escalar("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = 4").toString(), "NOVA");
    EXPECT_EQ(auditoria("FoCadTranspor").size(), 2);
    roteiro.mensagem(Casa::texto("Confirma eliminação desta transportadora ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(alvo->escalar("SELECT COUNT(*) FROM Transpor").toInt(), 1);
    EXPECT_EQ(auditoria("FoCadTranspor").last(), "X|Exclusão transportadora | 4 |NOVA LTDA|Cnpj12345678000199|Ie=");
}

// Restoring the grid's columns only says the screen must be closed; it
// stays open, and closing it no longer saves the columns.
TEST_P(Transportadoras, RestaurarColunasAvisaSemFecharATela)
{
    TFoCadTranspor tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    QApplication::processEvents();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Para concluir esta alteração, a tela deverá ser fechada!!!"), Botao::Ok);
    tela.ColunasdoGridRestaurarPadro1Click();
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(tela.isVisible());
    tela.close();
}

KRAV_NOS_DOIS_MOTORES(Transportadoras);

} // namespace
