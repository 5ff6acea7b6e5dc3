#pragma once
#include <QString>
#include <stdexcept>

namespace krav {

/// What kind of failure an ErroBanco is, told by the engine's own code (the
/// SQLite extended result code, the PostgreSQL SQLSTATE) or by the data
/// layer, never by the message: callers that must tell a repeated key or a
/// held record from any other failure ask this (or catch the subclass).
enum class TipoErroBanco {
    Geral,
    ChaveDuplicada,     ///< a post repeats a primary key or a unique index
    RegistroBloqueado,  ///< another station (or cursor) holds the record
    BancoOcupado,       ///< SQLite: another connection kept the database past the wait
    TabelaEmUso,        ///< SQLite: a table is held by another statement of this station
};

/// A failure of the database engine or of a dataset operation. The message
/// is what the user sees (GravaRegistro shows it as it stands), in Portuguese.
class ErroBanco : public std::runtime_error {
public:
    explicit ErroBanco(const QString& msg, TipoErroBanco tipo = TipoErroBanco::Geral)
        : std::runtime_error(msg.toStdString()), msg_(msg), tipo_(tipo)
    {
    }
    const QString& mensagem() const { return msg_; }
    TipoErroBanco tipo() const { return tipo_; }

private:
    QString msg_;
    TipoErroBanco tipo_;
};

/// A post that repeats a primary key or a unique index.
class ErroChaveDuplicada : public ErroBanco {
public:
    ErroChaveDuplicada() : ErroBanco(QStringLiteral("Violação de chave."), TipoErroBanco::ChaveDuplicada) {}
};

/// The record is being edited by another station (or another cursor).
class ErroRegistroBloqueado : public ErroBanco {
public:
    ErroRegistroBloqueado() : ErroBanco(QStringLiteral("Registro bloqueado por outro usuário."), TipoErroBanco::RegistroBloqueado) {}
};

/// The kind of a failure caught as std::exception (Geral for anything that
/// is not an ErroBanco).
inline TipoErroBanco tipoErro(const std::exception& e)
{
    const auto* b = dynamic_cast<const ErroBanco*>(&e);
    return b ? b->tipo() : TipoErroBanco::Geral;
}

/// Silent stop of an operation (a handler refused it); never shown.
struct Abortar {};
[[noreturn]] inline void Abort() { throw Abortar{}; }

} // namespace krav
