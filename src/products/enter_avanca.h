#pragma once
// Enter (either key) moves the focus to the next control of `janela`, as
// the keyboard-first windows of this area do.

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace krav {

/// For a window's event filter: true when the event was Enter and the
/// focus moved on (to the next control in the tab order that takes it).
inline bool enterAvanca(QWidget& janela, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return false;
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    QWidget* atual = janela.focusWidget() ? janela.focusWidget() : &janela;
    for (QWidget* w = atual->nextInFocusChain(); w && w != atual; w = w->nextInFocusChain())
        // A control's own inner editor (a spin box's line) hands the focus
        // straight back to it, so it is not a next control.
        if (janela.isAncestorOf(w) && !atual->isAncestorOf(w) && !w->focusProxy() && w->isVisible()
            && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    return true;
}

} // namespace krav
