// The till's item Enter on both engines: checks that stop write nothing,
// the stock and credit passwords, the portions by deposit written together.

#include "invoicing/fatura_fixture.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/gravacao/totais_nota.h"
#include "pos/itens_caixa.h"
#include "pos/variacao_caixa.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "core/caminhos.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QDialog>
#include <QSettings>
#include <QSqlQuery>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Calls the portion split directly with plain values, so it needs no database and runs once rather
// than on each engine.
TEST(PorcoesPorDeposito, PrimeiroQueEntraPrimeiroQueSai)
{
    struct Caso {
        const char* nome;
        std::vector<EntradaDeposito> entradas;  // newest first
        double saldo, quantidade;
        std::vector<PorcaoDeposito> esperado;
    };
    // The third case merges a deposit met twice: balance 12 leaves 3 on the oldest entry, so a
    // sale of 9 takes 3 of deposit 1, 4 of deposit 2 and 2 more of deposit 1, giving {1, 5} and
    // {2, 4} in the order first touched. In the fourth the balance of 5 covers part of 8, and the
    // other 3 go to deposit 7.
    const Caso casos[] = {
        // Balance 12 over entries 5 (dep 3), 4 (dep 2), 10 (dep 1): the oldest
        // holds 3 of the balance; a sale of 5 takes those 3, then 2 of dep 2.
        {"do mais antigo ao mais novo", {{3, 5}, {2, 4}, {1, 10}}, 12, 5, {{1, 3}, {2, 2}}},
        {"cabe na entrada que cobre", {{3, 5}, {2, 4}, {1, 10}}, 12, 2, {{1, 2}}},
        {"mesmo deposito soma", {{1, 5}, {2, 4}, {1, 10}}, 12, 9, {{1, 5}, {2, 4}}},
        {"acima do saldo fica no deposito da linha", {{3, 5}}, 5, 8, {{3, 5}, {7, 3}}},
        {"sem entradas", {}, 0, 4, {{7, 4}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The row's own deposit is 7, which none of the entries use, so whatever falls back to it
        // shows up as a portion of its own.
        EXPECT_EQ(PorcoesPorDeposito(c.entradas, c.saldo, c.quantidade, 7), c.esperado);
    }
    // Eleven deposits: the eleventh's share stays on the row's deposit.
    std::vector<EntradaDeposito> muitas;
    // Counting down keeps the list newest first: deposit 11 is the newest entry and deposit 1 the
    // oldest. A balance of 11 covers all eleven units, so the sale draws on deposit 1 first and
    // reaches deposit 11 last.
    for (int d = 11; d >= 1; --d)
        muitas.push_back({d, 1});
    const auto p = PorcoesPorDeposito(muitas, 11, 11, 1);
    double total = 0;
    for (const auto& x : p)
        total += x.quantidade;
    // The split may not return more than ten portions. The fallback deposit passed here is 1,
    // which already has a portion, so the eleventh unit can join it without adding an entry.
    EXPECT_LE(p.size(), 10u);
    // The limit on portions must not lose quantity: the shares still add up to the 11 sold.
    EXPECT_DOUBLE_EQ(total, 11);
}

// Shared ground for the item tests: sale 120 of type 1 for client 5, with nature 6002, and two
// products, 10 with a price and 11 without. The parameter is the database engine. Tests call the
// till's methods directly and then read the tables back to see what was really written.
class ItensCaixaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the steps below already use its database. Client 5 in
        // Clifor and the state row of SP, which later tests merely update, are not written in this
        // function.
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        // Only what the rows below need: the item screen must create the
        // rest of what it reads, as in a new company.
        for (const char* t : {"Natuoper", "Estproma"})
            banco().garanteTabela(QString::fromLatin1(t));
        // A taxed nature (ICMS T). The stamp test depends on it, because the tax row's stamp is
        // gathered under such a nature.
        teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 6002}, {"COMPLNATOP", ""}, {"GERA_DUPL", "S"}, {"ICMS", "T"}});
        // The price of 2.50 is the base of the expected amounts in the tests below, for example 4
        // x 2.50 = 10.00. A CONVERSAO of 1 keeps sold and stored quantities equal until the coupon
        // test changes it to 12.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PARAFUSO"}, {"LISTA1", 2.5},
                                       {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}});
        // Registered, but with a list price of zero: the reference is found and the item stops at
        // the price check instead.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "SEM PRECO"}, {"LISTA1", 0.0}});
        // The header has to exist before items are entered. Its state SP is what later leads to
        // the tax row by region, and the client and date are part of the key that the companion
        // rows repeat.
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", QDate::currentDate()}, {"Nat_Oper", 6002}, {"Estado", "SP"}});
    }
    // Counts by note number alone, whatever the type, so a labour companion's item under number
    // 120 would be counted too.
    int itens() { return banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120").toInt(); }
    double quantidade(int deposito)
    {
        return banco().escalar("SELECT SUM(Quantidade) FROM Notai WHERE Num_Nota = 120 AND Cod_Deposi = ?", {deposito}).toDouble();
    }
    // Kept in the fixture rather than in the till object, so it carries over when a test builds
    // several ItensFrenteCaixa in turn. That is why loops set GvOperacao again before each sale.
    EstadoVendaCaixa estado;
    // Stands in for the screen: tests read the focus and the closing total from it and set
    // fechamentoOk as the operator's answer. The focus also outlives one till object, so some
    // loops put it back to the reference box.
    TelaItensCaixaSemJanela tela;
};

TEST_P(ItensCaixaTeste, EnterGravaOItemEAbreOProximo)
{
    ItensFrenteCaixa v(tela, estado, 120, 5);
    // Opens the row and gives it its number; the reference and quantity are typed into that open
    // row afterwards.
    v.NovoItemVenda();
    EXPECT_EQ(v.item().numItem, 1);
    v.item().referencia = "10";
    v.item().quantidade = 4;
    // True means that the item was written and the next row opened; a stop returns false and keeps
    // the current row.
    EXPECT_TRUE(v.FormKeyPress());
    EXPECT_EQ(itens(), 1);
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Preco_Unit FROM Notai WHERE Num_Nota = 120").toDouble(), 2.5);
    EXPECT_EQ(banco().escalar("SELECT Descr_Prod FROM Notai WHERE Num_Nota = 120").toString().trimmed(), "PARAFUSO");
    EXPECT_EQ(v.item().numItem, 2);
    EXPECT_EQ(v.item().referencia, "");
    // The running total of the sale is 4 x 2.50 = 10.00, taken from the written item and not from
    // the new empty row.
    EXPECT_EQ(estado.TotalVendaItens, Moeda::deDouble(10));
    // Focus is back on the reference box, ready for the next product.
    EXPECT_EQ(tela.foco, "edReferencia");
}

