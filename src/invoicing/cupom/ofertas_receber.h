#pragma once
// The receivable prints offered after an invoice left the program (printed
// on its form, or handed to the NF-e manager): per layout number
// (`ModeloNF`), rows of one table say what follows, in the table's order.
// The screens come from the form registry, each made anew with the
// document's presets, so this area never links the receivables.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <vector>

namespace krav {

enum class OfertaReceber {
    Presets,         ///< the note and slip screens and the receipt get the document
    MostraDuplicata, ///< the note screen, not modal
    Escolha,         ///< the print chooser "Escolhe Impressao"
    BoletoBanrisul,  ///< the slip screen on bank item 6 ("BANRISUL"), modal
};

/// One row of a table: the layouts it serves and what it does.
struct LinhaOfertasReceber {
    std::vector<int> modelos;
    OfertaReceber efeito;
};

/// What a layout gets, in the table's order (nothing for a layout in no row).
std::vector<OfertaReceber> ofertasDoModelo(const std::vector<LinhaOfertasReceber>& tabela, int modeloNf);

struct DocumentoOfertas {
    int codClifor = 0, numNota = 0;
    QDate dtEntrada;
    Moeda vlrNota;
};

/// Runs the layout's rows of `tabela` for the document; `docFinalDuplicata`
/// is the last document number the note screen's range proposes.
/// Installation `fatModNf` 47 gives the receipt its reference line.
void ExecutaOfertasReceber(const std::vector<LinhaOfertasReceber>& tabela, int modeloNf, int fatModNf,
                           const DocumentoOfertas& d, const QString& docFinalDuplicata);

} // namespace krav
