#pragma once
// Every rounding of the program goes through here: ArredondaAbnt (half-up,
// or half-to-even while the working context's RegraArredondamento reads
// "ABNT 5891"), Round (half-to-even, always) and Trunc (toward zero).
// Values beyond a routine's working range throw ErroFaixa.

#include "core/moeda.h"

#include <QString>
#include <functional>

namespace krav {

enum class ModoArredondamento {
    MeioParaCima, ///< ties away from zero (on the magnitude)
    MeioParaPar,  ///< ABNT NBR 5891: ties to an even last digit
};

/// The text of RegraArredondamento that selects the ABNT rule.
inline constexpr char16_t RegraAbnt5891[] = u"ABNT 5891";

/// "ABNT 5891" selects MeioParaPar; any other text, empty included, MeioParaCima.
ModoArredondamento modoDaRegra(const QString& regra);

/// Where ArredondaAbnt without a rule reads RegraArredondamento (the working
/// context installs it at start-up). Unset, or set to an empty function, the
/// rule reads as empty: half-up.
void defineLeitorRegraArredondamento(std::function<QString()> leitor);
/// The rule text as the installed reader gives it now.
QString regraArredondamentoAtual();

/// `valor` rounded to `casas` decimals (1..6; any other count rounds to a
/// whole number). Only the first two dropped digits decide, after the value
/// is taken to four digits beyond the kept ones; negatives round on their
/// magnitude. Throws ErroFaixa when |valor| * 10^casas * 10^4 reaches 2^63,
/// and for NaN or infinities.
double ArredondaAbnt(int casas, double valor, ModoArredondamento modo);
/// The same under the rule currently in force.
double ArredondaAbnt(int casas, double valor);

/// The same rounding on an exact amount (no range limit below Moeda's own):
/// four or more decimals leave it unchanged.
Moeda ArredondaAbnt(int casas, Moeda valor, ModoArredondamento modo);
Moeda ArredondaAbnt(int casas, Moeda valor);

/// Nearest whole number, ties to even (2.5 -> 2, 3.5 -> 4).
qint64 Round(double valor);
qint64 Round(Moeda valor);
/// Whole part, toward zero.
qint64 Trunc(double valor);
qint64 Trunc(Moeda valor);

} // namespace krav
