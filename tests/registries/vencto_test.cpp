// Payment terms: the proposal, the checks and audit rows of a save, and
// the copy into the branch database the companies of one installation share.
#include "core/contexto.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "registries/TFoCadVencto.h"
#include "registries/replicacao_cadastros.h"
#include "services/log_sistema.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

const QString kCompartilhada = QStringLiteral("Tirvel\\Filial");

class Vencimentos : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        contexto().NomeFilialAtual = "MATRIZ";
        registraTabelasMovPed();
        teste::gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 3}, {"Descricao", "30 DIAS"}});
        teste::gravaLinha("Vencto", {{"Filial", 2}, {"Vct_Codigo", 8}, {"Descricao", "FILIAL 2"}, {"VCT_VENC1", 10}});
    }

    std::unique_ptr<VenctoLogica> abre()
    {
        auto l = std::make_unique<VenctoLogica>();
        l->autorizaSenha = [](int codigo) { return codigo == 60; };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->FormPaint());
        return l;
    }

    // Includes `codigo` (the prompt answered) with a description and two instalments.
    static void inclui(VenctoLogica& l, int codigo, const QString& descricao)
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString::number(codigo));
        ASSERT_TRUE(l.BotaoIncluirClick());
        l.Tabela["Descricao"].SetAsString(descricao);
        l.Tabela["VCT_VENC1"].SetAsInteger(30);
        l.Tabela["VCT_PERC1"].SetAsFloat(50);
        l.Tabela["VCT_VENC12"].SetAsInteger(60);
        l.Tabela["VCT_PERC12"].SetAsFloat(50);
    }

    static QStringList linhas(Banco& b, const QString& sql)
    {
        QStringList r;
        QSqlQuery q = b.executa(sql);
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('=') + q.value(2).toString();
        return r;
    }

    std::unique_ptr<Banco> compartilhada()
    {
        auto b = amb().outraConexao(kCompartilhada);
        b->garanteTabela(QStringLiteral("Vencto"));
        return b;
    }
};

TEST_P(Vencimentos, PropostaDaTabelaInteiraDescricaoObrigatoriaEDuasLinhasDeAuditoria)
{
    auto l = abre();
    EXPECT_EQ(l->Tabela.RecordCount(), 2); // every branch's terms
    // The last row is branch 2's: its code plus 1, for branch 1 too.
    EXPECT_EQ(l->codigoProposto(), 9);
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("3"));
    roteiro.mensagem(Casa::texto("Vencimento ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());

    // Branch 2's code 8 is free for branch 1.
    inclui(*l, 8, QString());
    roteiro.mensagem(Casa::texto("Favor informar descrição para este vencimento!").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    EXPECT_TRUE(auditoria("FoCadVencto").isEmpty());
    const QString longa = QString("A VISTA E A PRAZO EM DUAS VEZES IGUAIS").leftJustified(40, '.');
    l->Tabela["Descricao"].SetAsString(longa);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT Descricao FROM Vencto WHERE Filial = 1 AND Vct_Codigo = 8").toString(), longa);
    EXPECT_EQ(auditoria("FoCadVencto"), (QStringList{"I|Inclusao de Vencimento " + longa + " Dias: 30-----------60",
                                        "I|Inclusao de Vencimento " + longa + " Dias: 50-----------50"}));
}

TEST_P(Vencimentos, CopiaNaBaseCompartilhadaDaFilial)
{
    contexto().FatModNf = 7;
    // The shared database holds an older term 8 and another term.
    auto alvo = compartilhada();
    alvo->executa("INSERT INTO Vencto (Filial, Vct_Codigo, Descricao) VALUES (5, 8, 'ANTIGO'), (1, 4, 'OUTRO')");
    auto l = abre();
    inclui(*l, 8, "DOIS PAGAMENTOS");
    ASSERT_TRUE(l->BotaoGravarClick());
    // Every branch's term 8 replaces the shared ones.
    EXPECT_EQ(linhas(*alvo, "SELECT Filial, Vct_Codigo, Descricao FROM Vencto ORDER BY Filial, Vct_Codigo"),
              (QStringList{"1/4=OUTRO", "1/8=DOIS PAGAMENTOS", "2/8=FILIAL 2"}));

    // A delete is not repeated there.
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste vencimento ?"), Botao::Sim);
    ASSERT_TRUE(l->Tabela.Locate("Filial;Vct_Codigo", QVariantList{1, 8}));
    ASSERT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(alvo->escalar("SELECT COUNT(*) FROM Vencto WHERE Vct_Codigo = 8").toInt(), 2);
    EXPECT_EQ(auditoria("FoCadVencto").size(), 2); // no audit row for a delete

    // A branch named apart keeps its terms to itself.
    contexto().NomeFilialAtual = "LOJA DORVIBOLAGRE";
    EXPECT_TRUE(DestinoFilialCompartilhada().isEmpty());
    inclui(*l, 11, "SO AQUI");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(alvo->escalar("SELECT COUNT(*) FROM Vencto WHERE Vct_Codigo = 11").toInt(), 0);
}

TEST_P(Vencimentos, FalhaDaCopiaAvisadaEGravacaoLocalMantida)
{
    contexto().FatModNf = 7;
    {
        // The installation names its own shared folder, which has no database.
        QFile ini(amb().pastaInstalacao() + "/ConfigTirvel.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[FilialCompartilhada]\r\nPasta=Rede\\Filiais\r\n");
    }
    EXPECT_EQ(DestinoFilialCompartilhada(), QStringList{"Rede\\Filiais"});
    auto l = abre();
    inclui(*l, 12, "SEM COPIA");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Banco de dados da loja não encontrado").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_FALSE(l->editando());
    EXPECT_EQ(banco().escalar("SELECT Descricao FROM Vencto WHERE Filial = 1 AND Vct_Codigo = 12").toString(), "SEM COPIA");
}

TEST_P(Vencimentos, Senha60RecusadaNaPrimeiraPinturaFecha)
{
    VenctoLogica l;
    l.autorizaSenha = [](int) { return false; };
    ASSERT_TRUE(l.FormShow());
    EXPECT_FALSE(l.FormPaint());
    EXPECT_FALSE(l.BotaoIncluirClick());
    EXPECT_FALSE(l.Tabela.Active());
}

TEST_P(Vencimentos, BaseAntigaRecebeADescricaoLarga)
{
    // A database made when the description held 20 characters.
    auto velha = amb().outraConexao("VELHA");
    velha->executa(velha->sqlite() ? "CREATE TABLE Vencto (Filial INTEGER NOT NULL, Vct_Codigo INTEGER NOT NULL, "
                                     "Descricao TEXT, PRIMARY KEY (Filial, Vct_Codigo))"
                                   : "CREATE TABLE Vencto (Filial SMALLINT NOT NULL, Vct_Codigo SMALLINT NOT NULL, "
                                     "Descricao VARCHAR(20) COLLATE \"C\", PRIMARY KEY (Filial, Vct_Codigo))");
    velha->garanteTabela(QStringLiteral("Vencto"));
    const QString longa = QString(40, 'X');
    velha->executa("INSERT INTO Vencto (Filial, Vct_Codigo, Descricao, VCT_PDESC) VALUES (1, 1, ?, 2.5)", {longa});
    EXPECT_EQ(velha->escalar("SELECT Descricao FROM Vencto").toString(), longa);
}

KRAV_NOS_DOIS_MOTORES(Vencimentos);

} // namespace
