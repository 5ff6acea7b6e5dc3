#pragma once
// "Baixa de Valor Recebido": the settlement of an at-sight receivable of a
// till sale, chosen before anything is written (cash operator, history,
// payment form; installation 51 splits the amount over up to three forms
// and asks password 38). The rows are written with the receivable, so a
// cancelled dialog leaves the receivable open and nothing settled.

#include "core/moeda.h"
#include "pos/duplicatas_cupom.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace krav {

class Banco;

/// What the dialog was given: the operator, history and up to three
/// (form, value) pairs (one for the plain dialog, its value the
/// receivable's); `haFormas`: the payment-form table has rows.
struct EscolhaBaixaEntrada {
    int codCaixa = 0, codHisto = 0;
    std::vector<BaixaEntradaCupom::Parte> partes;
    bool haFormas = true;
};

/// The dialog's checks in their order: the refusal's message, or the
/// settlement. `total` is the amount to settle; `dividida` the split
/// dialog of installation 51 (values must close with the total).
std::variant<QString, BaixaEntradaCupom> ConfereBaixaEntrada(const EscolhaBaixaEntrada& e, Moeda total, bool dividida);

/// The dialog on `linha` (the plain one, or the split one for 51 with
/// password 38); nothing when it was left.
std::optional<BaixaEntradaCupom> MostraBaixaEntrada(Banco& b, const LinhaDuplicataCupom& linha, int fatModNf);

} // namespace krav
