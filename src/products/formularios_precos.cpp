/*
 * Registers factories for three price screens by class name, then calls the correction and
 * price-list modules to add their own. A window is built when its factory runs, not at
 * registration.
 */
#include "products/formularios_precos.h"

#include "core/formularios.h"
#include "products/TfoCadPrecoCli.h"
#include "products/TfoCadPromocoes.h"
#include "products/TfoCorrecao.h"
#include "products/TfoListaPreco.h"
#include "products/TfoReajustePrecoPorCliente.h"

namespace krav {

void registraFormulariosPrecos()
{
    formularios().registra(QStringLiteral("TfoCadPrecoCli"), [] { return new TfoCadPrecoCli; });
    formularios().registra(QStringLiteral("TfoCadPromocoes"), [] { return new TfoCadPromocoes; });
    formularios().registra(QStringLiteral("TfoReajustePrecoPorCliente"), [] { return new TfoReajustePrecoPorCliente; });
    registraFormulariosCorrecao();
    registraFormulariosListasPreco();
}

} // namespace krav
