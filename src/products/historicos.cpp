/*
 * Sorts a history parameter by which side of 50 it falls on (49 gives Entrada, 50 Nenhum, 51
 * Saida; zero and negatives count as Entrada) and supplies the choices of two fields. The choices
 * are function-local statics built at the first call, so the returned references stay valid
 * afterwards.
 */
#include "products/historicos.h"

namespace krav {

SentidoEstoque sentidoDoHistorico(int paramHist)
{
    if (paramHist < 50)
        return SentidoEstoque::Entrada;
    if (paramHist > 50)
        return SentidoEstoque::Saida;
    return SentidoEstoque::Nenhum;
}

const QList<OpcaoParametroHistorico>& opcoesParametroHistorico()
{
    static const QList<OpcaoParametroHistorico> opcoes = {
        {1, QStringLiteral("1 - Entrada normal de estoque / calcula custo")},
        {2, QStringLiteral("2 - Entrada normal de estoque / calcula custo a partr do custo informado")},
        {50, QStringLiteral("50 - Sem mov. de estoque")},
        {51, QStringLiteral("51 - Saída normal de estoque")},
    };
    return opcoes;
}

const QStringList& opcoesTipoSngpc()
{
    static const QStringList opcoes = {QStringLiteral("CP - COMPRA"), QStringLiteral("VD - VENDA"),
                                       QStringLiteral("PE - PERDA"), QStringLiteral("TR - TRANSFERENCIA")};
    return opcoes;
}

} // namespace krav
