#pragma once
// The password confirmation asked before a few guarded actions: the
// expected password comes from the caller's settings, kept there as a hash
// (hash_senha.h), and the typed text is compared as typed, case for case.

#include <QString>

namespace krav {

/// Asks for a password ("Informe Senha:", each character shown as "@") and
/// answers whether it matches `armazenada` (a hash, or a password an older
/// installation kept in clear). "Confirma" with another password shows
/// "Senha inválida!"; "Cancelar" answers false without a message, whatever
/// was typed.
bool ConfirmaSenha(const QString& armazenada);

} // namespace krav
