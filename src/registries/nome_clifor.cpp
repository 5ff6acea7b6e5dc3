#include "registries/nome_clifor.h"

#include "data/resultado.h"

namespace krav {

std::optional<QString> LeNomeClifor(Banco& b, int filial, int codClifor)
{
    // Asked once per document, list row or print: kept prepared.
    Resultado r = rodaPreparada(b, QStringLiteral("SELECT NOME FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                {filial, codClifor});
    if (!r.proxima())
        return std::nullopt;
    return r.nulo(0) ? QString() : r.valor(0).toString();
}

QString NomeClifor(Banco& b, int filial, int codClifor) { return LeNomeClifor(b, filial, codClifor).value_or(QString()); }

} // namespace krav