// Installation 51's gift cheque: numbered in its dialog before the item's
// write, its row written with the item and its number after the
// description; a dialog left sells the item without one. A controlled
// product opens its prescription data once the item is written.
TEST_P(ItensCaixaTeste, ChequePresenteEReceitaComOItem)
{
    contexto().FatModNf = 51;
    // Nivel2 999 on product 10 goes with the gift cheque branch tested here. Product 12 is created
    // below without it and is used for the prescription part.
    banco().executa("UPDATE Estproma SET Nivel2 = '999' WHERE Cod_Reduz = 10");
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 12}, {"NOME1", "REMEDIO"}, {"LISTA1", 8.0},
                                   {"CONVERSAO", 1.0}, {"SIT_TRIBUT", "0"}, {"ProdutoControlado", true}});
    for (const char* t : {"Cores", "Tamanhos"})
        banco().garanteTabela(QString::fromLatin1(t));
    teste::gravaLinha("Cores", {{"Codigo", 1}});
    teste::gravaLinha("Tamanhos", {{"Codigo", 2}});
    ItensFrenteCaixa v(tela, estado, 120, 5);
    Moeda pedido;
    // The dialog's answer, held outside the callback so that the test can clear it later and play
    // an operator who leaves the dialog.
    std::optional<int> codigo = 4711;
    int gravados = 0;
    v.compraChequePresente = [&](const Moeda& valor) {
        pedido = valor;
        // The counter is compared before it is raised: the first call expects 0 items, the second
        // expects 1. Each call thus sees the items of earlier Enters and not its own.
        EXPECT_EQ(itens(), gravados++);  // asked before the item is written
        return codigo;
    };
    QList<int> receitas;
    // The callback receives the item's number within the sale, not the product code.
    v.dadosControlado = [&](int n) { receitas << n; };
    v.NovoItemVenda();
    // This installation's codes carry colour 001 and size 002.
    v.item().referencia = "00000010001002";
    // Four units at 2.50 make the 10.00 that the dialog is asked for and that the cheque row
    // stores.
    v.item().quantidade = 4;
    ASSERT_TRUE(v.FormKeyPress());
    EXPECT_EQ(pedido, Moeda::deDouble(10));
    // The cheque number follows the product name in the item's description, so it is part of the
    // stored row.
    EXPECT_EQ(banco().escalar("SELECT Descr_Prod FROM Notai WHERE Num_Nota = 120 AND Num_Item = 1").toString().trimmed(),
              "PARAFUSO 4711");
    QSqlQuery q = banco().executa("SELECT Valor, NotaCompra, NotaTroca FROM CheqPres WHERE Codigo = 4711");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 10);
    EXPECT_EQ(q.value(1).toInt(), 120);
    EXPECT_EQ(q.value(2).toInt(), 0);
    // An empty answer is a dialog that was left: the item must still be sold, with a plain
    // description and no second row in CheqPres. The quantity is not typed this time, so the value
    // the new row opens with is used.
    codigo.reset();
    v.item().referencia = "00000010001002";
    ASSERT_TRUE(v.FormKeyPress());
    EXPECT_EQ(banco().escalar("SELECT Descr_Prod FROM Notai WHERE Num_Nota = 120 AND Num_Item = 2").toString().trimmed(), "PARAFUSO");
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM CheqPres").toInt(), 1);
    // Two items of an ordinary product have been written by now and neither has opened the
    // prescription data.
    EXPECT_TRUE(receitas.isEmpty());
    v.item().referencia = "00000012001002";
    ASSERT_TRUE(v.FormKeyPress());
    // The controlled product is the third item of the sale, hence 3, and the callback ran once.
    EXPECT_EQ(receitas, QList<int>{3});
}

// Every stop leaves the open row as typed and writes nothing.
TEST_P(ItensCaixaTeste, ParadasNaoGravamNada)
{
    // One refused Enter: what is typed, the messages expected in order, the branch settings that
    // turn a check on, and the passwords the operator fails to give.
    struct Caso {
        const char* nome;
        const char* referencia;
        double quantidade;
        QStringList mensagens;
        QVariantMap filial;
        QList<int> negadas;
    };
    // Zero brings two messages, first the invalid quantity and then the missing one, while a
    // negative quantity brings just the first. The stock message pads the balance to twelve
    // characters, so 0 appears as eight spaces and 0.00. The last two cases type a valid quantity
    // and stop at the denied password.
    const Caso casos[] = {
        {"sem preco", "11", 1, {"Produto sem Preco "}, {}, {}},
        {"quantidade zero", "10", 0, {"Quantidade inválida ", "Produto sem Quantidade "}, {}, {}},
        {"quantidade negativa", "10", -1, {"Quantidade inválida "}, {}, {}},
        {"saldo insuficiente sem a senha 127", "10", 3, {QStringLiteral("Saldo Insuficiente no Estoque %1").arg(0.0, 12, 'f', 2)}, {{"BloqSldNeg", "S"}}, {127}},
        {"credito acima do limite sem a senha 13", "10", 3, {"SALDO EM ABERTO MAIOR QUE CREDITO"}, {{"FatLimCred", "S"}}, {13}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both settings are written in each round, N unless the case says otherwise, because the
        // branch row keeps the value of the previous case.
        defineFilial("BloqSldNeg", c.filial.value("BloqSldNeg", "N"));
        defineFilial("FatLimCred", c.filial.value("FatLimCred", "N"));
        tela.foco = "edReferencia";  // a stock refusal left it in the quantity
        ItensFrenteCaixa v(tela, estado, 120, 5);
        // Grants whatever password the case does not list, so a stop can be traced to the one
        // refused.
        v.autorizaSenha = [&](int s) { return !c.negadas.contains(s); };
        v.NovoItemVenda();
        v.item().referencia = QString::fromLatin1(c.referencia);
        v.item().quantidade = c.quantidade;
        DialogosRoteiro roteiro;
        for (const QString& m : c.mensagens)
            roteiro.mensagem(Casa::texto(m), Botao::Ok);
        EXPECT_FALSE(v.FormKeyPress());
        // No message is left waiting, which shows that all the expected ones appeared, not merely
        // that the Enter failed.
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(itens(), 0);
        // The typed reference is still in the row, so the operator can correct it without starting
        // over.
        EXPECT_EQ(v.item().referencia, QString::fromLatin1(c.referencia));
    }
}

// The deposit-portions branch writes every portion of the item together.
TEST_P(ItensCaixaTeste, PorcoesPorDepositoGravadasJuntas)
{
    // The value DP selects the branch that splits an item over deposits.
    defineFilial("TipoTribut", "DP");
    // The three deposits that can receive a portion: 1, plus 2 and 4, which have the entries
    // below. Each has its own base and rate row.
    for (int d : {1, 2, 4})
        teste::gravaLinha("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", d}, {"BaseIcms", 100.0}, {"Aliquota", 18.0}});
    const QDate d = QDate::currentDate().addDays(-10);
    // Two earlier entries of product 10 under other notes: 3 units into deposit 2 and, a day
    // later, 5 into deposit 4. Together they would cover 6, but the stock balance is read from
    // elsewhere, as the note further down explains.
    teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 7}, {"Tipo_Nota", 1}, {"Cod_Clifor", 9}, {"DT_ENTRADA", d},
                                {"Num_Item", 1}, {"Cod_Reduz", 10}, {"Parametro", 1}, {"Cod_Deposi", 2}, {"Quantidade", 3.0}});
    teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 8}, {"Tipo_Nota", 1}, {"Cod_Clifor", 9}, {"DT_ENTRADA", d.addDays(1)},
                                {"Num_Item", 1}, {"Cod_Reduz", 10}, {"Parametro", 1}, {"Cod_Deposi", 4}, {"Quantidade", 5.0}});
    ItensFrenteCaixa v(tela, estado, 120, 5);
    // With the password granted the stock message is a warning and the item goes on. The same
    // message with password 127 refused stops the item in the test of the stops.
    v.autorizaSenha = [](int) { return true; };
    v.NovoItemVenda();
    v.item().referencia = "10";
    v.item().quantidade = 6;
    // The balance is what the month's rows say (none: 0), so the whole
    // quantity stays on the row's deposit when nothing covers it.
    DialogosRoteiro roteiro;
    // Matched by part of its text, since the message ends with the formatted balance.
    roteiro.mensagem(Casa::contem("Saldo Insuficiente no Estoque"), Botao::Ok);
    EXPECT_TRUE(v.FormKeyPress());
    // Checks the sum over the deposits and not how it is divided: a missing portion would leave
    // less than 6.
    EXPECT_DOUBLE_EQ(quantidade(1) + quantidade(2) + quantidade(4), 6);
}

