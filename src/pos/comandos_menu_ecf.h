#pragma once
// The fiscal-printer commands of the invoicing menu ("Utilitários" > "ECF"
// and the opening of "Movimento" > "Cupom Fiscal"), as plain functions over
// the station's printer, so the menu only calls them. They drive the models
// the menu knows (SCHALTER2, SCHALTER30, BEMATECH, SWEDA, DARUMA345, FS600,
// BEMAFI32, MP2100); any other model, EPSON among them, gets no command.

#include "pos/impressora_fiscal.h"

#include <QStringList>

namespace krav {

/// The models the menu's commands drive ("Cadastrar Formas de Pagamento"
/// is enabled only for them).
bool modeloComComandosMenu(const QString& modelo);

void MenuLeituraX();
/// Asks "Confirma emissão da reduçãoZ ?", then operation password 73.
void MenuReducaoZ(const AutorizaSenha& autoriza);
void MenuCancelaUltimoCupom();
void MenuFechaCupomAberto();

/// Programs the payment forms: `descricoes` are the `Descricao` of every
/// `FormaPgt` row in table order.
void CadastraFormasPagamento(const QStringList& descricoes);

/// The tax-rate load at the opening of "Cupom Fiscal": empties and fills
/// aliquotasEcf(); BEMATECH also programs `formasPagamento` (as
/// CadastraFormasPagamento). True when the menu must put the invoice screen
/// in coupon mode (`ModoFaturamento` is then "CUP"); false when the load
/// stopped, leaving the mode unchanged.
bool CarregaAliquotasEcf(const QStringList& formasPagamento);

} // namespace krav
