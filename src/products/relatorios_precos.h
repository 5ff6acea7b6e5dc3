#pragma once
// Two text listings of prices on the text-listing frame: the client prices
// of a range of clients, grouped by client, and the active products of a
// classification range with list price 1, last cost and their difference,
// the smallest difference first.

#include <QString>
#include <array>

namespace krav {

class Banco;
class MotorImpressao;

/// "OK" of the client price list: the two client codes as typed. A code
/// that is not a number is told to the user and nothing is printed. False
/// when nothing was printed.
bool ImprimeListaPrecoCliente(MotorImpressao& motor, Banco& b, const QString& clienteInicial, const QString& clienteFinal);
/// Its pages, on an engine already set up and open (no questions).
bool escreveListaPrecoCliente(MotorImpressao& motor, Banco& b, qint64 clienteInicial, qint64 clienteFinal);

/// "OK" of the price-versus-cost report: the five level codes of each bound
/// (levels 1..5 at [1]..[5]; a level left unchosen is "" in the bound).
bool ImprimeDiferencaPreco(MotorImpressao& motor, Banco& b, const std::array<QString, 6>& inicial,
                           const std::array<QString, 6>& final_);

} // namespace krav
