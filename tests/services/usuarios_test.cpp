/*
 * Drives the user register through inclusion, change and deletion without its window, calling the
 * methods the form would call. Gravar validates the input, stores the row with a hashed password
 * and, depending on context and parameters, also copies it to the stores' banks and creates a
 * group for the user. The tests look at each bank directly by SQL instead of trusting the
 * register's own table. Context, parameters and the permissions bank are global, so each must be
 * set before the save and restored afterwards.
 */
#include "core/contexto.h"
#include "data/sessao.h"
#include "services/hash_senha.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/usuarios.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QFile>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

using Falha = CadastroUsuarios::Falha;

class Usuarios : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        // Each new password saved below is hashed, so this count decides how much time the tests
        // spend on it.
        defineIteracoesHashSenha(1000);
        banco();
        // The branch ends up in the user's group row and OPER in the system log, and both are
        // checked below.
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = QStringLiteral("OPER");
    }
    void TearDown() override
    {
        // Tests switch on GruposIgualUsuario, and a cached value would carry over to the next
        // test.
        LiberaCacheParametros();
        reiniciaContexto();
        TesteMotores::TearDown();
    }
    QString senhaGuardada(Banco& b, const QString& codigo)
    {
        return b.escalar("SELECT Senha FROM Usuarios WHERE Codigo = ?", {codigo}).toString();
    }
    int conta(Banco& b, const QString& sql, const QVariantList& v = {}) { return b.escalar(sql, v).toInt(); }
};

TEST_P(Usuarios, IncluiAlteraETrocaASenha)
{
    CadastroUsuarios cad;
    cad.FormShow();
    // Showing the form writes one access entry to the log table, whose name is derived from the
    // current date.
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM " + TabelaLogSistema(QDate::currentDate())
                                 + " WHERE Janela = 'foCadUsuarios' AND Acao = 'A' AND Usuario = 'OPER'"),
              1);

    ASSERT_TRUE(cad.Incluir());
    EXPECT_EQ(cad.modo, "I");
    EXPECT_EQ(cad.tbUsu["Nivel"].AsString(), "USU");
    // Blanks inside the code are removed as well, but the letters keep their case here; the row is
    // later found in capitals.
    const QString codigo = CadastroUsuarios::CodigoSemBrancos(" a n a ");
    EXPECT_EQ(codigo, "ana");
    EXPECT_FALSE(cad.CodigoExistente(codigo));
    // Leaving the code for an empty name proposes the code as the name. It is cleared again so
    // that the missing name can be tested.
    cad.NomeAoEntrar(codigo);
    EXPECT_EQ(cad.tbUsu["Nome"].AsString(), "ana");
    cad.tbUsu["Nome"].Clear();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Favor informar o CODIGO...").tipo(TipoMensagem::Erro), Botao::Ok)
            .mensagem(Casa::texto("Favor informar o NOME...").tipo(TipoMensagem::Erro), Botao::Ok)
            .mensagem(Casa::texto("Favor informar a SENHA...").tipo(TipoMensagem::Erro), Botao::Ok)
            .mensagem(Casa::texto("Confirmação diferente da senha!"), Botao::Ok);
        // The checks run in the order code, name, password, confirmation and stop at the first
        // failure. The name is missing here too, yet only the code is reported, because a code of
        // blanks counts as empty.
        EXPECT_EQ(cad.Gravar("  ", "abc", "abc"), Falha::Codigo);
        EXPECT_EQ(cad.Gravar(codigo, "abc", "abc"), Falha::Nome);
        cad.tbUsu["Nome"].SetAsString("Ana");
        EXPECT_EQ(cad.Gravar(codigo, "", ""), Falha::Senha);
        EXPECT_EQ(cad.Gravar(codigo, "abc", "abd"), Falha::Confirmacao);
    }
    EXPECT_EQ(cad.tbUsu.State(), dsInsert);
    // A refused save leaves the insertion open, so the same record can now be completed. Password
    // and confirmation differ only in case, which is accepted.
    EXPECT_EQ(cad.Gravar(" a n a", "abc", "ABC"), Falha::Nenhuma);
    EXPECT_TRUE(cad.modo.isEmpty());
    const QString primeira = senhaGuardada(banco(), "ANA");
    EXPECT_TRUE(ConfereSenha(primeira, "Abc", FormaSenha::Usuario));

    // Another include with the same code in another case is refused when
    // the code is left; cancelling leaves nothing.
    ASSERT_TRUE(cad.Incluir());
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Usuário já existente!"), Botao::Ok);
        EXPECT_TRUE(cad.CodigoExistente("Ana"));
    }
    cad.Cancelar();
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM Usuarios"), 1);

    // Altering without touching the password edits keeps the password.
    ASSERT_TRUE(cad.tbUsu.Locate("Codigo", "ANA"));
    ASSERT_TRUE(cad.Alterar());
    cad.tbUsu["Nome"].SetAsString("Ana Maria");
    // In a change, an empty password means keep the old one; during inclusion the same input was
    // refused. The stored text must stay identical, not merely match the same password.
    EXPECT_EQ(cad.Gravar("ANA", "", ""), Falha::Nenhuma);
    EXPECT_EQ(senhaGuardada(banco(), "ANA"), primeira);
    EXPECT_EQ(banco().escalar("SELECT Nome FROM Usuarios WHERE Codigo = 'ANA'").toString(), "Ana Maria");

    ASSERT_TRUE(cad.Alterar());
    EXPECT_EQ(cad.Gravar("ANA", "nova", "NOVA"), Falha::Nenhuma);
    // The new password matches in any mix of case, and the old one must stop working.
    EXPECT_TRUE(ConfereSenha(senhaGuardada(banco(), "ANA"), "NoVa", FormaSenha::Usuario));
    EXPECT_FALSE(ConfereSenha(senhaGuardada(banco(), "ANA"), "abc", FormaSenha::Usuario));
}

