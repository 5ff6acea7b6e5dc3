/*
 * Runs the invoicing of one order against a test database and compares the rows, the counter and
 * the messages it leaves with expected values. A test rewrites the tables through prepara, changes
 * rows by SQL, then takes a fresh FaturamentoPedido from faturamento, whose collaborators are
 * lambdas that record or give fixed answers. BotaoFaturarClick then does the work, and conta,
 * entregue and faturado read the result back from the tables. The order of calls matters: a change
 * to Filial needs reabreFilial after it, and faturamento empties the message list, so it comes
 * last before the click.
 */
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "orders/faturamento_pedido.h"
#include "orders/dialogos_anotados.h"
#include "orders/pedido_fixture.h"
#include "support/estacao_auxiliar.h"

#include <QProcess>
#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

// Order 12 of client 5 ready to invoice: its items on product 10, nature
// 5102 registered, an exit history, the branch numbering from 0.
class FaturamentoTeste : public teste::EmpresaPedido {
protected:
    void SetUp() override
    {
        // The base must be ready first, because prepara already writes to the database through
        // banco().
        EmpresaPedido::SetUp();
        prepara();
        // The noting dialogs write their texts into textos_, a member of this fixture, and the
        // dialogs replaced here are kept for TearDown.
        anterior_ = instalaDialogos(std::make_unique<teste::DialogosAnotados>(textos_));
    }
    void TearDown() override
    {
        // Puts the former dialogs back while textos_ still exists, so that no installed object is
        // left writing into a destroyed fixture.
        instalaDialogos(std::move(anterior_));
        EmpresaPedido::TearDown();
    }
    // Brings the database back to the starting state. Tests that loop over cases call it again for
    // each one, since the cases share the same tables and would otherwise see the invoices of the
    // case before.
    void prepara()
    {
        pedido();
        registraTabelasFatura();
        for (const char* t : {"Notas", "Notai", "Natuoper", "HISTEST", "Estado", "Estproma", "Obserfat", "Aliqbase", "Carimbo"}) {
            // The table is created before the DELETE, which would fail on a table that does not
            // exist yet.
            banco().garanteTabela(QString::fromLatin1(t));
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        // A maximum of 99 lines keeps the limit out of the way; a case that tests the limit lowers
        // FATQTITNF itself.
        banco().executa(QStringLiteral("UPDATE Filial SET UltimaNota = 0, FATQTITNF = 99 WHERE Filial = 1"));
        banco().executa(QStringLiteral("UPDATE Clifor SET ESTADO = 'RS', CGC = '12345678901', Ativo = ? WHERE Cod_Clifor = 5"),
                        {true});
        // The nature must match the Natuoper row written below; without that row the invoicing
        // refuses the order, as ProdutoOuNaturezaAusenteNaoEscreveNada checks.
        banco().executa(QStringLiteral("UPDATE Pdcps SET Nat_Oper = 5102"));
        banco().executa(QStringLiteral("UPDATE Pdcpi SET Cod_Reduz = 10"));
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"DESC_NATOP", "VENDA"}});
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        // The client was set to state RS above, so this row is what gives it fiscal region 1, the
        // one the base-rate cases compare with.
        gravaLinha("Estado", {{"ESTADO", "RS"}, {"ICMS_SAI", 17.0}, {"REGIAOFISC", "1"}});
        produto(10);
        // Comes last, because the UPDATE of Filial went straight to the table and an already open
        // TFilial would keep the old counter and maximum.
        reabreFilial();
    }
    // Rereads branch 1 after SQL has changed it. The ASSERT leaves only this function on failure;
    // the calling test is marked as failed but goes on.
    void reabreFilial()
    {
        DMFilial().TFilial.Close();
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
    }
    /// `n` items of order 12 with the given Sequencia, quantity and delivered.
    void itens(const std::vector<std::tuple<int, double, double>>& linhas)
    {
        // Replaces the items made by pedido(). Num_Item counts up from 1 in list order, while
        // Sequencia comes from the caller and may repeat, which is how a case puts two items under
        // one sequence.
        banco().executa(QStringLiteral("DELETE FROM Pdcpi"));
        int item = 0;
        for (const auto& [seq, qt, entregue] : linhas)
            gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", ++item},
                                 {"Sequencia", seq}, {"QUANTIDADE", qt}, {"QT_ENTREGE", entregue}, {"PRECO_UNIT", 10.0},
                                 {"Cod_Reduz", 10}});
    }
    // Builds a new logic and a new invoicing on each call. The reference returned is valid only
    // until the next call, which replaces f_.
    FaturamentoPedido& faturamento()
    {
        logica_ = std::make_unique<MovPedidosLogica>(tela_, DMMovPed());
        // Notes which password was asked for and answers with senhaAceita_, so no password dialog
        // is needed.
        logica_->autorizaSenha = [this](int s) {
            senhas_ << s;
            return senhaAceita_;
        };
        f_ = std::make_unique<FaturamentoPedido>(*logica_, tela_, DMMovPed());
        // Records the quantity TNotai holds at the moment the taxes are calculated, which can
        // differ from the quantity written to the invoice in the end, as under installation 172.
        f_->calculaImpostosItem = [this] { impostos_ << DMMovPed().TNotai["QUANTIDADE"].AsFloat(); };
        f_->custoItemNota = [] {};
        // Stands for the saving of the invoice: notes its number, cancels what is pending on
        // TNotas and reports success, so the invoicing carries on to its end.
        f_->gravaNota = [this] {
            gravadas_ << DMMovPed().TNotas["Num_Nota"].AsInteger();
            DMMovPed().TNotas.Cancel();
            return true;
        };
        // Credit balance and days overdue both answer with a zero value and not with an empty
        // optional, so the invoicing gets a definite answer from each.
        f_->saldoLimiteCredito = [](int) { return std::optional<Moeda>(Moeda()); };
        f_->diasAtraso = [](int, const QString&) { return std::optional<int>(0); };
        // The invoicing works on the order that this list stands on, so the list must be open; the
        // aliases give its columns the names Sistema and Num_Pdcp.
        Query& lista = DMMovPed().QPdcps;
        lista.Close();
        lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps"));
        lista.Open();
        // Cleared after everything is set up, so that index 0 of textos_ is the first message of
        // the click itself.
        textos_.clear();
        return *f_;
    }
    int ultimaNota() { return banco().escalar(QStringLiteral("SELECT UltimaNota FROM Filial WHERE Filial = 1")).toInt(); }
    double entregue() { return banco().escalar(QStringLiteral("SELECT SUM(QT_ENTREGE) FROM Pdcpi")).toDouble(); }
    double faturado() { return banco().escalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE), 0) FROM Notai")).toDouble(); }

    // Built on the logica_ of the base class and, as a member of the derived class, destroyed
    // before it.
    std::unique_ptr<FaturamentoPedido> f_;
    std::unique_ptr<Dialogos> anterior_;
    QStringList textos_;
    // One entry for each call of the tax hook, in call order; faturamento does not clear it, so a
    // test that compares it across cases clears it itself.
    QList<double> impostos_;
    QList<qint64> gravadas_;
};

