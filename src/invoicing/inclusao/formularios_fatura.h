#pragma once

namespace krav {

/// Registers the invoicing dialogs (TfoEscolheNota, TFoIncNota) in the form
/// registry and declares the tables they read.
void registraFormulariosFatura();

} // namespace krav
