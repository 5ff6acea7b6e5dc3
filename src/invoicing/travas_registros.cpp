#include "invoicing/travas_registros.h"

#include "data/banco.h"
#include "services/registro.h"

namespace krav {

bool travaRegistros(Banco& b, const RegistrosTravados& registros, quint64 dono)
{
    for (;;) {
        bool recusada = false;
        {
            Transacao tr(b);
            for (const auto& [tabela, chave] : registros)
                if (!b.travaRegistro(tabela, chave, dono)) {
                    recusada = true;
                    break;
                }
            tr.confirma();
        }
        if (!recusada)
            return true;
        b.liberaTudo(dono);
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

} // namespace krav
