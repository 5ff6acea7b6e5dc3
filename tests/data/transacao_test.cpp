#include "auxiliar/tabelas_teste.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/motor_direto.h"
#include "data/motor_interno.h"
#include "data/resultado.h"
#include "data/travas_adotadas.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QThread>
#include <atomic>
#include <thread>
#include <sqlite3.h>
#include <unistd.h>

#include <QSet>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

class Transacoes : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }

    static void inclui(Table& t, int codigo)
    {
        t.Append();
        t["Filial"].SetAsInteger(1);
        t["Codigo"].SetAsInteger(codigo);
        t.Post();
    }

    // Rows 4 and 5 around an Edit of row 3, which another station holds.
    static void postsEmVoltaDaTravaRecusada(Table& t)
    {
        inclui(t, 4);
        Table c("Cliente");
        c.Open();
        ASSERT_TRUE(c.FindKey({1, 3}));
        EXPECT_THROW(c.Edit(), ErroRegistroBloqueado);
        inclui(t, 5);
    }

    QSet<qint64> gravados()
    {
        Table t("Cliente");
        t.Open();
        QSet<qint64> r;
        for (t.First(); !t.Eof(); t.Next())
            r << t["Codigo"].AsInteger();
        return r;
    }
};

TEST_P(Transacoes, FalhaInternaApanhadaDesfazSoOInterno)
{
    Table t("Cliente");
    t.Open();
    {
        Transacao fora(banco());
        inclui(t, 1);
        try {
            Transacao dentro(banco());
            inclui(t, 2);
            inclui(t, 1); // duplicate: the inner work fails
            dentro.confirma();
            FAIL();
        } catch (const ErroChaveDuplicada&) {
            t.Cancel();
        }
        EXPECT_TRUE(banco().emTransacao());
        inclui(t, 3);
        fora.confirma();
    }
    EXPECT_FALSE(banco().emTransacao());
    EXPECT_EQ(gravados(), (QSet<qint64>{1, 3}));
}

TEST_P(Transacoes, FalhaQueSobeDesfazTudo)
{
    Table t("Cliente");
    t.Open();
    EXPECT_THROW(
        {
            Transacao fora(banco());
            inclui(t, 1);
            Transacao dentro(banco());
            inclui(t, 2);
            throw ErroBanco("falha");
        },
        ErroBanco);
    EXPECT_FALSE(banco().emTransacao());
    EXPECT_TRUE(gravados().isEmpty());
}

TEST_P(Transacoes, TabelaCriadaNoQueFoiDesfeitoEhCriadaDeNovo)
{
    const QString diario = QStringLiteral("Diario");
    {
        Transacao fora(banco());
        {
            Transacao dentro(banco());
            banco().garanteTabela(diario);
        } // the inner level is undone, and the table with it
        banco().garanteTabela(diario);
        banco().executa(QStringLiteral("INSERT INTO Diario (Texto) VALUES ('a')"));
        fora.confirma();
    }
    banco().apagaTabela(diario);
    {
        Transacao toda(banco());
        banco().garanteTabela(diario);
    } // the whole chain undone
    banco().garanteTabela(diario);
    banco().executa(QStringLiteral("INSERT INTO Diario (Texto) VALUES ('b')"));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Texto FROM Diario")).toString(), "b");
}

TEST_P(Transacoes, EstruturaVerificadaUmaVezENuncaPresaNaCadeia)
{
    const bool pg = GetParam() == Motor::PostgreSQL;
    banco().garanteTabela(QStringLiteral("Cliente"));
    {
        Transacao desfeita(banco());
        banco().executa(QStringLiteral("INSERT INTO Cliente (Filial, Codigo) VALUES (1, 91)"));
    }
    Transacao t(banco());
    // A table known before the undone transaction is not checked again, and a
    // new one is made apart: this chain holds no table against the others.
    banco().garanteTabela(QStringLiteral("Cliente"));
    banco().garanteTabela(QStringLiteral("Diario"));
    banco().executa(QStringLiteral("INSERT INTO Diario (Texto) VALUES ('a')"));
    if (pg) {
        EXPECT_EQ(banco()
                      .escalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = pg_backend_pid() AND locktype = 'relation' "
                                              "AND mode NOT IN ('AccessShareLock', 'RowExclusiveLock')"))
                      .toInt(),
                  0);
        EXPECT_TRUE(amb().outraConexao()->existeTabela(QStringLiteral("Diario")));
    }
    t.confirma();
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Diario")).toInt(), 1);
}

