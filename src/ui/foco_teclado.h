#pragma once
// A focus given by the program draws no focus frame on a button (the style
// draws it only once a key has moved the focus), so a clerk whose Enter the
// program answered by moving the focus would see it nowhere and take the
// key for lost. Given as a key's, the focus is drawn.

#include <QWidget>

namespace krav {

inline void focaComoTecla(QWidget* w)
{
    if (w)
        w->setFocus(Qt::ShortcutFocusReason);
}

/// When the window `janela` goes (closed or hidden) while it had the
/// keyboard, the keyboard goes back to the window that was active when it
/// showed (the one it was opened from) or, that one gone, to another window
/// still shown; when it shows while no window has the keyboard (the
/// program's first window), it takes it. Without a window manager nothing
/// else makes a window active, and the clerk's next keys (Alt and a menu's
/// letter, the arrows of the first list) went nowhere until a click; where
/// a window manager already gave the keyboard to a window, that choice
/// stays. Asked again for the same window, it changes nothing.
void devolveTecladoAoFechar(QWidget& janela);

/// Shows `janela` over the window the clerk is in (or brings it forward
/// again, restored from minimised) with the keyboard, and gives the
/// keyboard back when it goes. Without a window manager a window only
/// shown stays behind the keyboard: the clerk's keys went on to the window
/// it was opened from.
void trazComTeclado(QWidget& janela);

} // namespace krav
