#pragma once
// The checks an order item runs as its boxes are left (quantity with the
// litre and density rules, width and length, formula, the minimum price of
// formula items) and the item editor's own commands ("!" of the discount
// and of the description, "Saldo =>", the accounting code). The window
// forwards to them; the tests drive them without one.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class MovPedidosLogica;
class TDMMovPed;
class TelaMovPedidos;

/// The product-planning settings of the branch (`Fator1`: the factor over
/// the cost of a formula that gives its minimum price).
void registraTabelaPcpcfg();

class RegrasItemPedido {
public:
    RegrasItemPedido(MovPedidosLogica& logica, TDMMovPed& dm, TelaMovPedidos& tela) : l_(logica), dm_(dm), tela_(tela) {}

    /// Leaving the quantity (`focoEmCancelar`: the user is going to
    /// "Cancelar"); false when the focus must return to the quantity.
    bool Dbe_Itens_QuantidadeExit(bool focoEmCancelar = false);
    /// Leaving the width or the length.
    void Dbe_Itens_LarguraExit();
    /// Entering and leaving the formula; false when the focus goes back.
    void Dbe_Itens_FormulaEnter();
    bool Dbe_Itens_FormulaExit();
    /// Installation 95: false when the price is below its formula's minimum
    /// (or the dollar rate is missing); true without formula.
    bool ValidaPrecoMinimoFormula();

    /// "!" beside the discount: password 104, then the special-discount
    /// dialog (`dialogoDescontoEspecial`, empty until it exists).
    std::function<void()> dialogoDescontoEspecial;
    bool Button4Click();
    /// "!" beside the description: password 105, then the description
    /// offered for change; OK writes it back.
    bool btnAlteraDescrProdClick();
    /// "Saldo =>": the product's physical balance of the month (all sizes;
    /// deposit 1 on installations 10, 121 and 126, all deposits otherwise).
    Moeda Button2Click();
    /// The accounting code typed (outside alteration): a code of the
    /// branch's accounts sets `Cod_Contab`; the account's name, when found.
    std::optional<QString> edContabilChange(const QString& texto);

    /// The items tab shown: 86, 129 and 239 warn of an order without a
    /// payment term; in consultation 95 and 102 rewrite each item's third
    /// description from its product (`Nome3`, or `Nome1` when empty).
    void TabSheet3Show();

    /// The clock of the month balance (tests put their own).
    std::function<QDate()> hoje;

private:
    MovPedidosLogica& l_;
    TDMMovPed& dm_;
    TelaMovPedidos& tela_;
};

} // namespace krav
