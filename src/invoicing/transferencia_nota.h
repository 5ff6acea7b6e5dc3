#pragma once
// Order lines into the invoice: one pass of the open-order picker. Each
// line is prepared first (checks, passwords, the template item opened by
// the screen's own inclusion and valued by the tax engine, every invoice
// row computed, the order size rows, product and client price locked) and
// then written in one transaction: the items, their observations, the
// order balances, the product's last sale, the client price and the order
// type. A check refused or a lock given up skips the line and writes none
// of it; the header's fields wait on the header in edit for the save.

#include "core/moeda.h"
#include "invoicing/escolha_pedidos.h"

#include <QStringList>
#include <functional>

namespace krav {

class MovFaturaLogica;

/// True only while the transfer opens its template item: the screen's
/// product-code entry does nothing meanwhile.
bool& IncluindoItemPedido();

/// What one line of a pass came to.
enum class ResultadoLinhaPedido { Gravada, Pulada, Falhou };

class TransferenciaPedido {
public:
    explicit TransferenciaPedido(MovFaturaLogica& logica);

    /// The pass, line by line; in modes "ITEM" and "GRADE" a line skipped
    /// ends it.
    void executa(const PassagemPedido& p);

    /// Items written by the last pass, in their order (`Num_Item`).
    QList<int> itensGravados;
    /// Their ICMS bases and IPI, what the client's credit is charged.
    Moeda valorGravado;

    /// "LancaItTamanhoSemAgrValor", read when the screen is created.
    bool lancaTamanhoSemAgregarValor = false;

private:
    ResultadoLinhaPedido transfereLinha(const PassagemPedido& p, const LinhaPedido& linha);
    void observacoesDoPedido(const PassagemPedido& p);

    MovFaturaLogica& logica_;
};

} // namespace krav
