#pragma once
// The till's small item dialogs as configurations of the kept-values frame
// (invoicing/gravacao/dialogos_nota.h): "Descricao do Produto" and
// "Metragem Cubica", with the cubic-metre rules apart from the window.

#include <QString>
#include <optional>

namespace krav {

/// The item a cubic-metre entry works on.
struct MetragemCubica {
    double pecas = 0, espessura = 0, largura = 0, comprimento = 0;
    QString nome1, nome2;   ///< the product's names
    QString unidade;        ///< the product's `Unid_Pad`
    int fatModNf = 0;

    /// The description the dimensions give: "0,050x0,200x3,00 " + `Nome2`
    /// (installation 136: `Nome1`, a blank and the dimensions); all three
    /// dimensions 1: `Nome1`.
    QString descricao() const;
    /// Pieces × thickness × width × length.
    double quantidade() const;
    /// The second price choice is offered once the length is 1.
    bool ofereceOutroPreco() const { return comprimento == 1; }
};

/// "Metragem Cubica": the item's pieces (its quantity at first), the three
/// dimensions and the description, rebuilt as each dimension is left. The
/// quantity and description on OK; nothing on Cancel, or when a product
/// sold in "M3" was not priced per cubic metre (said).
struct ResultadoMetragem {
    double quantidade = 0;
    QString descricao;
};
std::optional<ResultadoMetragem> MostraMetragemCubica(MetragemCubica m);

/// "Descricao do Produto": the item's description to edit; the new text on
/// OK.
std::optional<QString> MostraDescricaoProduto(const QString& descricao);

} // namespace krav
