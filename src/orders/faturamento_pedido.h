#pragma once
// "Faturar" of the order list: the open balance of the order becomes a new
// invoice, handed to the invoice screen's save.
//
// Every check, password, question and the layout chooser come first; then
// the number is taken; then one transaction writes the header, its
// observation lines, one item per open order item (the tax engine run once
// per group of items sharing a `Sequencia`), the order items' deliveries
// and the products' last sale, or nothing. A refusal after the number
// gives it back while it is still the last one. The save of the invoice
// screen then totals, posts stock and receivables, prints and sets the
// order's situation.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace krav {

class MovPedidosLogica;
class TDMMovPed;
class TelaMovPedidos;

/// Installations that show the invoice layout chooser before numbering.
bool escolheLeiauteAoFaturar(int instalacao);

class FaturamentoPedido {
public:
    FaturamentoPedido(MovPedidosLogica& logica, TelaMovPedidos& tela, TDMMovPed& dm);

    // ---- services (defaults: the program's own) ---------------------------------
    /// The layout chooser: the entry chosen (0 "UNICA", 1 "CONSUMIDOR"),
    /// nothing on Cancel.
    std::function<std::optional<int>()> escolheNota;
    std::function<std::optional<Moeda>(int cliente)> saldoLimiteCredito;
    std::function<std::optional<int>(int cliente, const QString& modo)> diasAtraso;
    /// The month's balance of a product and size in a deposit (0: all).
    std::function<Moeda(int produto, const QString& tamanho, int deposito)> saldoEstoque;
    /// The item tax engine and the cost stamp on the current invoice item.
    std::function<void()> calculaImpostosItem;
    std::function<void()> custoItemNota;
    /// The client's price of a product into the current invoice item
    /// (installations 30 to 32, for items the order left without a price).
    std::function<bool(int cliente, int produto)> precoClienteProduto;
    /// The invoice screen's save of the current invoice header (in edit);
    /// true when it was saved.
    std::function<bool()> gravaNota;
    /// The progress window's bar (1..4), position and maximum (-1 kept);
    /// `fim` closes it.
    std::function<void(int barra, int posicao, int maximo)> progresso;
    std::function<void()> fimProgresso;
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    /// "Faturar": true when an invoice was written (saved or left included).
    bool BotaoFaturarClick();
    /// The invoice written by the last run (0: none).
    int NumeroNota = 0;
    int TipoNota = 1;
    /// The working values handed to the save.
    int MaxItensNota = 0;
    int EnderecoEntregaPedido = 0;

private:
    MovPedidosLogica& l_;
    TelaMovPedidos& tela_;
    TDMMovPed& dm_;
    bool autoriza(int senha);
    void marco(const char* nome) const;
};

} // namespace krav
