#pragma once
// The tables the receivable splits read that no other area declares, and
// the creation of every table they read.

namespace krav {

class Banco;

/// Declares the document types (`TIPOD_CC`), the cash-flow accounts
/// (`PLNCTAFC`), the accounting lot headers (`LOTECTB`) and the business
/// codes (`NEGOCIO`). Safe to call again.
void registraTabelasReceber();

/// Creates, when missing, every table the splits read.
void garanteTabelasReceber(Banco& b);

} // namespace krav
