#pragma once
// The till's coupon closing on the station's fiscal printer: the payment,
// the customer and message, the card receipt, the delivery or additional
// receipt and, for EPSON, the coupon mirror, in each model's sequence of
// calls. The figures come from the sale's header and the closing screen;
// the questions go through the dialogs service.

#include "core/fechamento_cupom.h"

#include <QString>
#include <functional>

namespace krav {

struct BibliotecasEcf;

struct FechamentoCaixa {
    /// Number, client, installation, branch city, `Vlr_Nota`, seller,
    /// the due-date line (`textoParcelas`), the closing screen's recipient
    /// boxes and the mirror's items.
    FechamentoCupom cupom;
    QString fone;               ///< the closing screen's phone box
    QString forma;              ///< the payment form chosen; empty: "Dinheiro"
    int posicaoForma = 0;       ///< its place in the screen's list (0 = first)
    Moeda valorRecebido;        ///< what the client handed (SCHALTER30's payment)
    Moeda diferencaTef;         ///< card difference added to the paid value
    Moeda valorValeDinheiro, valorTicketVenda;  ///< installation 150 on SWEDA
    bool imprimeEspelho = false;  ///< the entry screen's "Imprimir Espelho da N.F."
    QString statusCup;          ///< the header's `StatusCUP`
    bool viaTs = false;         ///< SWEDA through the terminal-server library
    int handleSweda = 0;
    /// The card receipt due ("REL"): runs it and answers the new `StatusCUP`.
    std::function<QString()> comprovanteTef;
    /// The consumer name of the walk-in dialog (Daruma's delivery receipt).
    QString nomeConsumidor;
};

/// Closes the till's coupon on the printer of `modelo`. False when the
/// printer was off or in error (every later call of the model skipped):
/// the caller undoes the sale. Models that close nothing here answer true.
bool FechaCupomCaixa(const QString& modelo, BibliotecasEcf& bibliotecas, FechamentoCaixa& f);

/// The lines of the EPSON coupon mirror for `coo` (its counter), as printed.
QStringList LinhasEspelhoCupom(const FechamentoCaixa& f, const QString& coo);

/// Attempts of a refused Daruma or BEMAFI32 closing call before the
/// operator is asked whether to go on.
inline constexpr int kTentativasFechamento = 3;

} // namespace krav
