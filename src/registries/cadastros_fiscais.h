#pragma once
// The company's small fiscal registries (states, ...), each a configuration
// of the registry frame.

namespace krav {

/// Registers these screens in the form registry.
void registraFormulariosFiscais();

} // namespace krav
