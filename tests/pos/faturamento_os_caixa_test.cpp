// Billing a workshop service order at the till on both engines: the stock
// check (on, off, installation 160), lines typed in through the item entry
// (zero quantity, missing product, service lines), the order billed after
// its last line, and a whole-sale cancel opening it again.

#include "invoicing/fatura_fixture.h"
#include "data/modulos/dm_movped.h"
#include "pos/cancelamento_caixa.h"
#include "pos/faturamento_os_caixa.h"
#include "pos/itens_caixa.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Works on one seeded sale, number 120 of client 5, and on service order 7, whose lines become
// that sale's items. fatura() runs the billing with scripted answers, and the tests then read the
// result back from the database through itens() and situacao() rather than from the objects that
// did the work.
class FaturamentoOSTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the steps below use its database; the tables are
        // registered and ensured before the first gravaLinha writes to them.
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        registraTabelasOrdemServicoCaixa();
        for (const char* t : {"Natuoper", "Estproma", "OrcaOfic", "OrcaOfii", "Sldpr", "NOTAI3"})
            banco().garanteTabela(QString::fromLatin1(t));
        teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 6002}, {"COMPLNATOP", ""}, {"GERA_DUPL", "N"}, {"ICMS", "T"}});
        // Product 10 has 10 in stock and 2 committed, so 8 are free and the 3 on order 7 are
        // covered. Product 12 has no stock at all, yet the order still bills with the block on,
        // because its line is of type "Serv".
        produto(10, "PARAFUSO", 10, 2);
        produto(12, "MAO DE OBRA", 0, 0);
        // The sale starts as a header without items, so what itens() returns later was written by
        // the billing. Its branch, number, type, client and date are the ones the cancel test
        // passes in again.
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", hoje}, {"Nat_Oper", 6002}, {"Estado", "SP"}});
        // Enough stock in the month's movements for the item entry's own check.
        for (int p : {10, 12})
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 50}, {"Tipo_Nota", 0}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                        {"Num_Item", p}, {"Cod_Reduz", p}, {"Cod_Deposi", 1}, {"Quantidade", 50.0},
                                        {"Parametro", 1}, {"Ano_Mes", hoje.toString("yyyyMM")}});
        // Four orders to tell the choice apart: 7 ("E") and 11 ("B") of client 5 can be picked, 8
        // is already "F" and 9 belongs to client 6.
        ordem(7, 5, "E");
        linha(7, 1, "Peca", 10, 3, 4.0, "PARAFUSO DA OS");
        linha(7, 2, "Serv", 12, 1, 50.0, "REVISAO");
        ordem(8, 5, "F");
        ordem(9, 6, "B");
        ordem(11, 5, "B");
    }
    void produto(int codigo, const char* nome, double fisico, double empenhado)
    {
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", nome}, {"LISTA1", 2.5}, {"CONVERSAO", 1.0},
                                       {"Qtd_Fis", fisico}, {"Qtd_Emp1", empenhado}});
    }
    // The totals are fixed and match the lines of order 7: 3 x 4.00 = 12 for parts plus 1 x 50.00
    // for labour gives 62. Orders 8, 9 and 11 carry the same totals without having lines.
    void ordem(int codigo, int cliente, const char* situacao)
    {
        teste::gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", codigo}, {"Cod_Clifor", cliente},
                                       {"Situacao", situacao}, {"ValorPecas", 12.0}, {"ValorMO", 50.0}, {"ValorTotal", 62.0},
                                       {"DataFimOS", hoje}, {"TipoServ", "MECANICA"}});
    }
    void linha(int ordem, int item, const char* tipo, int produto, double quantidade, double preco, const char* descricao)
    {
        teste::gravaLinha("OrcaOfii", {{"Filial", 1}, {"Tipo", "Osv"}, {"NumOrca", ordem}, {"Item", item}, {"TipoItem", tipo},
                                       {"Cod_Reduz", produto}, {"Quantidade", quantidade}, {"PrecoUniLiq", preco},
                                       {"Descr_Prod", descricao}});
    }
    QString situacao(int codigo)
    {
        return banco().escalar("SELECT Situacao FROM OrcaOfic WHERE Codigo = ?", {codigo}).toString();
    }
    /// (Cod_Reduz, Quantidade, Preco_Unit, NumOS, ItemOS, Descr_Prod) of the sale's items.
    QStringList itens()
    {
        QStringList r;
        // Ordered by Num_Item so that the list follows the sale's own numbering. The first line of
        // order 7 reads "10 3 4 7 1 PARAFUSO DA OS": product, quantity, price, order, order line,
        // description.
        QSqlQuery q = banco().executa("SELECT Cod_Reduz, Quantidade, Preco_Unit, NumOS, ItemOS, Descr_Prod FROM Notai "
                                      "WHERE Num_Nota = 120 ORDER BY Num_Item");
        while (q.next())
            r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toDouble())
                     .arg(q.value(2).toDouble())
                     .arg(q.value(3).toInt())
                     .arg(q.value(4).toInt())
                     .arg(q.value(5).toString().trimmed());
        return r;
    }
    /// Runs F7 choosing `escolhida` (nothing: the dialog closed).
    bool fatura(std::optional<int> escolhida, QList<int>* esperas = nullptr)
    {
        // Built anew on each call, while estado and tela belong to the fixture and carry over
        // between calls in one test. It is declared before the billing object that is built on it,
        // so it also outlives it.
        ItensFrenteCaixa v(tela, estado, 120, 5);
        v.autorizaSenha = [](int) { return true; };
        // Stands in for the tax calculation: the base is quantity times unit price, 3 x 4.00 =
        // 12.00 for the first line.
        v.calculaImpostos = [] {
            DMMovPed().TNotai[QStringLiteral("BT_ICMS")].SetValue(DMMovPed().TNotai[QStringLiteral("Quantidade")].AsFloat() *
                                                                 DMMovPed().TNotai[QStringLiteral("Preco_Unit")].AsFloat());
        };
        v.custoItem = [] {};
        v.NovoItemVenda();
        FaturamentoOSCaixa os(v, tela, 5);
        // Replaces the dialog, so no window opens; the check makes sure the sale's client reaches
        // the choice.
        os.escolheOrdem = [escolhida](int cliente) {
            EXPECT_EQ(cliente, 5);
            return escolhida;
        };
        // Pauses are recorded instead of slept. The list is optional, hence the null check.
        os.espera = [esperas](int ms) {
            if (esperas)
                esperas->append(ms);
        };
        const bool r = os.btnFaturaOSClick();
        // Checked after a refused billing as well as a completed one: the flag must be on again so
        // that typed items still ask for a missing quantity.
        EXPECT_TRUE(v.pedeQuantidadeZerada);
        // What the operator types next is an ordinary item.
        EXPECT_EQ(v.item().numOS, 0);
        return r;
    }
    const QDate hoje = QDate::currentDate();
    EstadoVendaCaixa estado;
    TelaItensCaixaSemJanela tela;
};

