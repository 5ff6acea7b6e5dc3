/*
 * Declares the tables first, then registers the quote screen and its print as factories that
 * create a new form per call, and finally runs the registrations for service orders and vales.
 */
#include "orders/orcamentos/formularios_orcamentos.h"

#include "core/formularios.h"
#include "orders/orcamentos/TFoCadOrcamento.h"
#include "orders/orcamentos/TFoCadOrdServ.h"
#include "orders/orcamentos/TFoCadVales.h"
#include "orders/orcamentos/tabelas_orcamentos.h"

namespace krav {

void registraFormulariosOrcamentos()
{
    registraTabelasOrcamentos();
    formularios().registra(QStringLiteral("TFoCadOrcamento"), [] { return new TFoCadOrcamento; });
    formularios().registra(QStringLiteral("TfoEmissaoOrcamentos"), [] { return new TfoEmissaoOrcamentos; });
    registraFormulariosOrdensServico();
    registraFormulariosVales();
}

} // namespace krav
