/*
 * Stands in for the order window without showing anything: each call is appended to `chamadas` as
 * a short text, so the sequence of calls the order logic makes can be read afterwards.
 */
#include "orders/movpedidos_logica.h"

namespace krav {

void TelaMovPedidosSemJanela::escolheSituacao(int posicao)
{
    // The position is also kept as a value, besides being logged.
    situacao = posicao;
    chamadas << QStringLiteral("situacao:%1").arg(posicao);
}
// A bool is logged as a number, giving "incluir:1" or "incluir:0".
void TelaMovPedidosSemJanela::habilitaIncluir(bool sim) { chamadas << QStringLiteral("incluir:%1").arg(sim); }
void TelaMovPedidosSemJanela::mostraLista(int numero) { chamadas << QStringLiteral("lista:%1").arg(numero); }
void TelaMovPedidosSemJanela::mostraItens(bool focaIncluir) { chamadas << QStringLiteral("itens:%1").arg(focaIncluir); }
void TelaMovPedidosSemJanela::mostraEditorItem() { chamadas << QStringLiteral("editor"); }
void TelaMovPedidosSemJanela::mostraTotais(const TotaisPedido&, Moeda vlrTotal)
{
    // Fixed at two decimals, so 12.5 is logged as "total:12.50".
    chamadas << QStringLiteral("total:%1").arg(vlrTotal.paraDouble(), 0, 'f', 2);
}
void TelaMovPedidosSemJanela::mostraCredito(Moeda disponivel)
{
    chamadas << QStringLiteral("credito:%1").arg(disponivel.paraDouble(), 0, 'f', 2);
}
void TelaMovPedidosSemJanela::habilitaVendedores(bool sim) { chamadas << QStringLiteral("vendedores:%1").arg(sim); }
void TelaMovPedidosSemJanela::mostraAviso(const QString& texto, int ms)
{
    chamadas << QStringLiteral("aviso:%1:%2").arg(texto).arg(ms);
}
void TelaMovPedidosSemJanela::focaPreco() { chamadas << QStringLiteral("preco"); }

} // namespace krav