// The stock check only where the branch blocks negative stock, and never
// for installation 160; a shortage bills nothing.
TEST_P(FaturamentoOSTeste, ConferenciaDeEstoque)
{
    struct Caso {
        const char* nome;
        const char* bloqueia;
        // Goes into FatModNf, the installation number.
        int inst;
        double fisico;  ///< of product 10 (2 committed)
        QStringList mensagens;
        QStringList itens;
        const char* situacao;
    };
    // The figure is the free balance, not the amount missing: 3 in stock less 2 committed leaves
    // 1,00, while the order wants 3. It is padded to 12 characters.
    const QString falta = QStringLiteral("Produto sem saldo: 10 = ") + QString("1,00").rightJustified(12);
    // The first and last cases have zero stock and still bill, one because the block is off, the
    // other because of installation 160. The latter also leaves the service line out of the sale.
    const Caso casos[] = {
        {"sem bloqueio, sem conferencia", "N", 1, 0, {}, {"10 3 4 7 1 PARAFUSO DA OS", "12 1 50 7 2 REVISAO"}, "F"},
        {"com bloqueio e saldo", "S", 1, 10, {}, {"10 3 4 7 1 PARAFUSO DA OS", "12 1 50 7 2 REVISAO"}, "F"},
        {"com bloqueio, falta", "S", 1, 3, {falta, "O.S. com produtos sem saldo em estoque"}, {}, "E"},
        {"160 sem conferencia nem servicos", "S", 160, 0, {}, {"10 3 4 7 1 PARAFUSO DA OS"}, "F"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share sale 120 and order 7, so the items and the "F" left by the previous case
        // are cleared before the next one.
        banco().executa("DELETE FROM Notai WHERE Num_Nota = 120");
        banco().executa("DELETE FROM NOTAI3 WHERE Num_Nota = 120");
        banco().executa("UPDATE OrcaOfic SET Situacao = 'E' WHERE Codigo = 7");
        banco().executa("UPDATE Estproma SET Qtd_Fis = ? WHERE Cod_Reduz = 10", {c.fisico});
        defineFilial("BloqSldNeg", c.bloqueia);
        contexto().FatModNf = c.inst;
        // Parked on another field, so that finding btnFaturaOS after a shortage proves the billing
        // moved the focus.
        tela.foco = "edReferencia";
        DialogosRoteiro r;
        for (const QString& m : c.mensagens)
            r.mensagem(Casa::texto(m), Botao::Ok);
        QList<int> esperas;
        // The status is wrapped in QByteArray to compare text; two plain const char pointers would
        // compare addresses.
        EXPECT_EQ(fatura(7, &esperas), QByteArray(c.situacao) == "F");
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(itens(), c.itens);
        EXPECT_EQ(situacao(7), c.situacao);
        // Installation 160 makes one pause of 500 ms; the other cases make none.
        EXPECT_EQ(esperas, c.inst == 160 ? QList<int>{500} : QList<int>{});
        if (QByteArray(c.situacao) == "E")
            EXPECT_EQ(tela.foco, "btnFaturaOS");
    }
}

// A line without quantity asks for one; a missing product is skipped with
// its message and the order is still billed.
TEST_P(FaturamentoOSTeste, LinhasZeradasEProdutoAusente)
{
    linha(7, 3, "Peca", 10, 0, 4.0, "ARRUELA");
    linha(7, 4, "Peca", 99, 1, 1.0, "SUMIDO");
    linha(7, 5, "Peca", 10, 0, 4.0, "SEM QUANTIDADE");
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Item: 3 ficou zerado."), Botao::Ok);
    r.entrada(Casa::texto("Item 3 sem quantidade. Favor informar.").titulo("Quantidade Zerada:"), QString("2"));
    r.mensagem(Casa::texto("Produto não cadastrado: 99  Item: 4"), Botao::Ok);
    r.mensagem(Casa::texto("Item: 5 ficou zerado."), Botao::Ok);
    // No answer to the question leaves the quantity at zero, so two refusals follow and the line
    // never reaches the sale.
    r.entrada(Casa::texto("Item 4 sem quantidade. Favor informar."), std::nullopt);
    r.mensagem(Casa::texto("Quantidade inválida "), Botao::Ok);
    r.mensagem(Casa::texto("Produto sem Quantidade "), Botao::Ok);
    EXPECT_TRUE(fatura(7));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(itens(), (QStringList{"10 3 4 7 1 PARAFUSO DA OS", "12 1 50 7 2 REVISAO", "10 2 4 7 3 ARRUELA"}));
    EXPECT_EQ(situacao(7), "F");
}

// The dialog closed, or an order that is not there: nothing changes. A
// whole-sale cancel puts a billed order back to "E".
TEST_P(FaturamentoOSTeste, CanceladoEVendaDesfeita)
{
    {
        // Neither run has a dialog scripted: a closed choice and the unknown order 99 both return
        // false without a message.
        DialogosRoteiro r;
        EXPECT_FALSE(fatura(std::nullopt));
        EXPECT_FALSE(fatura(99));
    }
    EXPECT_TRUE(itens().isEmpty());
    EXPECT_EQ(situacao(7), "E");
    ASSERT_TRUE(fatura(7));
    EXPECT_EQ(situacao(7), "F");
    {
        DialogosRoteiro r;
        // Item 1 came from order 7, so it cannot be cancelled alone; only the cancel of the whole
        // sale below releases the order.
        r.mensagem(Casa::texto("Item de OS não pode ser cancelado"), Botao::Ok);
        EXPECT_EQ(CancelaItemVenda({1, 120, 1, 5, hoje}, 1, QString()), ItemCancelado::ItemDeOs);
    }
    ASSERT_TRUE(CancelaVendaCaixa({1, 120, 1, 5, hoje}));
    EXPECT_EQ(situacao(7), "E");
    EXPECT_TRUE(itens().isEmpty());
}

// The choice lists the client's open orders of kind "Osv" only; Enter takes
// the row, "Fechar" gives nothing.
TEST_P(FaturamentoOSTeste, DialogoDasOrdens)
{
    std::vector<int> listadas;
    for (const OrdemServicoCaixa& o : OrdensServicoAbertas(5))
        listadas.push_back(o.codigo);
    EXPECT_EQ(listadas, (std::vector<int>{7, 11}));
    // Listing the orders also leaves the query's name and its SQL in the shared context.
    EXPECT_EQ(contexto().NomeConsulta, "qOrcaOfic");
    EXPECT_TRUE(contexto().SqlConsulta.contains("Order By Codigo"));
    {
        DialogosRoteiro r;
        r.dialogo("TfoFrenteCaixaOS", [](QDialog& d) {
            auto* g = d.findChild<QTableWidget*>("DBGrid1");
            EXPECT_EQ(g->rowCount(), 2);
            EXPECT_EQ(g->item(1, 0)->text(), "11");
            EXPECT_EQ(g->item(1, 3)->text(), "62,00");
            g->setCurrentCell(1, 0);
            // The key event is delivered synchronously, so the dialog already has its result when
            // d.result() is read.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(g, &enter);
            return d.result();
        });
        EXPECT_EQ(EscolheOrdemServicoCaixa(5), std::optional<int>(11));
    }
    DialogosRoteiro r;
    r.dialogo("TfoFrenteCaixaOS", [](QDialog& d) {
        d.findChild<QPushButton*>("Button2")->click();
        return d.result();
    });
    EXPECT_EQ(EscolheOrdemServicoCaixa(5), std::nullopt);
}

// TEST_P bodies run only when their suite is instantiated with parameters; this does it for the
// two engines.
KRAV_NOS_DOIS_MOTORES(FaturamentoOSTeste);

} // namespace
