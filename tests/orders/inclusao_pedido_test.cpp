/*
 * Presses the buttons of the order toolbar (include, alter, consult, delete, list) against a real
 * database and checks what they leave there. barra() builds a new logic object and toolbar and
 * replaces the inclusion dialog, the passwords, the credit figures and today's date with hooks
 * that read the fixture's members. An inclusion takes its number before the dialog answers and
 * leaves the header in edit, so a test cancels the header before going on. Results are read from
 * the two number counters, the order tables and the recorded texts and password codes. Two tests
 * also start other processes to compete for the numbers.
 */
#include "orders/inclusao_pedido.h"
#include "orders/TfoIncluirPedido.h"
#include "orders/dialogos_anotados.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"
#include "services/registro.h"
#include "support/estacao_auxiliar.h"

#include <QProcess>
#include <QSet>
#include <memory>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// The defaults of saldo_ and dias_ describe a client with no open balance and no delay, so an
// inclusion passes the credit checks unless a test changes them.
class BarraPedidosTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        EmpresaPedido::SetUp();
        escolhasPedido() = EscolhasPedido();
        // The branch in RS and client 5 in SP make an out-of-state sale, so FATNATOPER 102 becomes
        // nature 6102. The client's LIMITCRED 1000 and MAXDIASATR 10 are the limits the credit
        // cases step over.
        banco().executa(QStringLiteral("UPDATE Filial SET FIL_ESTADO = 'RS', FATNATOPER = '102', FATHISTEST = 51, "
                                       "FATDIASATR = 'D' WHERE Filial = 1"));
        banco().executa(QStringLiteral("UPDATE Clifor SET Cod_Vend2 = 4, COMISSAO = 2.5, Cod_Transp = 9, Vct_Codigo = 3, "
                                       "NOM_CONTAT = 'JOAO', ESTADO = 'SP', Sistema = '0', LIMITCRED = 1000, MAXDIASATR = 10 "
                                       "WHERE Cod_Clifor = 5"));
        gravaLinha("Vencto", {{"Filial", 1}, {"Vct_Codigo", 3}, {"VCT_VENC1", 30}, {"VCT_VENC2", 60}, {"VCT_VENC3", 90}});
        // The branch was changed by a direct UPDATE, so its cursor is closed and opened again to
        // read the new values before it is positioned.
        DMFilial().TFilial.Close();
        DMFilial().TFilial.Open();
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
    }
    void TearDown() override
    {
        // The toolbar was built on *logica_ and on the screen, so it goes before the base fixture
        // is torn down.
        barra_.reset();
        instalaDialogos(std::move(anterior_));
        EmpresaPedido::TearDown();
    }

    /// The toolbar over a fresh logic; the dialog answers `numero` (0: the
    /// proposed one) and `cliente`, or cancels when `cliente` is 0.
    BarraPedidos& barra(const char* sistema = "0", int cliente = 5, int numero = 0)
    {
        // The old toolbar refers to the logic object that is replaced two lines below; destroying
        // it first avoids a dangling reference.
        barra_.reset();
        contexto().SistemaPedido = QString::fromLatin1(sistema);
        logica_ = std::make_unique<MovPedidosLogica>(tela_, DMMovPed());
        logica_->autorizaSenha = [this](int codigo) {
            senhas_ << codigo;
            return senhaAceita_;
        };
        DMMovPed().TPdcps.Close();
        barra_ = std::make_unique<BarraPedidos>(*logica_, tela_, DMMovPed());
        // cliente and numero are copied into the hook, while noDialogo_, saldo_, dias_ and
        // senhaAceita_ are read through this at the moment of the call, so a test may change them
        // after barra() has returned.
        barra_->dialogoInclusao = [this, cliente, numero](int proposto, const QString&) -> std::optional<EscolhaInclusaoPedido> {
            propostos_ << proposto;
            // Runs while the number is already taken and the dialog counts as open, the moment
            // when another station can interfere or the client list can be inspected.
            if (noDialogo_)
                noDialogo_();
            if (!cliente)
                return std::nullopt;
            return EscolhaInclusaoPedido{numero ? numero : proposto, cliente};
        };
        barra_->saldoLimiteCredito = [this](int) { return saldo_; };
        barra_->diasAtraso = [this](int, const QString&) { return dias_; };
        // A fixed day keeps the delivery date and the expired and valid credit dates the same
        // whenever the tests run.
        barra_->hoje = [] { return QDate(2026, 5, 10); };
        return *barra_;
    }
    void anota()
    {
        textos_.clear();
        auto novo = std::make_unique<teste::DialogosAnotados>(textos_);
        auto velho = instalaDialogos(std::move(novo));
        // Just the first call keeps the replaced dialogs. On later calls velho is an earlier
        // recorder, and storing it would make TearDown put a recorder back instead of the
        // original.
        if (!anterior_)
            anterior_ = std::move(velho);
    }
    int contador() { return banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(); }
    int compras() { return banco().escalar(QStringLiteral("SELECT UltOrdComp FROM COMPRCFG")).toInt(); }
    // campo is placed in the SQL text, not bound, so it may be an expression such as COUNT(*); the
    // number and the system are bound as values.
    QVariant doPedido(int numero, const char* campo, const char* sistema = "0")
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Pdcps WHERE Num_PdCp = ? AND SISTEMA = ?").arg(QLatin1String(campo)),
                               {numero, QString::fromLatin1(sistema)});
    }

    std::unique_ptr<BarraPedidos> barra_;
    std::unique_ptr<Dialogos> anterior_;
    QStringList textos_;
    QList<int> propostos_;
    std::function<void()> noDialogo_;
    std::optional<Moeda> saldo_ = Moeda();
    std::optional<int> dias_ = 0;
};

