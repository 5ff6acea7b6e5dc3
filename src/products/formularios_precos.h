#pragma once
// The client-price, promotion and correction-run screens in the form
// registry.

namespace krav {

void registraFormulariosPrecos();

} // namespace krav
