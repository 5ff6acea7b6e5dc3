#pragma once
// The order list's commands: "Incluir", "Alterar", "Consultar", "Excluir"
// and "Listar", without a window. They work on the order module's shared
// cursors and on the screen's logic (MovPedidosLogica), whose state they
// set; the dialogs they open are hooks the window fills (the tests put
// their own).
//
// Numbers: a sales order's number is taken from the branch's `PEDIDCFG`
// row at once (locked, raised and posted in one short write); it goes back
// only by compare-and-decrement under the row's lock, so a number another
// station took after it is never given twice. A purchase order's
// `COMPRCFG` row stays locked (a record lock, never a transaction) while
// the inclusion dialog is open and is posted with the new header.

#include "core/moeda.h"
#include "data/dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class Banco;
class MovPedidosLogica;
class TDMMovPed;
class TelaMovPedidos;

/// Installations the toolbar treats apart.
namespace instalacoes {
/// An expired credit date or an open balance above the limit may be
/// overridden with password 139.
inline const QList<int> CreditoVencidoComSenha = {102, 147, 180, 188, 280};
inline bool creditoVencidoComSenha(int i) { return CreditoVencidoComSenha.contains(i); }
inline const QList<int> SaldoAcimaComSenha = {102, 129, 147, 180, 188, 280};
inline bool saldoAcimaComSenha(int i) { return SaldoAcimaComSenha.contains(i); }
/// A typed sales number above the counter raises it.
inline const QList<int> NumeroDigitadoSobeContador = {0,  5,  10, 73,  75,  81,  82,  83,  85,
                                                      87, 92, 99, 115, 126, 129, 166, 185, 304};
inline bool numeroDigitadoSobeContador(int i) { return NumeroDigitadoSobeContador.contains(i); }
/// The client's debit balance is shown before the order starts.
inline const QList<int> SaldoDevedorNaInclusao = {73, 83, 221, 304};
inline bool saldoDevedorNaInclusao(int i) { return SaldoDevedorNaInclusao.contains(i); }
/// The open voucher orders count in the client's open balance.
inline bool valesNoSaldo(int i) { return i == 10 || i == 121 || i == 126; }
} // namespace instalacoes

/// The seller and client chosen for the next order (0: none).
struct EscolhasPedido {
    int VendedorEscolhido = 0;
    int ClienteEscolhido = 0;
};
EscolhasPedido& escolhasPedido();

/// What the inclusion dialog gives back on OK.
struct EscolhaInclusaoPedido {
    int numero = 0;  ///< the number in its box (possibly replaced)
    int cliente = 0; ///< the client (or supplier) chosen
};

class BarraPedidos {
public:
    BarraPedidos(MovPedidosLogica& logica, TelaMovPedidos& tela, TDMMovPed& dm);

    // ---- dialogs and services (defaults: the program's own) --------------------
    /// The inclusion dialog over the proposed number and its caption;
    /// nothing on Cancel.
    std::function<std::optional<EscolhaInclusaoPedido>(int numero, const QString& titulo)> dialogoInclusao;
    /// The client's debit balance dialog (installations 73, 83, 221, 304).
    std::function<void(int cliente)> saldoDevedorCliente;
    /// The walk-in consumer's data dialog, over the new header.
    std::function<void()> dadosConsumidor;
    /// The order types the type box offers.
    std::function<QStringList()> tiposPedido;
    /// The client's open receivables and overdue days; nothing on a read
    /// error, which stops the check.
    std::function<std::optional<Moeda>(int cliente)> saldoLimiteCredito;
    std::function<std::optional<int>(int cliente, const QString& modo)> diasAtraso;
    /// Prints the list ("Relatório de pedidos/ordem de compra").
    std::function<void()> imprimeLista;
    /// The header's nature-of-operation exit handler.
    std::function<void()> naturezaSaida;
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    // ---- commands -------------------------------------------------------------------
    /// "Incluir": true when a new order stands open in the header.
    bool BotaoIncluirClick();
    /// "Alterar" / "Consultar": true when the order stands open.
    bool BotaoAlterarClick();
    bool BotaoConsultarClick();
    /// "Excluir": true when the order was deleted.
    bool BotaoExcluirClick();
    /// "Listar": true when the list was printed.
    bool BotaoListarClick();

    /// The list row's order value shown beside "Valor Pedido" (after "Excluir").
    std::optional<Moeda> ValorPedidoLista;
    /// Shows the value beside "Valor Pedido" (nothing: hides both).
    std::function<void(const std::optional<Moeda>&)> mostraValorPedido;
    /// The invoices that billed the open order (items joined with their
    /// headers), opened by "Alterar".
    Query qrNotai;

    /// Gives a sales number back: `UltPedido` of the branch lowered by one
    /// under the row's lock only while it still equals `numero`; true when
    /// lowered.
    bool DevolveNumeroPedido(int numero);
    /// The order value of the list's order (items less their discounts).
    static Moeda ValorItensPedido(Banco& b, int filial, const QString& sistema, int numero, int cliente);

private:
    MovPedidosLogica& l_;
    TelaMovPedidos& tela_;
    TDMMovPed& dm_;
    std::optional<int> tomaNumeroVenda();
    bool checaCredito(Table& cliente, bool inclusao);
    bool autoriza(int senha);
    void marco(const char* nome) const;
    bool abre(const QString& acao);
};

} // namespace krav