// The invoicing's cases as one table: what is invoiced, what stays open,
// the messages and the counter.
TEST_P(FaturamentoTeste, CasosDoFaturamento)
{
    // The first message in every case of this table, also where nothing is invoiced in the end.
    const QString confirma = QStringLiteral("Confirma faturamento do pedido ?");
    struct Caso {
        const char* nome;
        int instalacao;
        std::vector<std::tuple<int, double, double>> linhas; ///< Sequencia, quantity, delivered
        int maxItens;
        int ultimaNota;
        int notasAntes; ///< invoices already issued (numbers 1..n)
        bool faturado;
        int itensNota;
        // Quantities passed to the tax hook, one per sequence and not per item: items of 2 and 3
        // under sequence 1 and one of 1 under sequence 2 give 5 and 1, though the invoice has
        // three rows.
        QList<double> impostos;
        QStringList mensagens;
        int ultimaNotaDepois;
    };
    // The number check compares the counter plus one with the number after the last invoice
    // issued. With counter 4 and no invoices that is 5 against 1, so the message appears; 7 stops
    // there and stays at 4, while 45 goes on and takes 5. With counter 2 and invoices 1 and 2 both
    // sides give 3 and no message appears.
    const std::vector<Caso> casos = {
        {"tudo entregue", 7, {{1, 2, 2}, {2, 3, 3}}, 99, 0, 0, false, 0, {}, {confirma, QStringLiteral("PEDIDO COM FATURAMENTO TOTAL")}, 0},
        {"maximo de 3 itens com 5", 7, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}, 3, 0, 0, true, 3,
         {1, 1, 1}, {confirma, QStringLiteral("Completou o maximo de itens da nota fiscal")}, 1},
        {"quantidade aberta negativa pulada", 7, {{1, 2, 3}, {2, 2, 0}}, 99, 0, 0, true, 1, {2}, {confirma}, 1},
        {"primeira nota comparada com 1", 7, {{1, 2, 0}}, 99, 4, 0, false, 0, {},
         {confirma, QStringLiteral("O número desta Nota deve ser 1")}, 4},
        {"45 segue com o numero tomado", 45, {{1, 2, 0}}, 99, 4, 0, true, 1, {2},
         {confirma, QStringLiteral("O número desta Nota deve ser 1")}, 5},
        {"sequencia em par", 7, {{1, 2, 0}, {1, 3, 0}, {2, 1, 0}}, 99, 2, 2, true, 3, {5, 1}, {confirma}, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prepara();
        itens(c.linhas);
        contexto().FatModNf = c.instalacao;
        banco().executa(QStringLiteral("UPDATE Filial SET UltimaNota = ?, FATQTITNF = ? WHERE Filial = 1"),
                        {c.ultimaNota, c.maxItens});
        // Earlier invoices belong to client 7 and have no Notai rows, so the item count checked
        // below is that of the new invoice alone.
        for (int n = 1; n <= c.notasAntes; ++n)
            gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", n}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7},
                                 {"DT_ENTRADA", QDate(2026, 1, 1)}, {"SISTEMA", "F"}, {"SERIE", " "}});
        reabreFilial();
        impostos_.clear();
        gravadas_.clear();
        FaturamentoPedido& f = faturamento();
        f.escolheNota = [] { return std::optional<int>(0); };
        // Some cases start with deliveries already on the items, so only the increase can be
        // compared. With items 2 ordered and 3 delivered, and 2 ordered and 0 delivered, the sum
        // goes from 3 to 5 and the invoice holds 2.
        const double antes = entregue();
        EXPECT_EQ(f.BotaoFaturarClick(), c.faturado);
        EXPECT_EQ(textos_, c.mensagens);
        EXPECT_EQ(ultimaNota(), c.ultimaNotaDepois);
        EXPECT_EQ(conta("Notas"), c.notasAntes + (c.faturado ? 1 : 0));
        EXPECT_EQ(conta("Notai"), c.itensNota);
        EXPECT_EQ(impostos_, c.impostos);
        EXPECT_DOUBLE_EQ(entregue() - antes, faturado()); // the order's balance follows the invoice
        EXPECT_EQ(gravadas_.size(), c.faturado ? 1 : 0);
    }
    // the two items left open by the maximum go on a second invoice
    prepara();
    itens({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}});
    banco().executa(QStringLiteral("UPDATE Filial SET FATQTITNF = 3 WHERE Filial = 1"));
    reabreFilial();
    EXPECT_TRUE(faturamento().BotaoFaturarClick());
    // The branch is read again so that the second invoicing starts from the counter as the first
    // one left it in the table.
    reabreFilial();
    EXPECT_TRUE(faturamento().BotaoFaturarClick());
    // Three items on the first invoice and two on the second; the next check shows that none was
    // invoiced twice or only in part.
    EXPECT_EQ(conta("Notai"), 5);
    EXPECT_EQ(conta("Pdcpi", "WHERE QT_ENTREGE = QUANTIDADE"), 5);
}

