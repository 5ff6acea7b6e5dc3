#pragma once
// SQL that differs between the engines, for code outside the data layer
// that writes its own statements: one function per difference, answered by
// the connection's engine (data/motor_conexao.h), so callers never branch
// on it.

#include "data/banco.h"

namespace krav::dialeto {

/// `texto` contains `parte`, case for case and with no wildcards.
QString contem(const Banco& b, const QString& texto, const QString& parte);
/// The schema of the connection's own temporary tables ("temp", "pg_temp").
QString esquemaTemporario(const Banco& b);
/// A column the planner must not take as index-usable, or as a constant
/// to carry into an index expression (SQLite's unary "+"; PostgreSQL's
/// planner needs nothing).
QString semIndice(const Banco& b, const QString& coluna);
/// A number as text ordered by bytes (`largura` digits at most).
QString numeroComoTexto(const Banco& b, const QString& expr, int largura);
/// A bound value in a select list, typed as the field's column.
QString marcadorTipado(const Banco& b, TipoCampo tipo);
/// Serialises writers of one key until the transaction ends (PostgreSQL's
/// transaction advisory lock; SQLite's write transaction already holds
/// the whole database, so nothing is run there). The key is the company's:
/// stations of two companies on one server never wait on each other.
void travaNaTransacao(Banco& b, int classe, const QString& chave);
/// The same for several keys at once (one statement), taken in the list's
/// order: writers that list their keys in one order never wait crosswise.
/// The locks are those of the one-key form.
void travaNaTransacao(Banco& b, int classe, const QStringList& chaves);
/// The one-key lock if nobody holds it, without waiting: false when another
/// transaction has it. For writes that may be left to that other writer.
bool travaSeLivre(Banco& b, int classe, const QString& chave);
/// Serialises the writers that number `tabela`'s rows from the highest
/// number they read (within `grupo`: a branch, a document's key) until the
/// transaction ends: taken inside the chain, before the read. Every such
/// numbering shares one lock class, keyed by the table and the group.
void travaNumeracao(Banco& b, const QString& tabela, const QVariantList& grupo = {});
/// Releases the record locks of `dono` as part of the open chain: they stay
/// held against other stations until it ends and go free with its end
/// (SQLite: the lock rows go with the commit; PostgreSQL: the session's
/// locks become the transaction's), not a statement after it.
void liberaComACadeia(Banco& b, quint64 dono);
/// The record locks are rows of the database (SQLite): several taken
/// apart share one commit only inside a chain opened around them. Elsewhere
/// (PostgreSQL's session advisory locks) a lock needs no chain at all.
bool travasSaoLinhas(const Banco& b);
/// 0 or 1, one per engine: a slot for texts built once per engine.
int numeroDoMotor(const Banco& b);

} // namespace krav::dialeto