// A new sales order takes the next number and its header is filled from the
// client, the branch and the payment term; it stays open under its lock.
TEST_P(BarraPedidosTeste, IncluiNumeraEPreencheOCabecalho)
{
    BarraPedidos& b = barra();
    ASSERT_TRUE(b.BotaoIncluirClick());
    EXPECT_EQ(propostos_, QList<int>{13});
    // The counter goes from 12 to 13 with the inclusion itself, while the header is still in edit.
    EXPECT_EQ(contador(), 13);
    EXPECT_EQ(logica_->AcaoPedido, QStringLiteral("I"));
    Table& h = DMMovPed().TPdcps;
    EXPECT_EQ(h.State(), dsEdit);
    EXPECT_EQ(h["Num_PdCp"].AsInteger(), 13);
    EXPECT_EQ(h["Nat_Oper"].AsInteger(), 6102);
    EXPECT_EQ(h["Est_Hist"].AsInteger(), 51);
    EXPECT_EQ(h["Cod_Vend1"].AsInteger(), 3);
    EXPECT_EQ(h["Cod_Vend2"].AsInteger(), 4);
    EXPECT_EQ(h["Tr_Codigo"].AsInteger(), 9);
    EXPECT_DOUBLE_EQ(h["COMIS1"].AsFloat(), 2.5);
    EXPECT_EQ(h["Vendedor"].AsString().trimmed(), QStringLiteral("JOAO"));
    EXPECT_EQ(h["SITUACAO"].AsString(), QStringLiteral("0"));
    EXPECT_EQ(h["DT_FIMENT"].AsDate(), QDate(2026, 5, 10));
    // The payment term has three due periods, so the fourth one must come out as 0 and not keep
    // some other value.
    EXPECT_EQ(QList<qint64>({h["PRZ_VENC1"].AsInteger(), h["PRZ_VENC2"].AsInteger(), h["PRZ_VENC3"].AsInteger(),
                             h["PRZ_VENC4"].AsInteger()}),
              QList<qint64>({30, 60, 90, 0}));
    EXPECT_EQ(conta("pdcpscv2", "WHERE Num_Pdcp = 13"), 1);
    // Cancel ends the edit but does not remove the order: the inclusion has already recorded it,
    // and the deletion test below counts on that.
    h.Cancel();

    // the nature of operation: in or out of the state, walk-in consumers
    const struct {
        int cliente;
        const char* estado;
        int natureza;
    } naturezas[] = {{6, "RS", 5102}, {30000, "RS", 5403}, {40000, "SP", 6403}, {30001, "SP", 6403}};
    for (const auto& n : naturezas) {
        SCOPED_TRACE(n.cliente);
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", n.cliente}, {"NOME", "C"}, {"ESTADO", n.estado}});
        BarraPedidos& b2 = barra("0", n.cliente);
        ASSERT_TRUE(b2.BotaoIncluirClick());
        EXPECT_EQ(DMMovPed().TPdcps["Nat_Oper"].AsInteger(), n.natureza);
        DMMovPed().TPdcps.Cancel();
    }
}

