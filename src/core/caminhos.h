#pragma once
// Where the program keeps its files on this machine. Every folder comes from
// an environment setting so that one host can run several installations and
// each test can build its own in a temporary folder; nothing is cached, so a
// changed setting is seen by the next call.

#include <QString>

namespace krav::caminhos {

/// The installation folder: company list, installation-wide ini files.
/// `KRAV_INSTALACAO`, default ~/.local/share/krav.
QString instalacao();

/// The station's own folder: its ini files, marker files, Login.ini, work
/// tables, layouts. `KRAV_ESTACAO`, default ~/.config/krav; a relative
/// value (a bare name) is a folder under the installation's `estacoes`.
QString estacao();

/// The root under which the company data folders live.
/// `KRAV_DADOS`, default: the installation folder.
QString dados();

/// The folder standing for the remote-desktop client's share.
/// `KRAV_CLIENTE_REMOTO`; empty when the station has none.
QString clienteRemoto();

/// The data folder of a company from its `Diretorio` as stored in the
/// company list ("DADOS\LOJA1", "C:\DADOS\LOJA1\"): drive dropped,
/// backslashes made slashes, placed under dados(). Steps that would climb
/// out of the data root ("..") are dropped, so a company row can never
/// point the program at another folder of the machine.
QString pastaEmpresa(const QString& diretorio);

/// Joins a folder and a relative name given with either separator
/// ("ini\\uCadCliFor.ini"), without looking at the disk.
QString junta(const QString& pasta, const QString& relativo);

/// Finds `relativo` (a name or a relative path with either separator) under
/// `pasta`, each step compared without regard to case, as the names written
/// by the older stations ("Login.ini", "FS300.TXT") must be found whatever
/// case they were created in. An exact match wins over other spellings.
/// Returns the full path of the file or folder found, or an empty string.
QString achaSemCaixa(const QString& pasta, const QString& relativo);

/// The path to use for `relativo` under `pasta`: the existing entry found
/// without regard to case, or, when there is none, the name as given (for
/// creating it).
QString resolveSemCaixa(const QString& pasta, const QString& relativo);

/// True when `relativo` exists under `pasta` in any letter case.
bool existeSemCaixa(const QString& pasta, const QString& relativo);

} // namespace krav::caminhos