// F9: totals, discount spread and the client's statistics written; the
// closing screen left hands the sale to its cancel.
TEST_P(ItensCaixaTeste, FinalizaTotalizaEGravaOCabecalho)
{
    // History 51 has ATUCADPROD set to S, which goes with the product's last client checked below;
    // the header is tied to this history by its Est_Hist.
    teste::gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}, {"ATUCADPROD", "S"}});
    banco().executa("UPDATE Notas SET Est_Hist = 51, Vlr_Descon = 1.0, Perc_Icms = 18.0, Dt_Emissao = ? WHERE Num_Nota = 120", {QDate::currentDate()});
    banco().garanteTabela(QStringLiteral("NOTAI3"));  // emptied below between the rounds
    // The sale given up comes first and the finished one second, on the same header. Since the
    // header keeps its discount of 1.00 between rounds, the second must arrive at 11.50 again and
    // not take the discount twice.
    for (bool fecha : {false, true}) {
        SCOPED_TRACE(fecha ? "fechada" : "desistida");
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM NOTAI3");
        // Clears the last purchase date and sets the largest purchase to 5, below the 11.50 of
        // this sale, so that an update can be told from a value left over.
        banco().executa("UPDATE Clifor SET Data_Ultc = NULL, Maior_Com = 5 WHERE Cod_Clifor = 5");
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        v.transporte = [](DadosTransporte&) { return true; };
        int cancelada = 0;
        v.cancelaVenda = [&] { ++cancelada; };
        estado.GvOperacao = "I";
        v.NovoItemVenda();
        // Two items, 4 x 2.50 = 10.00 and 1 x 2.50 = 2.50, so that the discount has more than one
        // row to be spread over.
        for (double q : {4.0, 1.0}) {
            v.item().referencia = "10";
            v.item().quantidade = q;
            ASSERT_TRUE(v.FormKeyPress());
        }
        // The operator's answer at the closing screen: false leaves it, true closes the sale.
        tela.fechamentoOk = fecha;
        EXPECT_EQ(v.btnFinalizarClick(), fecha ? FimVenda::Finalizada : FimVenda::Desistida);
        // A closing screen that is left calls the cancel exactly once; a finished sale never calls
        // it.
        EXPECT_EQ(cancelada, fecha ? 0 : 1);
        // 12.50 of items less 1.00 of discount, spread to the cent.
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT Vlr_Nota FROM Notas WHERE Num_Nota = 120").toDouble(), 11.5);
        // However the discount is divided between the two items, the three base columns together
        // must match the header to the cent. A rounding remainder dropped in the spread would show
        // here.
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT SUM(Bt_Icms + Bi_Icms + Bo_Icms) FROM Notai WHERE Num_Nota = 120").toDouble(), 11.5);
        EXPECT_EQ(tela.totalFechamento, Moeda::deDouble(11.5));
        // Holds in the first round too, so the product's last client is written during the walk
        // over the items, before the closing screen is answered. The client's own statistics,
        // checked next, wait for the sale to be closed.
        EXPECT_EQ(banco().escalar("SELECT Cod_Ult_Cl FROM Estproma WHERE Cod_Reduz = 10").toInt(), 5);
        EXPECT_EQ(banco().escalar("SELECT Data_Ultc FROM Clifor WHERE Cod_Clifor = 5").toDate().isValid(), fecha);
        // The largest purchase rises from 5 to 11.50 once the sale is closed, and stays at 5 when
        // it was given up.
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT Maior_Com FROM Clifor WHERE Cod_Clifor = 5").toDouble(), fecha ? 11.5 : 5);
    }
}

// F9's walk also gathers the stamps (the tax row's, under a taxed nature,
// once each, then the item's own), the transferred credit and the bonus,
// and sets the receivables' system by the nature.
TEST_P(ItensCaixaTeste, FinalizaJuntaCarimbosETransferencia)
{
    // Links the header's state to fiscal region 2, the region under which the tax row below is
    // stored. Without it the row and its stamp would not be found.
    banco().executa("UPDATE Estado SET REGIAOFISC = '2' WHERE ESTADO = 'SP'");
    // Half of the base is transferred credit, checked below as total / 2.
    banco().executa("UPDATE Estproma SET TRANSF_ICM = 50 WHERE Cod_Reduz = 10");
    banco().executa("UPDATE Notas SET Perc_Bonif = 10, Perc_Icms = 18.0 WHERE Num_Nota = 120");
    teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "2"}, {"BaseIcms", 100.0},
                                   {"Aliquota", 18.0}, {"COD_CARIMB", 3}});
    teste::gravaLinha("Carimbo", {{"Car_Codigo", 3}});
    ItensFrenteCaixa v(tela, estado, 120, 5);
    v.autorizaSenha = [](int) { return true; };
    v.transporte = [](DadosTransporte&) { return true; };
    estado.GvOperacao = "I";
    v.NovoItemVenda();
    // Both items use the same product and therefore the same tax row, so stamp 3 is met twice
    // during the walk and must be listed once.
    for (double q : {4.0, 2.0}) {
        v.item().referencia = "10";
        v.item().quantidade = q;
        ASSERT_TRUE(v.FormKeyPress());
    }
    // Changed straight in the table after the Enter: the finish has to read the items from the
    // database to see stamp 7.
    banco().executa("UPDATE Notai SET Car_Codigo = 7 WHERE Num_Nota = 120 AND Num_Item = 2");
    // Starts at 1 so that the 0 at the end can come from nowhere but the finish.
    contexto().SistemaDuplicata = "1";
    EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
    // The finish leaves its results in this shared object, so they are read after
    // btnFinalizarClick has returned.
    const TotaisNota& t = totaisNota();
    EXPECT_EQ(t.CarimbosNota[0], 3);
    EXPECT_EQ(t.CarimbosNota[1], 7);
    // The third place is still 0: two different stamps fill two places and the repeated one adds
    // nothing.
    EXPECT_EQ(t.CarimbosNota[2], 0);
    const Moeda total = t.baseIcmsTotal();
    EXPECT_EQ(t.TransferenciaIcms, total / 2);
    // Items of 6 x 2.50 = 15.00 less the base that remains must equal the bonus, so bonus and base
    // cannot drift apart.
    EXPECT_NEAR(t.ValorBonificacaoNota, 6 * 2.5 - total.paraDouble(), 1e-9);
    EXPECT_EQ(contexto().SistemaDuplicata, "0");
}

// An empty sale leaves nothing: header and companion removed, the number
// given back only while the counter still holds it.
TEST_P(ItensCaixaTeste, VendaVaziaSomeEDevolveSoOProprioNumero)
{
    teste::gravaLinha("NOTAS3", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate::currentDate()}});
    // With the counter at 120 this sale holds the last number and giving it back leaves 119. At
    // 121 a later number is already taken; lowering the counter then would hand out a used number
    // again, so it stays at 121.
    for (int contador : {120, 121}) {
        SCOPED_TRACE(contador);
        defineFilial("UltimaNota", contador);
        // The previous round removed the header, or should have, so each round starts from a newly
        // written one.
        banco().executa("DELETE FROM Notas");
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", QDate::currentDate()}, {"Nat_Oper", 6002}});
        ItensFrenteCaixa v(tela, estado, 120, 5);
        // No row was opened and no item entered. The result is Cancelada, not the Desistida that
        // comes from leaving the closing screen.
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Cancelada);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120").toInt(), 0);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM NOTAS3 WHERE Num_Nota = 120").toInt(), 0);
        // The loop variable has the same name as the fixture's method, so this-> is needed to
        // reach the method.
        EXPECT_EQ(this->contador("UltimaNota"), contador == 120 ? 119 : 121);
    }
}