// The new-invoice client picker leaves the shared client table following
// the invoice header; an order's inclusion takes it off the header first,
// so its dialog lists the branch's active clients (it listed none).
TEST_P(BarraPedidosTeste, InclusaoSoltaOsClientesDoCabecalhoDaNota)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"NOME", "ATIVO 6"}, {"Ativo", true}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "ATIVO 7"}, {"Ativo", true}});
    TDMMovPed& dm = DMMovPed();
    if (!dm.TNotas.Active())
        dm.TNotas.Open();
    // Puts the client table in the state the invoice picker leaves behind: while this link stands,
    // it shows just the clients matching the current invoice header.
    dm.TClifor.SetMasterSource(&dm.TNotas, QStringLiteral("Filial;Cod_Clifor"));
    QStringList listados;
    // The dialog object is built inside the hook, after the toolbar has prepared the tables, so
    // the loop walks the very list a user would see. It is never shown.
    noDialogo_ = [&] {
        TfoIncluirPedido d(dm, 13, QStringLiteral("Inclusão de Pedido"));
        for (dm.TClifor.First(); !dm.TClifor.Eof(); dm.TClifor.Next())
            listados << dm.TClifor["NOME"].AsString().trimmed();
    };
    ASSERT_TRUE(barra("0", 6).BotaoIncluirClick());
    // The hook holds references to locals of this test, so it is emptied once the inclusion is
    // over.
    noDialogo_ = nullptr;
    EXPECT_EQ(listados, (QStringList{"ATIVO 6", "ATIVO 7"}));
    EXPECT_EQ(dm.TPdcps["Cod_Clifor"].AsInteger(), 6);
    dm.TPdcps.Cancel();
}

// The number goes back to the counter only while it is still the last one
// taken: a cancelled dialog, a credit stop, the deletion of the last order.
TEST_P(BarraPedidosTeste, NumeroVoltaSoEnquantoEhOUltimo)
{
    // Both cases start at 12 and take 13. Cancelling brings the counter back to 12, but if another
    // station has raised it to 14 meanwhile, 13 is no longer the last number and the counter must
    // stay at 14.
    const struct {
        const char* nome;
        bool outraEstacaoNumera;
        int contadorDepois;
    } casos[] = {{"cancela", false, 12}, {"cancela depois de outra estacao", true, 14}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Brings the data back to the single order 12 with the counter at 12, whatever the
        // previous case left.
        pedido();
        noDialogo_ = [&] {
            if (c.outraEstacaoNumera)
                banco().executa(QStringLiteral("UPDATE PEDIDCFG SET UltPedido = UltPedido + 1"));
        };
        BarraPedidos& b = barra("0", 0);
        EXPECT_FALSE(b.BotaoIncluirClick());
        EXPECT_EQ(contador(), c.contadorDepois);
        EXPECT_EQ(conta("Pdcps"), 1);
        EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("incluir:1")));
    }
    // The hook refers to the loop variable c, which is gone by now, so it must not be called
    // again.
    noDialogo_ = nullptr;

    // a credit stop gives the number back too (it used to stay taken)
    pedido();
    contexto().ControlaLimiteCredito = true;
    // 5000 is above the client's limit of 1000, which on this installation stops the inclusion
    // after number 13 was taken.
    saldo_ = Moeda::deDouble(5000);
    anota();
    EXPECT_FALSE(barra().BotaoIncluirClick());
    EXPECT_EQ(contador(), 12);
    EXPECT_EQ(textos_, QStringList{QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO")});
    contexto().ControlaLimiteCredito = false;

    // deleting: the last order gives its number back, an older one does not
    pedido();
    ASSERT_TRUE(barra().BotaoIncluirClick()); // 13
    DMMovPed().TPdcps.Cancel();
    // The order of the two deletions matters. Order 12 goes first, while the counter is at 13, and
    // changes nothing; then 13 is the last one and brings it to 12. The other way round both would
    // go back and the counter would end at 11.
    for (int numero : {12, 13}) {
        SCOPED_TRACE(numero);
        Query& lista = DMMovPed().QPdcps;
        lista.Close();
        // The toolbar deletes the order on the current row of this list, so the query is narrowed
        // to the one number wanted.
        lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps WHERE "
                                    "Num_PdCp = :N"));
        lista.ParamByName(QStringLiteral("N"), numero);
        lista.Open();
        anota();
        EXPECT_TRUE(barra().BotaoExcluirClick());
    }
    EXPECT_EQ(contador(), 12); // 13 went back; 12 was not the last when deleted
    EXPECT_EQ(conta("Pdcps"), 0);
}

