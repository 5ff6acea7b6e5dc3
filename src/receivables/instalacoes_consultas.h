#pragma once
// Installation rules of the receivable registry and inquiries, one named
// predicate each.

#include "receivables/instalacoes_receber.h"

namespace krav::instalacoes {

/// The inquiry by due date leaves out the clients named "FUNC " (staff).
inline bool semClientesFuncionarios(int fat) { return fat == 51; }
/// The client inquiry's orders to deliver, split by half of the month.
inline bool pedidosNaConsultaCliente(int fat) { return fat == 176; }
/// Days of a receivable paid early stay 0 in the client inquiry.
inline bool diasSemNegativoPagaNaConsulta(int fat) { return detalhe::em(fat, {10, 78, 121, 212, 260}); }
/// Days of an open receivable not yet due stay 0 in the client inquiry.
inline bool diasSemNegativoAbertaNaConsulta(int fat) { return detalhe::em(fat, {10, 78, 121, 126}); }
/// The client inquiry's list is by trade name.
inline bool listaPorFantasia(int fat) { return fat == 95; }

// ---- the receivable registry ---------------------------------------------
/// The edit's password prompt logs which of value and due date changed.
inline bool senhaEdicaoComMudancas(int fat) { return fat == 95; }
/// The edit's password prompt logs the receivable without the changes.
inline bool senhaEdicaoSemMudancas(int fat) { return fat == 187; }
/// The inclusion's password prompt logs the receivable.
inline bool senhaInclusaoComRegistro(int fat) { return fat == 167; }
/// The deletion's password prompt logs the receivable.
inline bool senhaExclusaoComRegistro(int fat) { return detalhe::em(fat, {51, 167}); }
/// "Incluido por" holds the user who included the row (and is shown).
inline bool usuarioDaInclusao(int fat) { return detalhe::em(fat, {65, 111}); }
/// The receivable's collector ("Cobrador", a carrier's name) is shown.
inline bool cobradorNoCadastro(int fat) { return detalhe::em(fat, {86, 239}); }
/// Each save appends its user to `Usuario` (the oldest dropped when full).
inline bool usuariosAcumulados(int fat) { return detalhe::em(fat, {51, 112, 167, 177, 201}); }
/// A deletion also clears the service orders' link and the value's origins.
inline bool exclusaoComOrigens(int fat) { return fat == 152; }

} // namespace krav::instalacoes
