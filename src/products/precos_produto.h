#pragma once
// The product's sale prices and the purchase-price grid, free of widgets.
// Every amount is the four-decimal fixed point (Moeda) at every step;
// "rounded" is ArredondaAbnt, "cut to cents" truncates toward zero.
//
// The rules work on a plain copy of the price fields (PrecosProduto) and
// say which of lists 1 to 10 they wrote, so the screen writes back only
// those and the client price rows follow what changed.

#include "core/moeda.h"

#include <QList>
#include <QMap>
#include <array>

namespace krav {

class Banco;
class Table;

/// The price fields of one product the rules read and write.
struct PrecosProduto {
    std::array<Moeda, 11> lista{}; ///< LISTA1..LISTA10 at [1]..[10]
    Moeda ultimoCusto;             ///< ULTIMOCUST
    Moeda custoIntermediario;      ///< CustoIntermediario
    Moeda ct;                      ///< CT: price per kilogram
    Moeda densidade;               ///< Densidade: price factor

    static PrecosProduto doRegistro(Table& produto);
    /// Writes lists `listas` back into the row (which must be editing).
    void gravaListas(Table& produto, const QList<int>& listas) const;
};

/// The lists a rule wrote (numbers 1 to 10).
using ListasAlteradas = QList<int>;

/// Leaving "Lista 1" of the price-list tab: lists 2 to 6 from the branch's
/// percentages (`percentual[n]`, n = 2..6; zero leaves that list alone),
/// then the sale-price rule.
ListasAlteradas ListasDerivadas(PrecosProduto& p, const std::array<Moeda, 7>& percentual, int fatModNf);
/// Leaving "Preço venda": the margin LISTA6 from LISTA1.
ListasAlteradas RegraPrecoVenda(PrecosProduto& p, int fatModNf);
/// Leaving "Mark up" or "Custo": LISTA1 (and 2 to 4 for 81) from the markup.
ListasAlteradas RegraMarkup(PrecosProduto& p, int fatModNf);
/// Leaving "Mark Up 2" (or "Ultimo Custo"): LISTA2 from LISTA7.
ListasAlteradas RegraMarkup2(PrecosProduto& p, int fatModNf);
/// Leaving "Preço Venda 2": LISTA7 from LISTA2.
ListasAlteradas RegraPrecoVenda2(PrecosProduto& p, int fatModNf);
/// Leaving "Ultimo Custo": the markup rule, then the second pair.
ListasAlteradas RegraUltimoCusto(PrecosProduto& p, int fatModNf);
/// Leaving "Pr.KG" or "Fator preço": LISTA2 = CT x Densidade.
ListasAlteradas RegraPrecoPorQuilo(PrecosProduto& p, int fatModNf);

// ---- client price rows ----------------------------------------------------------

/// The last value written into each of lists 1 to 6 of the product being
/// edited. They reach the client price table with the product's own post
/// (in its transaction), and are dropped when the edit is cancelled.
class PrecosClientePendentes {
public:
    /// Remembers a written list when the installation keeps client prices.
    void registra(int lista, Moeda valor, int fatModNf);
    void registra(const PrecosProduto& p, const ListasAlteradas& listas, int fatModNf);
    bool vazio() const { return valores_.isEmpty(); }
    Moeda valor(int lista) const { return valores_.value(lista); }
    void descarta() { valores_.clear(); }
    /// One UPDATE per list remembered, then forgets them.
    void grava(Banco& b, int filial, int codReduz);

private:
    QMap<int, Moeda> valores_;
};

/// "UPDATE PRECOCLI SET PRECO" for the rows of one product and list.
void AtualizaPrecoClienteLista(Banco& b, int filial, int codReduz, int lista, Moeda preco);

// ---- the purchase-price grid ----------------------------------------------------

/// The purchase-price fields of one Precos row.
struct LinhaPrecoCompra {
    Moeda precoCompra, descPer, descVlr, acrePer, acrePer2, acrePer3, acreVlr1, acreVlr2;
    Moeda precoCompraLiq;
    std::array<Moeda, 8> margem{}; ///< Margem1..Margem7 at [1]..[7]
};

/// Net purchase price and the seven margin prices (each the net price
/// divided by the common margin, cut to cents; a zero margin gives 0).
void RecalculaPrecoCompra(LinhaPrecoCompra& l, const std::array<Moeda, 8>& margens);

/// Recomputes column `k` (1..7) of every Precos row from a changed common
/// margin, as the installation's formula says; a zero divisor gives 0.
void AtualizaColunaMargem(Banco& b, int k, Moeda margem, int fatModNf);

} // namespace krav
