#pragma once
// "Tirvel - Ajustar Valores de Nota de Importação :": the hand adjustment
// of an import invoice's totals (products, taxed expenses, invoice total),
// the header's ICMS and IPI bases and values shown beside them. The header
// is edited under its record lock; "Cancelar" leaves it as stored.

namespace krav {

class Table;

/// The editable totals and the fields they write.
inline constexpr const char* CamposAjusteImportacao[][2] = {
    {"Vlr_TotProd", "Total dos Produtos"}, {"DESPES_TRI", "Despesas Trib."}, {"VLR_NOTA", "Total da Nota"}};

/// Takes the header's lock (the user may give up), shows the dialog and
/// posts the three totals on "Gravar". True when they were posted.
bool AjustaValoresImportacao(Table& notas);

} // namespace krav
