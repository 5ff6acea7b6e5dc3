#pragma once
// Numbered operation passwords: the prompt that guards sensitive operations
// all over the program. Each code has one row per branch in `Acesso`; a
// code with a blank password is free. Codes marked to ask for a user also
// identify a user by his own password, make him the current user and write
// the authorisation into the month's log "Log" + YYMM.
//
// The prompt window lives with the screens: it is created through
// formularios() under the class name "TFormSenha" (the screens' area
// registers it at start-up) and must implement JanelaSenha. The decisions
// are all here, so they are tested without a window.

#include <QDate>
#include <QString>
#include <vector>

class QDialog;

namespace krav {

class Banco;

/// Asks the operation password of `codigo` (and, where the code says so,
/// a user and that user's password) and returns true when it may go on.
///
/// The password asked is the current branch's when it has one, else the
/// one of the lowest branch that has the code (as it always was asked), so
/// a branch's own password takes effect without freeing a code any branch
/// protected. A code without a row, or whose row has a blank password, is
/// free: true with no question. Inactive users ("N" in `Ativo`) cannot
/// authorise. A database error refuses the operation. The three log texts
/// of the working context are cleared in every case.
bool AutorizaSenhaFuncao(int codigo);

/// Class name under which the prompt window is registered.
inline const QString ClasseFormSenha = QStringLiteral("TFormSenha");

/// The prompt window as the logic drives it.
class JanelaSenha {
public:
    virtual ~JanelaSenha() = default;
    virtual QDialog& dialogo() = 0;
    /// The widgets' part of the show: caption, the user part shown or
    /// hidden, the three edits emptied, the focus on the password.
    virtual void prepara(const QString& titulo, bool pedeUsuario) = 0;
    virtual QString senha() const = 0;
    virtual QString usuario() const = 0;
    virtual QString senhaUsuario() const = 0;
};

/// Frees the prompt window (it is otherwise kept until the program ends).
void liberaFormSenha();

/// The authorisation log of a month: "Log2607" for July 2026.
QString TabelaLogSenhaMes(const QDate& data);
/// Model of the monthly authorisation logs in the catalogue.
inline const QString TabelaModeloLogSenha = QStringLiteral("LogSenha_Modelo");
/// Declares the tables the prompt reads and writes (safe to call again).
void defineTabelasSenhas();

/// Installations where the prompt first shows the code's raw user flag.
bool mostraInfUsuarioNaSenha(int fatModNf);

/// One fixed code the program asks, with where it is asked.
struct CodigoSenhaOperacao {
    int codigo;
    const char* descricao;
};
/// Every fixed code, in ascending order.
const std::vector<CodigoSenhaOperacao>& CodigosSenhaOperacao();
/// Where a code is asked; empty for a code the program does not ask.
QString DescricaoCodigoSenha(int codigo);

} // namespace krav
