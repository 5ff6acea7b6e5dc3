#pragma once
// The graphic receivable notes of four installations: the run appends one
// row per copy to the station's work table TMP076 and previews, after the
// last note, the installation's report over it (a pre-printed form's data
// only, or the complete note on A4 in three variants of heading).

#include "print/relatorio_grafico.h"
#include "receivables/emissao_duplicatas.h"

#include <functional>

namespace krav {

class Table;

/// Creates the station's work table afresh and opens it on `t`.
void preparaDuplicatasGraficas(Table& t);
/// DupCopias rows of the note; the invoice's value only when asked.
/// Returns the rows appended.
int acrescentaDuplicataGrafica(Table& t, const NotaDuplicata& n, bool comValorNota);

/// The report of an installation (65, 111, 172, 198) over the work table:
/// `cliente` reads a payer by code, `emitente` is the issuer block.
RelatorioGrafico relatorioDuplicatas(int fatModNf, const QString& nomeFilial, const ContextoDuplicata& emitente,
                                     const std::function<ClienteNota(int)>& cliente);
/// Lays the report out over the table's rows and previews it.
void mostraDuplicatasGraficas(Table& t, int fatModNf, const QString& nomeFilial, const ContextoDuplicata& emitente,
                              const std::function<ClienteNota(int)>& cliente);

} // namespace krav