TEST_P(Transacoes, PostRecusadoEApanhadoNaoLevaOResto)
{
    // A failed post that the chain catches (as the record services do) is
    // the only thing lost, on both engines.
    Table t("Cliente");
    t.Open();
    Transacao tr(banco());
    inclui(t, 1);
    EXPECT_THROW(inclui(t, 1), ErroChaveDuplicada);
    t.Cancel();
    inclui(t, 2);
    // The same for a statement of a Query, between statements of every
    // kind (Qt's driver, a read, an inner level) that must all survive.
    Query q;
    q.SetSQL("INSERT INTO Cliente (Filial, Codigo) VALUES (1, :C)");
    q.ParamByName("C", 2);
    EXPECT_THROW(q.ExecSQL(), ErroChaveDuplicada);
    banco().executa(QStringLiteral("UPDATE Cliente SET Nome = 'um' WHERE Codigo = 1"));
    q.ParamByName("C", 3);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Cliente")).toInt(), 3);
    {
        Transacao dentro(banco());
        inclui(t, 4);
        EXPECT_THROW(inclui(t, 4), ErroChaveDuplicada);
        t.Cancel();
        dentro.confirma();
    }
    inclui(t, 5);
    tr.confirma();
    EXPECT_EQ(gravados(), (QSet<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Nome FROM Cliente WHERE Codigo = 1")).toString(), "um");
}

TEST_P(Transacoes, CommitNuncaDizSucessoDoQueFoiDesfeito)
{
    Table t("Cliente");
    t.Open();
    bool confirmou = false;
    try {
        Transacao tr(banco());
        inclui(t, 1);
        try {
            banco().executa("INSERT INTO Cliente (Filial, Codigo) VALUES (1, 1)");
        } catch (const ErroBanco&) {
        }
        inclui(t, 2);
        tr.confirma();
        confirmou = true;
    } catch (const ErroBanco&) {
    }
    EXPECT_FALSE(banco().emTransacao());
    EXPECT_EQ(gravados(), confirmou ? (QSet<qint64>{1, 2}) : QSet<qint64>{});
}

TEST_P(Transacoes, TravasSobrevivemAoRollbackETravaRecusadaNaoDesfazACadeia)
{
    for (int i = 1; i <= 3; ++i) {
        Table t("Cliente");
        t.Open();
        inclui(t, i);
    }
    auto outra = amb().outraConexao();
    Table alheia("Cliente", outra.get());
    alheia.Open();
    ASSERT_TRUE(alheia.FindKey({1, 3}));
    alheia.Edit(); // another station holds row 3

    Table a("Cliente"), b("Cliente");
    a.Open();
    b.Open();
    ASSERT_TRUE(a.FindKey({1, 1}));
    ASSERT_TRUE(b.FindKey({1, 2}));
    a.Edit(); // taken before the chain, released inside it
    {
        Transacao tr(banco());
        a["Nome"].SetAsString("um");
        a.Post();
        b.Edit(); // taken inside the chain and kept
        postsEmVoltaDaTravaRecusada(a);
        EXPECT_TRUE(banco().emTransacao());
        // no commit: the chain is undone
    }
    EXPECT_EQ(gravados(), (QSet<qint64>{1, 2, 3}));
    EXPECT_TRUE(banco().travaRegistro("Cliente", "1|1", 999)) << "a release undone by the rollback";
    banco().liberaRegistro("Cliente", "1|1", 999);
    EXPECT_FALSE(outra->travaRegistro("Cliente", "1|2", 999)) << "a lock lost by the rollback";
    b.Cancel();
    EXPECT_TRUE(outra->travaRegistro("Cliente", "1|2", 999));
    outra->liberaRegistro("Cliente", "1|2", 999);

    // The same chain committed keeps what it wrote around the refused lock.
    {
        Transacao tr(banco());
        postsEmVoltaDaTravaRecusada(a);
        tr.confirma();
    }
    EXPECT_EQ(gravados(), (QSet<qint64>{1, 2, 3, 4, 5}));
    alheia.Cancel();
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// A record lock given back inside a chain stays held against other
// stations until the chain ends, committed or undone, whether it was taken
// before the chain or in it: the rows written under it are not visible
// before then, and a station taking the lock would then wait on the row
// itself. A cursor of this connection takes it again meanwhile.
TEST_P(Transacoes, TravaLiberadaNaCadeiaSoFicaLivreNoSeuFim)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "the lock row's delete is a write of the chain: no other station writes before it ends";
    using R = QList<Banco::RegistroTrava>;
    const R antes{{QStringLiteral("Cliente"), QStringLiteral("1|1")}};
    const R dentro{{QStringLiteral("Cliente"), QStringLiteral("1|2")}};
    auto outra = amb().outraConexao();
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma ? "confirmada" : "desfeita");
        ASSERT_EQ(banco().travaRegistros(antes, 7), R{});
        {
            Transacao tr(banco());
            ASSERT_EQ(banco().travaRegistros(dentro, 7), R{});
            banco().liberaTudo(7);
            EXPECT_EQ(outra->travaRegistros(antes + dentro, 50), antes + dentro);
            EXPECT_EQ(banco().travaRegistros(dentro, 8), R{}) << "another cursor of this connection";
            EXPECT_EQ(banco().travaRegistros(dentro, 7), dentro);
            banco().liberaRegistros(dentro, 8);
            EXPECT_EQ(banco().travaRegistros(antes, 9), R{});
            if (confirma)
                tr.confirma();
        }
        EXPECT_EQ(outra->travaRegistros(dentro, 50), R{});
        EXPECT_EQ(outra->travaRegistros(antes, 50), antes) << "taken again in the chain, kept after it";
        banco().liberaTudo(9);
        EXPECT_EQ(outra->travaRegistros(antes, 50), R{});
        outra->liberaTudo(50);
        EXPECT_EQ(banco().travasAteOFim(), 0);
    }
    EXPECT_EQ(banco().travaRegistros(antes + dentro, 7), R{}) << "nothing left counted twice on the session";
    EXPECT_EQ(outra->travaRegistros(antes + dentro, 50), antes + dentro);
    banco().liberaTudo(7);
    EXPECT_EQ(outra->travaRegistros(antes + dentro, 50), R{});
    outra->liberaTudo(50);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// A station whose chain waited on this chain's transaction locks wakes the
// moment this one ends and asks at once for the records this one wrote: by
// then they must be free. The messages held through the chain are shown
// exactly then, after the commit or rollback and before anything else this
// station does, so the other station asks from inside the message.
TEST_P(Transacoes, RegistrosDevolvidosNaCadeiaFicamLivresComOSeuFim)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "the lock rows are writes of the chain: they go with its commit";
    using R = QList<Banco::RegistroTrava>;
    constexpr int kClasse = 0x46494D31;
    const QString saldo = QStringLiteral("1|100|M|1");
    const R devolvido{{QStringLiteral("Cliente"), QStringLiteral("1|1")}};
    const R daCadeia{{QStringLiteral("Cliente"), QStringLiteral("1|2")}};
    const R mantido{{QStringLiteral("Cliente"), QStringLiteral("1|3")}};
    auto outra = amb().outraConexao();
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma ? "confirmada" : "desfeita");
        ASSERT_EQ(banco().travaRegistros(devolvido + mantido, 7), R{});
        bool saldoLivre = false;
        R recusados{{QStringLiteral("nada"), QStringLiteral("perguntado")}};
        {
            teste::DialogosRoteiro roteiro;
            roteiro.mensagem(teste::Casa::texto("fim da cadeia"), Botao::Ok, [&] {
                Transacao t(*outra);
                saldoLivre = dialeto::travaSeLivre(*outra, kClasse, saldo);
                recusados = outra->travaRegistros(devolvido + daCadeia + mantido, 50);
                t.confirma();
            });
            Transacao tr(banco());
            dialeto::travaNaTransacao(banco(), kClasse, saldo);
            ASSERT_EQ(banco().travaRegistros(daCadeia, 8), R{});
            dialogos().mostra(QStringLiteral("fim da cadeia"));
            banco().liberaRegistros(devolvido, 7);
            dialeto::liberaComACadeia(banco(), 8);
            EXPECT_EQ(outra->travaRegistros(devolvido + daCadeia, 50), devolvido + daCadeia) << "held while the chain runs";
            if (confirma)
                tr.confirma();
        }
        EXPECT_TRUE(saldoLivre);
        EXPECT_EQ(recusados, mantido) << "only the lock kept past the chain is still held when it ends";
        EXPECT_EQ(banco().travasAteOFim(), 0);
        outra->liberaTudo(50);
        banco().liberaTudo(7);
        EXPECT_EQ(outra->travaRegistros(mantido, 50), R{});
        outra->liberaTudo(50);
    }
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// Most places give a record back only after their commit: a station woken
// by that commit asks for the record while it is still held, one statement
// before it is given back. Asked at exactly that point (after the commit,
// its first try answered), it gets the record when it is given back instead
// of being refused; one held past the wait is still refused.
TEST_P(Transacoes, RegistroPedidoAntesDaLiberacaoQueSegueOCommitEObtido)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "the asker's chain holds the database: the lock row cannot go meanwhile";
    using R = QList<Banco::RegistroTrava>;
    const R registro{{QStringLiteral("Cliente"), QStringLiteral("1|1")}};
    ASSERT_EQ(banco().travaRegistros(registro, 7), R{});
    {
        Transacao tr(banco());
        banco().executa(QStringLiteral("SELECT 1"));
        tr.confirma();
    }
    std::atomic<qint64> pid{0};
    std::atomic<bool> respondeu{false};
    R recusados{{QStringLiteral("nada"), QStringLiteral("pedido")}};
    std::thread outra([&] {
        auto b = amb().outraConexao();
        b->defineFolgaTravas(60000);
        pid = b->escalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        Transacao t(*b);
        recusados = b->travaRegistros(registro, 50);
        t.confirma();
        respondeu = true;
        b->liberaTudo(50);
    });
    // Its first try is answered once its session rests after the lock
    // statement; on the way the asker may also have been answered already.
    bool tentou = false;
    while (!respondeu && !tentou) {
        if (const qint64 p = pid)
            tentou = banco()
                         .escalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ? AND state LIKE 'idle%' "
                                                 "AND query LIKE '%pg_try_advisory_lock%'"),
                                  {p})
                         .toLongLong() > 0;
        QThread::msleep(1);
    }
    banco().liberaTudo(7);
    outra.join();
    EXPECT_EQ(recusados, R{});

    auto segunda = amb().outraConexao();
    segunda->defineFolgaTravas(30);
    ASSERT_EQ(banco().travaRegistros(registro, 7), R{});
    EXPECT_EQ(segunda->travaRegistros(registro, 50), registro);
    banco().liberaTudo(7);
    EXPECT_EQ(segunda->travaRegistros(registro, 50), R{});
    segunda->liberaTudo(50);
}

