#pragma once
// The invoice window's pop-up menu on the document list (`PopGrid`): built
// once, enabled by PopupListaNotas each time it opens (right click or the
// menu key), its items running the pop-up's commands and the NF-e panel's
// actions.

class QAction;
class QMenu;
class QTableView;

namespace krav {

class JanelaFaturaLogica;

/// Attaches the menu to the list's grid; returns it (owned by the grid).
QMenu* instalaMenuListaNotas(QTableView& grade, JanelaFaturaLogica& janela);
/// ">> Colunas do Grid - Restaurar Padrão" in the context menu of another
/// grid of the window (the item list, the product search), named `nome`;
/// `semMensagem` for the grid whose restore tells nothing.
QAction* instalaRestauroColunas(QTableView& grade, JanelaFaturaLogica& janela, const char* nome, bool semMensagem);

} // namespace krav
