#pragma once
// The closed-period test against the current branch's processing dates.

#include <QDate>
#include <QString>

namespace krav {

/// Reads the current branch's `DataProces` and the module's configuration
/// `Data` ("ESTOQUE": Estoqcfg, "FATURAMENTO": FATURCFG, "FINANCEIRO":
/// CRECFG) and tests `data` against both, with the messages of the test.
bool ValidaDataProcessamento(const QString& modulo, const QDate& data);

} // namespace krav
