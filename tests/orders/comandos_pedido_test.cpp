/*
 * Exercises the commands that act on a whole order or on chosen items: cancelling the open
 * balance, reversing delivered quantities and cloning the order into another company. Each test
 * starts from the same three-item order, scripts the dialogs in the order they should appear, runs
 * the command with password and rights answered by servicos(), and compares the rows as short
 * strings. Contention is staged by a second Table holding an item, whose release is tied to the
 * "try again" answer; sudden death is staged with a helper process. The common rule is that a
 * command either completes for the items it covers or writes nothing.
 */
#include "orders/comandos_pedido.h"
#include "orders/pedido_fixture.h"
#include "core/caminhos.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "services/copia.h"
#include "services/hash_senha.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Order 12 of client 5 with items 1 (2 ordered, 0,5 delivered), 2 (2
// ordered, 3 delivered: beyond its quantity) and 3 (nothing delivered).
class ComandosPedidoTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        prepara();
    }
    // Also called inside loops to restore the order between cases. pedido() supplies items 1 and
    // 2, so it has to run before the updates. Item 3 gets no QT_ENTREGE at all and stays null,
    // which the tests tell apart from zero.
    void prepara()
    {
        pedido();
        teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", 3},
                                    {"Sequencia", 3}, {"QUANTIDADE", 4.0}, {"Cod_Reduz", 30}, {"DESCR_PROD", "LIXA"}});
        // The date goes through paraMotor because the same test runs on two database engines, and
        // the value has to take the form the current one expects.
        banco().executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = 0.5, Cod_Reduz = 10, DESCR_PROD = 'TINTA', DT_FATURA = ? "
                                       "WHERE Num_Item = 1"),
                        {banco().paraMotor(QDate(2026, 12, 1), TipoCampo::Date)});
        banco().executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = 3 WHERE Num_Item = 2"));
    }
    // Answers for the questions a command puts to its surroundings. Each password number asked is
    // recorded in senhas_, so a test can check not only the result but how often it was asked. The
    // closure holds the fixture's pointer, so the returned object must not outlive the test.
    ServicosComandosPedido servicos(bool senha = true, bool direito = true)
    {
        ServicosComandosPedido s;
        s.autorizaSenha = [this, senha](int c) {
            senhas_ << c;
            return senha;
        };
        s.temDireito = [direito](const QString&) { return direito; };
        return s;
    }
    // One string per item, in item order, with the fields separated by spaces and a null shown as
    // "-". Thus "0 -" means a zero written in the first field and a second field never touched.
    QStringList itens(const char* campos)
    {
        QStringList r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT %1 FROM Pdcpi ORDER BY Num_Item").arg(QLatin1String(campos)));
        while (q.next()) {
            QStringList l;
            for (int i = 0; i < q.record().count(); ++i)
                l << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            r << l.join(QLatin1Char(' '));
        }
        return r;
    }
    /// Item `n` held in another station's item editor.
    static std::unique_ptr<Table> seguraItem(int n)
    {
        auto editor = std::make_unique<Table>(QStringLiteral("Pdcpi"));
        editor->Open();
        EXPECT_TRUE(editor->Locate(QStringLiteral("Num_Item"), QVariantList{n}));
        // Going into edit is what takes the item's lock. It lasts until the caller cancels the
        // edit, which is why the Table is handed back instead of ending here.
        editor->Edit();
        return editor;
    }
    /// The held-item question, answered "try again" once the other station
    /// has done `feito` and let its item go.
    static void esperaOutra(DialogosRoteiro& r, Table& editor, std::function<void()> feito)
    {
        // The action runs when the box appears, while the command is stopped waiting for the lock.
        // The change is made before the item is released, so by the time the command gets the lock
        // the new value is already there. The editor is captured by reference and has to outlive
        // the script.
        r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Ok,
                   [&editor, feito = std::move(feito)] {
                       feito();
                       editor.Cancel();
                   });
    }
    // Branch, system, order number and client, matching the rows prepara() writes.
    const ChavePedido k{1, QStringLiteral("0"), 12, 5};
};

