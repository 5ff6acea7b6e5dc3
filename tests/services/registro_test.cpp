/*
 * Exercises the helpers that lock, insert, save and reorder table records, mostly on their failure
 * paths. Failures come from a second station, a second connection or hooks on the table that
 * throw, and the user's answers come from scripted dialogs. Each test checks the helper's result
 * and also the state the table is left in, since callers go on working with that same table.
 * Counting attempts shows when a helper retries silently and when it asks.
 */
#include "auxiliar/tabelas_teste.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "services/registro.h"
#include "support/ambiente_teste.h"
#include "support/estacao_auxiliar.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QProcess>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

using krav::teste::OutraEstacao;

// A second station that holds the lock of one row until told to let go.
// Answers each message box through a function, for answers that must act
// (let the other station go) before they are given.
class RespostaComAcao {
public:
    // Puts its own service in place of the installed one and keeps the old one for the destructor.
    // Replacements must therefore end in reverse order of creation, which block scope ensures.
    explicit RespostaComAcao(std::function<Botao(const Pergunta&)> f)
    {
        anterior_ = instalaDialogos(std::make_unique<Servico>(std::move(f)));
    }
    ~RespostaComAcao() { instalaDialogos(std::move(anterior_)); }

private:
    struct Servico final : Dialogos {
        explicit Servico(std::function<Botao(const Pergunta&)> f) : f(std::move(f)) {}
        Botao mensagem(const Pergunta& p) override { return f(p); }
        // Only message boxes are expected here. Any other dialog fails the test but still returns
        // a refusal, so the code under test can run on to its end.
        std::optional<QString> entrada(const QString&, const QString& rotulo, const QString&, bool) override
        {
            ADD_FAILURE() << "entrada inesperada: " << rotulo.toStdString();
            return std::nullopt;
        }
        int executa(QDialog&) override
        {
            ADD_FAILURE() << "diálogo inesperado";
            return QDialog::Rejected;
        }
        std::function<Botao(const Pergunta&)> f;
    };
    std::unique_ptr<Dialogos> anterior_;
};

class ServicosRegistro : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
        Table t("Cliente");
        t.Open();
        for (int codigo : {1, 2, 3}) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            t["Codigo"].SetAsInteger(codigo);
            t["Nome"].SetAsString(QStringLiteral("Cliente %1").arg(codigo));
            // The cities run against the codes: code 1 gets "Cidade 3" and code 3 gets "Cidade 1".
            // An order by Cidade is thus visibly different from one by key.
            t["Cidade"].SetAsString(QStringLiteral("Cidade %1").arg(4 - codigo));
            t.Post();
        }
    }
};

TEST_P(ServicosRegistro, TravaRegistroPerguntaEnquantoOutraEstacaoSegura)
{
    Table t("Cliente");
    t.Open();
    ASSERT_TRUE(t.FindKey({1, 2}));
    // The last two values are branch and code of the row the table stands on, so both stations
    // want the same record.
    OutraEstacao outra({"trava", "EMPRESA", "Cliente", "1", "2"});
    {
        DialogosRoteiro roteiro;
        Casa bloqueado = Casa::texto("Existe outro usuário alterando este registro")
                             .titulo("Registro bloqueado")
                             .botoes(Botao::Ok | Botao::Cancelar);
        // OK tries again and meets the same lock, so the question returns; Cancel then ends the
        // attempt with the table still browsing the same row.
        roteiro.mensagem(bloqueado, Botao::Ok).mensagem(bloqueado, Botao::Cancelar);
        EXPECT_FALSE(TravaRegistro(t));
        EXPECT_EQ(t.State(), dsBrowse);
        EXPECT_EQ(t["Codigo"].AsInteger(), 2);
    }
    // OK once the other station let go: the retry takes the lock.
    int perguntas = 0;
    // The lock is released inside the answer, before OK is returned, so the very next attempt
    // succeeds and one question is enough. The lambda holds references to perguntas and outra,
    // which are declared earlier and so outlive it.
    RespostaComAcao resposta([&](const Pergunta&) {
        ++perguntas;
        outra.libera();
        return Botao::Ok;
    });
    EXPECT_TRUE(TravaRegistro(t));
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(t.State(), dsEdit);
    t.Cancel();
}

