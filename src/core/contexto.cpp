/*
 * Builds the single Contexto on first use and resets it by assignment, so references already held
 * stay valid.
 */
#include "core/contexto.h"

namespace krav {

Contexto& contexto()
{
    static Contexto unico;
    return unico;
}

void reiniciaContexto()
{
    contexto() = Contexto{};
}

} // namespace krav
