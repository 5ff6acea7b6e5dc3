#pragma once
// Plugs the receivable split screens into the invoice save at start-up.

namespace krav {

/// Fills `telaDesdobramento()`: the split that keeps settlements when the
/// save filled its list, the payment-term split otherwise; each shown
/// modally through the dialogs service, its plan returned to the save.
void registraTelasDesdobramento();

} // namespace krav
