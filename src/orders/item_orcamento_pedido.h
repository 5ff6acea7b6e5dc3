#pragma once
// The link of a purchase-order item to a part of a workshop quote: the
// quote items the item may take, the dialog that chooses one, and the
// quote item's side of the link, written with the order item in its save.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace krav {

class Banco;
class MovPedidosLogica;
class TDMMovPed;

/// The workshop quote tables with the purchase-order link of their items
/// (`FornOC`, `NumOC`, `ItemOC`, `DtPrevisao`).
void registraTabelasItemOrcamento();

/// One quote part the item can be linked to.
struct ItemOrcamentoListado {
    int codigo = 0; ///< the quote's number
    int item = 0;
    double quantidade = 0;
    QDate data;
    QString nome; ///< the quote's client
};

/// The branch's quote parts of `produto` not yet bought, newest quote
/// first; while an item is being altered (`alterando`) also the ones
/// already linked to that item (`numPdcp`, `numItem`).
std::vector<ItemOrcamentoListado> ItensOrcamentoDoProduto(Banco& b, int filial, int produto, bool alterando, int numPdcp,
                                                          int numItem);

/// The order item as the quote side needs it.
struct ItemPedidoOrcamento {
    int filial = 0;
    int fornecedor = 0; ///< the order's `Cod_Clifor`
    int numPdcp = 0, numItem = 0;
    int numOrca = 0, itemOrca = 0; ///< the item's link (0: none)
    QDate entrega;                 ///< the item's `Dt_EntIni`
};

/// The quote side of the item's link: the part the item names is marked
/// with the order, the item and its delivery date; any other part still
/// marked with this item is released. Run inside the item's transaction.
void GravaLigacaoOrcamento(Banco& b, const ItemPedidoOrcamento& item);

/// A purchase item deleted (`numItem`), or its whole order (none): the quote
/// parts it had bought are free again. Nothing when the company has no
/// quotes. Run inside the deletion's transaction.
void LiberaPartesOrcamento(Banco& b, int filial, int fornecedor, int numPdcp, std::optional<int> numItem = std::nullopt);

/// "Informar Item de Orçamento" over the item being edited: a choice in the
/// list (Enter or double click) links the item, "Apagar" unlinks it,
/// "Fechar" closes. True when the list had parts (the link is then
/// written with the item).
bool InformaItemOrcamento(TDMMovPed& dm, bool alterando);
/// The same over an item being altered, shown without waiting beside the
/// order screen `dono`: the user goes on with the item, and the link chosen
/// is written with it when it is saved. `informado` is told when the list
/// had parts and after each change of the link (the item's save then
/// writes the quote side); a choice made while the item is not being edited
/// touches nothing (the screen closes the window when the edit ends).
QWidget* MostraItemOrcamentoSemEsperar(TDMMovPed& dm, bool alterando, QWidget* dono, std::function<void()> informado);

/// The order screen's hooks: the dialog on the save of a new item of 144's
/// purchase orders and the quote side written in the item's transaction.
void InstalaItemOrcamento(MovPedidosLogica& l, TDMMovPed& dm);

} // namespace krav
