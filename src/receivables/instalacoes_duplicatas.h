#pragma once
// Installation rules of the receivable-note prints, one named predicate each.

#include "receivables/instalacoes_receber.h"

namespace krav::instalacoes {

/// Installations whose note is graphic: rows into the run's work table,
/// previewed after the run.
inline bool duplicataGrafica(int fat) { return detalhe::em(fat, {65, 111, 172, 198}); }
/// Models whose graphic rows carry the invoice's value.
inline bool duplicataGraficaComValorNota(int modelo) { return detalhe::em(modelo, {65, 111, 198}); }
inline bool duplicataGraficaSemValorNota(int modelo) { return modelo == 172; }
/// The place of payment is the client's billing address when it has one.
inline bool pracaPagamentoCobranca(int modelo) { return detalhe::em(modelo, {4, 5, 30}); }
/// The stores' own client codes stand for client 1.
inline bool lojasComoCliente1(int modelo) { return modelo == 134; }
/// The screen closes itself after a run.
inline bool fechaAposEmitirDuplicatas(int modelo) { return detalhe::em(modelo, {8, 83, 95, 146, 153, 156}); }
/// The complete note shows the bank and the seller beside the issuer.
inline bool duplicataCompletaComBancoVendedor(int fat) { return detalhe::em(fat, {10, 121, 126}); }
/// The complete note's copy 2 carries the observation in a stub column,
/// and a form feed ends the page.
inline bool duplicataCompletaComCanhoto(int fat) { return detalhe::em(fat, {73, 304}); }
/// The complete note has no closing rule line.
inline bool duplicataCompletaSemRodape(int fat) { return fat == 123; }

} // namespace krav::instalacoes
