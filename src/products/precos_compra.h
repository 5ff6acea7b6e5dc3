#pragma once
// The "Preços" tab of the product registry: purchase prices of every
// product (Precos), the seven margins common to all (Margens) and the
// wholesale indexes (Indices). Free of widgets; the registry's window
// shows `tbPrecos` in a grid and forwards edits and keys here.

#include "data/dataset.h"
#include "products/precos_produto.h"

#include <array>

namespace krav {

class AbaPrecosCompra {
public:
    /// `produto` is the registry's cursor (the product being edited);
    /// `pendentes` the client prices that go with its post.
    AbaPrecosCompra(Table& produto, PrecosClientePendentes& pendentes, int fatModNf);

    Table tbPrecos;
    Table tbInd;

    /// The margins of Margens (the single row; made when missing).
    std::array<Moeda, 8> margens();
    /// A margin of the group changed: stored, and its column recomputed
    /// for every row.
    void mudaMargem(int k, Moeda valor);

    /// Showing the tab: the product's row made or refreshed with its name
    /// and brand, and the grid on it.
    void mostra();
    /// A purchase field of the current row changed: net price, margin
    /// prices, and the last cost of the row's product.
    void RecalculaPrecoCompra();
    /// F11 (wholesale) or F12 (retail) on margin column `k`.
    void teclaMargem(int k, bool varejo);
    /// PrecoVarejo changed: LISTA1 of the row's product, then the
    /// wholesale price by the row's index.
    void mudaVarejo();
    /// PrecoAtacado changed: LISTA2 of the row's product.
    void mudaAtacado();
    /// IndiceAtacado changed; false with "Índice não cadastrado!".
    bool mudaIndice();
    /// "Gravar" under the grid.
    void grava();

    /// The search boxes under the grid: 0 the code (primary index), 1 the
    /// description (index "DescrMarca"), 2 the brand ("MarcaDescr").
    /// Entering a box puts the grid in its order (only when another box
    /// was used last).
    void entraPesquisa(int caixa);
    /// Typing in a box: an integer code located; a description or brand
    /// prefix, ignoring case, the nearest row.
    bool pesquisa(int caixa, const QString& texto);
    /// The index box closed on `codigo` (above 0): the row's wholesale
    /// index, its price, the row posted.
    bool escolheIndice(int codigo);
    /// The index box's list, "Codigo; Indice".
    QList<QPair<int, QString>> listaIndices();

private:
    /// Writes `valor` into field `campo` of the row's product: the record
    /// being edited when it is its own, else that product's record, posted
    /// (its client price row follows at once).
    void gravaNoProduto(const QString& campo, Moeda valor, int lista);
    bool ehProdutoEditado();
    void editaLinha();

    int caixaPesquisa_ = 0;
    Table& produto_;
    PrecosClientePendentes& pendentes_;
    int fatModNf_;
};

} // namespace krav
