#pragma once
// The CNPJ query's browser inside its window, where the program is built
// with the embedded web engine: each page loaded is read once (forms,
// text, HTML) into a document the query reads without waiting; typing a
// value and clicking are sent to the live page in order.

#include "registries/consulta_cnpj.h"

#include <memory>

namespace krav {

/// The embedded browser, or none where the program has no web engine.
std::unique_ptr<NavegadorCnpj> criaNavegadorEmbutido();

} // namespace krav
