#pragma once
// Installation rules of the NF-e import files, one named predicate each.

#include <algorithm>
#include <initializer_list>

namespace krav::instalacoes {

namespace detalheNfe {
inline bool em(int fat, std::initializer_list<int> lista) { return std::find(lista.begin(), lista.end(), fat) != lista.end(); }
} // namespace detalheNfe

/// Items sold by the piece: commercial unit, quantity and price from the
/// item's pieces; the description with the second name, the client's
/// order, the formula and the hazard code; the order and packaging texts.
inline bool nfeDescricaoPecas(int fat) { return fat == 95; }
/// The description from the second name, the formula's colour and the
/// hazard code, with the hazard texts in the complementary text.
inline bool nfeDescricaoCorOnu(int fat) { return fat == 147; }
/// Medicine lots of each item (records K).
inline bool nfeLotesMedicamentos(int fat) { return fat == 99; }
/// Clients of region 9 take fiscal region "9".
inline bool nfeRegiaoFiscalDoCliente(int fat) { return fat == 90; }
/// The service code of record U is always "1401".
inline bool nfeServicoFixo1401(int fat) { return fat == 21; }
/// The Simples Nacional credit text.
inline bool nfeTextoSimplesNacional(int fat) { return detalheNfe::em(fat, {173, 174}); }

} // namespace krav::instalacoes
