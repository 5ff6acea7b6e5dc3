// Sellers: the branch's proposal and list, the password kept as a hash of
// the text as typed, and the copies into the stores and the shared branch
// database.
#include "core/contexto.h"
#include "data/dataset.h"
#include "registries/TFoCadastroVendedores.h"
#include "services/hash_senha.h"
#include "services/usuarios.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "support/linhas_teste.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Vendedores : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        defineIteracoesHashSenha(1000);
        configVendedores(); // declares the tables
        teste::gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 5}, {"NOME_VENDE", "MATRIZ"}});
    }

    std::unique_ptr<VendedoresLogica> abre()
    {
        auto l = std::make_unique<VendedoresLogica>();
        l->autorizaSenha = [](int codigo) { return codigo == 33; };
        EXPECT_TRUE(l->FormShow());
        EXPECT_TRUE(l->FormPaint());
        return l;
    }

    static void inclui(VendedoresLogica& l, int codigo, const QString& nome, const QString& senha = {})
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString::number(codigo));
        ASSERT_TRUE(l.BotaoIncluirClick());
        l.Tabela["NOME_VENDE"].SetAsString(nome);
        l.Tabela["COMISSAO"].SetAsFloat(5);
        l.defineValor("EdSenha", senha);
    }

    QString senha(int filial, int codigo)
    {
        return banco().escalar("SELECT Senha FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?", {filial, codigo}).toString();
    }

    static QStringList vendedores(Banco& b)
    {
        QStringList r;
        QSqlQuery q = b.executa("SELECT Filial, Cod_Vende, NOME_VENDE FROM Vendedor ORDER BY Filial, Cod_Vende");
        while (q.next())
            r << q.value(0).toString() + "/" + q.value(1).toString() + "=" + q.value(2).toString();
        return r;
    }
};

TEST_P(Vendedores, PropostaDaFilialSenhaComoDigitadaEBuscaPorNome)
{
    contexto().FilialAtual = 2;
    auto l = abre();
    EXPECT_EQ(l->Tabela.RecordCount(), 0); // only the branch's sellers
    EXPECT_EQ(l->codigoProposto(), 1);
    inclui(*l, 5, "Ana Souza", "Ab1");
    ASSERT_TRUE(l->BotaoGravarClick());
    const QString hash = senha(2, 5);
    EXPECT_TRUE(ConfereSenha(hash, "Ab1", FormaSenha::Exata));
    EXPECT_FALSE(ConfereSenha(hash, "AB1", FormaSenha::Exata));
    EXPECT_EQ(auditoria("FoCadastroVendedores"), QStringList{"I|Inclusão de Vendedor |Filial 2 |Nome Ana Souza |Com 5 |Banco "});
    EXPECT_EQ(l->codigoProposto(), 6);

    // An empty password edit keeps the stored hash.
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->valor("EdSenha").toString(), "");
    l->Tabela["NOME_VENDE"].SetAsString("Ana S. Lima");
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(senha(2, 5), hash);

    inclui(*l, 7, "Bruno");
    ASSERT_TRUE(l->BotaoGravarClick());
    l->mudaOrdem(1);
    ASSERT_TRUE(l->pesquisa("ana"));
    EXPECT_EQ(l->Tabela["Cod_Vende"].AsInteger(), 5);

    // An answer that is no number is told back with the answer itself.
    DialogosRoteiro roteiro;
    roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), QString("8a"));
    roteiro.mensagem(Casa::texto("Codigo invalido:8a"), Botao::Ok);
    EXPECT_FALSE(l->BotaoIncluirClick());
    EXPECT_FALSE(l->editando());
}

// The search bar: one edit per order; entering one empties both and lists
// in its order, typing moves the list (the name in either case).
TEST_P(Vendedores, BarraDePesquisaPorCodigoEPorNome)
{
    teste::gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 2}, {"NOME_VENDE", "ZECA"}});
    teste::gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 9}, {"NOME_VENDE", "BRUNO"}});
    TFoCadastroVendedores tela;
    tela.logica().autorizaSenha = [](int) { return true; };
    tela.show();
    ASSERT_EQ(tela.EdsPesquisa.size(), 2);
    EXPECT_EQ(tela.ComboOrdem, nullptr);
    QLineEdit* codigo = tela.EdsPesquisa[0];
    QLineEdit* nome = tela.EdsPesquisa[1];
    const auto entra = [](QLineEdit* e) {
        QFocusEvent foco(QEvent::FocusIn);
        QApplication::sendEvent(e, &foco);
    };
    const auto digita = [](QLineEdit* e, const QString& t) {
        e->setText(t);
        emit e->textEdited(t);
    };
    CadastroLogica& l = tela.logica();
    entra(codigo);
    digita(codigo, "9");
    EXPECT_EQ(l.Tabela["NOME_VENDE"].AsString(), "BRUNO");
    entra(nome);
    EXPECT_TRUE(codigo->text().isEmpty());
    EXPECT_EQ(l.ordem(), 1);
    digita(nome, "ze");
    EXPECT_EQ(l.Tabela["Cod_Vende"].AsInteger(), 2);
    entra(codigo);
    EXPECT_TRUE(nome->text().isEmpty());
    EXPECT_EQ(l.ordem(), 0);
    digita(codigo, "5");
    EXPECT_EQ(l.Tabela["NOME_VENDE"].AsString(), "MATRIZ");
    tela.close();
}

