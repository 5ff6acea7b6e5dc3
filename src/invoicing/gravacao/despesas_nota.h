#pragma once
// The header's accessory expenses (freight, insurance, other expenses)
// spread over the items by their ICMS bases, the items' IRRF, and the
// header's ICMS bases and document value closed with them. Values only:
// the save reads the items before and writes the shares in its
// transaction.

#include "core/moeda.h"
#include "invoicing/gravacao/totais_nota.h"

#include <QString>
#include <vector>

namespace krav {

/// One item as the spread reads and fills it.
struct ItemDespesa {
    Moeda btIcms, biIcms, boIcms, aliqIcms;
    Moeda precoUnit, quantidade, conversao;
    bool irrf = false; ///< the item's nature has `Irrf` "T"
    // filled
    Moeda btDespesas, biDespesas, boDespesas, icmsDespesas;
    Moeda frete, seguro, outras;
    Moeda basePisCofins, vlrIrrf;
    Moeda bases() const { return btIcms + biIcms + boIcms; }
};

struct ParametrosDespesas {
    Moeda frete, seguro, outras; ///< the header's F, Sg and E
    Moeda percIcms;              ///< the header's `PERC_ICMS`
    Moeda percIrrf;              ///< `PercIRRF` of the header's companion row
    bool tresBases = false;      ///< "RateioIcmsDepsItensNfProporc3Bases"
};

/// What the spread adds up.
struct RateioDespesas {
    Moeda btDespesas, biDespesas, boDespesas; ///< only with the three-base variant
    Moeda frete, seguro, outras;
    Moeda irrf;
};

/// Spreads the expenses over `itens` (labour items included) and computes
/// each item's IRRF. The rounding differences go to the item with the
/// largest ICMS base (the first of equals): the expense bases onto its
/// strictly dominant kind of base only, the freight, insurance and other
/// shares always. A document without any ICMS base gives every share 0
/// and the whole of each expense to its first item.
RateioDespesas rateiaDespesasNota(std::vector<ItemDespesa>& itens, const ParametrosDespesas& p);

/// What the header's closing reads besides the totals.
struct CabecalhoDespesas {
    Moeda frete, seguro, outras;
    Moeda perTribFre;          ///< the branch's taxable share of freight, in percent
    bool simples = false;      ///< the branch is under `Simples`
    bool tresBases = false;
    /// The taxed expense part is 0 when the taxed base is: installation 7
    /// or a nature that does not generate receivables.
    bool tributadaSoComBase = false;
    Moeda percIcms;            ///< the header's `Perc_Icms`
    int natureza = 0;
    Moeda vlrTotProd, vlrDescon, despAduaneira;
};

/// Closes the header's ICMS and IPI bases, `ValorNota` and `ValorIcms`
/// with the expenses (imports, natures beginning with 3, by their own
/// formula).
void fechaTotaisDespesas(TotaisNota& t, const RateioDespesas& r, const CabecalhoDespesas& c);

} // namespace krav
