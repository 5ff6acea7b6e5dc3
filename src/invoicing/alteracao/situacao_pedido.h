#pragma once
// The situation of the orders an invoice delivers: after the items' save
// changed the delivered quantities, each order the document names gets the
// situation its items give (open "2", closed "3", in production "4"; the
// rule is `SituacaoPedido`, shared with the correction run). The invoice
// save asks for the order headers' locks while it prepares and writes the
// situations inside its transaction, once per distinct order.

#include "invoicing/gravacao/gravacao_nota.h"

#include <QString>
#include <vector>

namespace krav {

class Banco;

struct PedidoDocumento {
    int filial = 0;
    QString sistema; ///< "0" sales, "1" purchases
    int numero = 0;
    int cliente = 0;
    bool operator==(const PedidoDocumento&) const = default;
    /// The header's key as the record locks write it.
    QString textoChave() const;
};

/// The distinct orders the items of a document name: "0" for an item whose
/// nature is above 5000, "1" below; an item of nature 5000 names none.
std::vector<PedidoDocumento> pedidosDoDocumento(Banco& b, const ChaveDocumento& k);

/// Recomputes the situation of one order from its items (one aggregate
/// query, summed in whole ten-thousandths) and writes it. Inside the
/// caller's transaction when there is one. Returns the situation, empty
/// when the order does not exist.
QString AtualizaSituacaoPedido(Banco& b, const PedidoDocumento& p, int fatModNf);

/// The save's step: the order headers locked while preparing (a refused
/// lock asks again or leaves that order's situation alone), the situations
/// written in the transaction, the locks given back after it.
EtapaGravacao etapaSituacaoPedidos();

} // namespace krav
