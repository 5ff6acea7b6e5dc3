#pragma once
#include <QString>
#include <stdexcept>

namespace krav {

/// A failure of the database engine or of a dataset operation. The message
/// is what the user sees (GravaRegistro shows it as it stands).
class ErroBanco : public std::runtime_error {
public:
    explicit ErroBanco(const QString& msg) : std::runtime_error(msg.toStdString()), msg_(msg) {}
    const QString& mensagem() const { return msg_; }

private:
    QString msg_;
};

/// A post that repeats a primary key or a unique index. Its message is
/// "Key violation.", the text the record services build on.
class ErroChaveDuplicada : public ErroBanco {
public:
    ErroChaveDuplicada() : ErroBanco(QStringLiteral("Key violation.")) {}
};

/// The record is being edited by another station (or another cursor).
class ErroRegistroBloqueado : public ErroBanco {
public:
    ErroRegistroBloqueado() : ErroBanco(QStringLiteral("Record locked by another user.")) {}
};

/// Silent stop of an operation (a handler refused it); never shown.
struct Abortar {};
[[noreturn]] inline void Abort() { throw Abortar{}; }

} // namespace krav
