#pragma once

namespace krav {

/// Declares the tables the invoice inclusion reads (safe to call again).
void registraTabelasFatura();

} // namespace krav
