#pragma once
// The program's own regional formats and the state of the lock keys.
// Nothing here changes the settings of the machine or of its user: the
// program keeps Brazilian formats for itself, whatever the desktop uses.

#include <QChar>
#include <QString>

class QTranslator;

namespace krav {

/// The date and time formats every screen and print relies on.
struct FormatosRegionais {
    QString dataCurta = QStringLiteral("dd/MM/yyyy");
    QString hora = QStringLiteral("HH:mm:ss");
    QChar separadorData = QLatin1Char('/');
    QChar separadorHora = QLatin1Char(':');
};
const FormatosRegionais& formatosRegionais();

/// Makes Brazilian Portuguese the program's locale (number and date texts
/// of the widgets). Called when the company window opens; calling it again
/// changes nothing.
void AjustaConfiguracaoRegional();

/// Loads Qt's own Brazilian Portuguese texts (standard buttons, a field's
/// context menu, the file and print dialogs) from Qt's translations folder
/// into the running application (owned by it). Null when they are not
/// installed: Qt's texts then stay in English.
QTranslator* InstalaTraducoesQt();

// Key codes of the lock keys, as the screens name them.
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

/// 1 when the lock key is on (its light lit), else 0. Read from the X
/// server's keyboard indicators when the program runs on X11 (libX11 is
/// loaded when present), else from the keyboard lights of the Linux console.
/// Where neither can be read (Wayland without X, a remote session without
/// lights) the answer is 0; keys other than the three lock keys answer 0.
int EstadoTecla(int teclaVirtual);

} // namespace krav
