#pragma once
// The inclusion dialog's rules without a window: which clients it lists,
// the checks of its OK in their order, the seller choice and the walk-in
// consumer's data.

#include <QString>
#include <QVariantList>
#include <functional>

namespace krav {

class Banco;
class Table;

/// The client list's condition with its bound values.
struct FiltroClientesPedido {
    QString condicao;
    QVariantList valores;
};

/// Active clients of the branch; with one seller per client (sales orders)
/// only the chosen seller's clients and those without one, unless the user
/// may issue orders for any seller (`independe`).
FiltroClientesPedido FiltroClientesInclusao(int filial, bool vendedorUnicoPorCliente, bool venda, int vendedorEscolhido,
                                            bool independe);

/// The number box is locked on these installations.
bool numeroPedidoTravado(int instalacao);

/// The OK of the inclusion dialog over the client row it stands on.
class IncluirPedidoLogica {
public:
    explicit IncluirPedidoLogica(Banco& b) : b_(b) {}

    std::function<bool(int)> autorizaSenha;
    /// Where the focus goes when a check refuses (empty: nowhere).
    std::function<void()> focaNumero, focaGrade;

    /// Runs the checks in order; true: the dialog closes with OK.
    /// `numero` is the number box's text, replaced when the order takes
    /// the seller's own numbering.
    bool OkClick(Table& cliente, QString& numero);

private:
    Banco& b_;
    int numeroDoVendedor_ = 0; ///< the seller's number taken in this opening
};

/// "Confirmar" of the seller dialog: false (and the message) without a
/// seller; sets the chosen seller and client (0 none).
bool ConfirmaEscolhaVendedor(int vendedor, int cliente);
/// "Cancelar" of the seller dialog.
void CancelaEscolhaVendedor();

/// The walk-in consumer's data row of the current order header, entered
/// afresh: an earlier row is locked and deleted and a new one appended
/// with the order's key. False when the earlier row is held.
bool PreparaDadosConsumidor(Table& dados, Table& cabecalho);
/// OK of the consumer data: installations 10 and 126 need the CPF; the
/// row posted. False: the dialog stays open.
bool GravaDadosConsumidor(Table& dados, int instalacao);

} // namespace krav