// Coupon sales: the item goes to the printer with the quantity as typed
// before its rows are written; a refusal writes nothing.
TEST_P(ItensCaixaTeste, CupomRegistraNaImpressoraAntesDeGravar)
{
    contexto().ModoFaturamento = QStringLiteral("CUP");
    contexto().ModeloEcf = QStringLiteral("BEMAFI32");
    // Tax substitution gives the item a tax code beginning with F, and a conversion of 12
    // separates the two quantities: the printer gets the 2 that were typed and the stock row gets
    // 2 x 12 = 24.
    banco().executa("UPDATE Estproma SET SUBST_TRIB = 'S', CONVERSAO = 12 WHERE Cod_Reduz = 10");
    QStringList impressora;
    bool recusa = false;
    // The printer object is shared by the whole program and this callback refers to local
    // variables, so it must be removed again before they go out of scope.
    impressoraNota().registraItem = [&](const ItemCupom& i) {
        // A refused item is not recorded, so the list holds accepted items and any cancel that is
        // sent.
        if (recusa)
            return false;
        impressora << QStringLiteral("%1 %2 %3").arg(i.numItem).arg(i.codigoTributario).arg(i.quantidade.paraDouble());
        return true;
    };
    impressoraNota().cancelaItem = [&](int lugar) {
        impressora << QStringLiteral("cancela %1").arg(lugar);
        return true;
    };
    // Puts the default printer back when the test ends, also when an ASSERT returns early.
    // Declared after the list and the flag, it is destroyed before them, and the callbacks never
    // outlive what they refer to.
    struct Restaura {
        ~Restaura() { impressoraNota() = ImpressoraNota(); }
    } restaura;
    // The refusal comes first, while the sale has no items, so a row written in spite of it would
    // be seen at once.
    for (bool r : {true, false}) {
        SCOPED_TRACE(r ? "recusado" : "aceito");
        recusa = r;
        tela.foco = "edReferencia";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.NovoItemVenda();
        v.item().referencia = "10";
        v.item().quantidade = 2;
        EXPECT_EQ(v.FormKeyPress(), !r);
        EXPECT_EQ(itens(), r ? 0 : 1);
    }
    // Two Enters give one entry: the accepted item. A cancel sent for the refused item would have
    // made a second one.
    ASSERT_EQ(impressora.size(), 1);
    EXPECT_TRUE(impressora[0].startsWith("1 F")) << impressora[0].toStdString();
    EXPECT_TRUE(impressora[0].endsWith(" 2")) << impressora[0].toStdString();
    // The stock quantity is in stock units.
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Quantidade FROM Notai WHERE Num_Nota = 120").toDouble(), 24);
}

// The finish's steps by installation and mode: the variation dialog before
// the totals, the transport dialog after the closing screen (its boxes on
// the header), the bank slips of installation 19 after the coupon, the
// commissions of installation 7.
TEST(FinalizacaoCaixa, DialogosPorInstalacaoEModo)
{
    struct Caso {
        int inst;
        bool cupom;
        int tipoNumeracao;
        bool transporte;
    };
    // Installation 1 asks for the transport on an invoice but not on a coupon, while installation
    // 50 asks on a coupon too. Numbering type 6 turns the question off for both, and installations
    // 40 and 277 do not ask even on an invoice.
    const Caso casos[] = {
        {1, false, 0, true}, {1, true, 0, false}, {1, false, 6, false}, {40, false, 0, false},
        {277, false, 0, false}, {50, true, 0, true}, {50, false, 6, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inst);
        EXPECT_EQ(MostraTransporteCaixa(c.inst, c.cupom, c.tipoNumeracao), c.transporte);
    }
    EXPECT_TRUE(MostraVariacaoCaixa(132));
    EXPECT_TRUE(MostraVariacaoCaixa(277));
    EXPECT_FALSE(MostraVariacaoCaixa(1));
    // The arguments are the installation, whether labour is switched on, the numbering type and
    // the sale's nature. Labour switched off or numbering type 6 closes the dialog, and
    // installation 53 refuses nature 6102 but accepts 5902.
    EXPECT_TRUE(MostraMaoDeObraCaixa(1, true, 0, 6102));
    EXPECT_FALSE(MostraMaoDeObraCaixa(1, false, 0, 6102));
    EXPECT_FALSE(MostraMaoDeObraCaixa(1, true, 6, 6102));
    EXPECT_FALSE(MostraMaoDeObraCaixa(53, true, 0, 6102));
    EXPECT_TRUE(MostraMaoDeObraCaixa(53, true, 0, 5902));
    // The nature depends on the date and on the client's state. The codes change on 1 January
    // 2003, so SP goes from 613 to 6124 and RS from 513 to 5124. The state is compared without
    // regard to case.
    EXPECT_EQ(NaturezaMaoDeObraCaixa(QDate(2002, 12, 31), "SP"), 613);
    EXPECT_EQ(NaturezaMaoDeObraCaixa(QDate(2003, 1, 1), "SP"), 6124);
    EXPECT_EQ(NaturezaMaoDeObraCaixa(QDate(2002, 5, 1), "RS"), 513);
    EXPECT_EQ(NaturezaMaoDeObraCaixa(QDate(2003, 1, 1), "rs"), 5124);
}

TEST_P(ItensCaixaTeste, FinalizaVariacaoTransporteComissaoEBoletos)
{
    teste::gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}, {"ATUCADPROD", "N"}});
    banco().garanteTabela(QStringLiteral("NOTAI3"));
    banco().executa("UPDATE Notas SET Est_Hist = 51, Perc_Icms = 18.0 WHERE Num_Nota = 120");
    // Installation 132 reads colour and size from the bar code.
    for (const char* t : {"Cores", "Tamanhos"})
        banco().garanteTabela(QString::fromLatin1(t));
    teste::gravaLinha("Cores", {{"Codigo", 3}, {"Descricao", "AZUL"}});
    teste::gravaLinha("Tamanhos", {{"Codigo", 2}, {"Tamanho", "M"}});
    // Enters one item of 10.00 on a cleared sale. It reads the installation to choose the bar
    // code, and in coupon mode the Enter goes to the printer, so both must be set before it is
    // called. A failed ASSERT in here leaves just this helper.
    auto venda = [&](ItensFrenteCaixa& v) {
        v.autorizaSenha = [](int) { return true; };
        estado.GvOperacao = "I";
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM NOTAI3");
        v.NovoItemVenda();
        v.item().referencia = contexto().FatModNf == 132 ? "00000010003002" : "10";
        v.item().quantidade = 4;
        ASSERT_TRUE(v.FormKeyPress());
    };
    auto valor = [&](const char* sql) { return banco().escalar(sql); };

    // Installation 132: the variation turns the 10.00 into 9.00 before the spread.
    {
        contexto().FatModNf = 132;
        ItensFrenteCaixa v(tela, estado, 120, 5);
        venda(v);
        Moeda base;
        // The dialog gets the items' total and the discount already on the header, which is zero
        // here; the amount returned is taken as the new discount.
        v.informaVariacao = [&](const Moeda& b, const Moeda& anterior) {
            base = b;
            EXPECT_EQ(anterior, Moeda());
            return std::optional<Moeda>(Moeda::deDouble(1));
        };
        // Installation 132 has no transport dialog, so being called at all is the failure.
        v.transporte = [](DadosTransporte&) -> bool { ADD_FAILURE() << "sem transporte na 132"; return false; };
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
        EXPECT_EQ(base, Moeda::deDouble(10));
        EXPECT_DOUBLE_EQ(valor("SELECT Vlr_Nota FROM Notas WHERE Num_Nota = 120").toDouble(), 9);
        // The variation was stored as the header's discount. Left there, it would lower the total
        // of the sales in the blocks below.
        banco().executa("UPDATE Notas SET Vlr_Descon = 0 WHERE Num_Nota = 120");
    }
    // The transport dialog: what is typed reaches the header; plate and
    // freight payer only when it was confirmed.
    for (bool confirma : {false, true}) {
        SCOPED_TRACE(confirma ? "transporte confirmado" : "transporte fechado");
        contexto().FatModNf = 1;
        ItensFrenteCaixa v(tela, estado, 120, 5);
        venda(v);
        // The boxes are filled in before the answer is given, so the round that returns false
        // still has values to pass on. The volume reaches the header in both rounds and the plate
        // just when the dialog was confirmed.
        v.transporte = [&](DadosTransporte& d) {
            d.qtVolume = 3;
            d.placa = "ABC1234";
            d.frtCifFob = 2;
            return confirma;
        };
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
        EXPECT_DOUBLE_EQ(valor("SELECT QT_VOLUME FROM Notas WHERE Num_Nota = 120").toDouble(), 3);
        EXPECT_EQ(valor("SELECT Placa FROM Notas WHERE Num_Nota = 120").toString().trimmed(), confirma ? "ABC1234" : "");
        // The sale is finished either way: closing the transport dialog without confirming does
        // not cancel it.
        EXPECT_FALSE(valor("SELECT Hora_Emissao FROM Notas WHERE Num_Nota = 120").toString().isEmpty());
        // Clears the fields so that the next round cannot pass on values written by this one.
        banco().executa("UPDATE Notas SET Placa = NULL, QT_VOLUME = 0 WHERE Num_Nota = 120");
    }
    // Installation 7: the item's commission rate gives its value and the
    // sellers' rates.
    {
        contexto().FatModNf = 7;
        ItensFrenteCaixa v(tela, estado, 120, 5);
        venda(v);
        // Set after the item was entered, so the finish has to read the rate from the product: 5%
        // of 10.00 gives the 0.50 checked below. The shared totals receive the rate of 5 itself,
        // not the amount.
        banco().executa("UPDATE Estproma SET PER_COMIS1 = 5 WHERE Cod_Reduz = 10");
        v.transporte = [](DadosTransporte&) { return true; };
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
        EXPECT_DOUBLE_EQ(valor("SELECT VLR_COMISS FROM Notai WHERE Num_Nota = 120").toDouble(), 0.5);
        EXPECT_EQ(totaisNota().PercComissaoVendedor1, Moeda::deDouble(5));
    }
    // Installation 19, coupon: the slip screen on this sale's receivables,
    // bank item 6, after the coupon was closed.
    {
        contexto().FatModNf = 19;
        contexto().ModoFaturamento = "CUP";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        // Set before the item is entered, because in coupon mode the Enter registers the item on
        // the printer first.
        impressoraNota().registraItem = [](const ItemCupom&) { return true; };
        struct Restaura {
            ~Restaura() { impressoraNota() = ImpressoraNota(); }
        } restaura;
        venda(v);
        QVariantMap boleto;
        bool fechado = false;
        // The assignment is also the return value: it notes that the coupon was closed and reports
        // success to the finish.
        v.fechaCupom = [&] { return fechado = true; };
        v.emiteBoletos = [&](const QVariantMap& m) {
            EXPECT_TRUE(fechado);
            boleto = m;
        };
        v.transporte = [](DadosTransporte&) -> bool { ADD_FAILURE() << "sem transporte no cupom"; return false; };
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
        EXPECT_EQ(boleto.value("cbBanco").toInt(), 6);
        // The note number is padded to seven digits. As a text range, 0000120 to 0000120zzzz also
        // takes in receivables with a suffix, such as 0000120A, without reaching the next number.
        EXPECT_EQ(boleto.value("meDupliInicial").toString(), "0000120");
        EXPECT_EQ(boleto.value("meDupliFinal").toString(), "0000120zzzz");
        // The client's code is padded to six digits, so client 5 becomes 000005.
        EXPECT_EQ(boleto.value("meCodigoInicial").toString(), "000005");
        EXPECT_EQ(boleto.value("meDocFinal").toString(), "999999");
    }
}

