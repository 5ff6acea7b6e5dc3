/*
 * Hands the form registry a name and a factory for nine fiscal screens, from states to the
 * parameter window. The tables are declared first, then the names are entered one by one. The
 * factories only run when the registry calls them, so no window is built here.
 */
#include "registries/cadastros_fiscais.h"

#include "core/formularios.h"
#include "registries/TFoCadCarimbo.h"
#include "registries/TFoCadEstados.h"
#include "registries/TFoCadFilial.h"
#include "registries/TfoParametrizacao.h"
#include "registries/TFoCadastroVendedores.h"
#include "registries/TFoCadNatuOper.h"
#include "registries/TFoCadTranspor.h"
#include "registries/TFoCadVencto.h"
#include "registries/TfoCadSenha.h"
#include "registries/tabelas_fiscais.h"

namespace krav {

void registraFormulariosFiscais()
{
    // Declared before any module's connection meets the tables.
    registraTabelasFiscais();
    // The lambdas capture nothing and can run at any later time. Each returns a new window built
    // without arguments, so a screen added here needs a constructor callable that way.
    formularios().registra(QStringLiteral("TFoCadEstados"), [] { return new TFoCadEstados; });
    formularios().registra(QStringLiteral("TfoCadSenha"), [] { return new TfoCadSenha; });
    formularios().registra(QStringLiteral("TFoCadVencto"), [] { return new TFoCadVencto; });
    formularios().registra(QStringLiteral("TFoCadNatuOper"), [] { return new TFoCadNatuOper; });
    formularios().registra(QStringLiteral("TFoCadastroVendedores"), [] { return new TFoCadastroVendedores; });
    formularios().registra(QStringLiteral("TFoCadTranspor"), [] { return new TFoCadTranspor; });
    formularios().registra(QStringLiteral("TFoCadCarimbo"), [] { return new TFoCadCarimbo; });
    formularios().registra(QStringLiteral("TFoCadFilial"), [] { return new TFoCadFilial; });
    formularios().registra(QStringLiteral("TfoParametrizacao"), [] { return new TfoParametrizacao; });
}

} // namespace krav
