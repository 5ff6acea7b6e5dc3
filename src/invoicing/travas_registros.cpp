#include "invoicing/travas_registros.h"

#include "data/banco.h"
#include "services/registro.h"

namespace krav {

bool travaRegistros(Banco& b, const RegistrosTravados& registros, quint64 dono)
{
    // All of them in one statement; a refusal gives back what was taken
    // before the question, so no other station waits on us meanwhile.
    while (!b.travaRegistros(registros, dono).isEmpty()) {
        b.liberaTudo(dono);
        if (!PerguntaRegistroBloqueado())
            return false;
    }
    return true;
}

} // namespace krav
