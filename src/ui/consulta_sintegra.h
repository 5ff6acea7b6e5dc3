#pragma once
// The state taxpayer-registry query pages: each state's page address is a
// setting (KRAV_SINTEGRA_RS, KRAV_SINTEGRA_SC, ...); the program only opens
// the page, the user types the number there.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace krav {

/// The 27 states in the order of the query table.
const QStringList& ufsSintegra();
/// The state's page address; empty for an unknown state, one not in upper
/// case, or one whose setting is empty.
QUrl enderecoSintegra(const QString& uf);
/// Opens the state's page through abreEndereco; does nothing without one.
void AbreConsultaSintegra(const QString& uf);

} // namespace krav
