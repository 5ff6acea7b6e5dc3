#pragma once
// Numbered operation passwords: the prompt that guards sensitive operations
// all over the program, and the one-way hashes of the stored passwords.

#include <QString>

namespace krav {

/// Asks the operation password of `codigo` (and, where the code says so,
/// a user and that user's password) and returns true when it may go on.
bool AutorizaSenhaFuncao(int codigo);

} // namespace krav
