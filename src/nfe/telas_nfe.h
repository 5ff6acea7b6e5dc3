#pragma once

class QLineEdit;

namespace krav {

/// Registers the NF-e area's screens in the form registry
/// (TfoInutilizarNumeroNf, TfoPesquisaNFeReferenciada).
void registraTelasNfe();

/// The single-pick look-up over the current branch's clients, its code
/// written into `alvo`.
void PesquisaClienteFilial(QLineEdit* alvo);

} // namespace krav
