#pragma once
// "Informa Variação": before the finish of installations 132 and 277 the
// operator turns the sale's total into a final total, lower (a discount) or
// higher (a surcharge). The header's discount is the result: positive for a
// discount, negative for a surcharge.

#include "core/moeda.h"

#include <optional>

namespace krav {

/// The dialog's rules over its three values.
class VariacaoVenda {
public:
    /// `base`: the items' total; `descontoAnterior`: the header's discount
    /// when the dialog opened (given back by Cancelar).
    VariacaoVenda(Moeda base, Moeda descontoAnterior);

    Moeda base() const { return base_; }
    Moeda totalComVariacao;  ///< "Total com Variação"
    Moeda variacao;          ///< "Valor da Variação"
    bool acrescimo() const { return acrescimo_; }

    /// Leaving "Total com Variação": false keeps the focus there (0, or a
    /// total on the wrong side of the sale's); else the variation follows.
    bool saiTotalComVariacao();
    /// Leaving "Valor da Variação": false keeps the focus there (a variation
    /// not below the sale's total); else the total with variation follows.
    bool saiVariacao();
    /// "Desconto" or "Acréscimo": both values start again at 0.
    void trocaTipo(bool acrescimo);
    /// OK: the header's discount (a surcharge negative).
    Moeda confirma() const { return acrescimo_ ? Moeda() - variacao : variacao; }
    /// Cancelar: the discount the header had.
    Moeda cancela() const { return anterior_; }

private:
    Moeda base_, anterior_;
    bool acrescimo_ = false;
};

/// Shows "Informa Variação" (through the dialogs service); the header's new
/// discount on OK, nothing on Cancelar.
std::optional<Moeda> MostraVariacaoVenda(Moeda base, Moeda descontoAnterior);

} // namespace krav
