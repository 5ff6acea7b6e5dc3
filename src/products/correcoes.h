#pragma once
// Correction runs: stored values recomputed from the data they derive from
// (processing-lot balances, clients' municipality codes, order
// situations). Each commits in batches and only rewrites what changed, so
// a run that stopped is mended by running it again.

#include "core/moeda.h"

#include <QString>
#include <functional>

namespace krav {

class Banco;

using AndamentoCorrecao = std::function<void(qint64 feitos, qint64 total)>;

/// The situation of a sales order from its items: "2" open, "3" closed,
/// "4" in production. `restante` = sum of quantity - (delivered +
/// cancelled), `produzido` = sum of the production quantity.
QString SituacaoPedido(Moeda restante, Moeda produzido, int fatModNf);

/// Every sales order (purchase orders, system "1", are left alone) gets the
/// situation of its items. Returns the orders rewritten.
qint64 CorrigeSituacaoPedidos(Banco& b, int fatModNf, const AndamentoCorrecao& andamento = {}, int lote = 1000);

/// Upper case of the letters a to z only: accented letters keep their
/// case, as the municipality table was always matched.
QString MaiusculasAZ(const QString& s);

/// The municipality codes of the main and delivery addresses of every
/// client, from the state and city names. Each row is written under its
/// record lock: a client another station holds is skipped (counted in
/// `clientesRecusados`). Returns the codes rewritten.
qint64 AtualizaCodigosMunicipio(Banco& b, const AndamentoCorrecao& andamento = {}, int lote = 1000,
                                qint64* clientesRecusados = nullptr);

/// The open balance and product of each processing origin of `filial`:
/// the entry item's quantity less the quantities of its returns. Returns
/// the origins rewritten.
qint64 AtualizaSaldosBeneficiamento(Banco& b, int filial, const AndamentoCorrecao& andamento = {}, int lote = 1000);

} // namespace krav