// Many locks in one call: exactly the keys held elsewhere are refused, the
// rest are held; releases and rollbacks leave the lock table as single
// calls do; a dead station's locks are taken over.
TEST_P(Transacoes, TravasEmConjunto)
{
    using R = QList<Banco::RegistroTrava>;
    auto chaves = [](std::initializer_list<int> cs) {
        R r;
        for (int c : cs)
            r.emplace_back(QStringLiteral("Cliente"), QStringLiteral("1|%1").arg(c));
        return r;
    };
    auto outra = amb().outraConexao();
    EXPECT_EQ(outra->travaRegistros(chaves({2, 4}), 50), R{});
    EXPECT_EQ(banco().travaRegistros(chaves({1, 2, 3, 4, 5, 3}), 7), chaves({2, 4}));
    EXPECT_EQ(outra->travaRegistros(chaves({4, 1, 5}), 50), chaves({1, 5}));
    EXPECT_EQ(banco().travaRegistros(chaves({1, 3}), 7), R{}) << "own locks asked again";
    EXPECT_EQ(banco().travaRegistros(chaves({1, 6}), 8), chaves({1})) << "another cursor of this connection";
    // The table name's case does not make another lock; a refusal names
    // the record as it was asked for.
    const R maiusculas{{QStringLiteral("CLIENTE"), QStringLiteral("1|3")}};
    EXPECT_EQ(outra->travaRegistros(maiusculas, 50), maiusculas);

    banco().liberaRegistros(chaves({1, 3, 2}), 7); // 2 is not ours: untouched
    EXPECT_EQ(outra->travaRegistros(chaves({1, 3}), 50), R{});
    EXPECT_EQ(banco().travaRegistros(chaves({2}), 7), chaves({2}));
    outra->liberaTudo(50);
    EXPECT_EQ(banco().travaRegistros(chaves({1, 2, 3, 4}), 7), R{});

    // Inside a transaction that is undone: locks taken in it stay held and
    // those released in it stay released, on both engines.
    {
        Transacao tr(banco());
        EXPECT_EQ(banco().travaRegistros(chaves({10, 11}), 7), R{});
        banco().liberaRegistros(chaves({1, 2}), 7);
    }
    EXPECT_EQ(outra->travaRegistros(chaves({1, 2, 10, 11, 3}), 50), chaves({10, 11, 3}));
    outra->liberaTudo(50);

    // A station that dies holding a lock: its row is taken over in the same
    // call that refuses a live station's key.
    EXPECT_EQ(outra->travaRegistros(chaves({21}), 50), R{});
    Table t("Cliente");
    t.Open();
    inclui(t, 20);
    banco().liberaTudo(7);
    teste::OutraEstacao morta({"trava", "EMPRESA", "Cliente", "1", "20"});
    EXPECT_EQ(banco().travaRegistros(chaves({20, 21, 22}), 7), chaves({20, 21}));
    morta.mata();
    R recusadas;
    for (int i = 0; i < 50; ++i) { // the server notices the dead connection
        recusadas = banco().travaRegistros(chaves({20, 21, 22}), 7);
        if (recusadas == chaves({21}))
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(recusadas, chaves({21}));
    banco().liberaTudo(7);
    outra->liberaTudo(50);
    EXPECT_EQ(outra->travaRegistros(chaves({1, 2, 3, 4, 10, 11, 20, 22}), 50), R{}) << "all released";
    outra->liberaTudo(50);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// A long list where keys come back, some in another case of the table's
// name, some held elsewhere: each key is asked once and a refused one is
// named once, at its first place, as it was asked for.
TEST_P(Transacoes, TravasRepetidasNumaListaLonga)
{
    using R = QList<Banco::RegistroTrava>;
    auto outra = amb().outraConexao();
    R presos;
    for (int c = 0; c < 40; c += 7)
        presos.emplace_back(QStringLiteral("Cliente"), QStringLiteral("9|%1").arg(c));
    ASSERT_EQ(outra->travaRegistros(presos, 50), R{});
    R pedidos;
    for (int c = 0; c < 40; ++c)
        pedidos.emplace_back(QStringLiteral("Cliente"), QStringLiteral("9|%1").arg(c));
    for (int c = 39; c >= 0; c -= 3)
        pedidos.emplace_back(c % 2 ? QStringLiteral("CLIENTE") : QStringLiteral("Cliente"), QStringLiteral("9|%1").arg(c));
    EXPECT_EQ(banco().travaRegistros(pedidos, 7), presos);
    // The free ones are this owner's: asked again, nothing is refused, and
    // another station is refused every one of them.
    R livres;
    for (int c = 0; c < 40; ++c)
        if (c % 7)
            livres.emplace_back(QStringLiteral("Cliente"), QStringLiteral("9|%1").arg(c));
    EXPECT_EQ(banco().travaRegistros(livres, 7), R{});
    EXPECT_EQ(outra->travaRegistros(livres, 51), livres);
    banco().liberaTudo(7);
    EXPECT_EQ(outra->travaRegistros(livres, 51), R{});
    outra->liberaTudo(50);
    outra->liberaTudo(51);
}

// Releasing many locks of one owner at once (by the owner, not key by key)
// takes that owner's rows and nothing of another owner or connection.
TEST_P(Transacoes, TravasDeUmDonoLiberadasDeUmaVezSoAsDele)
{
    using R = QList<Banco::RegistroTrava>;
    auto faixa = [](int de, int ate) {
        R r;
        for (int c = de; c <= ate; ++c)
            r.emplace_back(QStringLiteral("Cliente"), QStringLiteral("1|%1").arg(c));
        return r;
    };
    auto outra = amb().outraConexao();
    ASSERT_EQ(banco().travaRegistros(faixa(1, 40), 7), R{});
    ASSERT_EQ(banco().travaRegistros(faixa(41, 45), 8), R{});
    ASSERT_EQ(outra->travaRegistros(faixa(46, 50), 50), R{});
    // part of the owner's locks: the rest stays held
    banco().liberaRegistros(faixa(1, 20), 7);
    EXPECT_EQ(outra->travaRegistros(faixa(1, 40), 51), faixa(21, 40));
    outra->liberaTudo(51);
    // all that is left of the owner
    banco().liberaTudo(7);
    EXPECT_EQ(outra->travaRegistros(faixa(1, 45), 51), faixa(41, 45)) << "another owner of this connection keeps its own";
    EXPECT_EQ(banco().travaRegistros(faixa(46, 50), 9), faixa(46, 50)) << "another connection keeps its own";
    outra->liberaTudo(51);
    outra->liberaTudo(50);
    banco().liberaTudo(8);
    EXPECT_EQ(outra->travaRegistros(faixa(1, 50), 52), R{}) << "all released";
    outra->liberaTudo(52);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// Two owners' locks taken in turns: giving back one lock, or all of one
// owner, leaves every lock of the other held, also one that passed from one
// owner to the other inside a chain.
TEST_P(Transacoes, TravasDeDoisDonosIntercaladas)
{
    using R = QList<Banco::RegistroTrava>;
    auto registro = [](int c) { return Banco::RegistroTrava{QStringLiteral("Cliente"), QStringLiteral("3|%1").arg(c)}; };
    auto lista = [&](int de, int ate, int passo) {
        R r;
        for (int c = de; c <= ate; c += passo)
            r << registro(c);
        return r;
    };
    const R todos = lista(1, 20, 1);
    auto outra = amb().outraConexao();
    for (int c = 1; c <= 20; ++c)
        ASSERT_TRUE(banco().travaRegistro(registro(c).first, registro(c).second, c % 2 ? 7 : 8));
    banco().liberaRegistro(registro(1).first, registro(1).second, 7);
    banco().liberaRegistro(registro(2).first, registro(2).second, 7); // 8's: not given back by 7
    EXPECT_EQ(outra->travaRegistros(todos, 51), lista(2, 20, 1));
    outra->liberaTudo(51);
    {
        Transacao tr(banco());
        banco().liberaRegistro(registro(5).first, registro(5).second, 7);
        ASSERT_TRUE(banco().travaRegistro(registro(5).first, registro(5).second, 8));
        tr.confirma();
    }
    banco().liberaTudo(7);
    R de8 = lista(2, 20, 2);
    de8.insert(2, registro(5));
    EXPECT_EQ(outra->travaRegistros(todos, 52), de8) << "7's given back, 8's held";
    outra->liberaTudo(52);
    ASSERT_TRUE(banco().travaRegistro(registro(3).first, registro(3).second, 7));
    banco().liberaTudo(8);
    EXPECT_EQ(outra->travaRegistros(todos, 53), R{registro(3)}) << "8's given back, 7's new one held";
    outra->liberaTudo(53);
    banco().liberaTudo(7);
    EXPECT_EQ(outra->travaRegistros(todos, 54), R{});
    outra->liberaTudo(54);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// Several keys locked for the transaction in one statement are the locks
// the one-key form takes, whatever characters the keys hold, held until the
// commit and no longer.
TEST_P(Transacoes, TravasDaTransacaoDeVariasChavesNumaIda)
{
    if (GetParam() == Motor::SQLite)
        GTEST_SKIP() << "SQLite's write transaction holds the whole database";
    constexpr int kClasse = 0x54455354;
    const QStringList chaves{QStringLiteral("1|10|M|1"), QStringLiteral("1|11|\"A,B\"|1"), QStringLiteral("1|12|{x}\\|2"),
                             QStringLiteral("1|13||0"), QStringLiteral("1|14|Ç é|3")};
    auto outra = amb().outraConexao();
    // Another company on the same server has keys of its own.
    auto outraEmpresa = amb().outraConexao(QStringLiteral("OUTRA"));
    auto livreEm = [&](Banco& b, const QString& k) {
        Transacao t(b);
        const bool r = dialeto::travaSeLivre(b, kClasse, k);
        t.confirma();
        return r;
    };
    auto livre = [&](const QString& k) { return livreEm(*outra, k); };
    {
        Transacao tr(banco());
        // The statement's first use prepares it.
        dialeto::travaNaTransacao(banco(), kClasse, QStringList{QStringLiteral("0|1"), QStringLiteral("0|2")});
        const quint64 idas = direto(banco()).idas;
        dialeto::travaNaTransacao(banco(), kClasse, chaves);
        EXPECT_EQ(direto(banco()).idas - idas, 1u);
        for (const QString& k : chaves)
            EXPECT_FALSE(livre(k)) << qPrintable(k);
        EXPECT_TRUE(livre(QStringLiteral("1|15|M|1")));
        EXPECT_TRUE(livreEm(*outraEmpresa, chaves[0]));
        // Asked again by the one-key form, a key already held goes through.
        dialeto::travaNaTransacao(banco(), kClasse, chaves[1]);
        tr.confirma();
    }
    for (const QString& k : chaves)
        EXPECT_TRUE(livre(k)) << qPrintable(k);
}

// The lock a chain asks for by key values is the very lock a cursor takes
// on that row, whatever the key's types: a date, an empty text part, a
// number given as text.
TEST_P(Transacoes, TravaPelaChaveIgualADoCursorNaLinha)
{
    Catalogo::global().define(Tabela("ChaveMista")
                                  .smallint("Filial").date("Dia").str("Serie", 3).integer("Numero").str("Nome", 20)
                                  .chave("Filial;Dia;Serie;Numero"));
    Table t("ChaveMista");
    t.Open();
    struct Caso {
        const char* nome;
        QVariantList chave;
    };
    const Caso casos[] = {
        {"todos os tipos", {1, QDate(2026, 3, 10), QStringLiteral("A"), 7}},
        {"texto vazio", {1, QDate(2026, 3, 11), QString(), 8}},
        {"número dado como texto", {QStringLiteral("2"), QDate(2026, 3, 12), QStringLiteral("B"), QStringLiteral("9")}},
        {"negativo e grande", {-3, QDate(2026, 3, 13), QStringLiteral("C"), 2147483647}},
        {"texto acentuado", {4, QDate(2026, 3, 14), QStringLiteral("ÇÃ|"), -1}},
        {"número dado como real", {5.0, QDate(2026, 3, 15), QStringLiteral("D"), 12.0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        t.Append();
        const QStringList campos{"Filial", "Dia", "Serie", "Numero"};
        for (int k = 0; k < campos.size(); ++k)
            t[campos[k]].SetValue(c.chave[k]);
        t.Post();
        ASSERT_TRUE(t.FindKey(c.chave));
        const Banco::RegistroTrava pedido = registroTrava(t, c.chave);
        EXPECT_EQ(pedido.second, t.textoChave(t.registroAtual()));
        const quint64 dono = 91;
        ASSERT_TRUE(banco().travaRegistros({pedido}, dono).isEmpty());
        adotaTravas(t, {pedido});
        t.Edit(); // adopted: the same key, so no lock of its own is asked
        t["Nome"].SetAsString(QStringLiteral("x"));
        t.Post();
        banco().liberaTudo(dono);
    }
}

// A chain takes its rows' locks in one call and hands them to a cursor:
// editing, posting, cancelling and deleting those rows neither asks for a
// lock nor gives one back; a row outside the set still locks on its own.
TEST_P(Transacoes, CursorAdotaAsTravasDaCadeia)
{
    using R = QList<Banco::RegistroTrava>;
    Table t("Cliente");
    t.Open();
    for (int i = 1; i <= 4; ++i)
        inclui(t, i);
    const R registros{registroTrava(t, {1, 1}), registroTrava(t, {1, 2}), {QStringLiteral("Outra"), QStringLiteral("1|3")}};
    EXPECT_EQ(registros.front(), Banco::RegistroTrava(QStringLiteral("Cliente"), QStringLiteral("1|1")));
    const quint64 cadeia = 77;
    ASSERT_EQ(banco().travaRegistros(registros, cadeia), R{});
    adotaTravas(t, registros);

    // SQLite: the statements that touch the lock rows.
    int comandosDeTrava = 0;
    sqlite3* db = banco().sqlite() ? sqliteDe(banco()) : nullptr;
    if (db)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT,
                         [](unsigned, void* c, void* p, void*) {
                             if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(p))).contains("krav_travas"))
                                 ++*static_cast<int*>(c);
                             return 0;
                         },
                         &comandosDeTrava);
    {
        Transacao tr(banco());
        for (int c : {1, 2}) {
            ASSERT_TRUE(t.FindKey({1, c}));
            t.Edit(); // another cursor's lock: it would be refused
            t["Nome"].SetAsString(QStringLiteral("adotada"));
            t.Post();
        }
        ASSERT_TRUE(t.FindKey({1, 2}));
        t.Edit();
        t.Cancel();
        ASSERT_TRUE(t.FindKey({1, 1}));
        t.Delete();
        tr.confirma();
    }
    if (db)
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    EXPECT_EQ(comandosDeTrava, 0);
    EXPECT_EQ(gravados(), (QSet<qint64>{2, 3, 4}));
    ASSERT_TRUE(t.FindKey({1, 2}));
    EXPECT_EQ(t["Nome"].AsString(), QStringLiteral("adotada"));

    auto outra = amb().outraConexao();
    const R daCadeia = registros.mid(0, 2);
    EXPECT_EQ(outra->travaRegistros(daCadeia, 50), daCadeia) << "the chain still holds them";
    ASSERT_TRUE(t.FindKey({1, 4}));
    t.Edit(); // not adopted: its own lock
    EXPECT_FALSE(outra->travaRegistro("Cliente", "1|4", 50));
    t.Cancel();
    EXPECT_TRUE(outra->travaRegistro("Cliente", "1|4", 50));
    banco().liberaRegistros(registros, cadeia);
    EXPECT_EQ(outra->travaRegistros(daCadeia, 50), R{});
    outra->liberaTudo(50);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(Transacoes, PerguntaComTransacaoAbertaFalhaEMensagemEsperaOFim)
{
    teste::DialogosRoteiro roteiro;
    roteiro.mensagem(teste::Casa::texto("Gravado"), Botao::Ok);
    {
        Transacao fora(banco());
        EXPECT_THROW(dialogos().confirma("Continua?"), PerguntaEmTransacao);
        EXPECT_THROW(dialogos().entrada("Senha", "Senha:", QString(), true), PerguntaEmTransacao);
        Transacao dentro(banco());
        dialogos().mostra("Gravado");
        dentro.confirma();
        EXPECT_TRUE(roteiro.perguntas().empty());
        // no commit: the message comes with the rollback
    }
    EXPECT_EQ(roteiro.textos(), QStringList{"Gravado"});
}

// The kind of a failure comes from the engine's code (SQLite's extended
// result code, PostgreSQL's SQLSTATE); what the user reads is Portuguese.
TEST_P(Transacoes, ErroDoMotorTemTipoPeloCodigoETextoEmPortugues)
{
    Table t("Cliente");
    t.Open();
    inclui(t, 1);
    const QString inclusao = QStringLiteral("INSERT INTO Cliente (Filial, Codigo) VALUES (1, 1)");
    try {
        executaDireto(banco(), inclusao);
        ADD_FAILURE() << "chave repetida aceita";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.tipo(), TipoErroBanco::ChaveDuplicada);
        EXPECT_NE(dynamic_cast<const ErroChaveDuplicada*>(&e), nullptr);
        EXPECT_EQ(e.mensagem(), QStringLiteral("Violação de chave."));
    }
    // An engine text that happens to read like a repeated key is not one.
    try {
        executaDireto(banco(), QStringLiteral("SELECT * FROM \"UNIQUE constraint failed duplicate key value\""));
        ADD_FAILURE() << "tabela inexistente aceita";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.tipo(), TipoErroBanco::Geral);
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro no banco de dados: "))) << e.mensagem().toStdString();
    }
    // An update that repeats a key through Qt's own path is told the same way.
    inclui(t, 2);
    auto q = banco().prepara(QStringLiteral("UPDATE Cliente SET Codigo = 1 WHERE Codigo = 2"));
    ASSERT_FALSE(q.exec());
    try {
        banco().lancaErro(q, QStringLiteral("UPDATE"));
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.tipo(), TipoErroBanco::ChaveDuplicada) << e.mensagem().toStdString();
    }
}