// Only a record held elsewhere is worth the question: a row gone or a
// statement that fails is told once as an error and the attempt ends.
TEST_P(ServicosRegistro, TravaRegistroSoPerguntaPorTravaOutroErroEhMostrado)
{
    struct Caso {
        const char* nome;
        int codigo;
        const char* sql;
        const char* texto;
    };
    // The order matters: the renamed column stays renamed and would break any case placed after
    // it. The second case uses row 3 because the first has deleted row 2.
    const Caso casos[] = {
        {"linha excluída", 2, "DELETE FROM Cliente WHERE Codigo = 2",
         "O registro foi excluído ou teve a chave alterada por outro usuário."},
        {"tabela sem a coluna", 3, "ALTER TABLE Cliente RENAME COLUMN Nome TO Nome2", "Erro no banco de dados: "},
    };
    auto outra = amb().outraConexao();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Table t("Cliente");
        t.Open();
        // The row is found before the other connection changes it, so the table stands on data
        // that is already out of date when the lock is tried.
        ASSERT_TRUE(t.FindKey({1, c.codigo}));
        outra->executa(QString::fromUtf8(c.sql));
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem(c.texto).tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(TravaRegistro(t, 50));
        EXPECT_EQ(roteiro.perguntas().size(), 1u);
        EXPECT_EQ(t.State(), dsBrowse);
        // The failed attempt left no lock behind.
        const QString chave = QStringLiteral("1|%1").arg(c.codigo);
        // Another owner can take the lock only if the failed attempt gave it back. It is released
        // again at once so that nothing stays held.
        EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Cliente"), chave, 999));
        outra->liberaRegistro(QStringLiteral("Cliente"), chave, 999);
    }
}

TEST_P(ServicosRegistro, IncluiRegistroSoPerguntaNaVigesimaPrimeiraFalha)
{
    struct Caso {
        int falhas;
        std::vector<Botao> respostas;
        bool incluiu;
        int tentativas;
    };
    // Twenty failures pass silently and the 21st asks. With 41 failures, the question comes after
    // attempt 21, OK restarts the count, attempts 22 to 41 fail silently and attempt 42 succeeds.
    const Caso casos[] = {
        {20, {}, true, 21},
        {41, {Botao::Ok}, true, 42}, // OK starts counting again
        {21, {Botao::Cancelar}, false, 21},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falhas);
        Table t("Cliente");
        t.Open();
        int tentativas = 0;
        // The hook runs at the start of each insertion, so it both counts the attempts and makes
        // the first ones fail.
        t.BeforeInsert = [&](DataSet&) {
            if (++tentativas <= c.falhas)
                throw ErroBanco(QStringLiteral("Table is busy."));
        };
        DialogosRoteiro roteiro;
        for (Botao b : c.respostas)
            roteiro.mensagem(Casa::texto("Nao foi possivel incluir o registro, tentar novamente")
                                 .titulo("ERRO")
                                 .botoes(Botao::Ok | Botao::Cancelar),
                             b);
        EXPECT_EQ(IncluiRegistro(t), c.incluiu);
        EXPECT_EQ(tentativas, c.tentativas);
        EXPECT_EQ(t.State(), c.incluiu ? dsInsert : dsBrowse);
    }
    // A closed table fails every time: asked after 21 attempts.
    Table fechada("Cliente");
    // This table is never opened, so no retry can help and only Cancel ends the loop.
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Nao foi possivel incluir o registro, tentar novamente"), Botao::Cancelar);
    EXPECT_FALSE(IncluiRegistro(fechada));
}

