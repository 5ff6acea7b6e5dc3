#pragma once
// The remote coupon of the invoice save: after the commit, a document
// numbered for the remote printer is handed over as the two coupon tables
// (header and items) copied to the remote client's drive.

#include "services/cupom_remoto.h"

namespace krav {

class Banco;
struct DocumentoCupom;

/// The header and item rows of the hand-off, read in two queries (the
/// receivables' line in a third).
CabecalhoCupomRemoto LeCabecalhoCupomRemoto(Banco& b, const DocumentoCupom& d);
std::vector<ItemCupomRemoto> LeItensCupomRemoto(Banco& b, const DocumentoCupom& d);

/// Fills the save's remote coupon step.
void registraCupomRemotoNota();

} // namespace krav