KRAV_NOS_DOIS_MOTORES(Transacoes);

// Only SQLite's lock rows can meet a busy database.
class TravasSQLite : public Transacoes {};

TEST_P(TravasSQLite, LiberacaoQueEncontraOBancoOcupadoEhRefeita)
{
    Table t("Cliente");
    t.Open();
    inclui(t, 1);
    inclui(t, 2);
    ASSERT_TRUE(t.FindKey({1, 1}));
    t.Edit();
    auto outra = amb().outraConexao();
    outra->executa("BEGIN IMMEDIATE"); // another station writing
    t.Cancel();
    EXPECT_EQ(banco().liberacoesPendentes(), 1);
    EXPECT_FALSE(outra->travaRegistro("Cliente", "1|1", 999));
    outra->executa("COMMIT");
    ASSERT_TRUE(t.FindKey({1, 2}));
    t.Edit(); // the next use of the connection finishes the release
    t.Cancel();
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
    EXPECT_TRUE(outra->travaRegistro("Cliente", "1|1", 999));
    outra->liberaRegistro("Cliente", "1|1", 999);
}

// A file another connection writes is waited on and then told as busy; a
// table this connection's own open read holds fails at once, with a text
// that does not speak of a wait.
TEST_P(TravasSQLite, BancoOcupadoETabelaEmUsoTemTextosProprios)
{
    Table t("Cliente");
    t.Open();
    inclui(t, 1);
    inclui(t, 2);
    sqlite3* db = sqliteDe(banco());
    {
        auto outra = amb().outraConexao();
        outra->executa("BEGIN IMMEDIATE");
        defineEsperaSqlite(db, 50);
        try {
            executaDireto(banco(), QStringLiteral("UPDATE Cliente SET Nome = 'x' WHERE Codigo = 1"));
            ADD_FAILURE() << "gravou com outra estação gravando";
        } catch (const ErroBanco& e) {
            EXPECT_EQ(e.tipo(), TipoErroBanco::BancoOcupado);
            EXPECT_EQ(e.mensagem(), mensagemBancoOcupado());
        }
        defineEsperaSqlite(db, kEsperaSqliteMs);
        outra->executa("ROLLBACK");
    }
    executaDireto(banco(), QStringLiteral("CREATE TABLE Solta (a INTEGER)"));
    executaDireto(banco(), QStringLiteral("INSERT INTO Solta VALUES (1), (2)"));
    sqlite3_stmt* leitura = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a FROM Solta", -1, &leitura, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(leitura), SQLITE_ROW);
    try {
        executaDireto(banco(), QStringLiteral("DROP TABLE Solta"));
        ADD_FAILURE() << "tabela apagada durante a leitura";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.tipo(), TipoErroBanco::TabelaEmUso);
        EXPECT_EQ(e.mensagem(), mensagemTabelaEmUso());
        EXPECT_FALSE(e.mensagem().contains(QStringLiteral("segundos")));
    }
    sqlite3_finalize(leitura);
    executaDireto(banco(), QStringLiteral("DROP TABLE Solta"));
}

