/*
 * Passes the exact containment test to the dialect layer, unchanged, for each engine.
 */
#include "products/contem_texto.h"

#include "data/banco.h"
#include "data/dialeto.h"

namespace krav {

QString condicaoContemExato(const Banco& b, const QString& coluna, const QString& marcador)
{
    return dialeto::contem(b, coluna, marcador);
}

} // namespace krav
