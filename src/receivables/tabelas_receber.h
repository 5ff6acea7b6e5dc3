#pragma once
// The tables the receivable screens read and write that no other area
// declares, and the creation of every table they use.

namespace krav {

class Banco;

/// Declares the document types (`TIPOD_CC`), the cash-flow accounts
/// (`PLNCTAFC`), the accounting lot headers (`LOTECTB`) and the business
/// codes (`NEGOCIO`), the cheque and card forecast (`Cheque`) and the
/// debtor-registry entries to remove (`RegSpc`). Safe to call again.
void registraTabelasReceber();

/// Creates, when missing, every table the splits and the settlement use.
void garanteTabelasReceber(Banco& b);

} // namespace krav
