#pragma once
// Tables of the product registries kept by this area.

namespace krav {

/// Declares them in the catalogue. Safe to call again.
void registraTabelasProdutos();

} // namespace krav
