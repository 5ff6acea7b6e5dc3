#pragma once
// Statements of the data layer's own on each engine's C API (sqlite3;
// libpq with statements prepared once per connection), beside what
// `Banco` offers through Qt: the queries of `Query`, statements that return
// no rows, reads that stay open while others run.

#include "data/banco.h"

#include <functional>

namespace krav {

/// Runs a statement and returns the rows it changed; throws ErroBanco.
/// PostgreSQL: with values, prepared once per connection; without, one
/// simple query.
int executaDireto(Banco& b, const QString& sql, const QVariantList& valores = {});

/// PostgreSQL: runs a statement ('?' placeholders) as executaDireto and
/// hands over the whole result (names and types of its columns, its rows)
/// while it lives. False, running nothing, while a read of Qt's still
/// streams on the connection.
bool resultadoPg(Banco& b, const QString& sql, const QVariantList& valores,
                 const std::function<void(const pg_result*)>& usa);

/// PostgreSQL: the same, the result handed to the caller, who clears it
/// (PQclear); null, running nothing, while a read of Qt's still streams.
pg_result* executaPg(Banco& b, const QString& sql, const QVariantList& valores);

/// PostgreSQL: sends a read that the caller is about to ask for (the next
/// page of a walk) without waiting for it, so the server makes its rows
/// while the caller works on the rows it has. The next executaPg of the
/// same statement with the same values takes its result; any other
/// statement on the connection drops it first, so what every statement
/// returns is what it returns when run in turn. Only outside a transaction
/// (a failure there touches nothing else), on a statement already
/// prepared; else nothing is sent.
void antecipaPg(Banco& b, const QString& sql, const QVariantList& valores);
/// PostgreSQL: takes in what has arrived of a read sent ahead, without
/// waiting, so that the server is not held back by a full socket while the
/// caller is busy with other rows. Nothing else.
void acompanhaAntecipada(Banco& b);

/// A column of the current row (SQLite) or of row `linha` (PostgreSQL) as
/// Qt's drivers gave it: the engine's own type, a typed null.
QVariant valorSqlite(sqlite3_stmt* st, int coluna);
QVariant valorPg(const pg_result* r, int linha, int coluna);

/// SQLite: binds values by position as Banco::consultaSqlite does, on a
/// statement the caller steps itself.
void ligaSqlite(Banco& b, sqlite3_stmt* st, const QVariantList& valores);
/// The same from parameter `primeiro` on (the ones before left as bound).
void ligaSqlite(Banco& b, sqlite3_stmt* st, const QVariantList& valores, int primeiro);

/// Room for the short texts and dates of one run of a statement, which are
/// then bound in place instead of being copied by the engine (an allocation
/// and a release each). The room must outlive every step of that run, and
/// the statement's values must be cleared (sqlite3_clear_bindings) before it
/// goes whenever `usada()`: an idle statement never points into a room gone.
/// A text that does not fit is copied by the engine as before.
class TextosDaExecucao {
public:
    /// `n` bytes of room, or null when there are not so many left.
    char* reserva(int n)
    {
        if (n > int(sizeof texto_) - usado_)
            return nullptr;
        char* r = texto_ + usado_;
        usado_ += n;
        return r;
    }
    bool usada() const { return usado_ > 0; }

private:
    char texto_[2048];
    int usado_ = 0;
};

/// ligaSqlite with the texts bound in `textos` (see TextosDaExecucao).
void ligaSqlite(Banco& b, sqlite3_stmt* st, const QVariantList& valores, int primeiro, TextosDaExecucao* textos);
/// SQLite: runs a statement of Banco::preparaSqlite that the caller has
/// bound whole and returns the rows it changed; throws ErroBanco.
int executaSqlite(Banco& b, sqlite3_stmt* st);
/// SQLite: the settings every connection of the program runs with (the
/// wait on a busy file, write-ahead log, full sync, no foreign keys, the
/// text-folding function); throws ErroBanco.
void ajustaConexaoSqlite(sqlite3* db);
/// SQLite: the wait on a file another station is writing, bounded by `ms`
/// (then the statement fails with mensagemBancoOcupado()). A station that
/// has waited longer asks more often than one that just came, so a queue of
/// stations is served nearly in order and nobody waits out the bound while
/// others keep passing it.
void defineEsperaSqlite(sqlite3* db, int ms);
/// The longest wait on a busy SQLite file in this process so far (ms).
qint64 maiorEsperaSqliteMs();
/// What a write that waited out the bound tells the user.
QString mensagemBancoOcupado();
/// What a statement that met a table held by another statement of the same
/// connection (SQLITE_LOCKED) tells the user.
QString mensagemTabelaEmUso();
/// An engine's own text for a failure without a kind of its own, as the
/// user sees it ("Erro no banco de dados: ...").
QString mensagemErroMotor(const QString& textoMotor);
/// SQLite: the error of the last call on the connection. Its kind comes
/// from the extended result code (a repeated key is ErroChaveDuplicada, a
/// busy file or a locked table an ErroBanco of that kind), never from the
/// text.
[[noreturn]] void lancaErroSqlite(Banco& b);
[[noreturn]] void lancaErroSqlite(sqlite3* db);
/// SQLite: the same from a result code (extended where known) and the
/// engine's text.
[[noreturn]] void lancaErroSqlite(int codigo, const QString& textoMotor);
/// PostgreSQL: the same from a SQLSTATE (23505 is a repeated key) and the
/// engine's text; `sql` stands in for an empty text.
[[noreturn]] void lancaErroPg(const QByteArray& sqlstate, const QString& textoMotor, const QString& sql);

/// SQLite: a statement of the caller's own, for a read that stays open
/// while other statements run. It is given back with soltaSqlitePropria
/// and the number written in `serie`; one still held when its connection
/// closes is finalized then, and giving it back afterwards does nothing.
sqlite3_stmt* preparaSqlitePropria(Banco& b, const QString& sql, quint64& serie);
void soltaSqlitePropria(sqlite3_stmt* st, quint64 serie);
bool sqlitePropriaViva(sqlite3_stmt* st, quint64 serie);

/// SQLite: lets go of the statements kept by Banco::rodaPreparada (all of
/// them when the connection closes; else those not being read).
void esqueceRepetidasSqlite(Banco& b, bool fechando);

} // namespace krav
