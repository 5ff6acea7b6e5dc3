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

} // namespace krav
