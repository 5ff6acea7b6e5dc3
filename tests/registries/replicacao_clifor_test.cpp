// The copy of a saved client into other companies: the company it was
// saved into is never a target, whatever the spelling that names it; a
// company that does not exist is refused and not made; a settings file
// with bad entries copies the good ones and names the bad lines.
#include "core/contexto.h"
#include "data/sessao.h"
#include "registries/replicacao_clifor.h"
#include "clientes_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

class ReplicacaoClientesEmpresas : public teste::TesteClientes {
protected:
    void SetUp() override
    {
        TesteClientes::SetUp();
        gravaLinha("CLIFOR", {{"Filial", 1}, {"Cod_Clifor", 20}, {"NOME", "BRUNO"}, {"Ativo", true}});
        gravaLinha("CLIFOR2", {{"Filial", 1}, {"Cod_Clifor", 20}, {"Sexo", "M"}});
        amb().outraConexao("LOJA2")->garanteTabela(QStringLiteral("CLIFOR"));
        contexto().FatModNf = 500;
        contexto().LojaAtual = 1;
    }
    void escreveIni(const QByteArray& texto)
    {
        QFile ini(amb().pastaInstalacao() + "/ReplicaClientes.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(texto);
    }
    QString nomeEm(const QString& dir)
    {
        return amb().outraConexao(dir)->escalar("SELECT NOME FROM CLIFOR WHERE Filial = 1 AND Cod_Clifor = 20").toString();
    }
};

TEST_P(ReplicacaoClientesEmpresas, AEmpresaAtualNuncaEAlvoEmQualquerGrafia)
{
    const bool pg = GetParam() == Motor::PostgreSQL;
    // A link to the company's folder names it too (SQLite keeps a folder per company).
    if (!pg)
        ASSERT_TRUE(QFile::link(amb().pastaDados() + "/EMPRESA", amb().pastaDados() + "/ATALHO"));
    struct Caso {
        const char* alvos;     ///< Alvos= of the settings file ("" none)
        const char* lista;     ///< the company list's second entry ("" none)
        Motor so;              ///< the one engine where the spelling names it
        bool ambos = true;
    };
    const Caso casos[] = {
        {"EMPRESA|3, LOJA2|2", "", Motor::SQLite},
        {"LOJA2|2, ../EMPRESA|4", "", Motor::SQLite},
        {"LOJA2|2,", "", Motor::SQLite}, // a trailing comma is no target
        {"LOJA2|2, ,", "", Motor::SQLite},
        {"LOJA2|2", "./EMPRESA", Motor::SQLite},
        // a drive letter and a link: a folder; a schema keeps the letter
        {"C:\\EMPRESA\\|3, LOJA2|2", "", Motor::SQLite, false},
        {"ATALHO|3, LOJA2|2", "", Motor::SQLite, false},
        {"empresa|3, LOJA2|2", "", Motor::PostgreSQL, false},
        {"LOJA2|2, Empresa|3", "", Motor::PostgreSQL, false},
        {"LOJA2|2", "empresa", Motor::PostgreSQL, false},
    };
    for (const Caso& c : casos) {
        if (!c.ambos && c.so != GetParam())
            continue;
        SCOPED_TRACE(std::string(c.alvos) + " / " + c.lista);
        escreveIni(QByteArray("[500]\nAlvos=") + c.alvos + "\nTabelas=Clifor, Clifor2\n");
        Contexto& ctx = contexto();
        ctx.ClienteUnico = *c.lista != 0;
        ctx.QuantidadeEmpresas = ctx.ClienteUnico ? 2 : 0;
        ctx.TabelaEmpresas[0] = {"01", "EMPRESA", "Matriz"};
        ctx.TabelaEmpresas[1] = {"07", c.lista, "A mesma"};
        bancoEmpresa().executa("UPDATE CLIFOR SET NOME = ? WHERE Cod_Clifor = 20", {QString::fromLatin1(c.alvos)});
        EXPECT_EQ(replicaCliente(bancoEmpresa(), 20, "A"), QStringList());
        EXPECT_EQ(bancoEmpresa().escalar("SELECT NOME FROM CLIFOR WHERE Filial = 1 AND Cod_Clifor = 20").toString(), c.alvos);
        EXPECT_EQ(bancoEmpresa().escalar("SELECT Sexo FROM CLIFOR2 WHERE Filial = 1 AND Cod_Clifor = 20").toString(), "M");
        EXPECT_EQ(nomeEm("LOJA2"), c.alvos);
    }
}

TEST_P(ReplicacaoClientesEmpresas, EmpresaQueNaoExisteERecusadaENaoECriada)
{
    escreveIni("[500]\nAlvos=SUMIDA|2, LOJA2|3\n");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Cliente não replicado em SUMIDA:\rA empresa SUMIDA não existe"), Botao::Ok);
        EXPECT_EQ(replicaCliente(bancoEmpresa(), 20, "I"), QStringList({"SUMIDA"}));
    }
    EXPECT_FALSE(existeBancoDoDiretorio("SUMIDA"));
    EXPECT_EQ(nomeEm("LOJA2"), "BRUNO");
}

TEST_P(ReplicacaoClientesEmpresas, LinhasRuinsDoArquivoSaoNomeadasEAsBoasCopiadas)
{
    amb().outraConexao("LOJA3")->garanteTabela(QStringLiteral("CLIFOR"));
    escreveIni("; lojas\n[500]\nAlvos=LOJA2|2, LOJA9|x, LOJA3|3\nTabelas=Clifor, Xyz, Clifor2\nForaAte=muitos\n");
    const QStringList erros = replicacaoDaInstalacao(500).erros;
    ASSERT_EQ(erros.size(), 3) << erros.join('\n').toStdString();
    EXPECT_TRUE(erros[0].contains("linha 3: alvo \"LOJA9|x\"")) << erros[0].toStdString();
    EXPECT_TRUE(erros[1].contains("linha 4: a tabela \"Xyz\"")) << erros[1].toStdString();
    EXPECT_TRUE(erros[2].contains("linha 5: ForaAte \"muitos\"")) << erros[2].toStdString();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("ReplicaClientes.ini, linha 3"), Botao::Ok);
        EXPECT_EQ(replicaCliente(bancoEmpresa(), 20, "I"), QStringList({"ReplicaClientes.ini"}));
    }
    EXPECT_EQ(nomeEm("LOJA2"), "BRUNO");
    EXPECT_EQ(nomeEm("LOJA3"), "BRUNO");
    EXPECT_EQ(amb().outraConexao("LOJA3")->escalar("SELECT Sexo FROM CLIFOR2 WHERE Cod_Clifor = 20").toString(), "M");
    EXPECT_FALSE(existeBancoDoDiretorio("LOJA9"));

    // An empty list of tables copies nothing and says so.
    escreveIni("[500]\nAlvos=LOJA2|2\nTabelas= ,\n");
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("linha 3: nenhuma tabela"), Botao::Ok);
    EXPECT_EQ(replicaCliente(bancoEmpresa(), 20, "A"), QStringList({"ReplicaClientes.ini"}));
    EXPECT_EQ(nomeEm("LOJA2"), "BRUNO");
}

} // namespace

KRAV_NOS_DOIS_MOTORES(ReplicacaoClientesEmpresas);
