/*
 * Turns a state code into a web address read from the environment at each call, and opens it when
 * it is valid.
 */
#include "ui/consulta_sintegra.h"

#include "ui/cadastro_base.h"

namespace krav {

const QStringList& ufsSintegra()
{
    static const QStringList ufs = QStringLiteral("RS SC PR SP MS RJ MG GO ES DF MT BA TO RO AM AC SE AL PE PB RN CE PI MA PA AP RR")
                                       .split(QLatin1Char(' '));
    return ufs;
}

QUrl enderecoSintegra(const QString& uf)
{
    if (!ufsSintegra().contains(uf)) // exact: "rs" is no state here
        return {};
    const QString endereco = qEnvironmentVariable(("KRAV_SINTEGRA_" + uf).toLatin1().constData()).trimmed();
    // A setting of blanks only is empty after trimming; fromUserInput also accepts an address
    // without its scheme.
    return endereco.isEmpty() ? QUrl() : QUrl::fromUserInput(endereco);
}

void AbreConsultaSintegra(const QString& uf)
{
    const QUrl url = enderecoSintegra(uf);
    if (url.isValid() && !url.isEmpty())
        abreEndereco(url);
}

} // namespace krav
