#include "products/contem_texto.h"

#include "data/banco.h"

namespace krav {

QString condicaoContemExato(const Banco& b, const QString& coluna, const QString& marcador)
{
    return (b.sqlite() ? QStringLiteral("instr(%1, %2) > 0") : QStringLiteral("strpos(%1, %2) > 0")).arg(coluna, marcador);
}

} // namespace krav