TEST_P(Vendedores, CopiasDaFilial1NasLojasEFalhaAvisada)
{
    Contexto& c = contexto();
    c.FatModNf = 51;
    c.LojaAtual = 3;
    c.FilialAtual = 2;
    const QStringList lojas = DiretoriosLojasUsuarios();
    for (const QString& dir : lojas)
        amb().outraConexao(dir)->garanteTabela("Vendedor");
    auto loja1 = amb().outraConexao(lojas.first());
    loja1->executa("INSERT INTO Vendedor (Filial, Cod_Vende, NOME_VENDE) VALUES (1, 5, 'ANTIGO'), (1, 6, 'OUTRO')");

    // Saving branch 2's seller 5 copies branch 1's seller 5.
    auto l = abre();
    inclui(*l, 5, "FILIAL 2");
    ASSERT_TRUE(l->BotaoGravarClick());
    for (const QString& dir : lojas) {
        SCOPED_TRACE(dir.toStdString());
        auto loja = amb().outraConexao(dir);
        EXPECT_EQ(vendedores(*loja).filter("/5=").join(","), "1/5=MATRIZ");
    }
    EXPECT_TRUE(vendedores(*loja1).contains("1/6=OUTRO"));

    // Deleting takes branch 1's seller of that code out of the stores.
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste vendedor ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(vendedores(*loja1), QStringList{"1/6=OUTRO"});
    EXPECT_EQ(auditoria("FoCadastroVendedores").last(), "X|Exclusão de Vendedor |Filial 2 |Nome FILIAL 2 |Com 5 |Banco ");

    // A store without its database stops the copy; the local save stays.
    c.LojaAtual = 1;
    c.FilialAtual = 1;
    l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Vende", 5));
    ASSERT_TRUE(l->BotaoAlterarClick());
    l->Tabela["NOME_VENDE"].SetAsString("MATRIZ NOVA");
    // Stores 2 and 4.. hold the table; store 3 (the old current one) has no database.
    roteiro.mensagem(Casa::contem("Banco de dados da loja não encontrado").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(vendedores(banco()), QStringList{"1/5=MATRIZ NOVA"});
    EXPECT_EQ(vendedores(*amb().outraConexao(DiretoriosLojasUsuarios().at(0))).filter("/5=").join(","), "1/5=MATRIZ NOVA");
}

TEST_P(Vendedores, BaseCompartilhadaNaoPerdeOVendedorExcluido)
{
    contexto().FatModNf = 7;
    auto alvo = amb().outraConexao("Tirvel\\Filial");
    alvo->garanteTabela("Vendedor");
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Vende", 5));
    ASSERT_TRUE(l->BotaoAlterarClick());
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(vendedores(*alvo), QStringList{"1/5=MATRIZ"});
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste vendedor ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(vendedores(*alvo), QStringList{"1/5=MATRIZ"});
}

// The row is held before "Confirma...": one another station edits is met
// with the lock's question, never confirmed and then refused; "Não" gives
// the lock back.
TEST_P(Vendedores, ExclusaoTravaALinhaAntesDaPergunta)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.Locate("Cod_Vende", 5));
    const Casa bloqueado = Casa::texto("Existe outro usuário alterando este registro");
    const Casa pergunta = Casa::texto("Confirma eliminação deste vendedor ?");
    {
        teste::OutraEstacao outra({"trava", "EMPRESA", "Vendedor", "1", "5"});
        DialogosRoteiro roteiro;
        roteiro.mensagem(bloqueado, Botao::Cancelar);
        EXPECT_FALSE(l->BotaoExcluirClick());
        outra.libera();
        roteiro.mensagem(pergunta, Botao::Nao);
        EXPECT_FALSE(l->BotaoExcluirClick());
    }
    EXPECT_EQ(l->Tabela.State(), dsBrowse);
    {
        teste::OutraEstacao outra({"trava", "EMPRESA", "Vendedor", "1", "5"}); // free again
        outra.libera();
    }
    DialogosRoteiro roteiro;
    roteiro.mensagem(pergunta, Botao::Sim);
    EXPECT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Vendedor WHERE Cod_Vende = 5").toInt(), 0);
}

KRAV_NOS_DOIS_MOTORES(Vendedores);

} // namespace
