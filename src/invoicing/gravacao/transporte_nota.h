#pragma once
// The transport dialog in the invoice save: shown while the save prepares,
// on the header rows the save holds in edit. "Continuar" leaves the new
// values in the rows (the save posts them with the header); the close box
// stops the save, leaving what was typed into the bound boxes in the rows.

#include "invoicing/gravacao/dialogos_nota.h"

#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;
class Table;

/// The carriers of the list, by name.
std::vector<TransportadoraLista> TransportadorasLista(Banco& b);

/// The dialog's values from the header and its extension row (either may
/// be without a row) and back into them; `Continuar` says whether the
/// values written only on "Continuar" go too.
DadosTransporte LeDadosTransporte(Table& notas, Table& notas3);
void GravaDadosTransporte(Table& notas, Table& notas3, const DadosTransporte& d, bool continuar);

/// Shows the dialog on the save's header; false when it was not confirmed.
bool MostraTransporteNota(MovFaturaLogica& l);

/// Fills the save's transport step.
void registraTransporteNota();

} // namespace krav