// What other stations read in the lock table stays as it always was: the
// table name in lower case, the key as given (accents, bars and all), this
// station, process and owner; a slice where some keys are held elsewhere
// takes exactly the free ones, and every release, by key or by owner,
// leaves no row of the owner behind.
TEST_P(TravasSQLite, LinhasDaTabelaDeTravasComoAsOutrasEstacoesLeem)
{
    using R = QList<Banco::RegistroTrava>;
    const auto linhas = [](Banco& b) {
        QStringList r;
        Resultado q = roda(b, QStringLiteral("SELECT tabela, chave, estacao, pid, dono FROM krav_travas ORDER BY tabela, chave"));
        while (q.proxima())
            r << QStringList{q.valor(0).toString(), q.valor(1).toString(), q.valor(2).toString(), q.valor(3).toString(),
                             q.valor(4).toString()}
                     .join(QLatin1Char(';'));
        return r;
    };
    const QString eu = nomeEstacao() + QLatin1Char(';') + QString::number(getpid()) + QLatin1Char(';');
    const R pedidos{{QStringLiteral("Notai"), QStringLiteral("1|Ção|2")},
                    {QStringLiteral("NOTAI"), QStringLiteral("1||3")},
                    {QStringLiteral("PdcPi"), QStringLiteral("x")}};
    ASSERT_EQ(banco().travaRegistros(pedidos, 7), R{});
    EXPECT_EQ(linhas(banco()), (QStringList{QStringLiteral("notai;1||3;") + eu + QStringLiteral("7"),
                                            QStringLiteral("notai;1|Ção|2;") + eu + QStringLiteral("7"),
                                            QStringLiteral("pdcpi;x;") + eu + QStringLiteral("7")}));
    banco().liberaTudo(7);
    EXPECT_EQ(linhas(banco()), QStringList{});

    // 40 keys, every fifth held by another connection.
    R faixa, alheias, livres;
    for (int i = 1; i <= 40; ++i) {
        faixa.emplace_back(QStringLiteral("Notai"), QStringLiteral("1|%1").arg(i));
        (i % 5 == 0 ? alheias : livres) << faixa.back();
    }
    auto outra = amb().outraConexao();
    ASSERT_EQ(outra->travaRegistros(alheias, 50), R{});
    EXPECT_EQ(banco().travaRegistros(faixa, 7), alheias);
    EXPECT_EQ(linhas(banco()).size(), 40);
    EXPECT_EQ(outra->travaRegistros(livres, 51), livres) << "the free keys are held";
    banco().liberaTudo(7); // by owner: more than a few and none kept
    EXPECT_EQ(linhas(banco()).size(), 8);
    EXPECT_EQ(outra->travaRegistros(livres, 51), R{});
    outra->liberaTudo(51);
    ASSERT_EQ(banco().travaRegistros(livres.mid(0, 3), 7), R{});
    ASSERT_EQ(banco().travaRegistros(livres.mid(3, 1), 8), R{});
    banco().liberaTudo(7); // by key: few, and the connection holds another owner's
    EXPECT_EQ(outra->travaRegistros(livres.mid(0, 4), 51), livres.mid(3, 1));
    outra->liberaTudo(51);
    outra->liberaTudo(50);
    banco().liberaTudo(8);
    EXPECT_EQ(linhas(banco()), QStringList{});
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

// A lock row of this host whose owner /proc does not show (mounted
// hidepid, a clerk under another Linux user) is that clerk's while a
// process of its number exists; a number gone, or shown with another start
// time (reused), is a dead owner's and its lock is taken over.
TEST_P(TravasSQLite, DonoQueOProcNaoMostraContaVivoEnquantoExiste)
{
    struct Caso {
        const char* nome;
        qint64 (*inicio)(qint64);
        bool (*existe)(qint64);
        bool tomada;
    };
    const Caso casos[] = {
        {"oculto pelo /proc, existe", [](qint64) { return qint64(-1); }, [](qint64) { return true; }, false},
        {"oculto pelo /proc, nao existe", [](qint64) { return qint64(-1); }, [](qint64) { return false; }, true},
        {"mesmo inicio", [](qint64) { return qint64(777); }, [](qint64) { return true; }, false},
        {"numero reusado", [](qint64) { return qint64(778); }, [](qint64) { return true; }, true},
    };
    ASSERT_TRUE(banco().travaRegistro(QStringLiteral("Cliente"), QStringLiteral("1|0"), 7));
    banco().liberaTudo(7);
    const qint64 alheio = getpid() + 100000; // never this process
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executaDireto(banco(), QStringLiteral("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) "
                                              "VALUES ('cliente', '1|1', ?, ?, 777, 3, '')"),
                      {nomeEstacao(), alheio});
        const SondaProcesso antes = trocaSondaProcesso({c.inicio, c.existe});
        const bool tomada = banco().travaRegistro(QStringLiteral("Cliente"), QStringLiteral("1|1"), 7);
        trocaSondaProcesso(antes);
        EXPECT_EQ(tomada, c.tomada);
        const QVariant pid = banco().escalar(QStringLiteral("SELECT pid FROM krav_travas WHERE chave = '1|1'"));
        EXPECT_EQ(pid.toLongLong(), c.tomada ? qint64(getpid()) : alheio);
        banco().liberaTudo(7);
        executaDireto(banco(), QStringLiteral("DELETE FROM krav_travas"));
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, TravasSQLite, ::testing::Values(krav::Motor::SQLite), krav::teste::nomeMotor);

} // namespace
