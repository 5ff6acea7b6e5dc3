#pragma once
// The company choice without its window: the installation's company list
// and its self-upgrade, the group question, the launcher's start, and the
// choice itself, which points the program at the company's database and
// fills the company level of the working context. TfoMenuEmpresa moves,
// shows and hides itself around these steps; tests drive them directly.

#include "data/dataset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace krav {

class Banco;

/// Declares the company list `Empresa` (safe to call again). Its rows are
/// kept in the order they were written: the list is read in that order.
void registraTabelaEmpresa();

/// True when the installation database holds a company list.
bool existeListaEmpresas();

/// Brings an older company list up to date: the store column and the three
/// sharing flags are added when missing, and rows without a store number
/// take their code. Each statement runs on its own and a failure (a column
/// that is already there) is ignored.
void AtualizaEstruturaEmpresa(Banco& instalacao);

/// The group typed at the group question (nothing: the box was cancelled).
/// The text is taken as the older stations took it: compared as text, not
/// below "0" and not above "9" ("9" and "10" pass, "91" and "" do not);
/// anything else, and a cancelled box, is group -1. A text that passes but
/// is no number ("1a") gives nothing: the list cannot be filtered by it.
std::optional<int> ValorGrupoDigitado(const std::optional<QString>& digitado);

/// What the launcher's start proves about its user. The launcher passes
/// the user's password on standard input, never on the command line.
struct UsuarioLancador {
    bool aceito = false;
    QString nivel; ///< the level stored for the user
};

/// Checks a user of the launcher's start against `Usuarios` of `banco`:
/// the user must exist, be active, and the password must match its stored
/// hash; a level named on the command line must be the stored one (an
/// empty one takes the stored level).
UsuarioLancador ConfereUsuarioLancador(Banco& banco, const QString& usuario, const QString& senha,
                                       const QString& nivelPedido);

/// One line read from the process's standard input, without its line end
/// (empty at end of input).
QString LeSenhaEntradaPadrao();

class EscolhaEmpresa {
public:
    /// `argumentos`: the command line after the program's name. `leSenha`
    /// gives the launcher's password (default: standard input).
    explicit EscolhaEmpresa(QStringList argumentos = {}, std::function<QString()> leSenha = {});
    ~EscolhaEmpresa();
    EscolhaEmpresa(const EscolhaEmpresa&) = delete;
    EscolhaEmpresa& operator=(const EscolhaEmpresa&) = delete;

    /// The company list in the installation database, in table order; the
    /// form's grid shows it.
    Table Empresa;

    /// Rows of the list (after the group filter).
    int count = 0;
    /// The group code typed at the group question, empty when none was asked.
    QString grupoDigitado;
    /// A choice was made while the list had fewer than two rows.
    bool marcaEmpresaUnica = false;

    /// What the window does after a step.
    enum class Passo {
        Aguarda,    ///< the timer goes on (after the show)
        MostraLista, ///< the user chooses in the list
        Escolhe,    ///< choose the current row now
        Encerra,    ///< close the window: the program ends
    };

    /// The show, but for the window's position: upgrade and open the list,
    /// regional formats, and the launcher's start. Aguarda, Escolhe (the
    /// launcher's start, user proven) or Encerra (launcher refused).
    Passo FormShow();
    /// The timer's decision. Escolhe leaves the cursor on the row to take.
    Passo Timer1Timer();
    /// The last company of this station ("Login.ini"), found by its exact
    /// name; failures are ignored.
    void PosicionaUltimaEmpresa();
    /// "Localiza Empresa": the first company whose name begins with the
    /// text, without regard to case.
    void LocalizaEmpresa1Click();
    /// The choice of the current row, up to the database pointed at the
    /// company. The branch choice is the window's.
    void Escolhe();
    /// Closes the branch module's tables and the list.
    void FormClose();

    /// True when the program was started by the outside launcher.
    bool inicioPeloLancador() const;

private:
    Passo inicioLancador();
    void abreLista();
    bool variosGrupos();
    std::optional<QString> leUltimaEmpresa() const;

    QStringList argumentos_;
    std::function<QString()> leSenha_;
};

/// Database of the launcher's login (users and rights), kept open for the
/// run while the launcher's start is in force; null otherwise.
Banco* bancoLoginLancador();

} // namespace krav
