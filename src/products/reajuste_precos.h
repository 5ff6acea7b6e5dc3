#pragma once
// Raising or lowering by one percentage the list price 1 and every client
// price of the products of one level-4 classification, in one branch.

#include "core/moeda.h"

#include <QString>
#include <functional>

namespace krav {

class Banco;

/// `valor` x (1 + percentual / 100), to four decimals.
Moeda PrecoReajustado(Moeda valor, Moeda percentual);

/// Adjusts the products of `nivel4` and their client prices (all clients,
/// all formulas) in one transaction: a run that fails leaves nothing
/// adjusted, so running it again never adjusts a row twice. Returns the
/// number of products; `andamento` hears each product done.
int ReajustaPrecosNivel4(Banco& b, int filial, const QString& nivel4, Moeda percentual,
                         const std::function<void(int feitos, int total)>& andamento = {});

} // namespace krav

namespace krav {

/// "OK" of the adjustment screen: asks, and with a percentage other than
/// 0 adjusts the current branch. True when the screen closes.
bool ConfirmaReajuste(const QString& nivel4, Moeda percentual,
                      const std::function<void(int feitos, int total)>& andamento = {});

} // namespace krav