// A coupon the printer did not close: a card payment the closing screen
// left pending is undone before the sale is cancelled, so the customer is
// not charged for a sale without a coupon; nothing is saved after.
TEST_P(ItensCaixaTeste, CupomNaoFechadoDesfazOCartaoECancelaAVenda)
{
    contexto().ModoFaturamento = "CUP";
    impressoraNota().registraItem = [](const ItemCupom&) { return true; };
    struct Restaura {
        ~Restaura() { impressoraNota() = ImpressoraNota(); }
    } restaura;
    banco().executa("UPDATE Notas SET Perc_Icms = 18.0 WHERE Num_Nota = 120");
    banco().garanteTabela(QStringLiteral("NOTAI3"));
    // REL is the state of a card payment still pending and the empty status is a sale without one;
    // the undo must run in the first round and not in the second.
    for (const char* status : {"REL", ""}) {
        SCOPED_TRACE(status);
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM NOTAI3");
        // The hour is cleared as well, so that finding it empty at the end shows that the header
        // was not saved.
        banco().executa("UPDATE Notas SET StatusCUP = ?, Hora_Emissao = NULL WHERE Num_Nota = 120", {QString(status)});
        estado.GvOperacao = "I";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        v.NovoItemVenda();
        v.item().referencia = "10";
        ASSERT_TRUE(v.FormKeyPress());
        QStringList ordem;
        // False tells the finish that the printer did not close the coupon. The three callbacks
        // write to one list, which therefore records their order and not merely that they ran.
        v.fechaCupom = [&] { ordem << "cupom"; return false; };
        v.desfazTef = [&] { ordem << "NCN"; return true; };
        v.cancelaVenda = [&] { ordem << "cancela"; };
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Desistida);
        // The card is undone between the failed coupon and the cancel. Cancelling first would drop
        // the sale while the customer's payment still stood.
        EXPECT_EQ(ordem, QString(status).isEmpty() ? QStringList({"cupom", "cancela"}) : QStringList({"cupom", "NCN", "cancela"}));
        EXPECT_EQ(estado.GvOperacao, "CV");
        // The log ends with the call to the cancel followed by the change of GvOperacao, each step
        // after a carriage return. The text is compared exactly, so rewording a step breaks this
        // check.
        EXPECT_TRUE(v.LogFinalizacao.endsWith("\rChama Cancela Venda\rGvOperacao := CV"));
        EXPECT_TRUE(banco().escalar("SELECT Hora_Emissao FROM Notas WHERE Num_Nota = 120").toString().isEmpty());
    }
}

// Labour typed at the finish: the companion (type 2, one item) written
// with the sale's last transaction, updated in place on its key; a held
// row given up writes no companion and says so, the sale still saved.
TEST_P(ItensCaixaTeste, FinalizaComMaoDeObra)
{
    // Switches labour on for the branch; the rate of 3 set next ends up in the companion's
    // PERC_ISSQN.
    defineFilial("MAOOBRA", "S");
    defineFilial("PERC_ISSQN", 3.0);
    // The companion takes its history from the branch, 70, and through this row its item gets
    // Parametro 52.
    teste::gravaLinha("HISTEST", {{"Est_Hist", 70}, {"Param_Hist", 52}});
    banco().executa("UPDATE Filial SET Est_Hist = 70");
    // A client in RS gives the companion nature 5124 from 2003 on.
    banco().executa("UPDATE Clifor SET ESTADO = 'RS' WHERE Cod_Clifor = 5");
    // The companion's key repeats the sale's branch, number, client and date; type 2 instead of 1
    // sets the two notes apart.
    const ChaveDocumento c{1, 120, 2, 5, QDate::currentDate()};
    banco().executa("UPDATE Notas SET Perc_Icms = 18.0 WHERE Num_Nota = 120");
    banco().garanteTabela(QStringLiteral("NOTAI3"));
    auto finaliza = [&](Moeda total) {
        // Clears the items of the sale itself and leaves the type 2 item, so that a second finish
        // meets an existing companion.
        banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 1");
        banco().executa("DELETE FROM NOTAI3");
        estado.GvOperacao = "I";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        v.transporte = [](DadosTransporte&) { return true; };
        // The labour dialog's answer: the amount, the service's code 99 and its description. The
        // amount is copied into the callback, so each call keeps its own.
        v.maoDeObra = [total] { return std::optional<MaoDeObraCaixa>(MaoDeObraCaixa{total, 99, "INSTALACAO"}); };
        v.NovoItemVenda();
        v.item().referencia = "10";
        EXPECT_TRUE(v.FormKeyPress());
        return v.btnFinalizarClick();
    };
    auto valor = [&](const char* sql) { return banco().escalar(sql); };
    // The first round creates the companion with 30.00 and the second finds it and changes it to
    // 45.00. The count of one header and one item shows that it was updated and not added again.
    for (double total : {30.0, 45.0}) {
        SCOPED_TRACE(total);
        EXPECT_EQ(finaliza(Moeda::deDouble(total)), FimVenda::Finalizada);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2").toInt(), 1);
        EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), total);
        EXPECT_DOUBLE_EQ(valor("SELECT BO_IPI FROM Notas WHERE Tipo_Nota = 2").toDouble(), total);
        EXPECT_EQ(valor("SELECT Nat_Oper FROM Notas WHERE Tipo_Nota = 2").toInt(), 5124);
        EXPECT_EQ(valor("SELECT Est_Hist FROM Notas WHERE Tipo_Nota = 2").toInt(), 70);
        EXPECT_DOUBLE_EQ(valor("SELECT PERC_ISSQN FROM Notas WHERE Tipo_Nota = 2").toDouble(), 3);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2").toInt(), 1);
        EXPECT_EQ(valor("SELECT Parametro FROM Notai WHERE Tipo_Nota = 2").toInt(), 52);
        EXPECT_EQ(valor("SELECT Cod_Reduz FROM Notai WHERE Tipo_Nota = 2").toInt(), 99);
        EXPECT_EQ(valor("SELECT COD_CCUSTO FROM Notai WHERE Tipo_Nota = 2").toString(), "0100000000");
        EXPECT_DOUBLE_EQ(valor("SELECT PRECO_UNIT FROM Notai WHERE Tipo_Nota = 2").toDouble(), total);
    }
    // The companion's header held by another station, the operator gives up.
    banco().executa("DELETE FROM Notai WHERE Tipo_Nota = 2");
    banco().executa("DELETE FROM Notas WHERE Tipo_Nota = 2");
    // Emptied so that the hour found after the next finish must come from that finish.
    banco().executa("UPDATE Notas SET Hora_Emissao = NULL WHERE Num_Nota = 120");
    // A second lock owner plays the other station within this same process.
    const quint64 outro = novoDonoNotaSimples();
    // The companion's header was deleted just above, so the lock rests on the text of its key and
    // not on a stored row. That is enough to stop the finish from creating it.
    ASSERT_TRUE(banco().travaRegistro(QStringLiteral("Notas"), textoCabecalhoNota(c), outro));
    {
        // The messages come in this order: the held record, answered with Cancelar, and then the
        // notice that the labour note was not written.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        roteiro.mensagem(Casa::texto("Nota de mao de obra nao gravada"), Botao::Ok);
        EXPECT_EQ(finaliza(Moeda::deDouble(30)), FimVenda::Finalizada);
    }
    // The other owner lets go before the last finish, so the zero total is tried without any lock
    // in the way.
    banco().liberaTudo(outro);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2").toInt(), 0);
    // The sale itself was saved although its companion was given up.
    EXPECT_FALSE(valor("SELECT Hora_Emissao FROM Notas WHERE Num_Nota = 120").toString().isEmpty());
    // A labour total of 0 writes no companion.
    EXPECT_EQ(finaliza(Moeda()), FimVenda::Finalizada);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2").toInt(), 0);
}