// The open balance cancelled, never below zero; twice changes nothing;
// a No, a refused password or a held item write nothing.
TEST_P(ComandosPedidoTeste, CancelaPedido)
{
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Nao);
        EXPECT_FALSE(CancelaPedido(banco(), k, servicos()));
        r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Sim);
        EXPECT_FALSE(CancelaPedido(banco(), k, servicos(false)));
    }
    {
        // item 3 held in the item editor
        const std::unique_ptr<Table> editor = seguraItem(3);
        // Items 1 and 2 are free and only 3 is held, yet the check below finds all three
        // untouched: giving up on one lock gives up the whole cancel.
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
        EXPECT_FALSE(CancelaPedido(banco(), k, servicos()));
        editor->Cancel();
    }
    EXPECT_EQ(itens("QT_CANCELA"), (QStringList{"-", "-", "-"}));
    // The cancelled quantity is ordered minus delivered: 2 - 0.5 = 1.5, then 2 - 3 held at 0, then
    // 4 with nothing delivered. It is worked out from those two fields and not added to the
    // earlier cancel, so the second pass gives the same values.
    for (int vez = 0; vez < 2; ++vez) {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Sim);
        EXPECT_TRUE(CancelaPedido(banco(), k, servicos()));
        EXPECT_EQ(itens("QT_CANCELA"), (QStringList{"1.5", "0", "4"}));
    }
    // Four requests for five calls: the refused password, the held item and the two complete
    // cancels. The call answered No stops before the password.
    EXPECT_EQ(senhas_, (QList<int>{187, 187, 187, 187}));
    EXPECT_EQ(situacao(), "0");
}

// Another station holds item 3 and, while this one waits for its lock,
// adds item 4 and lets item 3 go: the cancel, which locked the three items
// it listed, writes none of them and says why; the next cancel locks and
// cancels all four.
TEST_P(ComandosPedidoTeste, CancelaPedidoComItemIncluidoDepoisDasTravas)
{
    const std::unique_ptr<Table> editor = seguraItem(3);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Sim);
        // Item 4 enters after the command has made its list, so no lock covers it. Cancelling just
        // the three listed items would leave the order partly open, so the command has to notice
        // the extra one and stop.
        esperaOutra(r, *editor, [] {
            teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5},
                                        {"Num_Item", 4}, {"Sequencia", 4}, {"QUANTIDADE", 6.0}, {"Cod_Reduz", 40}});
        });
        r.mensagem(Casa::texto(QStringLiteral("Não foi possível cancelar o pedido: outra estação incluiu itens nele. "
                                              "Confirme o cancelamento novamente.")),
                   Botao::Ok);
        EXPECT_FALSE(CancelaPedido(banco(), k, servicos()));
    }
    EXPECT_EQ(itens("QT_CANCELA"), (QStringList{"-", "-", "-", "-"}));
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QStringLiteral("Confirma cancelamento do pedido ?")), Botao::Sim);
    EXPECT_TRUE(CancelaPedido(banco(), k, servicos()));
    // The second call lists the items afresh and includes the new one, whose 6 are all open.
    EXPECT_EQ(itens("QT_CANCELA"), (QStringList{"1.5", "0", "4", "6"}));
}

// Another station holds item 1 and changes its delivered quantity before
// letting it go: the reversal writes and audits what stands once it holds
// the lock (the new quantity, or nothing when none is left delivered).
TEST_P(ComandosPedidoTeste, EstornoLeOItemDepoisDaTrava)
{
    struct Caso {
        double entregue;
        int alterados;
        QStringList depois; ///< QT_ENTREGE, Saldo of items 1 and 2
        const char* primeiraAuditoria;
    };
    // In the first case the 0,5 read before the wait is out of date: both the balance and the
    // audit must show 0,75. In the second, item 1 has nothing left to reverse, so it keeps a null
    // Saldo, is not counted, and the first audit line is the one of item 2.
    const Caso casos[] = {
        {0.75, 2, {"0 0.75", "0 3"}, "Quant Mov: 0,75|"},
        {0, 1, {"0 -", "0 3"}, "Quant Mov: 3|"}, // item 2's
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entregue);
        // Earlier cases' audit lines would spoil the count below. The log table's name depends on
        // the date and it may not exist yet, so it is checked before the delete.
        if (banco().existeTabela(TabelaLogSistema(QDate::currentDate())))
            banco().executa(QStringLiteral("DELETE FROM %1").arg(TabelaLogSistema(QDate::currentDate())));
        prepara();
        const std::unique_ptr<Table> editor = seguraItem(1);
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("Tem certeza que deseja continuar?")), Botao::Sim);
        esperaOutra(r, *editor, [&] {
            banco().executa(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ? WHERE Num_Item = 1"), {c.entregue});
        });
        r.mensagem(Casa::contem(QStringLiteral("%1 itens alterados").arg(c.alterados)), Botao::Ok);
        EXPECT_EQ(EstornaItensPedido(banco(), k, {1, 2}, servicos()), c.alterados);
        EXPECT_EQ(itens("QT_ENTREGE, Saldo").mid(0, 2), c.depois);
        const QStringList a = auditoria();
        // ASSERT and not EXPECT, because the next line indexes the list and must not run when it
        // is empty.
        ASSERT_EQ(a.size(), c.alterados);
        EXPECT_TRUE(a[0].contains(QLatin1String(c.primeiraAuditoria))) << a[0].toStdString();
    }
}

