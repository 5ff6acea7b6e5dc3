#pragma once
// Installation rules of the settlement of receivables, the balance rebuild,
// the interest dialog and the authentication print, one named predicate
// each.

#include "receivables/instalacoes_receber.h"

namespace krav::instalacoes {

// ---- balance rebuild ------------------------------------------------------
/// A receivable paid before its due date keeps 0 days, not a negative.
inline bool diasSemNegativoNaBaixa(int fat) { return detalhe::em(fat, {10, 78, 121, 126}); }
/// An open receivable not yet due keeps 0 days, not a negative.
inline bool diasSemNegativoEmAberto(int fat) { return detalhe::em(fat, {10, 78, 121, 126, 212, 260}); }

// ---- the settlement screen ------------------------------------------------
/// The client list holds every client of the branch, not only those of the
/// screen's system.
inline bool clientesDeTodosOsSistemas(int fat) { return detalhe::em(fat, {10, 126}); }
/// "2ª Via Carnê" is offered.
inline bool segundaViaCarne(int fat) { return detalhe::em(fat, {46, 51, 112, 142, 148, 167, 177, 182, 201}); }
/// The accounting lot may be written into another company chosen on the
/// client panel.
inline bool escolheEmpresaContabil(int fat) { return detalhe::em(fat, {102, 126, 144, 280}); }
/// The debtor-registry follow-up and its table.
inline bool acompanhaSpc(int fat) { return detalhe::em(fat, {51, 142, 148, 167, 182}); }
/// A client whose credit note starts with "*" has a card to collect.
inline bool avisaCartaoParaRetirar(int fat) { return detalhe::em(fat, {51, 167, 182}); }
/// "Baixar" stays disabled from a settlement's start to its end.
inline bool baixarUmPorVez(int fat) { return detalhe::em(fat, {167, 182}); }
/// Client "OK" leaves the list on its first receivable.
inline bool listaFicaNoInicio(int fat) { return detalhe::em(fat, {75, 7}); }
/// The list in entry-date order instead of due-date order.
inline bool listaPorEntrada(int fat) { return fat == 50; }
/// "Baixar" asks operation password 93.
inline bool senhaAoBaixar(int fat) { return fat == 164; }
/// Older open instalments are pointed out at "Baixar".
inline bool avisaPrestacoesAnteriores(int fat) { return detalhe::em(fat, {51, 167, 182}); }
/// A receivable already paid still takes a settlement (of value 0).
inline bool baixaDuplicataQuitada(int fat) { return detalhe::em(fat, {53, 203}); }
/// The history starts at 3 on an included settlement.
inline bool historicoTresNaInclusao(int fat) { return detalhe::em(fat, {167, 182}); }
/// The history starts at 3 when the settlement tab shows in include mode.
inline bool historicoTresNaAba(int fat) { return detalhe::em(fat, {51, 167, 182}); }
/// The payment date cannot be edited.
inline bool dataPagamentoFixa(int fat) { return fat == 95; }
/// The accounting date starts at tomorrow and does not follow the payment date.
inline bool dataContabilAmanha(int fat) { return fat == 95; }
/// The focus starts on "Valor" instead of "Historico".
inline bool focoNoValor(int fat) { return detalhe::em(fat, {51, 142, 148, 167, 177, 182, 201}); }
/// Both date edits are disabled on the settlement tab.
inline bool datasBaixaDesabilitadas(int fat) { return detalhe::em(fat, {51, 167, 177, 182, 201}); }
/// The early-payment discount group.
inline bool descontoNaBaixa(int fat) { return detalhe::em(fat, {112, 177, 201}); }
/// The history chooser only in alter mode.
inline bool historicoSoNaAlteracao(int fat) { return detalhe::em(fat, {51, 167, 182}); }
/// ... except for managers and supervisors.
inline bool historicoLivreParaGerentes(int fat) { return fat == 51; }
/// Late-payment interest is offered on the value, with "Dias de Atraso"
/// shown, and the authentication dialog follows the settlement.
inline bool jurosNaBaixa(int fat) { return detalhe::em(fat, {51, 112, 142, 148, 167, 177, 182, 201}); }
/// The payment form is required.
inline bool exigeFormaPagamento(int fat) { return detalhe::em(fat, {167, 182}); }
/// No accounting lot when the row's history is 7.
inline bool semLoteHistoricoSete(int fat) { return fat == 8; }
/// A receipt is owed after an included settlement.
inline bool reciboPendente(int fat) { return fat == 152; }
/// "Recibo" prints the settlement's numbered receipt.
inline bool reciboNumerado(int fat) { return fat == 152; }
/// "Recibo" opens the generic receipt screen on the settlement.
inline bool reciboNaTelaGenerica(int fat) { return fat == 164; }
/// "2ª Via Carnê" prints the booklet of the receivable's invoice.
inline bool segundaViaPeloCarne(int fat) { return fat == 46; }

// ---- interest dialog ------------------------------------------------------
/// "Para pgto. em" can be edited and the typed days count.
inline bool dataPagamentoJurosEditavel(int fat) { return detalhe::em(fat, {112, 177}); }
/// The days overdue are the ones typed.
inline bool diasDigitadosNosJuros(int fat) { return detalhe::em(fat, {112, 177, 201}); }
/// "Sem Juros" is hidden.
inline bool semJurosOculto(int fat) { return fat == 51; }

// ---- authentication -------------------------------------------------------
/// The authentication line is printed (others get an empty page).
inline bool imprimeLinhaAutenticacao(int fat) { return detalhe::em(fat, {51, 112, 142, 148, 167, 177, 201}); }
/// The receivable number takes the authentication number's place.
inline bool autenticaPelaDuplicata(int fat) { return fat == 167; }
/// The output goes to the remote client's folder.
inline bool autenticacaoNoCliente(int fat) { return detalhe::em(fat, {51, 167}); }
/// The second copy is the two-part coupon instead of the booklet coupon.
inline bool segundaViaEmDuasPartes(int fat) { return fat == 167; }
/// The booklet coupon carries the store's card line.
inline bool linhaCartaoNaSegundaVia(int fat) { return detalhe::em(fat, {51, 112}); }

} // namespace krav::instalacoes
