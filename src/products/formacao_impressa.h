#pragma once
// The figures of the price-formation prints, free of pages: the margin
// cascade of the text sheet and the totals report, and one line of the
// detailed report. Every value is Moeda; a share of a price that is not
// above 0 is 0.

#include "core/moeda.h"

namespace krav {

struct LinhaPrecoCliente;

/// A value and its percent of the sale price.
struct ValorPercentual {
    Moeda valor, percentual;
};

/// The contribution margin built down from 100 % of the sale price.
struct CascataMargem {
    ValorPercentual materiaPrima, servicos, icms, federais, comissao, lucro, margem;
};
/// `venda` the sale price (the plate price for 172), `materiaPrima` the raw
/// material value (cost x pieces per plate for 172), `servicos` the
/// services cost (0 but for 198's text sheet); `formaCusto` false for
/// installations outside the sheet and formula families (no material
/// share).
CascataMargem CalculaCascata(const LinhaPrecoCliente& l, Moeda venda, Moeda materiaPrima, Moeda servicos, bool formaCusto);

/// One line of the detailed report.
struct LinhaDetalhada {
    ValorPercentual venda, ultimoCusto, custoFinanceiro, icms, federais, comissao, margem, custoAdm, lucro;
    Moeda baseIcms;
    bool lucroAzul = false; ///< the profit prints in blue (else red)
};
/// `custoLiquido` for the installations that take 9.25 % off the last cost;
/// `baseIcms` the product's region-1 base (100 without a row).
LinhaDetalhada CalculaLinhaDetalhada(const LinhaPrecoCliente& l, Moeda ultimoCusto, bool custoLiquido, Moeda baseIcms);

} // namespace krav
