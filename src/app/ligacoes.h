#pragma once
// Where the areas meet at start-up: hooks of lower areas filled with the
// services of higher ones, and the shared modules freed at the end in the
// right order.

namespace krav {

/// Fills the cross-area hooks (parameter reads of the data modules and of
/// the print engine) and registers every area's forms.
void ligaAreas();

/// Frees the shared data modules and closes the databases; call before the
/// application object ends.
void encerraAreas();

} // namespace krav
