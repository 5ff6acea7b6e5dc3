#pragma once
// What the client registry does to the row chosen in its list outside an
// include or alteration: the delete with its written reason, the change of
// the row's system letter, the change-log viewer, and the list's pop-up
// menu that opens the related screens.

#include "ui/janela_consulta.h"

#include <QString>
#include <functional>
#include <vector>

namespace krav {

class ClienteLogica;
class TFoCadastroCliFor;

/// "Excluir": the right, the question, the reason (10 characters at
/// least), then the complement and the client in one transaction (a row
/// another station holds is refused and nothing goes), then the audit row.
/// True when the client was deleted.
bool ExcluiCliente(ClienteLogica& l);

/// "Trocar Sistema do Cliente\Fornecedor": "0" or "1" written through the
/// row's lock, without a change-log row. A failed save leaves no edit (nor
/// lock) behind. True when changed.
bool TrocaSistemaCliente(ClienteLogica& l);

/// The change-log viewer of the current client.
ConfigJanelaConsulta configLogAlteracaoCliente(ClienteLogica& l);
void ConsultaLogAlteracaoCliente(ClienteLogica& l, QWidget* pai = nullptr);

/// One item of the list's pop-up menu.
struct ItemMenuCliFor {
    QString rotulo;
    QString submenu;        ///< "Relatórios" for the reports
    QString direito;        ///< needed when named rights are on
    QString formulario;     ///< the screen it opens, when built; empty: the screen's own action
    bool separadorAntes = false;
    std::function<void(TFoCadastroCliFor&)> acao;
};

/// The items in their order (the column reset is the frame's own and ends
/// the menu).
std::vector<ItemMenuCliFor> itensMenuCliFor();

/// Puts the items on the list's pop-up menu, each enabled when its screen
/// is registered.
void ligaMenuCliFor(TFoCadastroCliFor& tela);

} // namespace krav
