#pragma once
// The client registry's helpers beside the address and the CPF/CNPJ: the
// IBGE municipality code of the main and the delivery address ("!"), the
// IBGE page ("W"), the federal CNPJ query ("?") and the state taxpayer
// registry ("W" beside the CPF/CNPJ). None of them posts the client: they
// fill edits the registry's save writes.

#include <QString>

#include <optional>
#include <vector>

namespace krav {

struct ConfigCadastro;
class FormCadastro;
class Table;

/// The municipality code edits of the main and the delivery address.
void acrescentaMunicipiosCadastro(ConfigCadastro& c);

/// "!": while including or altering, the IBGE code of the city and state
/// typed (empty when that city is not found in that state); otherwise the
/// stored code. `nome` gets the municipality's name for the code, if any.
QString municipioDoEndereco(bool editando, const QString& cidade, const QString& uf, const QString& codigoAtual,
                            QString* nome = nullptr);

/// One entry of the address lists: a code and its name.
struct OpcaoEndereco {
    QString codigo;
    QString nome;
};

/// The municipalities of the state `uf` (a MUNIC cursor filtered by the
/// state's IBGE prefix), in name order; empty when `UF` does not know it.
std::vector<OpcaoEndereco> municipiosDoEstado(Table& munic, const QString& uf);

/// The countries of `PAISES`, in name order.
std::vector<OpcaoEndereco> listaPaises();

/// The country edit's text for the country chosen in the combo: its code
/// as an integer text ("0639" gives "639").
QString codigoPaisDoCombo(const QString& codigo);

/// The combo entry of `opcoes` whose code is the edit's integer value, or -1.
int indicePaisDoCodigo(const std::vector<OpcaoEndereco>& opcoes, const QString& texto);

/// The NF-e stamps choice: up to ten stamps, the list starting without a
/// pick; the codes chosen separated by commas (nothing when cancelled).
std::optional<QString> EscolheCarimbosNfe();

/// Adds the buttons to the registry's window.
void ligaAjudasAoCadastro(FormCadastro& f);

} // namespace krav
