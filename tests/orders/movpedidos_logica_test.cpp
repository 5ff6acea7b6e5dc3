/*
 * Checks the totals of an order, the filtered and sorted list of orders, and the sum of a client's
 * open vouchers. The totals are exercised twice: on items built in memory, with no database, and
 * on stored item rows that LeItensTotalPedido reads back for the same CalculaTotaisPedido. The
 * list tests start from the eight orders stored by the fixture and go through one helper, which
 * turns a filter into order numbers, or into -1 when the filter is refused. Expected amounts are
 * Moeda values compared with no tolerance.
 */
#include "core/contexto.h"
#include "support/moeda_teste.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "orders/movpedidos_logica.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::TesteMotores;
using krav::teste::DialogosRoteiro;
using krav::teste::Casa;

namespace {

using krav::teste::m;

// ---------------------------------------------------------------- totals

struct CasoTotais {
    // The name is printed when a check fails, so keep it distinct; itens, tipo and instalacao are
    // the input of the calculation.
    const char* nome;
    std::vector<ItemTotalPedido> itens;
    const char* tipo;
    int instalacao;
    // Expected results; total is compared with both valorTotal and valorSaldo, which agree in each
    // of these cases.
    double total, ipi, entregue, qtdSaldo;
};

// Both units are "UN", which keeps the item out of the "M3" pricing until metroCubico() changes
// them.
ItemTotalPedido item(double qtd, double preco, double entregue = 0, double cancelada = 0)
{
    ItemTotalPedido i;
    i.quantidade = m(qtd);
    i.precoUnit = m(preco);
    i.qtEntregue = m(entregue);
    i.qtCancelada = m(cancelada);
    i.unidPadProduto = QStringLiteral("UN");
    i.unidPreco = QStringLiteral("UN");
    return i;
}

// Works on its own copy of the item, so calls can be nested inside a case. The discount is a
// percentage with "P" and an amount of money with "V".
ItemTotalPedido com(ItemTotalPedido i, double perIpi, double desconto = 0, const char* tipoDesconto = "P")
{
    i.perIpi = m(perIpi);
    i.vlrDescIt = m(desconto);
    i.desPrVlr = QString::fromLatin1(tipoDesconto);
    return i;
}

// The product unit makes the item an "M3" one; the price unit then decides what the price
// multiplies. With "UN" it is the pieces, 2 x 7 = 14; with "M3" it is the quantity, 2 x 3 = 6.
ItemTotalPedido metroCubico(ItemTotalPedido i, const char* unidPreco, double pecas)
{
    i.unidPadProduto = QStringLiteral("M3");
    i.unidPreco = QString::fromLatin1(unidPreco);
    i.qtdPecas = m(pecas);
    return i;
}

TEST(TotaisPedido, CadaRegraDoItemEDoTipo)
{
    // The last cases follow from the earlier ones. Outside the consumer rule 100.00 less 10 % plus
    // 10.00 IPI is 100.00 again; "OUT" at installation 121 leaves the IPI out, giving 90.00. The
    // two joined items add up to 42.35 + 19.50 = 61.85, with IPI 3.85 + 1.00 and open quantity 7 +
    // 2.
    const std::vector<CasoTotais> casos = {
        // open quantity 7 of 10: base 38.50, IPI 3.85; delivered 2 x 5.50
        {"saldo e ipi", {com(item(10, 5.5, 2, 1), 10)}, "", 7, 42.35, 3.85, 11, 7},
        // 4.99 % of 10.00 is 0.499, cut to 0.49 (not rounded to 0.50)
        {"desconto percentual truncado", {com(item(1, 10), 0, 4.99)}, "", 7, 9.51, 0, 0, 1},
        // IPI on the base before the value discount
        {"desconto em valor", {com(item(2, 10), 5, 1.5, "V")}, "", 7, 19.5, 1, 0, 2},
        // "M3" product priced per piece: price x pieces, whatever is open
        {"m3 por peca", {metroCubico(item(3, 2, 1), "UN", 7)}, "", 7, 14, 0, 2, 2},
        // "M3" product priced per cubic metre: price x full quantity
        {"m3 por metro", {metroCubico(item(3, 2, 1), "M3", 7)}, "", 7, 6, 0, 2, 2},
        // walk-in consumer: 6.8 % of the discounted base 90.00 = 6.12
        {"consumidor 10", {com(item(1, 100), 10, 10)}, "CON", 10, 106.12, 10, 0, 1},
        {"consumidor 126", {com(item(1, 100), 10, 10)}, "CON", 126, 106.12, 10, 0, 1},
        {"consumidor fora da regra", {com(item(1, 100), 10, 10)}, "CON", 7, 100, 10, 0, 1},
        {"outros sem ipi", {com(item(1, 100), 10, 10)}, "OUT", 121, 90, 0, 0, 1},
        {"outros fora da regra", {com(item(1, 100), 10, 10)}, "OUT", 7, 100, 10, 0, 1},
        {"varios itens somam", {com(item(10, 5.5, 2, 1), 10), com(item(2, 10), 5, 1.5, "V")}, "", 7, 61.85, 4.85, 11, 9},
        {"sem itens", {}, "", 7, 0, 0, 0, 0},
    };
    for (const CasoTotais& c : casos) {
        const TotaisPedido t = CalculaTotaisPedido(c.itens, QString::fromLatin1(c.tipo), c.instalacao);
        EXPECT_EQ(t.valorTotal, m(c.total)) << c.nome << " total " << t.valorTotal.paraDouble();
        EXPECT_EQ(t.valorSaldo, m(c.total)) << c.nome;
        EXPECT_EQ(t.ipi, m(c.ipi)) << c.nome;
        EXPECT_EQ(t.valorEntregue, m(c.entregue)) << c.nome;
        EXPECT_EQ(t.qtdSaldo, m(c.qtdSaldo)) << c.nome;
    }
    // The ordered and delivered quantities are plain sums over the items: 10 + 4 = 14 and 2 + 4 =
    // 6. The cancelled unit of the first item does not lower the 14, and a fully delivered item
    // still counts.
    const TotaisPedido t = CalculaTotaisPedido({item(10, 5.5, 2, 1), item(4, 1, 4)}, QString(), 7);
    EXPECT_EQ(t.quantidade, m(14));
    EXPECT_EQ(t.qtdEntregue, m(6));
}

// ---------------------------------------------------------------- list

class ListaPedidos : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        registraTabelasMovPed();
        for (int c : {10, 20, 30})
            teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", c}, {"Nome", QStringLiteral("Cliente %1").arg(c)}});
        struct Pedido {
            int filial;
            const char* sistema;
            int numero, cliente, vendedor;
            const char* situacao;
            QDate emissao, entrega;
        };
        // Orders 1 to 6 cover the situation codes the list tells apart, 5 being the cancelled one.
        // Orders 7 and 8 repeat the client, seller, situation and issue date of order 1 but differ
        // in SISTEMA or branch, so they show up in a result if either condition is lost. Changing
        // a row here shifts the expected lists of several tests.
        const Pedido pedidos[] = {
            {1, "0", 1, 10, 3, "0", QDate(2024, 1, 5), QDate(2024, 1, 20)},
            {1, "0", 2, 20, 4, "1", QDate(2024, 2, 5), QDate(2024, 2, 20)},
            {1, "0", 3, 10, 3, "2", QDate(2024, 3, 5), QDate(2024, 3, 20)},
            {1, "0", 4, 30, 5, "3", QDate(2024, 4, 5), QDate()},
            {1, "0", 5, 20, 4, "9", QDate(2024, 5, 5), QDate()},
            {1, "0", 6, 10, 6, "5", QDate(2023, 12, 1), QDate()},
            {1, "1", 7, 10, 3, "0", QDate(2024, 1, 5), QDate()},
            {2, "0", 8, 10, 3, "0", QDate(2024, 1, 5), QDate()},
        };
        for (const Pedido& p : pedidos)
            teste::gravaLinha("Pdcps", {{"Filial", p.filial}, {"SISTEMA", p.sistema}, {"Num_PdCp", p.numero},
                                        {"Cod_Clifor", p.cliente}, {"Cod_Vend1", p.vendedor}, {"SITUACAO", p.situacao},
                                        {"DT_EMISSAO", p.emissao}, {"DT_INIENT", p.entrega}});
    }

    // Sets the branch alone. The first list case relies on the remaining defaults: they select
    // SISTEMA "0" and hide cancelled orders.
    FiltroListaPedidos filtro() const
    {
        FiltroListaPedidos f;
        f.filial = 1;
        return f;
    }

    // Returns the numbers in the order the query delivers them, so an expected list checks the
    // sorting as well as the filter. The logic object fills the query it was given, and the rows
    // are then read from that query directly.
    QList<int> numeros(const FiltroListaPedidos& f, QString* erro = nullptr)
    {
        Query q(&banco());
        MovPedidosLogica logica(q);
        QList<int> r;
        // No order has the number -1, so a refused filter cannot be confused with an empty result.
        if (!logica.CarregaListaPedidos(f, erro))
            return {-1};
        for (q.First(); !q.Eof(); q.Next())
            r << int(q["Num_Pdcp"].AsInteger());
        // Each successful load also checks that the label's count equals the rows actually read.
        EXPECT_EQ(logica.rotuloContagem(), QStringLiteral("%1 Registro(s) Encontrado(s)").arg(r.size()));
        return r;
    }
};

