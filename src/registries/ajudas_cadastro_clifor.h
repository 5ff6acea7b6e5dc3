#pragma once
// The client registry's helpers beside the address and the CPF/CNPJ: the
// IBGE municipality code of the main and the delivery address ("!"), the
// IBGE page ("W"), the federal CNPJ query ("?") and the state taxpayer
// registry ("W" beside the CPF/CNPJ). None of them posts the client: they
// fill edits the registry's save writes.

#include <QString>

namespace krav {

struct ConfigCadastro;
class FormCadastro;

/// The municipality code edits of the main and the delivery address.
void acrescentaMunicipiosCadastro(ConfigCadastro& c);

/// "!": while including or altering, the IBGE code of the city and state
/// typed (empty when that city is not found in that state); otherwise the
/// stored code. `nome` gets the municipality's name for the code, if any.
QString municipioDoEndereco(bool editando, const QString& cidade, const QString& uf, const QString& codigoAtual,
                            QString* nome = nullptr);

/// Adds the buttons to the registry's window.
void ligaAjudasAoCadastro(FormCadastro& f);

} // namespace krav
