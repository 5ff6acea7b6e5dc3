#pragma once
// Address helpers of the client registry that need no window: the IBGE
// page of municipality codes and the municipalities of one state.

#include <QString>
#include <QUrl>

#include <optional>

class QLineEdit;
class QPushButton;

namespace krav {

class FormCadastro;
class Table;

/// The IBGE page listing the municipalities and their codes: setting
/// KRAV_IBGE_MUNICIPIOS.
QUrl enderecoPaginaIbge();
/// Opens it through abreEndereco.
void abrePaginaIbge();

/// Limits the municipalities (a MUNIC cursor) to those of the state `uf`,
/// by the IBGE code prefix of its `UF` row. False, the cursor untouched,
/// when the state is not in `UF`.
bool filtraMunicipiosDoEstado(Table& munic, const QString& uf);

/// The municipality look-up of the registries: one municipality of the
/// company's `MUNIC`, chosen by code or name; the code lands in `alvo`.
std::optional<QString> PesquisaMunicipio(QLineEdit* alvo);
/// The look-up's button ("BotaoPesquisaMunicipio") beside a registry's
/// municipality edit `controle`: the chosen code goes into `campo` of the
/// row being edited.
QPushButton* acrescentaPesquisaMunicipio(FormCadastro& f, const QString& controle, const QString& campo);

} // namespace krav