// Installation 51: the client's row replaces the same client's in every
// other store, a transaction each; the current store is left alone, and a
// store the installation does not have is skipped without a word.
TEST_P(ItensCaixaTeste, CopiaClienteParaAsOutrasLojas)
{
    {
        // The inner block matters: QSettings writes the file when it is destroyed, so the store
        // list is on disk before the copy reads it.
        QSettings ini(caminhos::junta(caminhos::instalacao(), "Lojas.ini"), QSettings::IniFormat);
        // Eight directories are listed, but just stores 0 and 3 are given a client table below.
        for (int l = 0; l <= 7; ++l)
            ini.setValue(QStringLiteral("Diretorios/%1").arg(l), QStringLiteral("LOJACX%1").arg(l));
    }
    // A value that none of the stores hold, so finding 77 there later proves that the row was
    // copied.
    banco().executa("UPDATE Clifor SET Valor_UltC = 77 WHERE Cod_Clifor = 5");
    // Each store starts with an old row of client 5, to be replaced, and a row of client 6, which
    // must survive.
    for (const char* loja : {"LOJACX0", "LOJACX3"}) {
        std::unique_ptr<Banco> b = abreBancoDoDiretorio(loja);
        b->garanteTabela(QStringLiteral("Clifor"));
        b->executa("DELETE FROM Clifor");
        b->executa("INSERT INTO Clifor (Filial, Cod_Clifor, Valor_UltC) VALUES (1, 5, 1)");
        b->executa("INSERT INTO Clifor (Filial, Cod_Clifor, Valor_UltC) VALUES (1, 6, 2)");
    }
    // A script with no messages in it: the stores that are skipped should not raise a dialog.
    DialogosRoteiro roteiro;
    // The arguments after the database are branch 1, client 5, current store 2 and installation
    // 51. The result lists the stores that received the row.
    EXPECT_EQ(CopiaClienteLojas(banco(), 1, 5, 2, 51), QList<int>({0, 3}));
    for (const char* loja : {"LOJACX0", "LOJACX3"}) {
        std::unique_ptr<Banco> b = abreBancoDoDiretorio(loja);
        EXPECT_DOUBLE_EQ(b->escalar("SELECT Valor_UltC FROM Clifor WHERE Cod_Clifor = 5").toDouble(), 77) << loja;
        // Still two rows: client 5 was replaced rather than added, and client 6 was not removed.
        EXPECT_EQ(b->escalar("SELECT COUNT(*) FROM Clifor").toInt(), 2) << loja;
    }
}

TEST(EtiquetasDoCaixa, BalancaECorETamanho)
{
    struct Balanca {
        const char* ref;
        bool e;
        int codigo;
        double valor;
    };
    // A label starts with 2, the next four digits are the product and the digits before the check
    // digit are the amount in cents: 2-1234-0099999-5 is product 1234 at 999.99. Six characters
    // still give a product with no amount; five, another first digit or a letter give no label.
    const Balanca balancas[] = {
        // EAN-13: the 13th character is the check digit.
        {"2001000012340", true, 10, 12.34}, {"2123400999995", true, 1234, 999.99}, {"200100", true, 10, 0},
        {"20010", false, 0, 0},             {"1001000001234", false, 0, 0},        {"2AB1000001234", false, 0, 0},
    };
    for (const Balanca& c : balancas) {
        SCOPED_TRACE(c.ref);
        const auto e = LeEtiquetaBalanca(c.ref);
        ASSERT_EQ(e.has_value(), c.e);
        if (e) {
            EXPECT_EQ(e->codigo, c.codigo);
            EXPECT_EQ(e->valor, Moeda::deDouble(c.valor));
        }
    }
    // Thirteen characters are too short. The next code has fourteen: eight for the product, then
    // colour 003 and size 002.
    EXPECT_FALSE(LeCorTamanho("0000001000300").has_value());
    const auto ct = LeCorTamanho("00000010003002");
    ASSERT_TRUE(ct);
    EXPECT_EQ(ct->cor, "003");
    EXPECT_EQ(ct->tamanho, "002");
    const auto longo = LeCorTamanho("1200000010045007");  // a longer code keeps its last six
    ASSERT_TRUE(longo);
    EXPECT_EQ(longo->cor, "045");
    EXPECT_EQ(longo->tamanho, "007");
}

