#pragma once
// The receivable prints offered right after a document was handed to the
// NF-e manager, for the installations that print their notes, slips or
// receipts with the electronic invoice ("EmiteBoletosAposNfe"): one
// question, then what the branch's layout number (`ModeloNF`) asks, row by
// row of one table. The screens come from the form registry, each made
// anew with the document's presets.

#include "core/moeda.h"
#include "invoicing/cupom/ofertas_receber.h"

#include <QDate>
#include <vector>

namespace krav {

class Table;

using ImpressaoAposNfe = OfertaReceber;
/// The rows, in the order they act; a layout may be in several.
const std::vector<LinhaOfertasReceber>& tabelaImpressoesAposNfe();
/// What a layout does, in the table's order (nothing for a layout in no row).
inline std::vector<OfertaReceber> impressoesAposNfe(int modeloNf)
{
    return ofertasDoModelo(tabelaImpressoesAposNfe(), modeloNf);
}

struct DocumentoImpressoesNfe {
    int codClifor = 0, numNota = 0;
    QDate dtEntrada;
    Moeda vlrNota;
};
/// "Deseja emitir as duplicatas ref. a esta nota fiscal?"; Yes runs the
/// layout's rows (installation `fatModNf` for the receipt's reference).
void OfereceImpressoesAposNfe(int modeloNf, int fatModNf, const DocumentoImpressoesNfe& d);
/// The same for the current header row, with the working context's layout
/// and installation.
void OfereceImpressoesAposNfe(Table& notas);

} // namespace krav
