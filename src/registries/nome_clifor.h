#pragma once
// The name of a client or supplier by its code, as screens, prints, audit
// lines and exchange files put it beside the code. The branch is the
// caller's: the document's own for what belongs to a document, the current
// one for what the clerk looks up.

#include <QString>
#include <optional>

namespace krav {

class Banco;

/// `NOME` of the `Clifor` row of branch `filial` and code `codClifor`, as
/// stored (blanks kept); nothing when the branch has no such client.
std::optional<QString> LeNomeClifor(Banco& b, int filial, int codClifor);

/// The same, "" when the branch has no such client.
QString NomeClifor(Banco& b, int filial, int codClifor);

} // namespace krav
