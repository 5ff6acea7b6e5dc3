/*
 * Runs AutorizaSenhaFuncao against password rows and users stored by the fixture, with scripted
 * dialogs standing in for the person at the keyboard. Each test queues the expected prompts and
 * messages in a DialogosRoteiro, calls the function, then checks its result, the user held in the
 * shared context and the month's log table. The log texts are filled before most calls, because
 * the function is expected to empty them whether it accepts or refuses. Context and database are
 * shared state, so SetUp and TearDown bracket every test.
 */
#include "core/contexto.h"
#include "data/sessao.h"
#include "services/hash_senha.h"
#include "services/senhas.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "ui/TFormSenha.h"

#include <QFrame>
#include <QLineEdit>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Senhas : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        // The count is set before op and usu below make the first hash.
        defineIteracoesHashSenha(1000);
        registraTFormSenha();
        defineTabelasSenhas();
        Banco& b = banco();
        b.garanteTabela(QStringLiteral("Acesso"));
        b.garanteTabela(QStringLiteral("Usuarios"));
        // The two forms compare differently, as the cases below show: an Operacao password ignores
        // letter case and surrounding blanks (" abc " matches ABC), while a Usuario password
        // ignores case but not a trailing blank ("xY" matches Xy, "xY " does not).
        const auto op = [](const char* s) { return HashSenha(QString::fromUtf8(s), FormaSenha::Operacao); };
        const auto usu = [](const char* s) { return HashSenha(QString::fromUtf8(s), FormaSenha::Usuario); };
        // Values follow the column order of the INSERT below; the last one tells whether the
        // prompt also asks for a user, and the lower-case "s" of code 0 counts as yes.
        const QVariantList acessos[] = {
            {1, 37, op("ABC"), "Confirma filial", "N"},
            {1, 10, op("UM"), "Cancela cupom", "N"},   // the lowest branch's row serves every branch
            {2, 10, op("DOIS"), "Cancela cupom", "N"},
            {2, 11, op("ONZE"), "Preço abaixo", "N"},  // only in branch 2: asked in branch 1 too
            {3, 11, op("TRES"), "Preço abaixo", "N"},
            {1, 5, QStringLiteral("   "), "Livre", "S"},
            {2, 0, op("TROCA"), "Troca de usuario e mais um texto comprido", "s"},
            {1, 20, QStringLiteral(" xyz"), "Senha antiga", "N"},  // stored in clear by an older installation
        };
        for (const QVariantList& a : acessos)
            b.executa("INSERT INTO Acesso (FILIAL, CODIGO, CONTEUDO, DESCRICAO, Inf_Usuario) VALUES (?, ?, ?, ?, ?)", a);
        const QVariantList usuarios[] = {
            {"ANA", usu("Xy"), "ADM", "S"},
            {"ZE", usu("pw"), "SUP", "N"},
            {"BIA", QStringLiteral("bia1"), "USU", QVariant()},  // clear, and no active flag
        };
        for (const QVariantList& u : usuarios)
            b.executa("INSERT INTO Usuarios (Codigo, Senha, Nivel, Ativo) VALUES (?, ?, ?, ?)", u);
        // OPER and USU differ from the code and level of ANA, so a test can tell a changed user
        // from one left alone.
        Contexto& c = contexto();
        c.FilialAtual = 2;
        c.UsuarioAtual = QStringLiteral("OPER");
        c.NivelUsuario = QStringLiteral("USU");
    }
    void TearDown() override
    {
        // Tests change the context, such as FilialAtual or FatModNf, and do not put it back
        // themselves, so it is reset here, before the base class tears down.
        liberaFormSenha();
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    // Answers the prompt as a user would: types into its edits and presses
    // OK (or closes it).
    static DialogosRoteiro::RespostaDialogo digita(QString senha, QString usuario = {}, QString senhaUsu = {},
                                                   int resultado = QDialog::Accepted)
    {
        // Captures by value, because the dialog opens after digita has returned and its parameters
        // are gone.
        return [=](QDialog& d) {
            // A cast to a reference throws std::bad_cast if some other dialog opens, rather than
            // going on with a null pointer.
            auto& f = dynamic_cast<TFormSenha&>(d);
            // The user panel must be hidden exactly when the caller gave neither a user nor a user
            // password, so each call of digita also states which kind of prompt it expects.
            EXPECT_EQ(f.Panel1->isHidden(), usuario.isEmpty() && senhaUsu.isEmpty());
            f.EdSenha->setText(senha);
            f.edUsuario->setText(usuario);
            f.edSenhaUsu->setText(senhaUsu);
            return resultado;
        };
    }

    // Puts recognisable texts in the three log fields; textosLogVazios afterwards proves that the
    // call consumed them, which would prove nothing had they been empty from the start.
    static void preencheTextosLog()
    {
        Contexto& c = contexto();
        c.TabelaLogSenha = QStringLiteral("CLIFOR");
        c.RegistroLogSenha = QStringLiteral("Cliente: 123");
        c.OperacaoLogSenha = QStringLiteral("A");
    }
    static void textosLogVazios()
    {
        const Contexto& c = contexto();
        EXPECT_TRUE(c.TabelaLogSenha.isEmpty());
        EXPECT_TRUE(c.RegistroLogSenha.isEmpty());
        EXPECT_TRUE(c.OperacaoLogSenha.isEmpty());
    }
    // The table must already exist, so a test that expects no log at all asks existeTabela
    // instead.
    int linhasLog() { return banco().escalar("SELECT COUNT(*) FROM " + TabelaLogSenhaMes(QDate::currentDate())).toInt(); }
};

