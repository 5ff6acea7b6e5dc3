#pragma once
// "Manutenção de dados de importação do item :": the import declaration
// data of one item (declaration number and date, clearance place, state
// and date, exporter, addition and its sequence, declaration discount,
// foreign manufacturer), on the kept-values frame. "Gravar" is enabled only
// with all ten boxes filled; "Buscar Dados" copies another item's row of
// the same document, found by its exact key.

#include <QString>
#include <array>

namespace krav {

class DialogoValores;
class Table;

/// A data box and the field it edits.
struct CampoImportacao {
    const char* caixa;
    const char* campo;
    bool data;
};
extern const std::array<CampoImportacao, 10> CamposImportacao;

/// True when every one of the ten boxes holds something.
bool importacaoCompleta(const DialogoValores& d);

/// Shows the dialog on `importacao`, the item's row in edit or insert.
/// `itemGravado`: the item is stored, so "Gravar" posts the row at once;
/// otherwise the values wait for the item's transaction
/// (`pendentesItem().importacao`). True when "Gravar" closed it.
bool MostraDadosImportacaoItem(Table& importacao, const QString& descricaoProduto, bool itemGravado);

} // namespace krav
