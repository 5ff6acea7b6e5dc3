#pragma once
// "Cálculo dos impostos": the buyer's retentions on service values (MP 135
// contributions, income tax, social security) confirmed or corrected while
// the document is saved, and the two percentages of the header's extension.

#include "core/moeda.h"
#include "invoicing/gravacao/dialogos_nota.h"

#include <optional>

namespace krav {

/// A plain box of the values frame.
CampoValores caixaValores(const QString& nome, const char* rotulo, int maximo = 0, bool somenteLeitura = false,
                          bool visivel = true);
/// The number typed in a box, 0 when blank; none when it is not a number,
/// the conversion's message shown first when `avisa`.
std::optional<double> numeroDaCaixa(const DialogoValores& d, const QString& campo, bool avisa = true);

struct ValoresRetencao {
    Moeda mp135;            ///< `ValorRetencaoMP135`
    double irrf = 0;        ///< `ValorRetencaoIrrf`
    double inss = 0;        ///< `ValorRetencaoInss`
    double percMP135 = 0;   ///< the extension's `PercMP135`
    double percIrrf = 0;    ///< the extension's `PercIRRF`
};

/// The dialog `TfoCalcMP135`. The values come back only by "Continuar"
/// (MP 135 to four decimals); the percentages are kept however it closes,
/// as they are typed on the extension row itself.
class CalculoRetencoes {
public:
    CalculoRetencoes();
    bool mostra(ValoresRetencao& v);
    DialogoValores dialogo;
};

} // namespace krav