TEST_P(ListaPedidos, CondicoesNaOrdem)
{
    struct Caso {
        const char* nome;
        std::function<void(FiltroListaPedidos&)> ajusta;
        QList<int> esperado;
    };
    // Some cases sit on an edge. The client list has blanks, a repeated 10 and a trailing comma,
    // all tolerated. The issue range starts on the date of order 2 and ends on that of order 3,
    // and both stay in. A range with one end missing is ignored. Sorting by client puts 10 first
    // with its orders by issue date (6, 1, 3), then 20 and 30. An unknown sort field gives the
    // same order as no field.
    const std::vector<Caso> casos = {
        {"nada escolhido deixa os cancelados", [](auto&) {}, {1, 2, 3, 4, 6}},
        {"todas", [](auto& f) { f.situacao = "Todas"; }, {1, 2, 3, 4, 5, 6}},
        {"cancelado", [](auto& f) { f.situacao = "Cancelado"; }, {5}},
        {"em aberto", [](auto& f) { f.situacao = "Em Aberto"; }, {1, 2, 3}},
        {"nao liberado", [](auto& f) { f.situacao = QStringLiteral("Não Liberado"); }, {6}},
        {"atendido", [](auto& f) { f.situacao = "Atendido"; }, {4}},
        {"clientes", [](auto& f) { f.clientes = " 10, 30,10,"; }, {1, 3, 4, 6}},
        {"vendedor com todas", [](auto& f) { f.situacao = "Todas"; f.vendedores = "4"; }, {2, 5}},
        {"emissao inclusiva",
         [](auto& f) { f.emissaoDe = QDate(2024, 2, 5); f.emissaoAte = QDate(2024, 3, 5); }, {2, 3}},
        {"uma data so nao filtra", [](auto& f) { f.emissaoDe = QDate(2024, 2, 5); }, {1, 2, 3, 4, 6}},
        {"entrega", [](auto& f) { f.entregaDe = QDate(2024, 1, 1); f.entregaAte = QDate(2024, 2, 20); }, {1, 2}},
        {"por cliente e emissao", [](auto& f) { f.campoPesquisa = "COD_CLIFOR"; }, {6, 1, 3, 2, 4}},
        {"por data de emissao", [](auto& f) { f.campoPesquisa = "Dt_Emissao"; }, {6, 1, 2, 3, 4}},
        {"campo desconhecido fica no numero", [](auto& f) { f.campoPesquisa = "Num_Pdcp; DELETE FROM Pdcps"; },
         {1, 2, 3, 4, 6}},
        {"compras", [](auto& f) { f.sistema = "1"; }, {7}},
    };
    for (const Caso& c : casos) {
        // A fresh filter for each case, so that one case's settings do not leak into the next.
        FiltroListaPedidos f = filtro();
        c.ajusta(f);
        EXPECT_EQ(numeros(f), c.esperado) << c.nome;
    }
}

