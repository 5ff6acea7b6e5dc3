// The open-order lists of the invoice's client and the size grid's totals.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "invoicing/pedidos/pedidos_abertos.h"

using namespace krav;
using krav::teste::gravaLinha;

namespace {

// Each case fills the grid from its first row and totals it at a unit price of 2.50. A row counts
// only with both an item and a quantity, and one quantity that is not a number voids the whole
// total instead of being skipped.
TEST(GradePedido, TotaisSoDasLinhasComItemEQuantidade)
{
    struct Caso {
        const char* nome;
        std::vector<LinhaGradePedido> linhas;
        std::optional<double> quantidade; ///< none: a quantity is not a number
        // The value comes back as text padded on the left to ten characters, with a decimal comma
        // and thousands points, so the spaces in the cases count.
        const char* valor;
    };
    // Worked cases: 2 + 1,5 = 3,5 and 3,5 x 2,50 = 8,75. In the third, the 9 has no item and row 3
    // has no quantity, so only " 4 " counts, blanks ignored, giving 10,00.
    const Caso casos[] = {
        {"vazia", {}, 0.0, "      0,00"},
        {"soma com virgula", {{"1", "P", "2"}, {"2", "M", "1,5"}}, 3.5, "      8,75"},
        {"linha sem item ou sem quantidade nao conta", {{"", "P", "9"}, {"3", "G", ""}, {"4", "GG", " 4 "}}, 4.0, "     10,00"},
        {"milhares", {{"1", "U", "500"}}, 500.0, "  1.250,00"},
        {"quantidade que nao e numero", {{"1", "P", "2"}, {"2", "M", "dois"}}, std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new grid for each case, so rows left over from a longer case cannot add to the next
        // total.
        GradePedido g;
        for (size_t i = 0; i < c.linhas.size(); ++i)
            g[i] = c.linhas[i];
        const auto t = totaisGradePedido(g, Moeda::deDouble(2.5));
        // ASSERT and not EXPECT, because the lines below dereference both optionals; once they
        // agree, the one without a total leaves by the continue.
        ASSERT_EQ(t.has_value(), c.quantidade.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->quantidade, Moeda::deDouble(*c.quantidade));
        EXPECT_EQ(t->valor, c.valor);
    }
}

// With no seller yet (0) any order is accepted; after that, seller 7 admits only 7, so 8 is
// refused. Installations 8 and 176 lift the rule and accept 8 after 7.
TEST(GradePedido, UmVendedorPorAberturaSalvoEm8E176)
{
    EXPECT_TRUE(vendedorDoPedidoAceito(0, 7, 1));
    EXPECT_TRUE(vendedorDoPedidoAceito(7, 7, 1));
    EXPECT_FALSE(vendedorDoPedidoAceito(7, 8, 1));
    EXPECT_TRUE(vendedorDoPedidoAceito(7, 8, 8));
    EXPECT_TRUE(vendedorDoPedidoAceito(7, 8, 176));
}

class PedidosAbertos : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        for (const char* t : {"Pdcps", "Pdcpi"})
            banco().garanteTabela(QString::fromLatin1(t));
    }
    // Stores an order that every filter of installation 1 would list, and lets extra replace
    // single fields. ORDCOMPCLI runs against the number (order 1 gets OC99, order 7 gets OC93), so
    // sorting by the client's order visibly reverses the list.
    static void pedido(int numero, const QVariantMap& extra, const char* sistema = "0", int cliente = 5)
    {
        QVariantMap p{{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", numero}, {"Cod_Clifor", cliente},
                      {"SITUACAO", "1"}, {"DT_EMISSAO", QDate(2026, 3, 1)}, {"DT_INIENT", QDate(2026, 3, 5)},
                      {"Est_Hist", 51}, {"ORDCOMPCLI", QString("OC%1").arg(100 - numero)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            p[it.key()] = it.value();
        gravaLinha("Pdcps", p);
    }
    static void linha(int numero, int item, int seq, const char* tam, double saldo, double preco, const char* sistema = "0")
    {
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", numero}, {"Cod_Clifor", 5}, {"Num_Item", item},
                             {"Sequencia", seq}, {"Cod_Reduz", 10}, {"TAMANHO", tam}, {"Saldo", saldo}, {"PRECO_UNIT", preco},
                             {"DESCR_PROD", "CAMISA"}});
    }
    // Runs the query with its bound values and returns one column as text in the order of the
    // rows, so comparing lists checks sorting as well as selection.
    QStringList coluna(const ConsultaPedidos& c, const char* nome)
    {
        QStringList r;
        QSqlQuery q = banco().executa(c.sql, c.valores);
        while (q.next())
            r << q.value(QString::fromLatin1(nome)).toString();
        return r;
    }
};

// Each order departs from the default in the field its case tests: 2 and 5 have situations that
// are left out, 3 has history 99, 4 was issued in 2005, 6 has its own issue date, 7 is of another
// system and 8 belongs to client 6.
TEST_P(PedidosAbertos, ListaPorSituacaoHistoricoDataEOrdem)
{
    pedido(1, {});
    pedido(2, {{"SITUACAO", "3"}});
    pedido(3, {{"SITUACAO", "4"}, {"Est_Hist", 99}});
    pedido(4, {{"Est_Hist", 61}, {"DT_EMISSAO", QDate(2005, 12, 31)}});
    pedido(5, {{"SITUACAO", "5"}});
    pedido(6, {{"DT_EMISSAO", QDate(2026, 2, 1)}});
    pedido(7, {}, "1");
    pedido(8, {}, "0", 6); // another client
    struct Caso {
        const char* nome;
        FiltroPedidos f;
        QStringList esperado;
    };
    // Under installation 95, order 3 falls out by its history and order 4 by its date, although 61
    // is an accepted history; the "show all" flag brings both back. The date filter means that
    // very day: it returns order 6 and not the earlier order 4.
    const Caso casos[] = {
        {"situacao abaixo de 3 ou 4, todo sistema", {1, 5, 1, false, {}, 1}, {"1", "3", "4", "6", "7"}},
        {"pelo pedido do cliente", {1, 5, 1, false, {}, 2}, {"7", "6", "4", "3", "1"}},
        {"95: historicos 51 e 61 depois de 2005", {1, 5, 95, false, {}, 1}, {"1", "6", "7"}},
        {"95 mostrando todos", {1, 5, 95, true, {}, 1}, {"1", "3", "4", "6", "7"}},
        {"data de emissao", {1, 5, 1, false, QDate(2026, 2, 1), 1}, {"6"}},
        {"outra filial", {2, 5, 1, false, {}, 1}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(coluna(consultaListaPedidos(banco(), c.f), "NUM_PDCP"), c.esperado);
    }
    // A typed value is bound, never part of the text.
    FiltroPedidos f{1, 5, 95, false, QDate(2026, 3, 1), 1};
    // The typed date is the only 2026 value in this filter, so finding "2026" in the SQL would
    // mean that it had been pasted into the text instead of bound.
    EXPECT_FALSE(consultaListaPedidos(banco(), f).sql.contains("2026"));
}

// Sequence 1 has three sizes at two prices, sequence 2 has nothing left and sequence 3 is a single
// open line. The last row repeats the order number under system "1", to show that the system is
// part of the key.
TEST_P(PedidosAbertos, LinhasAbertasDoPedidoDoSistemaEGradeInteira)
{
    linha(1, 1, 1, "P", 2, 10);
    linha(1, 2, 1, "M", 3, 10);
    linha(1, 3, 1, "G", 1, 12);
    linha(1, 4, 2, "U", 0, 30); // nothing left
    linha(1, 5, 3, "U", 4, 7);
    linha(1, 1, 1, "P", 50, 10, "1"); // same number, another kind of order
    struct Caso {
        const char* nome;
        int fat;
        QStringList sequencias, saldos;
    };
    // Sequence 1 gives 2 + 3 = 5 at price 10 and 1 at price 12, so two rows; installation 172
    // ignores the price and gives one row of 6. Sequence 2, with balance 0, appears in neither.
    const Caso casos[] = {
        {"uma por linha e preco", 1, {"1", "1", "3"}, {"5", "1", "4"}},
        {"172: precos da linha juntos", 172, {"1", "3"}, {"6", "4"}},
    };
    const ChavePedido k{1, "0", 1, 5};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ConsultaPedidos q = consultaLinhasPedido(k, c.fat);
        EXPECT_EQ(coluna(q, "Sequencia"), c.sequencias);
        QStringList saldos;
        // Passing through a double makes 5 and 5.0 compare alike, whichever form an engine
        // returns.
        for (const QString& s : coluna(q, "Saldo"))
            saldos << QString::number(s.toDouble());
        EXPECT_EQ(saldos, c.saldos);
    }
    // The grid joins the sizes of both prices and follows the item number; alphabetical order
    // would give G, M, P.
    EXPECT_EQ(coluna(consultaGradeLinha(k, 1), "Tamanho"), QStringList({"P", "M", "G"}));
    // Sequence 2 has no balance and is absent from the line list, yet its grid still returns the
    // row: the grid shows closed sizes too.
    EXPECT_EQ(coluna(consultaGradeLinha(k, 2), "Saldo").size(), 1);
    EXPECT_EQ(coluna(consultaGradeLinha({1, "1", 1, 5}, 1), "Saldo"), QStringList({"50"}));
}

KRAV_NOS_DOIS_MOTORES(PedidosAbertos);

} // namespace