// Enter by installation: colour and size in the bar code, scale labels,
// the client's price, the promotional list, quantities and prices sold by
// amount. A refusal writes nothing.
TEST_P(ItensCaixaTeste, EnterPorInstalacao)
{
    for (const char* t : {"Cores", "Tamanhos", "Precocli", "NOTAI3"})
        banco().garanteTabela(QString::fromLatin1(t));
    teste::gravaLinha("Cores", {{"Codigo", 3}, {"Descricao", "AZUL"}});
    teste::gravaLinha("Tamanhos", {{"Codigo", 2}, {"Tamanho", "M"}});
    // Client 5 pays 2.00 for the product against a list price of 2.50, so the stored price shows
    // which of the two was used.
    teste::gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Formula", ""}, {"PRECO", 2.0}});
    // The promotional price of 1.50 is valid for three more days; installation 177 sells at it in
    // the first case.
    banco().executa("UPDATE Estproma SET LISTA5 = 1.5, DATA_L5 = ? WHERE Cod_Reduz = 10", {QDate::currentDate().addDays(3)});
    struct Caso {
        const char* nome;
        int inst;
        const char* ref;
        double quantidade;
        const char* nivel1;
        const char* mensagem;  // a stop, or nothing
        double qtdGravada, preco;
        int deposito;
        const char* tamanho;
    };
    // The scale label's 12.34 is divided by the list price, 12.34 / 2.50 = 4.936, and the row then
    // gets the client's 2.00. Sold by amount, 10 / 2.50 gives 4 units; with the price of the
    // whole, 2.50 / 4 = 0.625 is stored as 0.63. The colour number becomes the deposit, even
    // colour 9, which installation 222 accepts unregistered.
    const Caso casos[] = {
        {"cor e tamanho", 177, "00000010003002", 2, "", nullptr, 2, 1.5, 3, "002"},
        {"codigo curto", 177, "0000001000300", 1, "", "Código do produto é inválido !", 0, 0, 0, ""},
        {"cor ausente", 132, "00000010009002", 1, "", "Cor não cadastrada !", 0, 0, 0, ""},
        {"cor livre na 222", 222, "00000010009002", 1, "", nullptr, 1, 2.5, 9, "002"},
        {"tamanho ausente", 132, "00000010003005", 1, "", "Tamanho não cadastrado !", 0, 0, 0, ""},
        {"etiqueta de balanca", 150, "2001000012340", 1, "", nullptr, 4.936, 2.0, 1, ""},
        {"preco do cliente", 150, "10", 3, "", nullptr, 3, 2.0, 1, ""},
        {"quantidade em dinheiro", 50, "10", 10, "01", nullptr, 4, 2.5, 1, ""},
        {"preco do todo", 154, "10", 4, "10", nullptr, 4, 0.63, 1, ""},
        {"referencia em branco", 154, "", 1, "", "Referencia em branco", 0, 0, 0, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM NOTAI3");
        // Some installations choose the way of selling by this level, so each case sets it again,
        // blank where it plays no part.
        banco().executa("UPDATE Estproma SET Nivel1 = ? WHERE Cod_Reduz = 10", {QString(c.nivel1)});
        contexto().FatModNf = c.inst;
        tela.foco = "edReferencia";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        v.NovoItemVenda();
        v.item().referencia = c.ref;
        v.item().quantidade = c.quantidade;
        // Created just for the cases that expect a message; the others run without a script.
        std::optional<DialogosRoteiro> roteiro;
        if (c.mensagem) {
            roteiro.emplace();
            roteiro->mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        }
        EXPECT_EQ(v.FormKeyPress(), c.mensagem == nullptr);
        if (c.mensagem) {
            EXPECT_EQ(itens(), 0);
            // A refused case has no stored row, so its expected quantity, price and deposit are
            // mere fillers.
            continue;
        }
        ASSERT_EQ(itens(), 1);
        QSqlQuery q = banco().executa("SELECT Quantidade, Preco_Unit, Cod_Deposi, Tamanho FROM Notai WHERE Num_Nota = 120");
        ASSERT_TRUE(q.next());
        // Quantities obtained by division, such as 4.936, are compared with a tolerance.
        EXPECT_NEAR(q.value(0).toDouble(), c.qtdGravada, 1e-9);
        EXPECT_NEAR(q.value(1).toDouble(), c.preco, 1e-9);
        EXPECT_EQ(q.value(2).toInt(), c.deposito);
        EXPECT_EQ(q.value(3).toString().trimmed(), c.tamanho);
    }
}

// "Informa Variação": the total with variation gives the variation and the
// variation the total; a value on the wrong side keeps the focus; a change
// of kind starts both again; a surcharge is stored negative.
TEST(VariacaoVendaCaixa, RegrasDoDialogo)
{
    const Moeda cem = Moeda::deDouble(100);
    // A sale of 100.00 that already carries a discount of 7.00, the value that cancelling must
    // bring back.
    VariacaoVenda v(cem, Moeda::deDouble(7));
    v.totalComVariacao = Moeda::deDouble(90);
    ASSERT_TRUE(v.saiTotalComVariacao());
    EXPECT_EQ(v.variacao, Moeda::deDouble(10));
    EXPECT_EQ(v.confirma(), Moeda::deDouble(10));
    // For a discount the total has to lie between zero and the base: 0 would give everything away
    // and 110 would be a surcharge.
    for (double errado : {0.0, 110.0}) {
        v.totalComVariacao = Moeda::deDouble(errado);
        EXPECT_FALSE(v.saiTotalComVariacao()) << errado;
    }
    // True switches to a surcharge. Both amounts return to zero, so a discount typed earlier
    // cannot be taken for a surcharge.
    v.trocaTipo(true);
    EXPECT_EQ(v.variacao, Moeda());
    EXPECT_EQ(v.totalComVariacao, Moeda());
    v.variacao = Moeda::deDouble(5);
    ASSERT_TRUE(v.saiVariacao());
    EXPECT_EQ(v.totalComVariacao, Moeda::deDouble(105));
    // The surcharge of 5.00 is handed back as -5.00, so one signed discount field serves both
    // kinds.
    EXPECT_EQ(v.confirma(), Moeda::deDouble(-5));
    // Below the base of 100.00, so as the total of a surcharge it is refused.
    v.totalComVariacao = Moeda::deDouble(95);
    EXPECT_FALSE(v.saiTotalComVariacao());
    // A variation as large as the sale itself is refused for a surcharge as well.
    v.variacao = cem;
    EXPECT_FALSE(v.saiVariacao());
    EXPECT_EQ(v.cancela(), Moeda::deDouble(7));
}

// The dialog at the keyboard: the total with variation typed, Enter shows
// the variation; a surcharge typed as its value shows the total; Cancelar
// leaves the discount as it was.
TEST(VariacaoVendaCaixa, DialogoPeloTeclado)
{
    // sendEvent delivers the key before it returns, so the boxes can be checked right after
    // typing. The key goes to whichever box has the focus, as at a real keyboard.
    auto tecla = [](Qt::Key k, const QString& t = QString()) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    auto digita = [&](const QString& texto) {
        // A line edit inserts the event's text, so the key code does not matter for plain
        // characters.
        for (QChar c : texto)
            tecla(Qt::Key_unknown, QString(c));
    };
    // The window must be shown and active, and its pending events handled, before a box can hold
    // the focus that the keys are sent to.
    auto abre = [](QDialog& d) {
        d.show();
        d.activateWindow();
        QCoreApplication::processEvents();
    };
    auto caixa = [](QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome)); };
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoInformaDescontoNota"), [&](QDialog& d) {
            abre(d);
            // The operator starts in the total with variation (DBEdit2). DBEdit1 shows the sale's
            // total and DBEdit3 the variation.
            EXPECT_EQ(QApplication::focusWidget(), caixa(d, "DBEdit2"));
            EXPECT_EQ(caixa(d, "DBEdit1")->text(), "100,00");
            // Selects the old text so that typing replaces it instead of adding to it.
            caixa(d, "DBEdit2")->selectAll();
            digita("90,00");
            tecla(Qt::Key_Return);
            EXPECT_EQ(caixa(d, "DBEdit3")->text(), "10,00");
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        });
        EXPECT_EQ(MostraVariacaoVenda(Moeda::deDouble(100), Moeda()), Moeda::deDouble(10));
    }
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoInformaDescontoNota"), [&](QDialog& d) {
            abre(d);
            auto* tipo = d.findChild<QComboBox*>(QStringLiteral("RadioGroup1"));
            tipo->setCurrentIndex(1);
            // Changing the index from code does not emit activated, which Qt keeps for the user's
            // choice, so it is sent by hand.
            emit tipo->activated(1);
            caixa(d, "DBEdit3")->setFocus();
            caixa(d, "DBEdit3")->selectAll();
            digita("5");
            tecla(Qt::Key_Return);
            EXPECT_EQ(caixa(d, "DBEdit2")->text(), "105,00");
            d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
            return d.result();
        });
        EXPECT_EQ(MostraVariacaoVenda(Moeda::deDouble(100), Moeda()), Moeda::deDouble(-5));
    }
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoInformaDescontoNota"), [&](QDialog& d) {
        abre(d);
        d.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        return d.result();
    });
    // Cancelling returns no value, even with an earlier discount of 7.00, so the caller can tell
    // it from a confirmed amount and leave the discount alone.
    EXPECT_FALSE(MostraVariacaoVenda(Moeda::deDouble(100), Moeda::deDouble(7)).has_value());
}

