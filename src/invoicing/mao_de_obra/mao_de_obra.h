#pragma once
// "Mão de Obra" (TfoMaodeObra): one labour line of a sale without labour
// items of its own. The values live in the dialog's holder, not in a table:
// the invoice save and the till's finish read them after it closed.

#include "core/moeda.h"
#include "invoicing/gravacao/dialogos_nota.h"

#include <functional>
#include <optional>

namespace krav {

/// The line's total as held while typing: quantity x price to four decimals.
Moeda totalLinhaMaoDeObra(double quantidade, Moeda precoUnitario);

class LinhaMaoDeObra {
public:
    /// `produto` finds a product's name and unit by its code in the current
    /// branch (none when missing).
    struct Produto {
        QString nome, unidade;
    };
    explicit LinhaMaoDeObra(std::function<std::optional<Produto>(int codigo)> produto);

    /// Shows the dialog; "OK" keeps the line with its total rounded to
    /// cents, closing otherwise leaves a total of 0.
    bool mostra();

    // ---- what the caller reads afterwards ------------------------------------
    double QuantidadeLinha = 0;
    Moeda PrecoUnitarioLinha;
    Moeda TotalLinha;
    QString codReduz() const { return dialogo.valor(QStringLiteral("edCodReduz")); }
    QString descricao() const { return dialogo.valor(QStringLiteral("edDescricao")); }
    QString descricao2() const { return dialogo.valor(QStringLiteral("edDescricao2")); }
    QString unidade() const { return dialogo.valor(QStringLiteral("edUnidade")); }

    DialogoValores dialogo;

private:
    bool leValores(bool avisa);
    std::function<std::optional<Produto>(int)> produto_;
};

/// The line dialog looking products up in the company's `Estproma`.
std::function<std::optional<LinhaMaoDeObra::Produto>(int)> produtoMaoDeObraDoBanco();

} // namespace krav