// Products under tax substitution take the nature's substitution nature in
// a state with substitution; 86 keeps a trace row per invoiced item.
TEST_P(FaturamentoTeste, NaturezaDeSubstituicaoERastro)
{
    // Three conditions have to meet: the nature names a substitution nature, the state has
    // substitution and the product is marked for it. These updates set all three.
    banco().executa(QStringLiteral("UPDATE Natuoper SET Nat_Subst = 5405, ComplSubst = 'S'"));
    banco().executa(QStringLiteral("UPDATE Estado SET Subst_Trib = ?"), {true});
    banco().executa(QStringLiteral("UPDATE Estproma SET SUBST_TRIB = 'S'"));
    contexto().FatModNf = 86;
    FaturamentoPedido& f = faturamento();
    f.escolheNota = [] { return std::optional<int>(0); };
    // an item extension left open by the invoice screen stays open
    banco().garanteTabela(QStringLiteral("NOTAI3"));
    DMMovPed().TNotai_3.Open();
    ASSERT_TRUE(f.BotaoFaturarClick());
    EXPECT_TRUE(DMMovPed().TNotai_3.Active());
    // Under 86 the history message is the first one. value(0) gives an empty string when nothing
    // was noted, so the check fails without reading past the end of the list.
    EXPECT_EQ(textos_.value(0), QStringLiteral("HISTÓRICO: 51"));
    EXPECT_EQ(conta("Notai", "WHERE Nat_Oper = 5405 AND ComplNatOp = 'S'"), 2);
    EXPECT_EQ(conta("TMP054"), 2);
    // Two rows with 2 as the highest code: the trace rows are numbered on one by one.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT MAX(Codigo) FROM TMP054")).toInt(), 2);
}