// The credit checks of the inclusion, installation by installation.
TEST_P(BarraPedidosTeste, ChecagensDeCreditoNaInclusao)
{
    // An invalid validade stands for a client without a credit date. liberado is expected to be
    // true even where the inclusion is refused; it turns false just for 86 and 239, which include
    // the order but do not release it.
    struct Caso {
        const char* nome;
        int instalacao;
        QDate validade;
        double saldo; ///< < 0: the receivables cannot be read
        int dias;
        bool senha;
        bool incluido;
        bool liberado;
        QList<int> senhas;
        QStringList mensagens;
    };
    const QString vencido = QStringLiteral("DATA DO LIMITE DE CREDITO VENCIDO");
    const QString acima = QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO");
    const QString atraso = QStringLiteral("Cliente com excesso de dias em aberto: 15");
    const QDate ontem(2026, 5, 9), hoje(2026, 5, 10);
    // The figures are measured against limit 1000 and 10 days: a balance of 1500 is over, a delay
    // of 15 is over, and a delay of exactly 10 still passes. The same excess can stop the order,
    // ask password 139 or let it in unreleased, depending on the installation.
    const std::vector<Caso> casos = {
        {"em dia", 7, hoje, 100, 0, true, true, true, {}, {}},
        {"validade vencida para", 7, ontem, 0, 0, true, false, true, {}, {vencido}},
        {"validade vencida com senha", 102, ontem, 0, 0, true, true, true, {139}, {vencido}},
        {"validade vencida senha recusada", 147, ontem, 0, 0, false, false, true, {139}, {vencido}},
        {"saldo acima para", 7, QDate(), 1500, 0, true, false, true, {}, {acima}},
        {"saldo acima 86 nao liberado", 86, QDate(), 1500, 0, true, true, false, {}, {acima}},
        {"saldo acima 129 com senha", 129, QDate(), 1500, 0, true, true, true, {139}, {acima}},
        {"saldo ilegivel para", 7, QDate(), -1, 0, true, false, true, {}, {}},
        {"atraso com senha", 7, QDate(), 0, 15, true, true, true, {139}, {atraso}},
        {"atraso senha recusada", 7, QDate(), 0, 15, false, false, true, {139}, {atraso}},
        {"atraso 239 nao liberado", 239, QDate(), 0, 15, false, true, false, {}, {atraso}},
        {"atraso no limite passa", 7, QDate(), 0, 10, false, true, true, {}, {}},
    };
    contexto().ControlaLimiteCredito = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido();
        contexto().FatModNf = c.instalacao;
        // An invalid date is written as NULL; the field type is passed along because a null value
        // does not tell by itself that the column is a date.
        banco().executa(QStringLiteral("UPDATE Clifor SET DT_VALCONC = ? WHERE Cod_Clifor = 5"),
                        {banco().paraMotor(c.validade.isValid() ? QVariant(c.validade) : QVariant(), TipoCampo::Date)});
        saldo_ = c.saldo < 0 ? std::nullopt : std::optional<Moeda>(Moeda::deDouble(c.saldo));
        dias_ = c.dias;
        senhas_.clear();
        senhaAceita_ = c.senha;
        // A new screen object forgets the calls recorded by the previous case.
        tela_ = TelaMovPedidosSemJanela();
        BarraPedidos& b = barra();
        anota();
        EXPECT_EQ(b.BotaoIncluirClick(), c.incluido);
        EXPECT_EQ(senhas_, c.senhas);
        EXPECT_EQ(textos_, c.mensagens);
        EXPECT_EQ(logica_->PedidoLiberado, c.liberado);
        // A refused inclusion must leave neither a second order nor a used number: one order and
        // counter 12, against two orders and 13 when it goes through.
        EXPECT_EQ(conta("Pdcps"), c.incluido ? 2 : 1);
        EXPECT_EQ(contador(), c.incluido ? 13 : 12);
        // The available credit is the limit less the balance and may be negative: balance 100
        // leaves 900, balance 1500 leaves -500. An unreadable balance gives no figure to compare.
        if (c.incluido && c.saldo >= 0 && c.instalacao != 102 && c.instalacao != 147) {
            EXPECT_EQ(logica_->CreditoDisponivel, Moeda::deDouble(1000 - c.saldo));
        }
        if (DMMovPed().TPdcps.State() == dsEdit)
            DMMovPed().TPdcps.Cancel();
    }
    contexto().ControlaLimiteCredito = false;
}

