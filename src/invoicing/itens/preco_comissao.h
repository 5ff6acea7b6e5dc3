#pragma once
// The two pricing services of a document item: the unit price and
// commission rate a product takes for a client (by the branch's price
// setting), and the commission amount an item earns from its ICMS bases,
// with the installation rules for the rate's source and the rounding.

#include "core/moeda.h"

namespace krav {

/// What the commission of one item is computed from.
struct EntradaComissaoItem {
    Moeda base;              ///< the item's Bt_Icms + Bi_Icms + Bo_Icms
    Moeda perComis1Item;     ///< the item's Per_Comis1
    Moeda perComis2Item;     ///< the item's Per_Comis2
    Moeda perComis1Produto;  ///< the product's Per_Comis1
    Moeda lista1Produto;     ///< the product's Lista1
    Moeda precoUnit;         ///< the item's Preco_Unit
};

struct ComissaoItem {
    /// What the caller stores in the item and adds to the first seller's
    /// total (0 for installation 126, which stores its own two values).
    Moeda valor;
    /// Installation 7: the rate fell below 1.5 %, so the commission needs
    /// operation password 16.
    bool abaixoDoMinimo = false;
    /// Installation 126: `Vlr_Comiss` and `VlrComis2` of the item, added to
    /// the first and second sellers' totals.
    bool duasComissoes = false;
    Moeda vlrComiss, vlrComis2;
};

/// The commission of one item under installation `modelo` while the
/// working installation is `fatModNf`.
ComissaoItem calculaComissaoItem(int modelo, int fatModNf, const EntradaComissaoItem& e);

/// The invoice save computes item commissions for these installations (and
/// for any with "CalcComissoesPorItemFat").
bool comissaoPorItem(int fatModNf);

/// Puts the product's unit price and commission rate for the client into
/// the current item of the movement module's `TNotai` (in edit or insert),
/// leaving the product current in `TEstProma`. False, with the message
/// "PRODUTO NÃO CADASTRADO", when the product is not registered.
bool PrecoClienteProduto(int codClifor, int codReduz);

} // namespace krav
