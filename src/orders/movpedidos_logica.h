#pragma once
// The order screen's logic, without a window: the order list's query and
// the order totals. The window (to come) fills the inputs from its boxes
// and shows what comes back.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <utility>
#include <variant>
#include <vector>

namespace krav {

class Query;

/// The list's filter boxes.
struct FiltroListaPedidos {
    int filial = 0;
    QString sistema = QStringLiteral("0"); ///< "0" sales orders, "1" purchase orders
    QString situacao;   ///< the situation box's text; empty: all but cancelled
    QString clientes;   ///< comma-separated client codes
    QString vendedores; ///< comma-separated seller codes
    QDate emissaoDe, emissaoAte; ///< both filled or the dates are ignored
    QDate entregaDe, entregaAte;
    QString campoPesquisa = QStringLiteral("Num_Pdcp"); ///< the list's search field
};

/// The list query: SQL text with named parameters and their values.
struct ConsultaListaPedidos {
    QString sql;
    std::vector<std::pair<QString, QVariant>> parametros;
};

/// The most codes one list box may hold (each one is a bound value).
inline constexpr int MaximoCodigosLista = 1000;

/// The order list's query for the filter, or the Portuguese message that
/// refuses it (a code list with something other than whole numbers).
std::variant<ConsultaListaPedidos, QString> MontaListaPedidos(const FiltroListaPedidos& f);

/// The columns of the list, in the grid's order.
const QStringList& ColunasListaPedidos();

/// One order item as the totals read it.
struct ItemTotalPedido {
    Moeda quantidade, qtEntregue, qtCancelada, precoUnit, perIpi, vlrDescIt, qtdPecas;
    QString desPrVlr;      ///< "V": the discount is a value; else a percentage
    QString unidPreco;     ///< the item's price unit
    QString unidPadProduto; ///< the product's standard unit
};

struct TotaisPedido {
    Moeda valorTotal; ///< ValorTotalPedido
    Moeda ipi;
    Moeda valorEntregue, valorSaldo;
    Moeda quantidade, qtdEntregue, qtdSaldo;
};

/// The totals of an order's items in four-decimal fixed point.
TotaisPedido CalculaTotaisPedido(const std::vector<ItemTotalPedido>& itens, const QString& tipoPedido,
                                 int instalacao);

class Banco;

/// The items of one order as the totals read them, in item order: one
/// query over the order's items with their products' standard unit.
std::vector<ItemTotalPedido> LeItensTotalPedido(Banco& b, int filial, const QString& sistema, int numero, int cliente);

/// The value of the client's open voucher orders (type "VAL") of the
/// branch and system: each item still open adds its full quantity at its
/// price, with its IPI, less its discount. Entries of the client's order
/// index whose order is gone are deleted first. When an item was open the
/// total is shown ("Vales em aberto: ").
Moeda TotalValesEmAberto(Banco& b, int filial, const QString& sistema, int cliente);

/// The screen's logic over its data.
class MovPedidosLogica {
public:
    explicit MovPedidosLogica(Query& lista) : lista_(lista) {}

    /// Rebuilds and opens the list query; false (and the message) when the
    /// filter is refused, the list then left as it was.
    bool CarregaListaPedidos(const FiltroListaPedidos& f, QString* erro = nullptr);
    /// The label under the list.
    QString rotuloContagem() const;

private:
    Query& lista_;
};

} // namespace krav
