#pragma once
// Named user rights, granted to groups of users by branch. Two kinds of
// names: ordinary permissions, which allow a function, and block names
// starting with "Bloqueia(o)", which bar the user from one. The checks
// apply only when the program was started by the outside launcher with a
// user (LoginExterno and UsuarioLogado); in a normal start every function
// is allowed and no block applies (TemPermissaoAtual does that test).

#include <QString>

namespace krav {

class Banco;

/// True when `nome` starts with "Bloqueia(o)".
bool NomeDeBloqueio(const QString& nome);

/// Ordinary permission: true when granted to an active group ("S") of the
/// user in the branch, or when the level is "SUP". Block name: true (the
/// user is blocked) when granted. With `mostraMensagem` a refusal or a
/// block is explained to the user.
///
/// The granted names are cached per database, branch and user, filled at
/// that user's first check, so a user identified later in the run is
/// checked against his own groups. An error reading the tables is shown;
/// the permission is then refused and a block name reads as blocked.
bool TemPermissao(Banco& banco, const QString& filial, const QString& usuario, const QString& nome,
                  const QString& nivel, bool mostraMensagem);

/// The check as the screens make it, from the working context: in a normal
/// start an ordinary permission is allowed and a block name does not
/// block; in a launcher start TemPermissao with the current branch, user
/// and level, in the rights database (AliasBanco).
bool TemPermissaoAtual(const QString& nome, bool mostraMensagem = true);

/// Database holding the rights tables when it is not the company's (the
/// launcher's login database); null goes back to the company's. Not owned.
void defineBancoPermissoes(Banco* banco);
/// The database the rights are read from (AliasBanco): the launcher's login
/// database in a launcher start, else the company's.
Banco& bancoDosDireitos();

/// Empties the caches; the next check reloads them.
void LiberaCachePermissoes();

} // namespace krav
