#pragma once
// The workstation's default printer: CUPS's default of the current user,
// set before an outside program prints. Only the user's own choice of
// default changes (~/.cups/lpoptions); the queues and the machine's
// configuration are left alone.

#include <QString>
#include <QStringList>
#include <memory>

namespace krav {

/// The system's printers as the program needs them.
class ImpressorasSistema {
public:
    virtual ~ImpressorasSistema() = default;
    /// Names of the installed printers (CUPS queues).
    virtual QStringList nomes() const = 0;
    /// The current user's default printer; empty when there is none.
    virtual QString padrao() const = 0;
    /// Makes `nome` the current user's default; false when it could not.
    virtual bool gravaPadrao(const QString& nome) = 0;
};

/// The implementation in force: CUPS through Qt until another is installed.
ImpressorasSistema& impressorasSistema();
/// Installs another implementation (tests); returns the previous one.
std::unique_ptr<ImpressorasSistema> instalaImpressorasSistema(std::unique_ptr<ImpressorasSistema> nova);

/// Makes the installed printer named exactly `nome` the default printer. A
/// name that is not installed changes nothing. True when the default is
/// that printer afterwards.
bool DefineImpressoraPadrao(const QString& nome);

/// A user's lpoptions text with `impressora` as the default destination:
/// the old default becomes an ordinary destination and each keeps its
/// options.
QString lpoptionsComPadrao(const QString& conteudo, const QString& impressora);

} // namespace krav