TEST_P(Usuarios, CopiasNasLojasEGrupoProprio)
{
    Contexto& c = contexto();
    c.FatModNf = 51;
    // The current store is left out of the list, so being store 3 gives six folders without
    // Loja03.
    c.LojaAtual = 3;
    c.LoginExterno = true;
    // The stores' folders come from the installation, not the company list.
    const QStringList lojas = {"Tirvel\\Loja01", "Tirvel\\Loja02", "Tirvel\\Loja04",
                               "Tirvel\\Loja05", "Tirvel\\Loja06", "Tirvel\\Loja07"};
    EXPECT_EQ(DiretoriosLojasUsuarios(), lojas);
    // A different FatModNf changes the parent folder of the stores. It is set back below because
    // the copies go to the folders in lojas.
    c.FatModNf = 167;
    EXPECT_EQ(DiretoriosLojasUsuarios().first(), "Tirvel\\Sipelu\\Loja01");
    c.FatModNf = 51;
    GravaParametro(banco(), "1", "GruposIgualUsuario", 1, true, 0, QString());
    defineTabelasUsuarios();
    // Each store needs its bank beforehand, since saving reports a missing one and does not create
    // it.
    for (const QString& dir : lojas)
        amb().outraConexao(dir)->garanteTabela("Usuarios");

    // Store 2 holds an older row of the same user, in another case.
    std::unique_ptr<Banco> loja2 = amb().outraConexao("Tirvel\\Loja02");
    loja2->garanteTabela("Usuarios");
    // The copy has to recognise "ze" as ZE and replace this row; adding a second one would fail
    // the check for a single row below.
    loja2->executa("INSERT INTO Usuarios (Codigo, Nome) VALUES ('ze', 'Antigo')");

    CadastroUsuarios cad;
    cad.FormShow();
    ASSERT_TRUE(cad.Incluir());
    cad.tbUsu["Nome"].SetAsString("José");
    cad.tbUsu["Nivel"].SetAsString("ADM");
    ASSERT_EQ(cad.Gravar("ze", "pw", "pw"), Falha::Nenhuma);
    // The stores must hold the very same stored text as the local bank, so that one password works
    // everywhere.
    const QString hash = senhaGuardada(banco(), "ZE");

    for (const QString& dir : lojas) {
        SCOPED_TRACE(dir.toStdString());
        std::unique_ptr<Banco> loja = amb().outraConexao(dir);
        QSqlQuery q = loja->executa("SELECT Codigo, Nome, Senha, Nivel FROM Usuarios");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "ZE");
        EXPECT_EQ(q.value(1).toString(), "José");
        EXPECT_EQ(q.value(2).toString(), hash);
        EXPECT_EQ(q.value(3).toString(), "ADM");
        EXPECT_FALSE(q.next());
    }
    // With the parameter on, the user gets an active group that bears the user's own code and
    // name, and becomes a member of it in the current branch.
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GruposUsuarios WHERE CodigoGrupo = 'ZE' AND DescGrupo = 'José' "
                             "AND Ativo = 'S'"),
              1);
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GruposPorUsuario WHERE CodFilGrupo = 1 AND CodGrupo = 'ZE' "
                             "AND CodUsuario = 'ZE'"),
              1);

    // Saving again adds no second group row.
    ASSERT_TRUE(cad.Alterar());
    ASSERT_EQ(cad.Gravar("ZE", "", ""), Falha::Nenhuma);
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GruposPorUsuario"), 1);

    banco().garanteTabela("UsuariosPorEmpresa");
    // Two rows belong to ZE and one to ANA, so exactly one must remain after the deletion.
    banco().executa("INSERT INTO UsuariosPorEmpresa (usuario) VALUES ('ZE'), ('ZE'), ('ANA')");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma exclusão deste usuário ?"), Botao::Nao)
            .mensagem(Casa::texto("Confirma exclusão deste usuário ?"), Botao::Sim);
        // Answering No must leave even the copies alone, which is checked in store 1 before the
        // second call deletes everything.
        EXPECT_FALSE(cad.Excluir());
        EXPECT_EQ(conta(*amb().outraConexao("Tirvel\\Loja01"), "SELECT COUNT(*) FROM Usuarios"), 1);
        EXPECT_TRUE(cad.Excluir());
    }
    for (const QString& dir : lojas)
        EXPECT_EQ(conta(*amb().outraConexao(dir), "SELECT COUNT(*) FROM Usuarios"), 0) << dir.toStdString();
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM Usuarios"), 0);
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GruposUsuarios"), 0);
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GruposPorUsuario"), 0);
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM UsuariosPorEmpresa"), 1);
}

