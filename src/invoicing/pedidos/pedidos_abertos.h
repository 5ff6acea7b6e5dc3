#pragma once
// The open orders of the invoice's client ("Pedidos do Cliente"): the
// statements of its three lists (orders, open lines, size rows), every
// value bound, and the size grid with its totals.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

namespace krav {

class Banco;

/// A statement and its values, in the order of its '?'.
struct ConsultaPedidos {
    QString sql;
    QVariantList valores;
};

/// What the order list is filtered and ordered by.
struct FiltroPedidos {
    int filial = 0;
    int codClifor = 0;
    int fatModNf = 0;
    bool mostrarTodos = false;     ///< "Mostrar todos" (installation 95)
    QDate dataEmissao;             ///< the date box; null when blank
    int ordemLista = 1;            ///< 1 order number, 2 the client's order number
};

/// The client's orders whose situation is below "3" or is "4".
ConsultaPedidos consultaListaPedidos(Banco& b, const FiltroPedidos& f);

/// One order of the list, as its lines are read.
struct ChavePedido {
    int filial = 0;
    QString sistema;
    int numPdcp = 0;
    int codClifor = 0;
};

/// The order's open lines, one per line and price (installation 172: one
/// per line, the price left out so sizes of different prices stay one).
/// `saldoNegativo`: lines whose balance went below 0 are listed too.
ConsultaPedidos consultaLinhasPedido(const ChavePedido& k, int fatModNf, bool saldoNegativo = false);

/// Every size row of one order line, whatever its balance.
ConsultaPedidos consultaGradeLinha(const ChavePedido& k, int sequencia);

/// The size grid: 39 rows of order item, size and quantity to invoice.
struct LinhaGradePedido {
    QString item, tamanho, quantidade;
};
inline constexpr int LinhasGradePedido = 39;
using GradePedido = std::array<LinhaGradePedido, LinhasGradePedido>;

struct TotaisGradePedido {
    Moeda quantidade;
    QString valor; ///< quantity times the price, "%10.2n"
};

/// Sum of the quantities of the rows with an item (empty quantity cells
/// count nothing); none when a quantity is not a number.
std::optional<TotaisGradePedido> totaisGradePedido(const GradePedido& g, Moeda preco);

/// Whether an order of seller `vendedor` may join the orders already
/// brought in (`vendedorPedido`, 0 when none yet).
bool vendedorDoPedidoAceito(int vendedorPedido, int vendedor, int fatModNf);

} // namespace krav
