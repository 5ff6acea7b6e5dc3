#pragma once

namespace krav {

/// Declares the tables and registers the quote, service-order and contact
/// log screens and their prints in the form registry.
void registraFormulariosOrcamentos();

} // namespace krav
