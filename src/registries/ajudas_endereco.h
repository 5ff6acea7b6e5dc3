#pragma once
// Address helpers of the client registry that need no window: the IBGE
// page of municipality codes and the municipalities of one state.

#include <QString>
#include <QUrl>

namespace krav {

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

} // namespace krav
