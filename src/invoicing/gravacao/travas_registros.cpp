#include "invoicing/gravacao/travas_registros.h"

#include "data/banco.h"
#include "data/dialeto.h"
#include "services/registro.h"

#include <atomic>

namespace krav {

bool travaRegistros(Banco& b, const RegistrosTravados& registros, quint64 dono, std::unique_ptr<Transacao>* cadeia)
{
    // All of them in one statement; a refusal gives back what was taken
    // before the question, so no other station waits on us meanwhile.
    for (;;) {
        if (cadeia && dialeto::travasSaoLinhas(b))
            *cadeia = std::make_unique<Transacao>(b);
        if (b.travaRegistros(registros, dono).isEmpty())
            return true;
        b.liberaTudo(dono);
        if (cadeia && *cadeia) {
            (*cadeia)->confirma();
            cadeia->reset();
        }
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

quint64 NovoDonoTravas()
{
    static std::atomic<quint64> dono{0xA6900000ULL};
    return ++dono;
}

LiberaTravasAoSair::~LiberaTravasAoSair()
{
    try {
        b.liberaTudo(dono);
    } catch (...) {
    }
}

} // namespace krav
