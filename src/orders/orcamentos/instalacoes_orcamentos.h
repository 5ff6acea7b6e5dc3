#pragma once
// Which installations (FatModNf) the quotes, service orders and their prints
// treat apart, each list read through a named predicate.

#include <QList>

namespace krav::instalacoes {

// ---- quotes ---------------------------------------------------------------

/// A quote is saved only with its seller.
inline bool orcamentoExigeVendedor(int i) { return i == 86; }
/// Items without price are accepted (quotes).
inline bool orcamentoAceitaPrecoZero(int i) { return i == 95 || i == 113; }
/// The graphic quote written to a PDF file instead of the text print.
inline bool orcamentoGrafico(int i) { return i == 119; }
/// Quotes and service orders are addressed to suppliers.
inline bool documentoDeFornecedor(int i) { return i == 113; }
/// The quote list's remark column stands before the telephone.
inline bool observacaoAntesDoFone(int i) { return i == 119; }

// ---- the quote's text print ------------------------------------------------

/// The title says "KITS".
inline bool tituloKits(int i) { return i == 13 || i == 43; }
/// Validity and carrier row; unit prices and the value total in four decimals.
inline bool orcamentoQuatroCasas(int i) { return i == 86 || i == 239; }
/// Items with formula and colour in the description.
inline const QList<int> ItemComFormula = {102, 147, 180, 188, 280};
inline bool itemComFormula(int i) { return i == 95 || ItemComFormula.contains(i); }
/// Several copies by default, "Meia Página" and "Com Assinatura" ticked.
inline bool emissaoEmVias(int i) { return ItemComFormula.contains(i); }
/// Each copy numbered "1a VIA", "2a VIA", ...
inline bool viaNumerada(int i) { return i == 102 || i == 147; }
/// Items below one unit billed as one unit for clients of minimum order 1.
inline bool quantidadeMinimaUm(int i) { return i == 95; }
/// A signature line with "Assinatura" under it.
inline bool assinaturaSimples(int i) { return i == 95; }

// ---- delivery vouchers ------------------------------------------------------

/// An order item is delivered only once something of it was produced; a
/// lot item's price is converted to its pieces through the formula's density.
inline bool valeSoProduzido(int i) { return i == 95; }
/// A lot item ("LT" with pieces) is delivered as its number of pieces.
inline bool valeEmPecas(int i) { return i == 95 || i == 102 || i == 280; }

// ---- service orders -------------------------------------------------------

/// The complement page of travels, head and invoices.
inline bool complementoDeslocamentos(int i) { return i == 8; }
/// The service order printed on its own form (with the delivery receipt).
inline bool formaOrdemServicoModelo8(int i) { return i == 8 || i == 146; }
/// Ten blank item rows instead of fifteen on the general form.
inline bool dezLinhasEmBranco(int i) { return i == 113 || i == 163 || i == 81; }
/// Equipment, executant and a check-box "Ligar Antes" on the general form.
inline bool ordemServicoEquipamento(int i) { return i == 163; }
/// The board ("Quadro") of the general form.
inline bool ordemServicoQuadro(int i) { return i == 205; }

} // namespace krav::instalacoes