TEST_P(ServicosRegistro, GravaRegistroMostraChaveDuplicadaOuOErroEMantemInsercao)
{
    Table t("Cliente");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    // Code 2 was stored by the fixture, so posting this row violates the primary key.
    t["Codigo"].SetAsInteger(2);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Registro ja existe - Violação de chave.\rTabela : Cliente").tipo(TipoMensagem::Informacao),
                         Botao::Ok);
        EXPECT_FALSE(GravaRegistro(t));
        EXPECT_EQ(t.State(), dsInsert);
    }
    // The same insertion goes on with a free code, which shows that a refused save keeps what was
    // typed. Nome is still empty, and making it required causes the next failure.
    t["Codigo"].SetAsInteger(4);
    t["Nome"].Required = true;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("O campo 'Nome' precisa ter um valor").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(GravaRegistro(t));
        EXPECT_EQ(t.State(), dsInsert);
    }
    t["Nome"].SetAsString("Quarto");
    EXPECT_TRUE(GravaRegistro(t));
    EXPECT_EQ(t.State(), dsBrowse);
    // Committed: another station reads it at once.
    auto outra = amb().outraConexao();
    EXPECT_EQ(outra->escalar("SELECT Nome FROM Cliente WHERE Filial = 1 AND Codigo = 4").toString(), "Quarto");

    // A handler's silent stop is not a failure to report.
    t.Edit();
    // Abort raises Abortar, which GravaRegistro must pass on to its caller without showing a
    // message. The record is still being edited afterwards, hence the Cancel.
    t.BeforePost = [](DataSet&) { Abort(); };
    EXPECT_THROW(GravaRegistro(t), Abortar);
    t.Cancel();
    SalvaAlteracoesTabela(t);
}

TEST_P(ServicosRegistro, TrocaIndiceTabela)
{
    Table t("Cliente");
    int aberturas = 0;
    // Five openings fail: the first two silently, the third with the question, and after Yes the
    // fourth and fifth silently again. The sixth succeeds, which is the count checked below.
    t.BeforeOpen = [&](DataSet&) {
        if (++aberturas <= 5)
            throw ErroBanco(QStringLiteral("Table is busy."));
    };
    {
        // Two failures silent, the third asks; Yes starts counting again.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Impossivel mudar chave:Cidade do arquivo:Cliente,tentar novamente")
                             .tipo(TipoMensagem::Erro)
                             .botoes(Botao::Sim | Botao::Nao),
                         Botao::Sim);
        // The table has not been opened before, so changing the index must also leave it open.
        EXPECT_TRUE(TrocaIndiceTabela(t, "Cidade"));
    }
    EXPECT_EQ(aberturas, 6);
    EXPECT_TRUE(t.Active());
    t.First();
    EXPECT_EQ(t["Codigo"].AsInteger(), 3); // "Cidade 1"

    // The index in use: nothing reopens, the current row stays.
    t.Next();
    // In city order the row after code 3 is code 2. A reopening would raise the counter and go
    // back to the first row.
    EXPECT_TRUE(TrocaIndiceTabela(t, "Cidade"));
    EXPECT_EQ(aberturas, 6);
    EXPECT_EQ(t["Codigo"].AsInteger(), 2);

    // Giving up leaves the table closed.
    DialogosRoteiro roteiro;
    const Casa pergunta = Casa::texto("Impossivel mudar chave:Nenhum do arquivo:Cliente,tentar novamente");
    // Each question stands for one round of failed attempts. No ends the retries, and one last
    // message follows before false is returned.
    roteiro.mensagem(pergunta, Botao::Sim)
        .mensagem(pergunta, Botao::Nao)
        .mensagem(Casa::texto("Sair do programa e entrar novamente"), Botao::Ok);
    EXPECT_FALSE(TrocaIndiceTabela(t, "Nenhum"));
    EXPECT_FALSE(t.Active());
}

KRAV_NOS_DOIS_MOTORES(ServicosRegistro);

} // namespace