// The lines a base-rate stamp takes against the invoice's maximum: a new
// stamp one, then two with a third description or one without (none on 19
// and 41); only the client's region counts, an unregistered stamp counts
// nothing, and 30 to 32 count no lines at all. Three open items, maximum 5.
TEST_P(FaturamentoTeste, CarimbosDaAliquotaBaseContamLinhas)
{
    struct Caso {
        const char* nome;
        int instalacao;
        bool terceiraLinha;
        const char* regiao; ///< the base-rate row's region (the client's is "1")
        bool registrado;
        int itensNota;
        QString aviso;
    };
    // The first text is expected when the next item would go past the maximum, the second when the
    // lines reach it exactly.
    const QString atingido = QStringLiteral("Total de itens da nota atingido");
    const QString completou = QStringLiteral("Completou o maximo de itens da nota fiscal");
    // Lines traced against the maximum of 5: with a third description the first item takes 1 + 1 +
    // 2 = 4 and the next would need 3 more, so one item fits. Without it the items take 3 and then
    // 2, which makes exactly 5 with two items. On 19 the three items take 2 + 1 + 1 = 4, below the
    // maximum, so no message appears.
    const Caso casos[] = {
        {"tres linhas por item", 7, true, "1", true, 1, atingido},
        {"duas linhas por item", 7, false, "1", true, 2, completou},
        {"19 conta so o carimbo novo", 19, true, "1", true, 3, {}},
        {"outra regiao", 7, true, "2", true, 3, {}},
        {"carimbo nao cadastrado", 7, true, "1", false, 3, {}},
        {"30 nao conta linhas", 30, true, "1", true, 3, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prepara();
        itens({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
        banco().executa(QStringLiteral("UPDATE Filial SET FATQTITNF = 5 WHERE Filial = 1"));
        reabreFilial();
        // Ties product 10, which all three items use, to stamp 7, so only the first item meets the
        // stamp as a new one.
        gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", c.regiao}, {"COD_CARIMB", 7}});
        // Without this row the base rate still points to stamp 7, but the stamp itself is not
        // registered.
        if (c.registrado)
            gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", "ICMS"}, {"CAR_DESC3", c.terceiraLinha ? "RED." : ""}});
        contexto().FatModNf = c.instalacao;
        FaturamentoPedido& f = faturamento();
        f.escolheNota = [] { return std::optional<int>(0); };
        EXPECT_TRUE(f.BotaoFaturarClick());
        EXPECT_EQ(conta("Notai"), c.itensNota);
        EXPECT_EQ(textos_.contains(atingido) || textos_.contains(completou), !c.aviso.isEmpty()) << textos_.join(u'|').toStdString();
        if (!c.aviso.isEmpty()) {
            EXPECT_TRUE(textos_.contains(c.aviso));
        }
        // These items start with nothing delivered, so the totals can be compared directly,
        // without a value taken before.
        EXPECT_DOUBLE_EQ(entregue(), faturado());
    }
}

// 172 invoices the weight of the open quantity by the item's unit (times
// the product's conversion) and keeps the pieces in Quantidade2; the order
// is delivered in its own unit.
TEST_P(FaturamentoTeste, Instalacao172FaturaOPeso)
{
    // Expected weights for an open quantity of 2, with PESO 0.5 and TAMANHO 40. KG keeps the 2 as
    // it is; UN gives 2 x 0.5 = 1, doubled by a conversion of 2. PRS gives twice the result of
    // PCS, and GZS 144 times it: 0.4 x 144 = 57.6.
    const struct {
        const char* unidade;
        double conversao, peso;
    } casos[] = {{"PRS", 1, 0.8}, {"GZS", 1, 57.6}, {"PCS", 1, 0.4}, {"KG", 1, 2}, {"UN", 1, 1}, {"UN", 2, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.unidade) + " x" + std::to_string(c.conversao));
        prepara();
        itens({{1, 2, 0}});
        banco().executa(QStringLiteral("UPDATE Pdcpi SET Unid_Pad = ?, TAMANHO = '40'"), {QString::fromLatin1(c.unidade)});
        banco().executa(QStringLiteral("UPDATE Estproma SET PESO = 0.5, CONVERSAO = ?"), {c.conversao});
        contexto().FatModNf = 172;
        impostos_.clear();
        FaturamentoPedido& f = faturamento();
        ASSERT_TRUE(f.BotaoFaturarClick());
        // A tolerance is used because weights such as 57.6 have no exact binary form and come out
        // of several multiplications.
        EXPECT_NEAR(faturado(), c.peso, 1e-9);
        EXPECT_DOUBLE_EQ(banco().escalar(QStringLiteral("SELECT Quantidade2 FROM Notai")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(entregue(), 2);
        EXPECT_EQ(impostos_, QList<double>{2}); // the tax engine sees the order's quantity
    }
}

// Installations 30 to 32 take the client's price for an item the order left
// at zero; the commission and the list discount stay the order item's.
// Elsewhere a zero price stays zero.
TEST_P(FaturamentoTeste, PrecoDoClienteParaItemSemPreco)
{
    for (const int instalacao : {30, 7}) {
        SCOPED_TRACE(instalacao);
        prepara();
        banco().executa(QStringLiteral("UPDATE Filial SET FATPRECOCL = '2' WHERE Filial = 1"));
        // The product's commission of 9 differs on purpose from the 3 on the order item, so a
        // commission taken from the product along with the price would show in the check.
        banco().executa(QStringLiteral("UPDATE Estproma SET PER_COMIS1 = 9"));
        banco().executa(QStringLiteral("UPDATE Pdcpi SET Per_Comis1 = 3, Per_Comis2 = 1, PercDescPreco = 4"));
        // Only item 1 loses its price; item 2 keeps 10 and shows that a price given on the order
        // is not replaced.
        banco().executa(QStringLiteral("UPDATE Pdcpi SET PRECO_UNIT = 0 WHERE Num_Item = 1"));
        reabreFilial();
        contexto().FatModNf = instalacao;
        FaturamentoPedido& f = faturamento();
        ASSERT_TRUE(f.BotaoFaturarClick());
        // Sorted by the order's item number, so that row and index into precos refer to the same
        // item.
        QSqlQuery q = banco().executa(QStringLiteral("SELECT It_OrdComp, PRECO_UNIT, Per_Comis1, Per_Comis2, Lista3 FROM Notai "
                                                     "ORDER BY It_OrdComp"));
        const double precos[] = {instalacao == 30 ? 11.0 : 0.0, 10.0};
        for (int item = 0; item < 2; ++item) {
            ASSERT_TRUE(q.next());
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), precos[item]) << item;
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3);
            EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 1);
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 4);
        }
    }
}

