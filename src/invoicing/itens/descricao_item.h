#pragma once
// The item description of the installations that print more than the
// product's name (formula, colour, reference, the client's note number):
// one rule per installation or branch, first match wins.

#include <QString>
#include <optional>

namespace krav {

/// What the description is made of.
struct DadosDescricaoItem {
    int fatModNf = 0;
    QString nomeFilial;   ///< the branch's name
    QString complNatOp;   ///< the header's nature complement
    int numItem = 0;
    QString descricao;    ///< the item's description now
    QString ordCompCli, formula;
    QString nome1, nome2, nivel1, nivel2, referencia; ///< the product
    /// Colour of the formula of the product (branch, product, formula).
    std::optional<QString> corFormulaProduto;
    /// Colour of the branch's formula (branch, formula).
    std::optional<QString> corFormulaFilial;
    /// Formula of the order line the picker brings in; empty otherwise.
    QString formulaPedido;
    bool somaReferencia = false; ///< "SomaRefItemNfFat"
};

struct DescricaoComposta {
    QString descricao;
    bool pesquisaRecebe = false; ///< the item panel's search box shows it too
};

/// The description the installation composes; none when it keeps the
/// item's description as it is.
std::optional<DescricaoComposta> compoeDescricaoItem(const DadosDescricaoItem& d);

/// Whether an installation or branch composes descriptions at all, so the
/// screen reads the product and formulas only then.
bool compoeDescricao(int fatModNf, const QString& nomeFilial);

} // namespace krav
