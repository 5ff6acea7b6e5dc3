#pragma once
// Order lines into the labour items of an invoice: the labour editor's
// pass of the open-order picker. Each line is prepared first: the editor's
// own inclusion gives the template (number, CFOP, parameter, month), one
// labour item is computed per size row (per grid row in "GRADE") and the
// order size rows are locked. Then one transaction writes the items and
// consumes the order balances. Labour carries no taxes of its own: every
// row is zeroed but the line's last, which gets the template's.

#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/pedidos/transferencia_nota.h"

#include <QList>

namespace krav {

class MaoDeObraItens;
class MovFaturaLogica;

class TransferenciaMaoDeObra {
public:
    TransferenciaMaoDeObra(MaoDeObraItens& editor, MovFaturaLogica& logica);

    /// The pass, line by line; in modes "ITEM" and "GRADE" a line skipped
    /// ends it.
    void executa(const PassagemPedido& p);

    /// Items written by the last pass, in their order.
    QList<int> itensGravados;

private:
    ResultadoLinhaPedido transfereLinha(const PassagemPedido& p, const LinhaPedido& linha);

    MaoDeObraItens& editor_;
    MovFaturaLogica& logica_;
};

} // namespace krav
