#pragma once
// One item of the invoice screen's coupon, sent to the station's fiscal
// printer as each model takes it: the coupon is opened with the document's
// first item, the item line and its discount follow. Any refused item call stops the item save
// (the caller stores nothing), so the document never holds an item the
// printer did not take; a failed opening on the raw-command model sends no
// item at all.

#include "core/item_cupom.h"

#include <QString>

namespace krav {

struct BibliotecasEcf;


/// Registers the item on the printer of `modelo`; false when a call was
/// refused (its message shown). Models that register nothing answer true.
bool RegistraItemCupom(const QString& modelo, BibliotecasEcf& bibliotecas, const ItemCupom& item);

/// Cancels the coupon's item `numero` (its place on the coupon) on the
/// printer of `modelo`; false when the printer refused (its message shown).
/// Models that register nothing answer true.
bool CancelaItemCupom(const QString& modelo, BibliotecasEcf& bibliotecas, int numero);

/// Cancels the coupon the invoice screen left open (the header's cancel
/// after items were registered) as each model takes it: SCHALTER2 cancels
/// the sale, BEMATECH sends command 14 (a refusal shows its code and closes
/// the port), DARUMA345, FS600, BEMAFI32 and EPSON cancel the open coupon
/// through the station's printer; other models have nothing open. False
/// when the printer refused.
bool CancelaCupomNota(const QString& modelo, BibliotecasEcf& bibliotecas);

/// True while the till's item screen registers its items: each model then
/// takes the till's own item calls (SCHALTER30 and SWEDA send theirs, the
/// BEMAFI32 and EPSON calls check the printer first, a percentage discount
/// goes with its value).
bool& RegistroDoCaixa();

/// Refusals of a till item's BEMAFI32 call before the operator is asked.
inline constexpr int kTentativasItemCaixa = 3;

/// `valor` with `casas` decimals and a decimal comma, right-aligned in
/// `largura` ("%7.3f"); `truncar` cuts instead of rounding half up.
QString TextoDecimal(Moeda valor, int largura, int casas, bool truncar = false);

} // namespace krav
