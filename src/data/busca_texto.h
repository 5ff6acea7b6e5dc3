#pragma once
// Text the user types to search with: always literal ('%', '_', '\' and
// quotes are themselves), compared with case and accents folded the same
// way on both engines. The folding is one SQL function, krav_dobra(text),
// that every connection has (a C function on SQLite, a SQL function in
// the company's schema on PostgreSQL), written from the one table below.

#include <QString>

struct sqlite3;

namespace krav {

class Banco;

/// Upper case without accents, one character for one: "joão" -> "JOAO".
/// Only ASCII letters change case, as the engines' byte-order collation
/// does; accented Latin letters lose their accent.
QString dobraTexto(const QString& s);

/// The SQL expression that folds `expr` as dobraTexto does.
QString expressaoDobrada(const QString& expr);

/// A condition that finds `digitado` in `coluna` as typed, case and accents
/// folded: at the start of the column (`soInicio`) or anywhere in it. The
/// condition holds `marcador` once; bind `valor` to it. The text is first
/// cut to `tamanho` characters (the field's size; 0: the longest text a
/// search takes), since no longer text can be found in the field and the
/// engines refuse patterns beyond a size.
struct BuscaTexto {
    QString condicao;
    QString valor;
};
BuscaTexto buscaTexto(const QString& coluna, const QString& digitado, bool soInicio,
                      const QString& marcador = QStringLiteral("?"), int tamanho = 0);
/// The longest typed text a search takes.
constexpr int MaximoTextoBusca = 1000;

/// Refuses text the engines cannot store (a NUL character) with a message
/// the user can act on.
void verificaTextoGravavel(const QString& s);

/// Gives a connection the folding function (called when it opens).
void registraDobraSqlite(sqlite3* db);
QString ddlDobraPostgres();

} // namespace krav
