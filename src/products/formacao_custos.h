#pragma once
// What the price-formation prints read of one price row: the components of
// its sheet or formula with their costs, the raw-material and services
// cost, loss and index, the suggestion the save stored and the sale price.
// The text sheet and the totals report read it alike; they differ only in
// the installations that fall back on the product's last cost and in the
// services split, which only the text sheet makes.

#include "core/moeda.h"
#include "products/precos_cliente.h"

#include <optional>
#include <vector>

namespace krav {

class Banco;

enum class ImpressaoFormacao { Texto, Totais };

struct ItemCustoFormacao {
    int codigo = 0;
    QString nome, referencia, unidade, nivel1;
    Moeda ultimoCusto, quantidade, custo;
};

struct CustosFormacao {
    LinhaPrecoCliente linha;
    ProdutoPreco produto;
    std::optional<FormulaPreco> formula;
    std::optional<FichaPreco> ficha;
    std::vector<ItemCustoFormacao> itens;
    Moeda custo, servicos, perda, indice, sugerido, diferenca;
    bool familiaFicha = false, familiaFormula = false;
    bool porLitro = false; ///< 280's litre cost (text sheet only)
    Moeda densidade;
    Moeda venda;    ///< the row's price (x pieces per plate for 172)
    Moeda material; ///< the raw-material value (x pieces, or the litre cost)
};

CustosFormacao LeCustosFormacao(Banco& b, int fatModNf, const ChavePreco& k, ImpressaoFormacao impressao);

} // namespace krav
