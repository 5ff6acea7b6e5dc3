#pragma once
// Record services: what every screen does when a record is held by another
// station, when an append fails, when a post breaks a key and when a cursor
// must change its order. Their messages and retry counts are the ones the
// users meet all over the program, so screens go through these instead of
// calling Edit / Append / Post on shared tables directly.
//
// Only ordinary errors (std::exception and the data layer's ErroBanco) are
// met here; a silent stop raised by a handler (Abortar) passes through to
// the caller untouched, as it must never turn into a message.

#include <QString>

#include <functional>
#include <initializer_list>

namespace krav {

class Banco;
class DataSet;
class Table;
class Transacao;

/// Puts the dataset in edit mode, taking the record's lock. While another
/// cursor holds the record, asks "Existe outro usuário alterando este
/// registro" with OK / Cancel: OK tries again, without limit; Cancel returns
/// false with the dataset as it was. Any other failure (a broken statement,
/// a row gone) is shown as an error and returns false at once.
bool TravaRegistro(DataSet& ds);

/// The same, but a lock held by another station is tried again in silence
/// for up to `esperaMs` before the question, so the short holds of another
/// station taking a number never reach the user.
bool TravaRegistro(DataSet& ds, int esperaMs);

/// The question of a record held by another station; true: try again.
bool PerguntaRegistroBloqueado();

/// Appends a row. The first 20 consecutive failures are retried at once;
/// the 21st asks OK / Cancel: OK starts counting again, Cancel returns false.
bool IncluiRegistro(DataSet& ds);

/// Posts the dataset (every post is on disk when it returns). A key
/// violation (told by the error's kind) shows "Registro ja existe - " with
/// the data layer's message and "\rTabela : <table>",
/// any other error its own message; both return false and leave the
/// dataset in the state the failed post left it (edit or insert).
bool GravaRegistro(DataSet& ds);

/// Runs `cadeia` in one transaction of `banco` and commits it. The chain
/// itself asks nothing and fails by exception (Edit, Append and Post used
/// directly); the questions come after its rollback: a refused lock asks
/// "Existe outro usuário alterando este registro" (OK runs the whole chain
/// again, Cancel gives up), a failed post is shown as GravaRegistro shows
/// it. Cursors of `cursores` left in edit or insert state are cancelled.
/// True when the chain was committed.
bool GravaCadeia(Banco& banco, const std::function<void(Transacao&)>& cadeia,
                 std::initializer_list<DataSet*> cursores);

/// With `t` in edit under its record lock: posts it and runs `depois` (the
/// audit row that goes with the change) in one transaction of its
/// database. A failure of either takes both back, cancels the edit (the
/// lock goes with it), reads the row again as stored and shows `falha`
/// followed by the error; false.
bool GravaComRegistroJunto(Table& t, const std::function<void()>& depois, const QString& falha);

/// TrocaIndiceTabela for a chain: no retries and no question; a failure
/// throws.
void UsaIndice(Table& t, const QString& indice);

/// Opens the table on the named index (empty: the primary key). An open
/// table already on that index is left alone, current row included. Two
/// failures are retried at once; from the third the user chooses between
/// trying again and giving up, which returns false with the table closed.
bool TrocaIndiceTabela(Table& t, const QString& indice);

/// Every post is committed when it returns, so nothing is left to save;
/// kept so the after-post handlers read as they always did.
void SalvaAlteracoesTabela(DataSet& ds);

} // namespace krav