TEST_P(Usuarios, LojaSemBancoAvisadaENuncaCriada)
{
    Contexto& c = contexto();
    c.FatModNf = 51;
    c.LojaAtual = 1;
    // The installation's own store folder; store 2 is there, store 3 is not.
    {
        QFile ini(amb().pastaInstalacao() + "/ConfigTirvel.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The configured text is followed by the bare store number, so store 2 becomes
        // "Rede\Filial2" and not "Filial02".
        ini.write("[LojasUsuarios]\r\nPasta=Rede\\Filial\r\n");
    }
    defineTabelasUsuarios();
    amb().outraConexao("Rede\\Filial2")->garanteTabela("Usuarios");
    CadastroUsuarios cad;
    cad.FormShow();
    ASSERT_TRUE(cad.Incluir());
    cad.tbUsu["Nome"].SetAsString("Bia");
    DialogosRoteiro roteiro;
    // A store that cannot be reached is reported, but it neither undoes the local save nor stops
    // the copy to store 2.
    roteiro.mensagem(Casa::contem("Banco de dados da loja não encontrado: ").tipo(TipoMensagem::Erro), Botao::Ok);
    EXPECT_EQ(cad.Gravar("BIA", "pw", "pw"), Falha::Nenhuma); // the local row stays saved
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM Usuarios WHERE Codigo = 'BIA'"), 1);
    EXPECT_EQ(conta(*amb().outraConexao("Rede\\Filial2"), "SELECT COUNT(*) FROM Usuarios"), 1);
    EXPECT_FALSE(existeBancoDoDiretorio("Rede\\Filial3"));
    // Confirms that the warning was really shown and not just allowed.
    EXPECT_EQ(roteiro.pendentes(), 0);
}

TEST_P(Usuarios, InicioPeloLancadorGravaNoBancoDosDireitos)
{
    Contexto& c = contexto();
    c.LoginExterno = true;
    GravaParametro(banco(), "1", "GruposIgualUsuario", 1, true, 0, QString());
    std::unique_ptr<Banco> login = amb().outraConexao("LOGIN");
    defineBancoPermissoes(login.get());
    // Resets the global pointer even when an ASSERT leaves the test early. It is declared after
    // login and so destroyed before it, which keeps the pointer from outliving the connection.
    struct Volta {
        ~Volta() { defineBancoPermissoes(nullptr); }
    } volta;

    CadastroUsuarios cad;
    cad.FormShow();
    ASSERT_TRUE(cad.Incluir());
    cad.tbUsu["Nome"].SetAsString("Caio");
    ASSERT_EQ(cad.Gravar("CAIO", "pw", "pw"), Falha::Nenhuma);
    // User, group and membership must all go to the bank that holds the rights, although the
    // parameter that asks for the group was saved in the company's bank.
    EXPECT_EQ(conta(*login, "SELECT COUNT(*) FROM Usuarios WHERE Codigo = 'CAIO'"), 1);
    EXPECT_EQ(conta(*login, "SELECT COUNT(*) FROM GruposUsuarios WHERE CodigoGrupo = 'CAIO'"), 1);
    EXPECT_EQ(conta(*login, "SELECT COUNT(*) FROM GruposPorUsuario WHERE CodUsuario = 'CAIO'"), 1);
    // The table may not exist in the company's bank, and the count that proves no user was written
    // there needs one to read.
    banco().garanteTabela("Usuarios");
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM Usuarios"), 0);
}

KRAV_NOS_DOIS_MOTORES(Usuarios);

} // namespace
