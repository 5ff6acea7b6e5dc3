/*
 * Turns six ready-made strings into a one-band report and shows it in the print preview. The band
 * is of the detail kind, which compoeRelatorio places once when there is no data set, and its
 * fixed texts already carry the values.
 */
#include "print/recibo_pagamento.h"

namespace krav {

RelatorioGrafico reciboPagamento(const DadosRecibo& d)
{
    FonteItem negrito;
    negrito.negrito = true;
    // Upper-cased once because the same string is both drawn and measured; measuring another form
    // would misplace the words that follow it.
    const QString declarante = d.declarante.toUpper();

    BandaRelatorio banda;
    banda.tipo = BandaRelatorio::Tipo::Detalhe;
    banda.altura = 220;
    banda.linhaNoTopo = true;
    banda.linhaNaBase = true;
    // Positions are relative to the band's corner. The rule at 24 has zero width, which prepara
    // stretches to the band's width.
    banda.itens = {
        ItemRelatorio::rotulo(2, 8,
                              QStringLiteral("RECIBO DE PAGAMENTO :") + QString(20, QLatin1Char(' '))
                                  + QStringLiteral("DATA : ") + d.dataPagamento,
                              negrito),
        ItemRelatorio::linha(0, 24, 0),
        ItemRelatorio::rotulo(2, 38, declarante, negrito),
        ItemRelatorio::rotulo(2 + larguraTexto(declarante, negrito) + 8, 38, QStringLiteral(" declaro(a) que ")),
        ItemRelatorio::memo(2, 50, 565, 220,
                            {QString(),
                             QStringLiteral("recebi de  '") + d.pagador.toUpper() + QStringLiteral("'")
                                 + QStringLiteral(" a quantia de ") + d.valor,
                             QString(),
                             QStringLiteral("referente ao documento '") + d.documento + QStringLiteral("'")
                                 + QStringLiteral(" com vencimento em ") + d.vencimento + QStringLiteral("."),
                             QString(), QString(),
                             QString(70, QLatin1Char(' ')) + QString(35, QLatin1Char('_')),
                             QString(88, QLatin1Char(' ')) + QStringLiteral("ASSINATURA") + QString(11, QLatin1Char(' ')),
                             QString(), QString()}),
    };

    RelatorioGrafico r;
    r.titulo = QStringLiteral("Recibo de Pagamento");
    r.bandas.push_back(std::move(banda));
    return r;
}

void ImprimeReciboPagamento(const QString& dataPagamento, const QString& pagador, const QString& declarante,
                            const QString& valor, const QString& vencimento, const QString& documento)
{
    // Filled by position: every field is a QString, so a different order would still compile and
    // swap the values silently.
    const RelatorioGrafico r =
        reciboPagamento({dataPagamento, pagador, declarante, valor, vencimento, documento});
    mostraRelatorio(compoeRelatorio(r), r.titulo);
}

} // namespace krav
