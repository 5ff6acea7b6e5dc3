#pragma once
// Tables the shared services read and create: the parameter store, the
// audit log with its word list, and the groups and rights of the users.

#include <QString>
#include <QVariant>
#include <exception>

namespace krav {

class Banco;

/// Declares the services' tables in the catalogue. A table another area
/// declared first keeps that declaration. Every service calls this before
/// touching its tables, so callers need not.
void defineTabelasServicos();

/// Model of the monthly audit tables "LogSys_MM_YYYY".
inline const QString TabelaModeloLogSys = QStringLiteral("LogSys_Modelo");

/// Identity of a database across connections (engine and file or schema),
/// so the services' caches never mix two companies.
QString identidadeBanco(const Banco& banco);

/// The text the user sees for an error caught by a service.
QString mensagemErro(const std::exception& e);

/// A branch passed as text, bound as the number it holds.
QVariant valorFilial(const QString& filial);

} // namespace krav
