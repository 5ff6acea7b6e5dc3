#pragma once
// The rows of one statement run on the engine's own interface (sqlite3;
// libpq with statements prepared once per connection). On SQLite the rows
// are stepped as they are asked for; on PostgreSQL the result is the one
// the server sent. Values come as Qt's drivers gave them (the engine's own
// type, a typed null), so code written for QSqlQuery reads the same.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class QSqlQuery;

namespace krav {

class Banco;

class Resultado {
public:
    Resultado();
    ~Resultado();
    Resultado(Resultado&&) noexcept;
    Resultado& operator=(Resultado&&) noexcept;

    /// Moves to the next row (the first on the first call); false at the end.
    bool proxima();
    /// True when the statement returns rows (a read).
    bool leitura() const;
    int colunas() const;
    QString nomeColuna(int i) const;
    /// Column number by name, case-insensitive; -1 when absent.
    int coluna(const QString& nome) const;
    bool nulo(int i) const;
    QVariant valor(int i) const;
    QVariant valor(const QString& nome) const;
    /// Rows a write changed.
    int afetadas() const;
    /// Rows of the result on PostgreSQL; -1 on SQLite, which does not know.
    int tamanho() const;
    /// Ends the read, letting the engine go before the result is destroyed.
    void fecha();

    /// The same rows behind a QSqlQuery, for code written for Qt's driver.
    QSqlQuery comoQSqlQuery() &&;

    struct Estado;

private:
    explicit Resultado(std::unique_ptr<Estado> e);
    std::unique_ptr<Estado> d_;
    friend Resultado rodaNoMotor(Banco& b, const QString& sql, const QVariantList& valores, bool repetida);
};

/// Runs a statement with positional values ('?') on the engine's C API and
/// returns its rows; throws ErroBanco / ErroChaveDuplicada.
Resultado roda(Banco& b, const QString& sql, const QVariantList& valores = {});
/// The same, the statement kept prepared on the connection for the next run
/// of the same text (statements a routine repeats often).
Resultado rodaPreparada(Banco& b, const QString& sql, const QVariantList& valores);

Resultado rodaNoMotor(Banco& b, const QString& sql, const QVariantList& valores, bool repetida);

} // namespace krav
