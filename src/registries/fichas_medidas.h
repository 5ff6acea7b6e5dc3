#pragma once
// The production sheets of a client's clothing measures (jacket and
// trousers), one page each for the current measures record, on the
// graphic report frame. The measures screen previews them.

#include "print/relatorio_grafico.h"

#include <QString>

namespace krav {

class DataSet;

enum class PecaFicha { Jaqueta, Calca };

struct DadosFicha {
    QString cliente;   ///< code + " - " + name
    QString vendedor;  ///< code + " - " + the seller's name
};

/// The sheet for the current record of `medidas` (a `Clifor_MedidasConfec` row).
RelatorioGrafico fichaMedidas(PecaFicha peca, DataSet& medidas, const DadosFicha& dados);

/// Previews the sheet; returns when the preview closes.
void ImprimeFichaMedidas(PecaFicha peca, DataSet& medidas, const DadosFicha& dados);

} // namespace krav