// Three items chosen, only the delivered ones change (with their audit
// lines); nothing chosen, nothing delivered, or no right and no
// supervisor's password change nothing.
TEST_P(ComandosPedidoTeste, EstornaItens)
{
    // The question comes before the search for delivered items: choosing just item 3 still asks,
    // and only then reports that there is nothing to reverse. An empty choice is refused before
    // any question.
    const QString pergunta = QStringLiteral("Tem certeza que deseja continuar?");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Você precisa selecionar ao menos um item...")), Botao::Ok);
        EXPECT_FALSE(EstornaItensPedido(banco(), k, {}, servicos()));
        r.mensagem(Casa::contem(pergunta), Botao::Sim);
        r.mensagem(Casa::contem(QStringLiteral("Não encontrei itens com saldo entregue")), Botao::Ok);
        EXPECT_EQ(EstornaItensPedido(banco(), k, {3}, servicos()), 0);
        r.mensagem(Casa::contem(pergunta), Botao::Nao);
        EXPECT_FALSE(EstornaItensPedido(banco(), k, {1, 2, 3}, servicos()));
    }
    EXPECT_EQ(itens("QT_ENTREGE"), (QStringList{"0.5", "3", "-"}));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem(pergunta), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("2 itens alterados, grave o pedido para alterar a situação para NÃO IMPRESSO, e "
                                              "permitr faturar novamente;")),
                   Botao::Ok);
        EXPECT_EQ(EstornaItensPedido(banco(), k, {1, 2, 3}, servicos()), 2);
    }
    // The reversal zeroes the delivered quantity and keeps what it was in Saldo: 0.5 and 3. Item 3
    // was chosen too, but with nothing delivered it keeps both nulls.
    EXPECT_EQ(itens("QT_ENTREGE, Saldo"), (QStringList{"0 0.5", "0 3", "- -"}));
    EXPECT_TRUE(banco().escalar(QStringLiteral("SELECT DT_FATURA FROM Pdcpi WHERE Num_Item = 1")).isNull());
    const QStringList a = auditoria();
    ASSERT_EQ(a.size(), 2);
    // The line holds the values from before the reversal: DT_FATURA is already null in the table,
    // yet the audit still shows the sale date. "Item: 10" is the product code, not the item
    // number, and quantities use a decimal comma.
    EXPECT_EQ(a[0], "E Estorno de quantidade movimentada de item de pedido|Numero: 12|Item: 10|Desc: TINTA|Quant: 2|Quant "
                    "Mov: 0,5|Data Venda: 01/12/2026");
}

