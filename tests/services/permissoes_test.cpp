/*
 * Runs permission queries against a small set of groups, memberships and grants. The fixture seeds
 * the tables, then the tests ask either through TemPermissao, which gets branch, user and level as
 * arguments, or through TemPermissaoAtual, which relies on the global context. For names beginning
 * with "Bloqueia(o)" the answer is turned round: true means the user is barred. Rights are cached
 * between calls, so the cache has to be dropped whenever the data or the bank behind it changes.
 */
#include "core/contexto.h"
#include "data/sessao.h"
#include "services/permissoes.h"
#include "services/tabelas_servicos.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

class Permissoes : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        // Rights cached by an earlier test would otherwise answer for the rows seeded below.
        LiberaCachePermissoes();
        defineTabelasServicos();
        Banco& b = banco();
        for (const char* t : {"GruposUsuarios", "GruposPorUsuario", "PermissoesPorGrupo", "permissoes"})
            b.garanteTabela(QString::fromLatin1(t));
        // ANTIGO is the one inactive group, so the CadProduto grant it carries must count for
        // nothing.
        for (const auto& g : {QVariantList{"VEND", "S"}, {"ANTIGO", "N"}, {"CAIXA", "S"}})
            b.executa("INSERT INTO GruposUsuarios (CodigoGrupo, Ativo) VALUES (?, ?)", g);
        // ANA: sellers and a disabled group in branch 1, cashiers in branch 2.
        for (const auto& u : {QVariantList{1, "VEND", "ANA"}, {1, "ANTIGO", "ANA"}, {2, "CAIXA", "ANA"},
                              {1, "CAIXA", "BIA"}})
            b.executa("INSERT INTO GruposPorUsuario (CodFilGrupo, CodGrupo, CodUsuario) VALUES (?, ?, ?)", u);
        // Ordinary grants are stored here with Permissao 1 and the block with 2.
        for (const auto& p : {QVariantList{"VEND", 1, "CadCliente"}, {"VEND", 2, "Bloqueia(o)ExcluirNota"},
                              {"ANTIGO", 1, "CadProduto"}, {"CAIXA", 1, "AbreCaixa"}})
            b.executa("INSERT INTO PermissoesPorGrupo (CodGrupoUsuario, Permissao, NomePermissao) VALUES (?, ?, ?)", p);
        // CadProduto gets no description row, which is why the refusal message expected further
        // down has an empty "Nome Permissão".
        b.executa("INSERT INTO permissoes (NomePermissao, DescPermissao) VALUES ('CadCliente', 'Cadastro de clientes'), "
                  "('Bloqueia(o)ExcluirNota', 'Exclusão de notas'), ('AbreCaixa', 'Abertura de caixa')");
    }
    void TearDown() override
    {
        LiberaCachePermissoes();
        reiniciaContexto();
        TesteMotores::TearDown();
    }
};

TEST_P(Permissoes, ConcedidaNegadaEBloqueadaPorGrupoAtivoDaFilial)
{
    struct Caso {
        const char* filial;
        const char* usuario;
        const char* nivel;
        const char* nome;
        bool resultado;
    };
    // In branch 1 ANA belongs to VEND and ANTIGO, and only VEND is active, so she has CadCliente
    // and the block on ExcluirNota. In branch 2 she has CAIXA alone, which leaves AbreCaixa and no
    // block.
    const Caso casos[] = {
        {"1", "ANA", "USU", "CadCliente", true},
        {"1", "ANA", "USU", "CadProduto", false},            // only through a disabled group
        {"1", "ANA", "USU", "Bloqueia(o)ExcluirNota", true}, // blocked
        {"1", "ANA", "USU", "AbreCaixa", false},             // her cashier group is branch 2's
        {"2", "ANA", "USU", "AbreCaixa", true},
        {"2", "ANA", "USU", "Bloqueia(o)ExcluirNota", false},
        {"1", "BIA", "USU", "CadCliente", false},           // ANA's rights, already cached, are not BIA's
        {"1", "BIA", "USU", "AbreCaixa", true},
        {"1", "ZE", "SUP", "CadProduto", true},             // a supervisor passes ordinary permissions
        {"1", "ZE", "SUP", "Bloqueia(o)ExcluirNota", false}, // but only granted blocks bar him
    };
    Banco& b = banco();
    // The cases share one cache and run in order, so a cache that ignored branch or user would
    // give wrong answers from the fifth case on.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.filial) + " " + c.usuario + " " + c.nome);
        EXPECT_EQ(TemPermissao(b, c.filial, c.usuario, c.nome, c.nivel, false), c.resultado);
    }
}

