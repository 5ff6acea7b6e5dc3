#pragma once
// The payment receipt: one band on the graphic report frame, shown in the
// preview from which the user prints it. The caller decides who declares
// and who pays, and formats every value.

#include "print/relatorio_grafico.h"

#include <QString>

namespace krav {

struct DadosRecibo {
    QString dataPagamento;
    QString pagador;
    QString declarante;
    QString valor;  ///< the amount as currency text
    QString vencimento;
    QString documento;
};

/// The receipt's report (one band 220 units high, framed top and bottom).
RelatorioGrafico reciboPagamento(const DadosRecibo& d);

/// Builds the receipt and previews it; returns when the preview closes.
void ImprimeReciboPagamento(const QString& dataPagamento, const QString& pagador, const QString& declarante,
                            const QString& valor, const QString& vencimento, const QString& documento);

} // namespace krav
