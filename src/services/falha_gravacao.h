#pragma once
// The message of a post that failed, as the record services show it: a key
// violation as "Registro ja existe - " and its message with the table, any
// other error with its own text. For chains that post on their own.

#include <QString>

#include <exception>

namespace krav {

void mostraFalhaGravacao(const QString& tabela, const std::exception& e);

/// "Registro ja existe - " + the data layer's key violation message +
/// "\rTabela : " + the table, for a repeated key found before a post.
QString mensagemRegistroJaExiste(const QString& tabela);

} // namespace krav
