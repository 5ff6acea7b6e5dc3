/*
 * Fills the form registry with factories that build each invoicing dialog only when it is asked
 * for, after declaring the tables; the inclusion dialog takes its data module when its factory
 * runs, not at registration.
 */
#include "invoicing/inclusao/formularios_fatura.h"

#include "core/formularios.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/inclusao/TFoIncNota.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "invoicing/beneficiamento/TfoEscolheNotaSarvi.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/TfoMovFatura.h"

namespace krav {

void registraFormulariosFatura()
{
    registraTabelasFatura();
    formularios().registra(QStringLiteral("TfoEscolheNota"), [] { return new TfoEscolheNota; });
    formularios().registra(QStringLiteral("TFoIncNota"), [] { return new TFoIncNota(DMMovPed()); });
    registraFormulariosNotaSimples();
    registraTelaMovFatura();
}

} // namespace krav