TEST_P(Senhas, CodigoSemLinhaOuSemSenhaPassaSemPerguntar)
{
    DialogosRoteiro roteiro;  // any question fails the test
    // 99 has no row in Acesso; 5 has one with a password of blanks only, and its "S" flag alone
    // does not bring up the prompt.
    for (int codigo : {99, 5}) {
        preencheTextosLog();
        EXPECT_TRUE(AutorizaSenhaFuncao(codigo)) << codigo;
        textosLogVazios();
    }
    EXPECT_FALSE(banco().existeTabela(TabelaLogSenhaMes(QDate::currentDate())));
}

TEST_P(Senhas, SenhaDaOperacaoPorFilial)
{
    struct Caso {
        int filial;
        int codigo;
        const char* digitada;
        bool aceita;
    };
    // Code 11 in branch 3 shows the rule best: that branch has its own row with TRES, yet "tres"
    // is refused because the row of branch 2, the lowest with the code, decides.
    const Caso casos[] = {
        {2, 37, " abc ", true},  // letter case and surrounding blanks do not count
        {2, 37, "a bc", false},
        {2, 10, "um", true},     // branch 1's password in branch 2 too
        {2, 10, "dois", false},
        {1, 10, "um", true},
        {1, 11, "onze", true},   // a branch without the code: still the lowest branch's
        {3, 11, "tres", false},
        {2, 20, "XYZ  ", true},  // clear password of an older installation
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.filial) + " " + std::to_string(c.codigo) + " " + c.digitada);
        contexto().FilialAtual = c.filial;
        // A new script for each case, so front() below is this case's own prompt.
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFormSenha", digita(QString::fromUtf8(c.digitada)));
        if (!c.aceita)
            roteiro.mensagem(Casa::texto("Senha invalida").tipo(TipoMensagem::Erro), Botao::Ok);
        preencheTextosLog();
        EXPECT_EQ(AutorizaSenhaFuncao(c.codigo), c.aceita);
        EXPECT_EQ(roteiro.perguntas().front().pergunta.titulo, "Entre com a senha " + QString::number(c.codigo));
        textosLogVazios();
    }
    // The clear password matched once is kept as a hash from then on.
    const QString guardada = banco().escalar("SELECT CONTEUDO FROM Acesso WHERE FILIAL = 1 AND CODIGO = 20").toString();
    EXPECT_TRUE(EhHashSenha(guardada));
    EXPECT_TRUE(ConfereSenha(guardada, "xyz", FormaSenha::Operacao));

    DialogosRoteiro roteiro;
    // "abc" is the right password for 37, so only the Rejected result can make the call return
    // false.
    roteiro.dialogo("TFormSenha", digita("abc", {}, {}, QDialog::Rejected));
    EXPECT_FALSE(AutorizaSenhaFuncao(37));  // closed without OK: no message
    EXPECT_EQ(contexto().UsuarioAtual, "OPER");
}

