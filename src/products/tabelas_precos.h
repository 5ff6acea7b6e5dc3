#pragma once
// Tables of client prices, promotions and price formation (colour formulas
// and technical sheets with their items).

namespace krav {

/// Declares them, and the movement and product tables they are read with,
/// in the catalogue. Safe to call again.
void registraTabelasPrecos();

} // namespace krav
