#pragma once
// Outside programs: starting a program and waiting for it, starting the
// NF-e manager's main window, and carrying the access key and protocol the
// manager wrote into its send table (`NfeEnvio_nf`) over to the invoice
// header (`Notas`), or removing them.
//
// Programs are started with an argument list, never through a shell, in
// their own folder. Their environment carries KRAV_ALIAS_EMPRESA (the
// current company's database: its SQLite file or PostgreSQL schema), which
// is how the manager finds the company the "Tirvel" alias stands for.

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace krav {

/// Name of the variable that tells an outside program where the current
/// company's database is.
inline constexpr const char* VariavelAliasEmpresa = "KRAV_ALIAS_EMPRESA";

/// The environment an outside program is started with: this process's,
/// plus the current company's database when one is open.
QProcessEnvironment AmbienteProgramaExterno();

/// Sets `p` up to start `programa` with `argumentos` (no shell) in the
/// program's own folder, with AmbienteProgramaExterno().
void PreparaProgramaExterno(QProcess& p, const QString& programa, const QStringList& argumentos);

/// The folder of the NF-e manager's "CfgNfe.ini": `KRAV_NFE_CFG`, by
/// default the installation folder.
QString PastaCfgNfe();
/// "CfgNfe.ini" of that folder, found without regard to case; empty when
/// there is none.
QString ArquivoCfgNfe();
/// The NF-e manager's program: `Caminho` + `NomeApp` of section
/// "AcessoNfe" of that file, joined with nothing between them; empty
/// without the file.
QString ProgramaNfe();

/// A parameter text as the callers write it (" Nfe_Cons Tirvel 1 ...")
/// cut into arguments at each blank. The leading blank the callers put goes;
/// an empty value between two blanks stays an (empty) argument, as the
/// manager reads its values by position.
QStringList ArgumentosDoTexto(const QString& texto);

/// Starts `programa` with `argumentos` in the program's folder and waits for
/// it to end, with no time limit: the windows keep painting but take no
/// input meanwhile. True once the program has ended; false at once when it
/// could not be started. The exit code is not read: callers judge the
/// outcome from what the program wrote.
bool ExecutaEAguarda(const QString& programa, const QStringList& argumentos);

/// Starts the NF-e manager (ProgramaNfe) with "Nfe_Run" "Tirvel", without
/// waiting. Nothing happens when "CfgNfe.ini" is missing.
void ChamaProgramaNfe();

/// Copies the key and protocol of the invoice's one send row into its
/// headers (any document type). Messages as the invoice screen shows them;
/// `silencioso` keeps all but the "more than one row" error quiet. The
/// protocol is cut to the header's 20 characters. True when the headers
/// were updated.
bool SincronizaChaveNfe(int filial, int numero, int cliente, bool silencioso, const QDate& entrada);

/// Empties the key and protocol of the invoice's headers. True when done.
bool RemoveChaveNfe(int filial, int numero, int cliente, const QDate& entrada);

} // namespace krav