// A typed number: an existing one is refused ("Pedido ja existe", the number
// taken stays taken); a higher one raises the counter only on the listed
// installations; a purchase order always raises its counter.
TEST_P(BarraPedidosTeste, NumeroDigitado)
{
    // numero 0 accepts the proposed number. Typing 20 after 13 was proposed leaves the sales
    // counter at 13 on installation 7 but moves it to 20 on installation 5; a purchase typed as 30
    // moves the purchase counter to 30 and leaves sales at 12.
    const struct {
        const char* nome;
        int instalacao;
        const char* sistema;
        int numero;
        bool incluido;
        int vendas, compras;
        const char* mensagem;
    } casos[] = {
        {"existente", 7, "0", 12, false, 13, 12, "Pedido ja existe"},
        {"acima sem subir", 7, "0", 20, true, 13, 12, ""},
        {"acima sobe", 5, "0", 20, true, 20, 12, ""},
        {"compra acima", 7, "1", 30, true, 12, 30, ""},
        {"compra proposta", 7, "1", 0, true, 12, 13, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido();
        contexto().FatModNf = c.instalacao;
        BarraPedidos& b = barra(c.sistema, 5, c.numero);
        anota();
        EXPECT_EQ(b.BotaoIncluirClick(), c.incluido);
        EXPECT_EQ(textos_, *c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList());
        EXPECT_EQ(contador(), c.vendas);
        EXPECT_EQ(compras(), c.compras);
        if (c.incluido)
            DMMovPed().TPdcps.Cancel();
        // The purchase counter's record is held in edit during an inclusion; leaving it so
        // afterwards would keep the other stations waiting for it.
        EXPECT_NE(DMMovPed().TComprCfg.State(), dsEdit);
    }
}

// Eight stations including orders at once take distinct numbers with no gap.
TEST_P(BarraPedidosTeste, OitoEstacoesNumeramSemBuracos)
{
    // Both tables are emptied and the counter set to 0, so the numbers expected are exactly 1 to
    // 40 and the row counts need no allowance for the fixture's order.
    for (const char* t : {"Pdcps", "pdcpscv2"})
        banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    banco().executa(QStringLiteral("UPDATE PEDIDCFG SET UltPedido = 0"));
    constexpr int estacoes = 8, porEstacao = 5;
    // All the processes are started before any of them is waited for; starting and waiting in one
    // loop would run them one after another and test no competition.
    std::vector<std::unique_ptr<teste::OutraEstacao>> todas;
    for (int i = 0; i < estacoes; ++i)
        todas.push_back(std::make_unique<teste::OutraEstacao>(
            QStringList{"inclui-pedido", "EMPRESA", QString::number(porEstacao), "0", "nenhum"}, ""));
    // A set swallows repeated numbers, so a duplicate shows up as a size below 40, and the loop
    // from 1 to 40 then names the missing ones.
    QSet<int> numeros;
    for (auto& e : todas) {
        QProcess& p = e->processo();
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        // Every number taken is printed by the station on a line of its own; mid(7) skips the
        // seven characters of "numero:".
        for (const QByteArray& linha : p.readAllStandardOutput().split('\n'))
            if (linha.startsWith("numero:"))
                numeros.insert(linha.mid(7).toInt());
    }
    EXPECT_EQ(numeros.size(), estacoes * porEstacao);
    for (int n = 1; n <= estacoes * porEstacao; ++n)
        EXPECT_TRUE(numeros.contains(n)) << n;
    EXPECT_EQ(contador(), estacoes * porEstacao);
    EXPECT_EQ(conta("Pdcps"), estacoes * porEstacao);
    EXPECT_EQ(conta("pdcpscv2"), estacoes * porEstacao);
}

// The purchase counter is held while the inclusion dialog is open; a station
// killed there frees it, and the next inclusion takes the number.
TEST_P(BarraPedidosTeste, EstacaoMortaComOContadorDeComprasLiberaO)
{
    {
        teste::OutraEstacao outra({"inclui-pedido", "EMPRESA", "1", "1", "espera:dialogo"});
        Table cfg(QStringLiteral("COMPRCFG"));
        cfg.Open();
        {
            DialogosRoteiro r;
            // Answering Cancelar makes TravaRegistro give up and return false, which proves that
            // the other station really holds the record before it is killed.
            r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
            EXPECT_FALSE(TravaRegistro(cfg));
        }
        outra.mata();
    }
    BarraPedidos& b = barra("1");
    ASSERT_TRUE(b.BotaoIncluirClick());
    // The proposal is still 13, so the killed station left the counter at 12 and its number was
    // not lost.
    EXPECT_EQ(propostos_, QList<int>{13});
    EXPECT_EQ(compras(), 13);
    EXPECT_EQ(doPedido(13, "COUNT(*)", "1").toInt(), 1);
    DMMovPed().TPdcps.Cancel();
}

// "Alterar" and "Consultar": the passwords of each kind of order, the
// fulfilled order's password and the expired credit date.
TEST_P(BarraPedidosTeste, PortasDaAlteracaoEDaConsulta)
{
    // senhas also fixes the order of the questions: a fulfilled order asks 212 and then 71, and
    // refusing 212 means 71 is not asked. Consulting asks no password, and an expired credit date
    // refuses it even though the password would be accepted.
    const struct {
        const char* nome;
        const char* acao;
        const char* sistema;
        const char* situacao;
        int instalacao;
        bool senha;
        bool vencido;
        bool aberto;
        QList<int> senhas;
    } casos[] = {
        {"venda", "A", "0", "0", 7, true, false, true, {71}},
        {"venda recusada", "A", "0", "0", 7, false, false, false, {71}},
        {"venda 10 sem senha", "A", "0", "0", 10, false, false, true, {}},
        {"compra", "A", "1", "0", 7, true, false, true, {74}},
        {"atendido", "A", "0", "3", 7, true, false, true, {212, 71}},
        {"atendido recusado", "A", "0", "3", 7, false, false, false, {212}},
        {"consulta", "C", "0", "3", 7, false, false, true, {}},
        {"consulta com credito vencido", "C", "0", "0", 7, true, true, false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido(c.sistema);
        banco().executa(QStringLiteral("UPDATE Pdcps SET SITUACAO = ?"), {QString::fromLatin1(c.situacao)});
        banco().executa(QStringLiteral("UPDATE Clifor SET DT_VALCONC = ?"),
                        {banco().paraMotor(c.vencido ? QVariant(QDate(2026, 1, 1)) : QVariant(), TipoCampo::Date)});
        contexto().ControlaLimiteCredito = true;
        contexto().FatModNf = c.instalacao;
        senhas_.clear();
        senhaAceita_ = c.senha;
        BarraPedidos& b = barra(c.sistema);
        Query& lista = DMMovPed().QPdcps;
        lista.Close();
        lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps"));
        lista.Open();
        anota();
        // Emptied so that the action checked after the click can only have been set by that click.
        logica_->AcaoPedido.clear();
        const bool aberto = std::string(c.acao) == "C" ? b.BotaoConsultarClick() : b.BotaoAlterarClick();
        EXPECT_EQ(aberto, c.aberto);
        EXPECT_EQ(senhas_, c.senhas);
        // Altering leaves the header in edit, while consulting, or being refused, must leave it in
        // browse.
        EXPECT_EQ(DMMovPed().TPdcps.State(), aberto && std::string(c.acao) == "A" ? dsEdit : dsBrowse);
        if (aberto) {
            EXPECT_EQ(logica_->AcaoPedido, QString::fromLatin1(c.acao));
        }
        if (DMMovPed().TPdcps.State() == dsEdit)
            DMMovPed().TPdcps.Cancel();
    }
    contexto().ControlaLimiteCredito = false;
}

// "Excluir": the value shown, the password and question first, then the
// audit line and everything of the order in one transaction.
TEST_P(BarraPedidosTeste, ExcluiPedidoComSeusDependentes)
{
    banco().executa(QStringLiteral("UPDATE Pdcps SET Num_Progr = 7"));
    // With this 10 % discount the first item falls from 20 to 18, which with the other item's 20
    // makes the 38 expected below.
    banco().executa(QStringLiteral("UPDATE Pdcpi SET VLR_DESCIT = 10, DES_PR_VLR = 'P' WHERE Num_Item = 1"));
    BarraPedidos& b = barra();
    Query& lista = DMMovPed().QPdcps;
    lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps"));
    lista.Open();
    // the value beside "Valor Pedido", and how many passwords were asked by then
    QStringList mostrados;
    // Each entry joins the value and the number of passwords asked so far: "38@0" means 38 was
    // shown before the first question, and "oculto@2" that it was hidden after the second.
    b.mostraValorPedido = [&](const std::optional<Moeda>& v) {
        mostrados << (v ? QString::number(v->paraDouble()) : QStringLiteral("oculto")) + QLatin1Char('@') +
                         QString::number(senhas_.size());
    };
    senhaAceita_ = false;
    EXPECT_FALSE(b.BotaoExcluirClick());
    EXPECT_EQ(senhas_, QList<int>{72});
    ASSERT_TRUE(b.ValorPedidoLista);
    EXPECT_EQ(*b.ValorPedidoLista, Moeda::deDouble(38)); // 20 less 10 % + 20
    EXPECT_EQ(mostrados, QStringList{QStringLiteral("38@0")}); // shown before the password, kept after a refusal
    EXPECT_EQ(conta("Pdcps"), 1);

    senhaAceita_ = true;
    anota();
    EXPECT_TRUE(b.BotaoExcluirClick());
    EXPECT_EQ(textos_, QStringList({QStringLiteral("Confirma exclusao do pedido ?"),
                                    QStringLiteral("Pedido pertence à remessa 7. Após exclusão, gerar novos talões.")}));
    for (const char* t : {"Pdcps", "Pdcpi", "PREVPROD", "Lotepcp", "pdcpscv2", "PdCpO"})
        EXPECT_EQ(conta(t), 0) << t;
    // Order 12 was the last one taken, so its number goes back and the counter falls from 12 to
    // 11.
    EXPECT_EQ(contador(), 11);
    ASSERT_EQ(auditoria().size(), 1);
    EXPECT_TRUE(auditoria()[0].startsWith(QStringLiteral("X Exclusão de Pedido |Numero: 12|Rep: ")));
    EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("lista:0")));
    EXPECT_EQ(mostrados, QStringList({QStringLiteral("38@0"), QStringLiteral("38@1"), QStringLiteral("oculto@2")}));
}

// "Listar" asks before printing more than 500 rows; No prints nothing.
TEST_P(BarraPedidosTeste, ListarAcimaDe500Pergunta)
{
    BarraPedidos& b = barra();
    int impressos = 0;
    b.imprimeLista = [&] { ++impressos; };
    Query& lista = DMMovPed().QPdcps;
    for (int linhas : {500, 501}) {
        lista.Close();
        // The recursive query produces as many rows as asked without creating orders, which puts
        // the list right on the boundary: 500 prints without a question, 501 asks.
        lista.SetSQL(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                    "SELECT x FROM n")
                         .arg(linhas));
        lista.Open();
        DialogosRoteiro r;
        if (linhas > 500)
            r.mensagem(Casa::contem(QStringLiteral("tem mais de 500 registros")), Botao::Nao);
        EXPECT_EQ(b.BotaoListarClick(), linhas == 500);
    }
    EXPECT_EQ(impressos, 1);
}

KRAV_NOS_DOIS_MOTORES(BarraPedidosTeste);

} // namespace
