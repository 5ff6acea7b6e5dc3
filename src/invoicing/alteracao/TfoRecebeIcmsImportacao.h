#pragma once
// "Tirvel - Ajustar Valores de Nota de Importação :": the hand adjustment
// of an import invoice's totals (products, taxed expenses, invoice total),
// the header's ICMS and IPI bases and values shown beside them. The header
// is edited under its record lock; "Cancelar" leaves it as stored.

#include <functional>

namespace krav {

class Table;

/// The editable totals and the fields they write.
inline constexpr const char* CamposAjusteImportacao[][2] = {
    {"Vlr_TotProd", "Total dos Produtos"}, {"DESPES_TRI", "Despesas Trib."}, {"VLR_NOTA", "Total da Nota"}};

/// Takes the header's lock (the user may give up), shows the dialog and
/// posts the three totals on "Gravar". True when they were posted.
/// `aoTravar` runs once the row is held, before the dialog shows it;
/// `aoGravar` (an audit row) runs after the post in the same transaction,
/// and its failure takes the post back.
bool AjustaValoresImportacao(Table& notas, const std::function<void()>& aoTravar = {},
                             const std::function<void()>& aoGravar = {});

} // namespace krav