TEST_P(Senhas, IdentificacaoDoUsuarioTrocaOUsuarioEGravaOLog)
{
    struct Caso {
        const char* usuario;
        const char* senha;
        const char* mensagem;  // null: authorised
    };
    // "troca" is the correct operation password in each case, so the refusal comes from the user
    // part. ZE's password is right apart from case, which leaves the inactive flag as the cause.
    const Caso recusas[] = {
        {"NINGUE", "x", "Usuário não cadastrado!"},
        {"ana", "Xy", "Usuário não cadastrado!"},  // the code is looked up as typed
        {"ANA", "xY ", "A senha do usuário é inválida!"},
        {"ZE", "PW", "Usuário inativo!"},
    };
    for (const Caso& c : recusas) {
        SCOPED_TRACE(c.usuario);
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFormSenha", digita("troca", c.usuario, c.senha))
            .mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        preencheTextosLog();
        EXPECT_FALSE(AutorizaSenhaFuncao(0));
        EXPECT_EQ(contexto().UsuarioAtual, "OPER");
        EXPECT_EQ(contexto().NivelUsuario, "USU");
        textosLogVazios();
    }
    // The month's log exists from the first prompt that asked for a user.
    EXPECT_EQ(linhasLog(), 0);

    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFormSenha", digita("TROCA", "ANA", "xY"));
        preencheTextosLog();
        EXPECT_TRUE(AutorizaSenhaFuncao(0));
        textosLogVazios();
    }
    EXPECT_EQ(contexto().UsuarioAtual, "ANA");
    EXPECT_EQ(contexto().NivelUsuario, "ADM");

    QSqlQuery q = banco().executa("SELECT Tabela, Acesso, Registro, Operacao, Usuario, DataHora FROM "
                                  + TabelaLogSenhaMes(QDate::currentDate()));
    // ASSERT rather than EXPECT: without a row there are no values to read below.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "CLIFOR");
    EXPECT_EQ(q.value(1).toString(), "Troca de usuario e mais um tex");  // cut to 30
    EXPECT_EQ(q.value(2).toString(), "Cliente: 123");
    EXPECT_EQ(q.value(3).toString(), "A");
    EXPECT_EQ(q.value(4).toString(), "ANA");
    EXPECT_FALSE(q.value(5).isNull());
    // One row only: the four refusals above left nothing in the log.
    EXPECT_FALSE(q.next());

    // A user kept in clear by an older installation, without an active flag.
    DialogosRoteiro roteiro;
    // BIA has a null Ativo and is still accepted; only ZE's "N" refuses.
    roteiro.dialogo("TFormSenha", digita("troca", "BIA", "BIA1"));
    EXPECT_TRUE(AutorizaSenhaFuncao(0));
    EXPECT_EQ(contexto().UsuarioAtual, "BIA");
    EXPECT_TRUE(EhHashSenha(banco().escalar("SELECT Senha FROM Usuarios WHERE Codigo = 'BIA'").toString()));
    // ANA's row and BIA's: a row is written even though the log texts were left empty before this
    // call.
    EXPECT_EQ(linhasLog(), 2);
}

TEST_P(Senhas, InstalacaoQueMostraOIndicadorDeUsuario)
{
    // With this value a message showing the flag of code 0 as stored, "s", comes before the
    // prompt.
    contexto().FatModNf = 164;
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("s"), Botao::Ok).dialogo("TFormSenha", digita("troca", "X", {}, QDialog::Rejected));
    EXPECT_FALSE(AutorizaSenhaFuncao(0));
}

// TEST_P bodies run only when instantiated with parameters, which this does for the fixture.
KRAV_NOS_DOIS_MOTORES(Senhas);

} // namespace
