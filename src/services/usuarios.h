#pragma once
// The users registry: who identifies himself at the prompts that ask for a
// user and at the cash opening, with his level and store. Its working part
// lives here, so the screen (TfoCadUsuarios) only moves the focus and shows
// the panel; tests drive this class directly.
//
// The users' table lives in the database named by AliasBanco (the
// company's, or the launcher's login database), with the group tables of
// the named rights. Two installations also keep a copy of every user in
// each store's database.

#include "data/dataset.h"

#include <QString>
#include <QStringList>

namespace krav {

class Banco;

/// Declares `Usuarios`, `UsuariosPorEmpresa` and the services' group tables
/// (safe to call again).
void defineTabelasUsuarios();

/// Installations that copy every saved or deleted user into their stores.
bool copiaUsuariosParaLojas(int fatModNf);

/// The folder of the stores' databases, the store number to be appended:
/// key "Pasta" of section [LojasUsuarios] in the installation's
/// "ConfigTirvel.ini", else the installation's default ("Tirvel\Loja0"
/// for 51, "Tirvel\Sipelu\Loja0" for 167); empty for the others.
QString PastaLojasUsuarios(int fatModNf);
/// Directories of the stores 1 to 7, the current store (LojaAtual) left
/// out, in store order.
QStringList DiretoriosLojasUsuarios();

/// Replaces the user's rows (code compared upper-cased) in each store's
/// database by the rows of `origem`, hash included; one transaction per
/// store. Throws at the first store that fails, a store without its
/// database included (never created): the stores after it are not touched.
void CopiaUsuarioParaLojas(Banco& origem, const QString& codigo);
/// Deletes the user's rows from each store's database; throws as above.
void ExcluiUsuarioDasLojas(const QString& codigo);

class CadastroUsuarios {
public:
    /// `banco`: the database named by AliasBanco; null is the rights'
    /// database (the launcher's login database, else the company's).
    explicit CadastroUsuarios(Banco* banco = nullptr);

    Banco& banco() const;

    /// `Usuarios` in code order; the screen's grid and bound controls.
    Table tbUsu;
    /// "I" while including, "A" while altering, empty while browsing.
    QString modo;

    /// Where the screen's focus goes when a save is refused.
    enum class Falha { Nenhuma, Codigo, Nome, Senha, Confirmacao, Gravacao };

    /// Opens the table and writes the access audit row.
    void FormShow();
    /// Starts a new row with level "USU" (right "IncUsu"). False: nothing
    /// started.
    bool Incluir();
    /// The typed code without any blank.
    static QString CodigoSemBrancos(const QString& texto);
    /// Leaving the code edit: true (after "Usuário já existente!") when a
    /// user has this code in any letter case.
    bool CodigoExistente(const QString& codigo);
    /// Entering the name: an empty name takes the code.
    void NomeAoEntrar(const QString& codigo);
    /// Puts the current row in edit (right "EditarUsu", record lock).
    bool Alterar();
    /// Leaving the confirmation: false (after the message) when it differs
    /// from the password, letter case aside.
    bool ConfirmacaoConfere(const QString& senha, const QString& confirmacao);
    /// "Gravar": checks, hashes the password, posts, adds the user's own
    /// group where the company works that way and copies the user to the
    /// stores. Returns Nenhuma when the row is saved (a failed store copy
    /// is reported and does not undo it).
    Falha Gravar(const QString& codigo, const QString& senha, const QString& confirmacao);
    void Cancelar();
    /// "Excluir": right "ExcluirUsu", confirmation, stores, groups, row.
    bool Excluir();

private:
    void gruposDoUsuario(const QString& codigo, const QString& nome);
    Banco* banco_;
};

} // namespace krav
