#pragma once
// One-way storage of passwords: users' passwords, operation passwords and
// sellers' passwords are kept as salted PBKDF2-HMAC-SHA256 hashes in one
// self-describing text, "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt
// and hash in base64), so the cost can be raised later without touching
// the rows already stored.
//
// A password is hashed in the form in which it is compared: users'
// passwords upper-cased, operation passwords upper-cased and trimmed,
// sellers' passwords and the passwords the settings keep as typed.
// Rows written by older installations hold the password itself (at most
// 20 characters, never in the hash form); they are still recognised and
// compared in the same form, and rewritten as a hash the first time they
// match (ConverteSenhasEmClaro rewrites a whole database at once). A hash
// whose iteration count is beyond ten times the current cost is taken as
// damaged: it never matches.

#include <QString>

namespace krav {

class Banco;

enum class FormaSenha {
    Usuario,   ///< compared without regard to case
    Operacao,  ///< compared without regard to case and surrounding blanks
    Exata,     ///< compared as typed, case for case
};

/// The text as it is compared: upper-cased (trimmed too for operations),
/// or unchanged for the exact form.
QString TextoComparado(const QString& texto, FormaSenha forma);

/// Salted hash of the text in its compared form, with the current cost.
QString HashSenha(const QString& texto, FormaSenha forma);

/// True when the stored value is a hash of this scheme (not a password
/// kept in clear by an older installation).
bool EhHashSenha(const QString& armazenada);

/// True when `digitada`, put in its compared form, matches the stored
/// value: a hash of this scheme, or an older clear password (put in the
/// same form). The comparison takes the same time wherever it differs.
/// A stored value that is neither never matches.
bool ConfereSenha(const QString& armazenada, const QString& digitada, FormaSenha forma);

/// True when the stored value is a clear password, or a hash made with
/// fewer iterations than the current cost.
bool SenhaPrecisaNovoHash(const QString& armazenada);

/// Iterations of new hashes. The default is the current cost; tests lower
/// it so that they run quickly. Values below 1000 are raised to 1000.
int IteracoesHashSenha();
void defineIteracoesHashSenha(int iteracoes);

/// Rewrites as hashes the passwords that older installations stored in
/// clear in `Usuarios` (`Senha`, user form), `Acesso` (`CONTEUDO`,
/// operation form) and `Vendedor` (`Senha`, exact form) of the database;
/// blank operation passwords stay blank (a free code). Returns the number of rows rewritten. Tables missing
/// from the database are skipped.
int ConverteSenhasEmClaro(Banco& banco);

} // namespace krav
