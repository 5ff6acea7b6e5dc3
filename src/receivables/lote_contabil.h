#pragma once
// The accounting lot of a document split into receivables: a debit on the
// client and a credit on the sale's account for the cash part, the term
// part and the labour part, under the document's key in the day's invoice
// lot. Built as rows the invoice save writes in its transaction.

#include "core/moeda.h"
#include "invoicing/gravacao/desdobramento_nota.h"

#include <QDate>
#include <array>
#include <optional>

namespace krav {

struct EntradaLoteContabil {
    int filial = 0;
    int cliente = 0;
    int numNota = 0;
    int tipoNota = 0;
    QDate entrada;
    QDate hoje;
    /// "Conta a vista", "Conta a prazo", "Conta M. obra"; 0 when empty.
    std::array<int, 3> contas{};
    std::optional<int> negocio;  ///< "Cod. Negócio" when chosen
};

/// The lot of one split: pairs for cash, term and labour, each amount that
/// is not 0.
LoteContabilPlano loteContabilNota(const EntradaLoteContabil& e, Moeda maoDeObra, Moeda aPrazo, Moeda aVista);

} // namespace krav
