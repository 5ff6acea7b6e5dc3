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

} // namespace krav::instalacoes