// Without the right the supervisor's password is asked: it is a salted hash
// in the installation's settings; missing, the override cannot pass.
TEST_P(ComandosPedidoTeste, SenhaDoSupervisorNoEstorno)
{
    const QString ini = caminhos::junta(caminhos::instalacao(), QStringLiteral("ConfigTirvel.ini"));
    QFile::remove(ini);
    const QString semDireito = QStringLiteral("Você não possui permissão para este acesso, vamos tentar uma senha?");
    QStringList conferidas;
    // Takes the place of the password prompt: it receives the stored hash and says whether the
    // typed password matches. Only the first 13 characters are noted, exactly the length of
    // "pbkdf2-sha256", because the salt makes the rest differ on every run.
    const auto confere = [&](const QString& guardada) {
        conferidas << guardada.left(13);
        return ConfereSenha(guardada, QStringLiteral("Chefe"), FormaSenha::Exata);
    };
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(semDireito), Botao::Nao);
        EXPECT_FALSE(EstornaItensPedido(banco(), k, {1}, servicos(true, false), confere));
        r.mensagem(Casa::texto(semDireito), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("Senha de supervisor não configurada.")), Botao::Ok);
        EXPECT_FALSE(EstornaItensPedido(banco(), k, {1}, servicos(true, false), confere));
    }
    // With no password configured the command stops before the check, so an absent setting cannot
    // be taken for a match.
    EXPECT_TRUE(conferidas.isEmpty());
    // Opening a file for writing does not create its folder.
    QDir().mkpath(caminhos::instalacao());
    {
        // The block closes the file, and so flushes it, before the command reads the setting.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Supervisor]\r\nSenhaEstornoItens=" + HashSenha(QStringLiteral("Chefe"), FormaSenha::Exata).toLatin1() + "\r\n");
    }
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(semDireito), Botao::Sim);
        r.mensagem(Casa::contem(QStringLiteral("Tem certeza")), Botao::Sim);
        r.mensagem(Casa::contem(QStringLiteral("1 itens alterados")), Botao::Ok);
        EXPECT_EQ(EstornaItensPedido(banco(), k, {1}, servicos(true, false), confere), 1);
    }
    // A single check across the three attempts: neither the declined offer nor the missing setting
    // reached it.
    EXPECT_EQ(conferidas, QStringList{"pbkdf2-sha256"});
    // The settings file belongs to the installation folder, outside the test's own database, so it
    // has to be removed by hand.
    QFile::remove(ini);
}

