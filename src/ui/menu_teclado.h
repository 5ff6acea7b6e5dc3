#pragma once
// A panel's pop-up menu from the keyboard. A panel whose actions are its
// context menu shows them on a right click anywhere in it, but the Menu key
// over one of its edits or combos opens that field's own menu instead, and
// the panel's commands were out of the keyboard's reach.

class QKeyEvent;
class QWidget;

namespace krav {

/// The Menu key, or Shift+F10, which asks for the same menu.
bool teclaDeMenu(const QKeyEvent& k);

/// The Menu key or Shift+F10 over `painel` or any field in it shows the
/// panel's actions as a menu at that field. A field with a menu of its own
/// making (a grid with its actions) keeps it; the mouse keeps every field's
/// own menu. Fields added to the panel later are covered as they come.
void menuDoPainelPeloTeclado(QWidget* painel);

} // namespace krav
