#pragma once
// Installation rules of the bank-slip screen and its text slips, one named
// predicate each.

#include "receivables/instalacoes_receber.h"

namespace krav::instalacoes {

/// The slip run starts in graphic print mode.
inline bool boletoGraficoPadrao(int fat) { return detalhe::em(fat, {191, 218}); }
/// The screen offers "Imprimir à vista".
inline bool boletoOfereceAVista(int fat) { return fat == 86; }
/// The screen offers the surcharge on small slips.
inline bool boletoOfereceAcrescimo(int fat) { return detalhe::em(fat, {86, 103, 239}); }
/// The screen starts with a monthly charge of 10 % and protest after 5 days.
inline bool boletoEncargoEProtestoIniciais(int fat) { return fat == 191; }
/// The focus starts on the receivable-number range.
inline bool boletoFocoNaDuplicata(int fat) { return fat == 71; }
/// A cash receivable due on its entry date gets a slip anyway.
inline bool boletoEmiteAVistaSempre(int fat) { return fat == 7; }
/// A cash receivable due on its entry date gets a slip only when "Imprimir
/// à vista" is checked.
inline bool boletoAVistaPelaOpcao(int fat) { return fat == 86; }
/// The place of payment adds " OU NA LOJA" and the client block the phone.
inline bool boletoPagavelNaLoja(int fat) { return fat == 89; }
/// No closing page of normal pitch after the run.
inline bool boletoSemPaginaFinal(int fat) { return fat == 128; }
/// BRASIL and SICREDI print the automatic protest, 5 % interest and the
/// observations; BRASIL moves one row down.
inline bool boletoProtestoAutomatico5Dias(int fat) { return fat == 123; }
/// BRADESCO: the client typed in "Fornecedor" gets a 2 % discount.
inline bool boletoDescontoDoisPorCentoFornecedor(int fat) { return fat == 13; }
/// SICREDI: automatic protest, interest a day and the screen's discount.
inline bool boletoSicrediJurosAoDia(int fat) { return fat == 150; }
/// SICREDI: charge, protest and the document's number.
inline bool boletoSicrediReferenciaNota(int fat) { return fat == 166; }
/// SICREDI: charges a day, client block two rows up.
inline bool boletoSicrediEncargosAoDia(int fat) { return fat == 7; }
/// BANRISUL: the header row's extra rows.
inline int boletoBanrisulDescidaCabecalho(int fat)
{
    if (fat == 47)
        return 1;
    return fat == 313 ? 2 : 0;
}
/// BANRISUL: the document row four rows below the header (else three).
inline bool boletoBanrisulDocumentoMaisAbaixo(int fat) { return detalhe::em(fat, {47, 200, 313}); }
/// BANRISUL: the receivable's observations among the instructions,
/// which start one row below the amount, and the client block at row 22.
inline bool boletoBanrisulObservacoes(int fat) { return fat == 200; }
/// BANRISUL: the client block at row 21.
inline bool boletoBanrisulClienteLinha21(int fat) { return detalhe::em(fat, {136, 313}); }

} // namespace krav::instalacoes