// A second station killed inside the cancel or the reversal leaves all
// or nothing.
TEST_P(ComandosPedidoTeste, EstacaoMortaDeixaTudoOuNada)
{
    const struct {
        const char* acao;
        const char* ponto;
    } casos[] = {{"cancela-saldo-pedido", "cancela-itens"}, {"estorna-itens-pedido", "estorno-auditoria"},
                 {"estorna-itens-pedido", "estorno-item"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        prepara();
        {
            teste::OutraEstacao outra({c.acao, "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(c.ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // Confirms that the process died at the named point; a normal exit would mean the
            // point was never reached.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        EXPECT_EQ(itens("QT_ENTREGE, QT_CANCELA"), (QStringList{"0.5 -", "3 -", "- -"}));
        EXPECT_TRUE(auditoria().isEmpty());
    }
    // The sequence shows in the expected values. The cancel runs first and takes 2 - 0.5 = 1.5
    // while 0.5 is still delivered; the reversal then moves that 0.5 to Saldo. Reversing first
    // would leave the full 2 to be cancelled.
    for (const char* acao : {"cancela-saldo-pedido", "estorna-itens-pedido"}) {
        teste::OutraEstacao outra({acao, "EMPRESA", "12", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
    }
    EXPECT_EQ(itens("QT_ENTREGE, QT_CANCELA, Saldo"), (QStringList{"0 1.5 0.5", "0 0 3", "- 4 -"}));
}

// The clone's destination: a company of the permitted list, its folder
// under the data root whatever its row says.
TEST_P(ComandosPedidoTeste, DestinoDaClonagem)
{
    registraTabelasFilial();
    banco().garanteTabela(QStringLiteral("Empresa"));
    // The stored folder is rebuilt under the data root: the drive letter is dropped and the
    // separators are changed, giving /DADOS/SUL there. The ".." parts of the next row are dropped
    // too, so it ends in /etc under the data root and not outside it.
    teste::gravaLinha("Empresa", {{"Codigo", 2}, {"Nome", "FILIAL SUL"}, {"Diretorio", "C:\\DADOS\\SUL"}});
    teste::gravaLinha("Empresa", {{"Codigo", 3}, {"Nome", "FORA"}, {"Diretorio", "..\\..\\etc"}});
    teste::gravaLinha("Empresa", {{"Codigo", 4}, {"Nome", "VAZIA"}});
    // An empty permitted list means no restriction, as company 2 passes with it; with {3} the same
    // company is refused. An unknown code and a company without a folder each have their own
    // message.
    const struct {
        int codigo;
        QList<int> permitidas;
        QString esperado, erro;
    } casos[] = {
        {2, {}, caminhos::dados() + QStringLiteral("/DADOS/SUL"), {}},
        {2, {2, 4}, caminhos::dados() + QStringLiteral("/DADOS/SUL"), {}},
        {3, {}, caminhos::dados() + QStringLiteral("/etc"), {}},
        {2, {3}, {}, QStringLiteral("Empresa 2 não está entre as empresas de destino permitidas.")},
        {9, {}, {}, QStringLiteral("Erro ao selecionar empresa de destino!!!")},
        {4, {}, {}, QStringLiteral("Empresa de destino sem diretório.")},
    };
    for (const auto& c : casos) {
        QString erro;
        EXPECT_EQ(DestinoClonagem(banco(), c.codigo, c.permitidas, &erro).value_or(QString()), c.esperado) << c.codigo;
        EXPECT_EQ(erro, c.erro) << c.codigo;
    }
}


// The clone lands in the second company the list names, where that
// company's own session finds it: header and items; a second clone is
// refused and leaves the copy as it was.
TEST_P(ComandosPedidoTeste, ClonaParaSegundaEmpresa)
{
    registraTabelasFilial();
    // The list of companies is read from the installation's database, a different one from the
    // company database that banco() gives.
    defineBancoInstalacao(abreBancoDaInstalacao());
    bancoInstalacao().garanteTabela(QStringLiteral("Empresa"));
    bancoInstalacao().executa(QStringLiteral("DELETE FROM Empresa"));
    {
        Table emp(QStringLiteral("Empresa"), &bancoInstalacao());
        emp.Open();
        emp.Append();
        emp["Codigo"].SetAsInteger(2);
        emp["Nome"].SetAsString(QStringLiteral("LOJA 2"));
        emp["Diretorio"].SetAsString(QStringLiteral("LOJA2"));
        emp.Post();
    }
    // Opened by the same folder name as in the Empresa row, so the test looks where that company's
    // own session would. Its tables are emptied first, so that leftover rows cannot pass for a
    // clone.
    std::unique_ptr<Banco> loja2 = abreBancoDoDiretorio(QStringLiteral("LOJA2"));
    for (const char* t : {"Pdcps", "Pdcpi"}) {
        loja2->garanteTabela(QString::fromLatin1(t));
        loja2->executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    QList<int> oferecidas;
    // Stands for the company picker: it keeps the list it was offered, checked afterwards, and
    // picks company 2.
    const auto escolhe = [&](const QList<int>& l) -> std::optional<int> {
        oferecidas = l;
        return 2;
    };
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma clonagem do pedido ?")), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("Procedimento concluído!")), Botao::Ok);
        EXPECT_TRUE(ClonaPedido(banco(), bancoInstalacao(), k, {2}, servicos(), escolhe));
        // Both scripted boxes must have been used; a clone that skipped the confirmation would
        // leave one pending.
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(oferecidas, QList<int>{2});
    EXPECT_EQ(loja2->escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcps WHERE Num_PdCp = 12")).toInt(), 1);
    EXPECT_EQ(loja2->escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcpi WHERE Num_Pdcp = 12")).toInt(), 3);
    EXPECT_EQ(loja2->escalar(QStringLiteral("SELECT DESCR_PROD FROM Pdcpi WHERE Num_Item = 3")).toString().trimmed(),
              QStringLiteral("LIXA"));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Confirma clonagem do pedido ?")), Botao::Sim);
        r.mensagem(Casa::texto(QStringLiteral("Pedido já existe na base de destino!")), Botao::Ok);
        EXPECT_FALSE(ClonaPedido(banco(), bancoInstalacao(), k, {2}, servicos(), escolhe));
    }
    // Counts without a filter, so extra items from the refused clone would show under any order
    // number.
    EXPECT_EQ(loja2->escalar(QStringLiteral("SELECT COUNT(*) FROM Pdcpi")).toInt(), 3);
    // This test's own connection is let go before the connections kept by name are closed.
    loja2.reset();
    fechaBancosPorNome();
}

} // namespace

// Runs the tests of this fixture on both database engines; their expected strings are the same for
// the two, which is why itens() turns every value into text.
KRAV_NOS_DOIS_MOTORES(ComandosPedidoTeste);
