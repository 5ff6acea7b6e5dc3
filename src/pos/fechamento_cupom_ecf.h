#pragma once
// The closing of the invoice screen's coupon on the station's fiscal
// printer, in each model's sequence of calls: the payment (once), the
// closing message with the tax figures, seller, recipient and instalments,
// and the receipts the operator asks for.

#include "core/fechamento_cupom.h"

#include <QString>

namespace krav {

struct BibliotecasEcf;

/// Closes the coupon on the printer of `modelo`; models that close nothing
/// here answer true. False when the operator gave up a call the printer
/// kept refusing (the rest of the closing is not sent).
bool FechaCupomEcf(const QString& modelo, BibliotecasEcf& bibliotecas, const FechamentoCupom& f);

/// The closing message of the raw-command model is cut to this length.
inline constexpr int kTamanhoMensagemBematech = 492;

} // namespace krav