TEST_P(Permissoes, MensagensDeRecusaEDeBloqueio)
{
    Banco& b = banco();
    DialogosRoteiro roteiro;
    roteiro
        .mensagem(Casa::texto("O usuário ANA não possui permissão de acesso para esta função! \r\n\r\n"
                              "Nome Permissão : \r\n"
                              "Nome Interno   : CadProduto\r\n\r\n"
                              "Entre em contato com o administrador de sistema para que atribua esta permissão "
                              "ao seu grupo de usuários!")
                      .tipo(TipoMensagem::Aviso),
                  Botao::Ok)
        .mensagem(Casa::texto("O usuário ANA possui BLOQUEIO de acesso para esta função! \r\n\r\n"
                              "Nome Bloqueio : Exclusão de notas\r\n"
                              "Nome Interno   : Bloqueia(o)ExcluirNota\r\n\r\n"
                              "Entre em contato com o administrador de sistema!")
                      .tipo(TipoMensagem::Aviso),
                  Botao::Ok);
    // The last argument asks for the message box. The table test above passes false and so needs
    // no scripted dialogs.
    EXPECT_FALSE(TemPermissao(b, "1", "ANA", "CadProduto", "USU", true));
    EXPECT_TRUE(TemPermissao(b, "1", "ANA", "Bloqueia(o)ExcluirNota", "USU", true));
    EXPECT_TRUE(TemPermissao(b, "1", "ANA", "CadCliente", "USU", true)); // allowed: no message
}

TEST_P(Permissoes, SoNoInicioPeloLancadorEComErroNadaSeAbre)
{
    Contexto& c = contexto();
    c.FilialAtual = 1;
    c.UsuarioAtual = "ANA";
    c.NivelUsuario = "USU";
    // A normal start checks nothing: allowed, never blocked.
    EXPECT_TRUE(TemPermissaoAtual("CadProduto", true));
    EXPECT_FALSE(TemPermissaoAtual("Bloqueia(o)ExcluirNota", true));
    // With both flags set the same user is really checked, and the two answers given above are
    // reversed.
    c.LoginExterno = c.UsuarioLogado = true;
    EXPECT_FALSE(TemPermissaoAtual("CadProduto", false));
    EXPECT_TRUE(TemPermissaoAtual("Bloqueia(o)ExcluirNota", false));

    // Rights that cannot be read open nothing.
    auto quebrada = amb().outraConexao("OUTRA");
    // A view bearing the table's name but only a column x makes the query for the user's groups
    // fail on both engines.
    quebrada->executa("CREATE VIEW GruposPorUsuario AS SELECT 1 AS x");
    defineBancoPermissoes(quebrada.get());
    // CadCliente is granted to ANA, and a cache still filled from the calls above could answer
    // true without reading the broken bank.
    LiberaCachePermissoes();
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::contem("Erro na leitura de permissão : CadCliente ERRO : "), Botao::Ok)
        .mensagem(Casa::contem("Erro na leitura de permissão : Bloqueia(o)Outra ERRO : "), Botao::Ok);
    // A failed read gives false for an ordinary permission and true for a block, so in both cases
    // the user is kept out.
    EXPECT_FALSE(TemPermissaoAtual("CadCliente", false));
    EXPECT_TRUE(TemPermissaoAtual("Bloqueia(o)Outra", false));
    // The permissions bank is held as a raw pointer, so it must be reset before quebrada is
    // destroyed at the end of the test.
    defineBancoPermissoes(nullptr);
}

KRAV_NOS_DOIS_MOTORES(Permissoes);

} // namespace
