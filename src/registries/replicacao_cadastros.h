#pragma once
// Saved rows of the small registries (payment terms, sellers, carriers)
// copied into other databases of the installation: the stores' databases
// where the users are copied too (the stores 1 to 7 but the current one),
// or the branch database the companies of one installation share. Each
// target receives its rows in one transaction (delete and insert
// together); the first that fails is told to the user and stops the
// copy; the local save stays.

#include "services/copia.h"

#include <QString>
#include <QStringList>

namespace krav {

class Banco;

/// The companies share one branch database (installation 7), unless the
/// current branch's name holds "DORVIBOLAGRE".
bool UsaFilialCompartilhada();

/// Directory of the shared branch database under the data root: key
/// "Pasta" of section [FilialCompartilhada] in the installation's
/// "ConfigTirvel.ini", else "Tirvel\Filial".
QString PastaFilialCompartilhada();

/// The shared branch database, when this installation uses one.
QStringList DestinoFilialCompartilhada();

/// The stores' databases (installations that copy their users there),
/// else the shared branch database, else none.
QStringList DestinosLojasOuFilialCompartilhada();

/// Copies the rows into each target; false after telling the failure.
bool ReplicaLinhas(Banco& origem, const LinhasDeTabela& linhas, const QStringList& destinos);
/// Deletes the rows from each target; false after telling the failure.
bool ExcluiReplicas(const LinhasDeTabela& linhas, const QStringList& destinos);

} // namespace krav
