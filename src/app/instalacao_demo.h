#pragma once
// The demonstration installation: created when the program is started with
// the option `--demo` (scripts/run passes it) and there is no company list
// yet, so the program opens on something to try. Two
// companies (a head office and a store) in one group, each with one branch
// and its configuration rows, and an administrator user. Tests build their
// installations with the same rows.

#include <QString>
#include <QStringList>

namespace krav {

/// The command-line option that asks for the demonstration installation.
inline const QString OpcaoDemo = QStringLiteral("--demo");

/// The demonstration administrator's code.
inline const QString UsuarioDemo = QStringLiteral("ADM");

/// The demonstration administrator's password: the setting
/// `KRAV_SENHA_DEMO`, by default "demo". Only read when the installation is
/// created; the user changes it afterwards like any other.
QString senhaDemo();

/// Directories of the demonstration companies, in list order.
QStringList diretoriosDemo();

/// Creates the demonstration installation in the installation database
/// and the companies' data. Rows that are already there are kept, so a
/// creation interrupted half-way is completed by the next one; the company
/// list is written last, in one transaction.
void criaInstalacaoDemo();

/// Creates the demonstration installation when the installation has no
/// company list, or an empty one; true when it did. Its branches use the
/// simulated fiscal printer: every station started on it gets the marker
/// file that chooses it, unless it has one, and the printer programmed.
bool garanteInstalacaoDemo();

} // namespace krav