TEST_P(ListaPedidos, ListaDeCodigosSoDeInteiros)
{
    struct Caso {
        const char* clientes;
        const char* vendedores;
        const char* mensagem;
    };
    // One bad code refuses the whole list, and the message quotes the text as typed, including its
    // valid part.
    const Caso casos[] = {
        {"10, 2x", "", "Código de cliente inválido: 10, 2x. Informe números inteiros separados por vírgula."},
        {"10) OR (1=1", "", "Código de cliente inválido: 10) OR (1=1. Informe números inteiros separados por vírgula."},
        {"", "3;4", "Código de vendedor inválido: 3;4. Informe números inteiros separados por vírgula."},
    };
    for (const Caso& c : casos) {
        FiltroListaPedidos f = filtro();
        f.clientes = QString::fromUtf8(c.clientes);
        f.vendedores = QString::fromUtf8(c.vendedores);
        QString erro;
        EXPECT_EQ(numeros(f, &erro), QList<int>{-1}) << c.clientes;
        EXPECT_EQ(erro, QString::fromUtf8(c.mensagem));
    }
    // One code above the limit. The codes are all different, so dropping repeats could not bring
    // the list back to 1000.
    QStringList muitos;
    for (int i = 1; i <= MaximoCodigosLista + 1; ++i)
        muitos << QString::number(i);
    FiltroListaPedidos f = filtro();
    f.clientes = muitos.join(',');
    QString erro;
    EXPECT_EQ(numeros(f, &erro), QList<int>{-1});
    EXPECT_EQ(erro, QStringLiteral("Informe no máximo 1000 códigos de cliente."));
    // Opened without a filter, the table must still hold the fixture's eight rows, those of other
    // branches and systems included.
    Table pedidos("Pdcps");
    pedidos.Open();
    EXPECT_EQ(pedidos.RecordCount(), 8);
}

