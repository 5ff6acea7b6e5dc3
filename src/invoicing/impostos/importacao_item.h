#pragma once
// Valuation of an import item (an item whose CFOP begins with "3"): the
// header's customs expenses and freight shared out to the item by weight or
// by value, the import duty from the product's row for the client's
// country, IPI, the import formula for PIS and COFINS, and an ICMS base
// that contains the ICMS itself. The tax engine hands such items here; the
// caller posts.
//
// Every intermediate amount is taken to four places by ArredondaAbnt, not
// by the fixed-point engine's own ties-to-even, so the figures agree with
// the documents the firms already issued.

#include "invoicing/impostos/impostos_item.h"

namespace krav {

class Banco;

/// What the import valuation reads besides the engine's inputs.
struct EntradaImportacaoItem {
    /// Item, header, product, client, state, tax table, natures, branch and
    /// the generic-substitution switch, as the engine reads them.
    EntradaImpostosItem motor;
    Moeda aliqIcmsItem; ///< the item's `ALIQ_ICMS`
    // header
    Moeda despAduaneira, vlrTotProd, pesoLiquido, frete, percPis, percCofins;
    QString crtFilial; ///< the header extension's `CrtFilial`
    Moeda pesoProduto; ///< the product's net weight per unit
    /// `PercImpImportacao` of the duty row for branch, product and the
    /// client's country; empty when there is none.
    std::optional<Moeda> percImportacao;
    bool rateioPorPeso = false; ///< "ImportacaoRateiosPorPeso"
};

/// The message of weight apportionment over a product without weight: the
/// item's weight counts as 0 and the valuation goes on.
inline constexpr char16_t ProdutoSemPesoLiquido[] =
    u"Seu sistema esta configurado para calcular o rateio das desp. aduaneiras por peso liquido, e este produto "
    u"não tem peso liquido associado!!!";

struct ResultadoImportacaoItem {
    ResultadoImpostosItem r;
    /// Error boxes that do not stop the run (the weight message).
    QStringList erros;
};

ResultadoImportacaoItem calculaImpostosImportacaoItem(const EntradaImportacaoItem& e);

/// The duty rate of `produto` from `pais` for `filial`: the row of the
/// import duty table, by one keyed read.
std::optional<Moeda> percImpostoImportacao(Banco& b, int filial, int produto, const QString& pais);

/// The import valuation's inputs for the current item of the movement
/// module, over the engine's `motor` (which may carry another quantity
/// than the row's, as for a stored item).
EntradaImportacaoItem leEntradaImportacaoItem(const EntradaImpostosItem& motor);

/// Values the current import item of `DMMovPed().TNotai` (in edit or
/// insert) and writes its fields, its extension row's and the header's.
void CalculaImpostosImportacaoItem();

} // namespace krav
