#pragma once
// What differs between the engines for a connection, behind one interface
// with two implementations: SQLite's C API (motor_sqlite.cpp) and libpq
// with statements prepared once per connection (motor_pg.cpp). The
// connection's code asks its engine instead of branching on it.

#include "data/banco.h"

#include <functional>

namespace krav {

class PaginaBruta;

class MotorConexao {
public:
    virtual ~MotorConexao() = default;
    /// Runs a statement with positional values; the rows it changed.
    virtual int executa(Banco& b, const QString& sql, const QVariantList& valores) const = 0;
    /// The first column of the first row; invalid without rows.
    virtual QVariant escalar(Banco& b, const QString& sql, const QVariantList& valores) const = 0;
    /// True when the engine has ended the open transaction on its own
    /// (SQLite after some errors; PostgreSQL after a failed statement no
    /// savepoint caught), so that a commit would keep nothing.
    virtual bool transacaoPerdida(Banco& b) const = 0;
    virtual bool existeTabela(Banco& b, const QString& nome) const = 0;
    /// Literal that stands for an empty value of the type in orders.
    virtual QString sentinela(TipoCampo t) const = 0;
    /// The column type of a field, before what its place in the key adds.
    virtual QString tipoColuna(const DefCampo& c) const = 0;
    /// Told, once a read's rows have all arrived and before they are
    /// copied, how many there are and how to copy the last one alone into a
    /// page: a walk sends its next page from there. An engine that copies
    /// its rows as it steps through them does not call it.
    using AoChegarPagina = std::function<void(int linhas, const std::function<void(PaginaBruta&)>& copiaUltima)>;
    /// Reads the rows of a statement into a page, left in the engine's form.
    /// False, reading nothing, while a read of Qt's still streams.
    virtual bool lePagina(Banco& b, const QString& sql, const QVariantList& valores, PaginaBruta& p,
                          const AoChegarPagina& aoChegar = {}) const = 0;
    /// Runs a write and hands each row it returns (RETURNING) as integers
    /// by column; false, running nothing, as lePagina.
    virtual bool escreve(Banco& b, const QString& sql, const QVariantList& valores,
                         const std::function<void(const std::function<qint64(int)>&)>& devolvido) const = 0;

    // ---- SQL texts of the engine's own dialect (data/dialeto.h)
    virtual QString contem(const QString& texto, const QString& parte) const = 0;
    virtual QString esquemaTemporario() const = 0;
    virtual QString semIndice(const QString& coluna) const = 0;
    virtual QString numeroComoTexto(const QString& expr, int largura) const = 0;
    /// A bound value in a select list, typed as the column `tipoColuna`
    /// gives where the engine cannot tell the type from the context.
    virtual QString marcadorTipado(TipoCampo tipo) const = 0;
    /// Runs what serialises writers of one key until the transaction ends.
    virtual void travaNaTransacao(Banco& b, int classe, const QString& chave) const = 0;
    /// The same for several keys in one statement, taken in the list's order.
    virtual void travaNaTransacao(Banco& b, int classe, const QStringList& chaves) const = 0;
    /// The one-key lock only if it is free; false when another holds it.
    virtual bool travaSeLivre(Banco& b, int classe, const QString& chave) const = 0;
    /// True when record locks live in the database and so may be released
    /// inside a chain, to go with its commit.
    virtual bool travasNoBanco() const = 0;
    virtual int numero() const = 0;

    // ---- the connection's own work on the engine
    /// Whether this connection already has a work table of the name.
    virtual bool existeTemporaria(Banco& b, const QString& nome) const = 0;
    /// A statement of a work table's DDL made to create it among the
    /// connection's own (SQLite names the temp schema in the index).
    virtual QString ddlTemporaria(const QString& ddl) const = 0;
    /// Opens the outermost level of a chain.
    virtual void abreCadeia(Banco& b) const = 0;
    /// Ends a transaction the engine has already given up (see
    /// transacaoPerdida): PostgreSQL keeps it open until rolled back.
    virtual void encerraPerdida(Banco& b) const = 0;
    /// Whether a failed statement inside a chain leaves the rest usable
    /// (SQLite), or must run under a savepoint to (PostgreSQL).
    virtual bool falhaIsolada() const = 0;
    /// Makes the engine fill a counter column (AutoInc) that an insert
    /// leaves empty, with the highest number plus one; on an older table,
    /// first numbers, once, the rows it holds without one. Run with the
    /// table's creation and on each first use by a connection.
    virtual void garanteContador(Banco& b, const DefTabela& t, const DefCampo& c, bool temporaria) const = 0;
};

const MotorConexao& motorSqlite();
const MotorConexao& motorPg();
inline const MotorConexao& motorDe(const Banco& b) { return b.sqlite() ? motorSqlite() : motorPg(); }

} // namespace krav