TEST_P(ListaPedidos, TotaisLidosDosItensDoPedido)
{
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 500}, {"UNID_PAD", "M3"}});
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 501}, {"UNID_PAD", "UN"}});
    const QVariantMap pedido{{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 1}, {"Cod_Clifor", 10}};
    const auto comItem = [&](QVariantMap extra) {
        // insert() replaces a key that is already there, so a row can override the order's own
        // key; the last row uses this to move to order 2.
        QVariantMap r = pedido;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r.insert(it.key(), it.value());
        teste::gravaLinha("Pdcpi", r);
    };
    // per-piece "M3": 2 x 7 pieces; plain: 7 open x 5.50 + 10 % IPI;
    // a product missing from the registry counts as not "M3"
    comItem({{"Num_Item", 1}, {"Cod_Reduz", 500}, {"QUANTIDADE", 3.0}, {"QT_ENTREGE", 1.0}, {"PRECO_UNIT", 2.0},
             {"Qtd_Pecas", 7.0}, {"UnidPreco", "UN"}});
    comItem({{"Num_Item", 2}, {"Cod_Reduz", 501}, {"QUANTIDADE", 10.0}, {"QT_ENTREGE", 2.0}, {"QT_CANCELA", 1.0},
             {"PRECO_UNIT", 5.5}, {"PER_IPI", 10.0}});
    comItem({{"Num_Item", 3}, {"Cod_Reduz", 999}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 10.0}, {"VLR_DESCIT", 4.99},
             {"DES_PR_VLR", "P"}});
    // Same client but another order: if its number were not part of the selection, the quantity
    // below would be 114 instead of 14.
    comItem({{"Num_Pdcp", 2}, {"Num_Item", 1}, {"Cod_Reduz", 501}, {"QUANTIDADE", 100.0}, {"PRECO_UNIT", 1.0}});

    const std::vector<ItemTotalPedido> itens = LeItensTotalPedido(banco(), 1, "0", 1, 10);
    ASSERT_EQ(itens.size(), 3u);
    const TotaisPedido t = CalculaTotaisPedido(itens, QString(), 7);
    // 2 x 7 pieces, then 38.50 + 3.85 IPI, then 10.00 less 4.99 % cut to 0.49.
    EXPECT_EQ(t.valorTotal, m(14 + 42.35 + 9.51)) << t.valorTotal.paraDouble();
    EXPECT_EQ(t.ipi, m(3.85));
    EXPECT_EQ(t.quantidade, m(14));
    EXPECT_EQ(t.valorEntregue, m(2 + 11));
}

