/*
 * Puts three print dialogs into the form registry as factories, so each call builds a new window
 * and bancoEmpresa() is evaluated at that moment, not at registration.
 */
#include "receivables/telas_impressao_receber.h"

#include "core/formularios.h"
#include "data/sessao.h"
#include "receivables/TfoEmiteDuplicata.h"
#include "receivables/TfoEmiteRecibo.h"
#include "receivables/TfoEscolheDupBole.h"

namespace krav {

void registraTelasImpressaoReceber()
{
    formularios().registra(QStringLiteral("TfoEscolheDupBole"), [] { return new TfoEscolheDupBole; });
    formularios().registra(QStringLiteral("TfoEmiteRecibo"), [] { return new TfoEmiteRecibo(bancoEmpresa()); });
    formularios().registra(QStringLiteral("TfoEmiteDuplicata"), [] { return new TfoEmiteDuplicata(bancoEmpresa()); });
}

} // namespace krav
