#pragma once
// The item tax routines on the movement module's current rows: each reads
// the item (in edit), its extension row, header, product, client, state and
// tax table, runs the pure routine and writes the fields back. Nothing is
// posted here: the item save posts the item and its extension together.

#include "invoicing/impostos_item.h"

#include <functional>

namespace krav {

class DataSet;
void CalculaImpostosImportacaoItem();

/// Process-wide settings of the engine.
struct AmbienteImpostos {
    /// "CalcSubstTributGENERICO": read by the invoice screen when it is
    /// created, false until then.
    bool substituicaoGenerica = false;
    /// True while the invoice screen's item save button has the focus.
    std::function<bool()> gravarItemComFoco;
    /// The kind of document being valued ("PED" on the order screen).
    QString especieDocumento;
    /// Values an import item (CFOP beginning with "3") in place of the engine.
    std::function<void()> importacaoItem = CalculaImpostosImportacaoItem;
};
AmbienteImpostos& ambienteImpostos();

/// The working values of the last item valued: `CstIcmsCalculado` and
/// `AliquotaIcmsCalculada` are read after the run (the cost stamp, the
/// coupon item), the substitution pair by the save.
ValoresImpostoItem& valoresImpostoItem();

/// Values the current item of `DMMovPed().TNotai` (in edit or insert).
void CalculaImpostosItem();
/// Stamps the item's cost and carries the computed CST into it.
void CustoItemNota();

void CalculaPisItem();
void CalculaCofinsItem();
void CalculaIssqnItem(Moeda base);
void CalculaCreditoSimplesItem(Moeda base);
void CalculaIcmsSubstItem(Moeda baseSubstituicao, Moeda basePropria);
void CstIpiItem(int cfop, QString& codigo);

/// Writes the fields a routine wrote to the row (in edit), leaving alone
/// those that already hold the value.
void gravaCamposEscritos(DataSet& d, const CamposEscritos& campos);

/// The valuation's inputs as the current rows give them (for the engine,
/// the point of sale and the benchmarks).
EntradaImpostosItem leEntradaImpostosItem();
/// The same with the item and its extension row (null: none) read
/// elsewhere than on the module's cursors, its product already read (none:
/// not found) and the tax table's look-up given; the header, client and
/// state still come from the module's current rows.
EntradaImpostosItem leEntradaImpostosItem(DataSet& item, DataSet* extensao, std::optional<ProdutoImposto> produto,
                                          ProcuraAliqBase aliqBase);
/// A product row as the engine reads it.
ProdutoImposto leProdutoImposto(DataSet& produto);

} // namespace krav