TEST_P(ListaPedidos, ValesEmAbertoDoCliente)
{
    // Client 20: voucher 2 with an open item (full quantity valued) and a
    // delivered one, a plain order 5, and an index entry for order 50 that
    // no longer exists; client 30's voucher 4 is fully delivered.
    QSqlQuery tipo = banco().executa(QStringLiteral("UPDATE Pdcps SET Tipo = 'VAL' WHERE Num_PdCp IN (2, 4)"));
    // The vouchers are found through this index table, so each order needs an entry here besides
    // its row in Pdcps.
    for (const auto& [cliente, numero] : std::vector<std::pair<int, int>>{{20, 2}, {20, 5}, {20, 50}, {30, 4}})
        teste::gravaLinha("pdcpscv2", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", cliente}, {"Num_Pdcp", numero}});
    // The discount is entered as an amount here, "V", not as a percentage.
    const auto comItem = [](int numero, int cliente, int item, double qtd, double entregue, double preco, double ipi,
                            double desconto) {
        teste::gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", numero}, {"Cod_Clifor", cliente},
                                    {"Num_Item", item}, {"QUANTIDADE", qtd}, {"QT_ENTREGE", entregue},
                                    {"PRECO_UNIT", preco}, {"PER_IPI", ipi}, {"VLR_DESCIT", desconto},
                                    {"DES_PR_VLR", "V"}});
    };
    comItem(2, 20, 1, 3, 1, 10, 10, 2); // 30.00 + 3.00 IPI - 2.00
    comItem(2, 20, 2, 1, 1, 99, 0, 0);  // delivered
    comItem(5, 20, 1, 1, 0, 500, 0, 0); // not a voucher
    comItem(4, 30, 1, 2, 2, 7, 0, 0);

    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QStringLiteral("Vales em aberto: ") + Format(QStringLiteral("%12.2n"), {m(31)})),
                         Botao::Ok);
        EXPECT_EQ(TotalValesEmAberto(banco(), 1, "0", 20), m(31));
    }
    // Client 20 started with three index rows: the call also deletes, and the entry without an
    // order is the one to go.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM pdcpscv2 WHERE Cod_Clifor = 20")).toInt(), 2);
    DialogosRoteiro semPergunta; // nothing open: no box
    // Client 30 does have a voucher, but its only item is delivered 2 of 2, so the sum is zero.
    EXPECT_EQ(TotalValesEmAberto(banco(), 1, "0", 30), Moeda());
}

KRAV_NOS_DOIS_MOTORES(ListaPedidos);

} // namespace
