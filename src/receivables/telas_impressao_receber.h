#pragma once

namespace krav {

/// Registers the print chooser after an invoice, the generic receipt and
/// the receivable-note print screen in the form registry.
void registraTelasImpressaoReceber();

} // namespace krav
