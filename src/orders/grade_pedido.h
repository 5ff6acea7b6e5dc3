#pragma once
// "Grade" of the order screen (TfoRecebeGradePedido): a new order item of a
// product sold in sizes is split into one item row per size that received
// a quantity. The typed item is withdrawn when the grid opens; its size rows
// wait on the screen's logic and are posted inside the item save's own
// transaction, so a cancelled grid or a stopped save leaves no item at all.

#include <QVariantMap>
#include <vector>

namespace krav {

class MovPedidosLogica;
class TDMMovPed;

/// The grid on the module's new item (in insert): true when "Gravar"
/// closed it, the rows left in `MovPedidosLogica::LinhasGrade`; false when
/// cancelled. Either way the typed item is no longer in insert.
bool RecebeGradePedido(MovPedidosLogica& l, TDMMovPed& dm);

/// Posts the waiting size rows on the item dataset (inside the caller's
/// transaction) and forgets them.
void GravaLinhasGradePedido(MovPedidosLogica& l, TDMMovPed& dm);

} // namespace krav