// With the two parameters on, the order's observations become the
// invoice's and each item's own observation and lines become its item's,
// in their order; an empty observation is skipped.
TEST_P(FaturamentoTeste, ObservacoesDoPedidoEDosItens)
{
    // prepara does not empty these two tables, so rows from an earlier run have to be removed
    // here.
    for (const char* t : {"ObsNotai", "ObsPdcpi"}) {
        banco().garanteTabela(QString::fromLatin1(t));
        banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    GravaParametro(banco(), "1", "TransportaObsPedidoParaNf", 1, true, 0, QString());
    GravaParametro(banco(), "1", "TransportaObsItensPedidoParaNf", 2, true, 0, QString());
    // The parameters were just written to the table; dropping the cache makes the invoicing read
    // the new values.
    LiberaCacheParametros();
    // The empty first observation gives no row, yet FRAGIL keeps its place as number 2 and is not
    // moved up to 1.
    banco().executa(QStringLiteral("UPDATE Pdcps SET OBSER1 = '', OBSER2 = 'FRAGIL'"));
    banco().executa(QStringLiteral("UPDATE Pdcpi SET Observacao = 'BORDADO' WHERE Num_Item = 2"));
    // Inserted in reverse, so the expected order can only come from sorting by Seq_Obs and not
    // from the order of insertion.
    for (int seq : {2, 1})
        gravaLinha("ObsPdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", 2},
                                {"Seq_Obs", seq}, {"Observacao", QStringLiteral("LINHA %1").arg(seq)}});
    gravaLinha("ObsPdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                            {"Seq_Obs", 1}, {"Observacao", "DO PRIMEIRO"}});
    ASSERT_TRUE(faturamento().BotaoFaturarClick());
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Seq_Obs || ':' || OBSERFAT FROM Obserfat")).toString(),
              QStringLiteral("2:FRAGIL"));
    QStringList linhas;
    QSqlQuery q = banco().executa(QStringLiteral("SELECT Num_Item, Seq_Obs, Observacao FROM ObsNotai ORDER BY Num_Item, Seq_Obs"));
    while (q.next())
        linhas << QStringLiteral("%1.%2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toString());
    EXPECT_EQ(linhas, QStringList({QStringLiteral("1.1 DO PRIMEIRO"), QStringLiteral("2.1 BORDADO"), QStringLiteral("2.2 LINHA 1"),
                                   QStringLiteral("2.3 LINHA 2")}));
}

