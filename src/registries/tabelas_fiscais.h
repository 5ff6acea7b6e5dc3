#pragma once
// Tables of the small fiscal registries that no data module declares
// whole: the stamps the invoices print, the sellers and the monthly GIA's
// exemption codes.

namespace krav {

/// Declares `Carimbo`, `Vendedor` and `TabIsencaoOutrasIcmsRS` (safe to call again).
void registraTabelasFiscais();

} // namespace krav