// The invoicing mode prints the sale's invoice after the header holds its
// transport: installation 89 at once, the others on OK; the coupon never.
TEST_P(ItensCaixaTeste, FinalizaImprimeANotaNoModoFatura)
{
    banco().executa("UPDATE Notas SET Perc_Icms = 18.0 WHERE Num_Nota = 120");
    banco().garanteTabela(QStringLiteral("NOTAI3"));
    struct Caso {
        int inst;
        const char* modo;
        std::optional<Botao> resposta;  // the question's answer; none: not asked
        int impressas;
    };
    // Answering Cancelar leaves the note unprinted but the sale is still finished. Installation 89
    // prints without the question, and coupon mode neither asks nor prints.
    const Caso casos[] = {{1, "FAT", Botao::Ok, 1}, {1, "FAT", Botao::Cancelar, 0}, {89, "FAT", std::nullopt, 1}, {1, "CUP", std::nullopt, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.inst) + c.modo);
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM NOTAI3");
        contexto().FatModNf = c.inst;
        contexto().ModoFaturamento = c.modo;
        impressoraNota().registraItem = [](const ItemCupom&) { return true; };
        estado.GvOperacao = "I";
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        v.transporte = [](DadosTransporte& d) {
            d.placa = "XYZ1234";
            d.frtCifFob = 1;
            return true;
        };
        v.fechaCupom = [] { return true; };
        int impressas = 0;
        // The header is read inside the callback, at the moment of printing. Checked after the
        // finish, a header written too late would go unnoticed.
        v.imprimeNota = [&] {
            ++impressas;
            // The header holds what the print shows (89 asks no transport).
            EXPECT_EQ(banco().escalar("SELECT Placa FROM Notas WHERE Num_Nota = 120").toString().trimmed(),
                      c.inst == 89 ? "" : "XYZ1234");
            EXPECT_FALSE(banco().escalar("SELECT Hora_Emissao FROM Notas WHERE Num_Nota = 120").toString().isEmpty());
        };
        v.NovoItemVenda();
        v.item().referencia = "10";
        ASSERT_TRUE(v.FormKeyPress());
        DialogosRoteiro roteiro;
        // With no answer in the case the script stays empty, so the question is not expected.
        if (c.resposta)
            roteiro.mensagem(Casa::texto("Confirma emissao da nota fiscal"), *c.resposta);
        EXPECT_EQ(v.btnFinalizarClick(), FimVenda::Finalizada);
        EXPECT_EQ(impressas, c.impressas);
        // Empties plate and hour, so that the next case cannot print from the values of this one.
        banco().executa("UPDATE Notas SET Placa = NULL, Hora_Emissao = NULL WHERE Num_Nota = 120");
    }
    impressoraNota() = ImpressoraNota();
}

// A till killed inside the portions' post or the finish's writes leaves
// them whole or absent; the month's balance then equals its recomputation.
TEST_P(ItensCaixaTeste, CaixaMortoNasGravacoesDosItensEDoFechamento)
{
    // Settings and rows go into the database, not just into this process, since the sales below
    // are made by a second till process.
    defineFilial("TipoTribut", "DP");
    defineFilial("BloqSldNeg", "S");
    for (int d : {1, 2, 4})
        teste::gravaLinha("DEPOSITO", {{"Filial", 1}, {"Cod_Deposi", d}, {"BaseIcms", 100.0}, {"Aliquota", 18.0}});
    teste::gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}, {"ATUCADPROD", "S"}});
    banco().executa("UPDATE Notas SET Est_Hist = 51, Perc_Icms = 18.0 WHERE Num_Nota = 120");
    auto itensDaVenda = [&] { return itens(); };
    auto total = [&] { return banco().escalar("SELECT Vlr_Nota FROM Notas WHERE Num_Nota = 120"); };
    struct Caso {
        const char* acao;
        const char* ponto;
        bool feito;
    };
    // The order matters: two items killed halfway must leave nothing, the third is completed, and
    // the finishes then work on that item. A kill after the first portion and one at the
    // confirmation cover the middle and the end of the same transaction.
    const Caso casos[] = {
        {"item", "mata:porcao", false},   {"item", "mata:confirma", false}, {"item", "nenhum", true},
        {"finaliza", "mata:itens", false}, {"finaliza", "mata:estoque", false}, {"finaliza", "mata:totais", false},
        {"finaliza", "nenhum", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        const int antes = itensDaVenda();
        {
            // The second process gets the kill point and the action. A completed run is awaited by
            // its word feito; a killed one never says it, so the test waits up to twenty seconds
            // for the process to end.
            teste::OutraEstacao outra({"caixa-itens", "EMPRESA", c.ponto, c.acao}, c.feito ? "feito" : "");
            if (!c.feito)
                outra.processo().waitForFinished(20000);
        }
        if (QByteArray(c.acao) == "item") {
            EXPECT_EQ(itensDaVenda(), antes + (c.feito ? 1 : 0));
            // The sale is of 6 units. A part of them would mean that some portions were stored
            // without the rest.
            EXPECT_DOUBLE_EQ(quantidade(1) + quantidade(2) + quantidade(4), c.feito ? 6 : 0);
        } else {
            // After a killed finish the header's total is still empty or zero, even when the kill
            // came late, at the totals.
            EXPECT_EQ(total().isNull() || total().toDouble() == 0, !c.feito);
        }
        // Whatever balance row stands equals what its month's items say.
        const QVariant fisico =
            banco().escalar("SELECT SUM(Fisico) FROM Sldpr WHERE Filial = 1 AND Cod_Reduz = 10");
        // SUM is NULL while no balance row exists, and then there is nothing to compare.
        if (!fisico.isNull()) {
            // Movements with a Parametro above 50 leave the stock and count negative; the others
            // enter it. The sale of 6 under history 51 therefore gives -6.
            const double recomputado = banco()
                                           .escalar("SELECT SUM(CASE WHEN Parametro > 50 THEN -Quantidade ELSE Quantidade END) "
                                                    "FROM Notai WHERE Filial = 1 AND Cod_Reduz = 10")
                                           .toDouble();
            EXPECT_DOUBLE_EQ(fisico.toDouble(), recomputado);
        }
    }
}

// A till killed inside the finish's last transaction (client statistics,
// the header's hour and the labour companion) leaves all of it or none.
TEST_P(ItensCaixaTeste, CaixaMortoNaGravacaoDaMaoDeObra)
{
    defineFilial("MAOOBRA", "S");
    teste::gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}});
    banco().executa("UPDATE Notas SET Est_Hist = 51 WHERE Num_Nota = 120");
    {
        // A first run writes the item and ends, so the finishes below have a sale to close.
        teste::OutraEstacao item({"caixa-itens", "EMPRESA", "nenhum", "item"}, "feito");
    }
    // Three kills come before the run that completes. The last run therefore also shows that a
    // dead till leaves nothing behind that blocks the next finish.
    for (const char* ponto : {"mata:cliente", "mata:mao-de-obra:cabecalho", "mata:mao-de-obra:item", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const bool feito = QByteArray(ponto) == "nenhum";
        {
            teste::OutraEstacao outra({"caixa-itens", "EMPRESA", ponto, "finaliza"}, feito ? "feito" : "");
            if (!feito)
                outra.processo().waitForFinished(20000);
        }
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2").toInt(), feito ? 1 : 0);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120 AND Tipo_Nota = 2").toInt(), feito ? 1 : 0);
        // The hour on the sale's own header must appear together with the companion or not at all;
        // they belong to the same transaction.
        EXPECT_EQ(banco().escalar("SELECT Hora_Emissao FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 1").toString().isEmpty(), !feito);
    }
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_NOTA FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2").toDouble(), 30);
}

// The parameterised tests run nowhere until they are instantiated; this does it for the two
// engines. The plain TEST cases above do not depend on it.
KRAV_NOS_DOIS_MOTORES(ItensCaixaTeste);

} // namespace
