/*
 * Declares the invoice tables, then registers the invoice screens under their class names with
 * factories that build a new form at each call, the include screen over the DMMovPed module.
 */
#include "invoicing/formularios_fatura.h"

#include "core/formularios.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/TFoIncNota.h"
#include "invoicing/TfoEscolheNota.h"
#include "invoicing/TfoEscolheNotaSarvi.h"
#include "invoicing/tabelas_fatura.h"

namespace krav {

void registraFormulariosFatura()
{
    registraTabelasFatura();
    formularios().registra(QStringLiteral("TfoEscolheNota"), [] { return new TfoEscolheNota; });
    formularios().registra(QStringLiteral("TFoIncNota"), [] { return new TFoIncNota(DMMovPed()); });
    registraFormulariosNotaSimples();
}

} // namespace krav