// A missing product or nature stops before the number is taken; nothing is
// written and the counter stays.
TEST_P(FaturamentoTeste, ProdutoOuNaturezaAusenteNaoEscreveNada)
{
    for (const char* falta : {"produto", "natureza"}) {
        SCOPED_TRACE(falta);
        prepara();
        banco().executa(QString::fromLatin1(std::string(falta) == "produto" ? "DELETE FROM Estproma" : "DELETE FROM Natuoper"));
        FaturamentoPedido& f = faturamento();
        EXPECT_FALSE(f.BotaoFaturarClick());
        // Index 0 holds the confirmation question, so the refusal is the second message.
        EXPECT_EQ(textos_.value(1), std::string(falta) == "produto"
                                        ? QStringLiteral("PRODUTO NAO CADASTRADO")
                                        : QStringLiteral("Natureza de operacao nao cadastrada: 5102-"));
        EXPECT_EQ(conta("Notas"), 0);
        EXPECT_EQ(conta("Notai"), 0);
        EXPECT_EQ(ultimaNota(), 0);
        EXPECT_DOUBLE_EQ(entregue(), 0);
    }
}

// A second station killed inside the invoicing or the order's deletion
// leaves all or nothing.
TEST_P(FaturamentoTeste, EstacaoMortaDeixaTudoOuNada)
{
    // Action and point are passed to the second process, which is to die on reaching the point;
    // the points lie at different depths of each operation.
    const struct {
        const char* acao;
        const char* ponto;
    } casos[] = {{"fatura-pedido", "cabecalho"}, {"fatura-pedido", "item"}, {"fatura-pedido", "itens"},
                 {"exclui-pedido", "auditoria"}, {"exclui-pedido", "itens"}, {"exclui-pedido", "cabecalho"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        prepara();
        {
            // The inner block ends the life of the process object before the tables are checked.
            teste::OutraEstacao outra({c.acao, "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(c.ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // A process that is killed reports CrashExit. A normal exit would mean that the point
            // was never reached and the case proved nothing.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        // The same checks serve both actions: no invoice or delivery may remain from the
        // invoicing, and the deletion must leave the order, its two items and the order counter at
        // 12.
        EXPECT_EQ(conta("Notas"), 0);
        EXPECT_EQ(conta("Notai"), 0);
        EXPECT_DOUBLE_EQ(entregue(), 0);
        EXPECT_EQ(conta("Pdcps"), 1);
        EXPECT_EQ(conta("Pdcpi"), 2);
        EXPECT_EQ(conta("pdcpscv2"), 1);
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 12);
        EXPECT_TRUE(auditoria().isEmpty());
    }
    // Control run without a kill, on the order that the killed stations left intact. Invoicing has
    // to come first, since the deletion removes the order it needs.
    for (const char* acao : {"fatura-pedido", "exclui-pedido"}) {
        teste::OutraEstacao outra({acao, "EMPRESA", "12", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
        if (std::string(acao) == "fatura-pedido") {
            EXPECT_EQ(conta("Notai"), 2);
            EXPECT_DOUBLE_EQ(entregue(), faturado());
        }
    }
    EXPECT_EQ(conta("Pdcps"), 0);
    // Deleting order 12, the last one issued, sets the order counter back by one.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 11);
}

// Instantiates the suite; without an instantiation GoogleTest would run none of the TEST_P cases
// above.
KRAV_NOS_DOIS_MOTORES(FaturamentoTeste);

} // namespace
