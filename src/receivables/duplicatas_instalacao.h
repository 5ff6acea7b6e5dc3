#pragma once
// The installations' own receivable notes: pre-printed forms filled in text
// mode, one page per note. Every form is the same routine over one row of a
// table: the page size, the pitch code, when the output is opened and the
// user asked, and the row and column of each field, with named flags where
// a form departs from the others in what it prints.

#include "receivables/emissao_duplicatas.h"

namespace krav {

class MotorImpressao;

/// The form of a `ModeloNF`, or nullptr when the model has none.
struct FormularioDuplicata;
const FormularioDuplicata* formularioDuplicata(int modeloNf);
/// The form reads the client's purchase order of the invoice header.
bool formularioLeOrdemCompra(const FormularioDuplicata& f);

/// One note on its form. `n.ocCliente` and `n.ctx.DupCidadeInstalacao`
/// are read by the forms that print them.
void ImprimeDuplicataInstalacao(MotorImpressao& m, const FormularioDuplicata& f, const NotaDuplicata& n);

} // namespace krav
