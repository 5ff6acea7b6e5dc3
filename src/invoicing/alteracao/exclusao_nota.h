#pragma once
// Deleting an invoice ("Excluir" of the list): every question, check and
// record lock first, then one transaction that removes the document with
// everything hanging on it and undoes its effects (receivables, orders'
// delivered quantities, processing balances, service orders, stock
// balances, the unfinished twin and the number counter), then the
// messages. A stop before the transaction writes nothing; a failure inside
// it rolls everything back.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>

namespace krav {

class MovFaturaLogica;
struct EtapaGravacao;

/// What the number roll-back of a deletion looks at, read from the
/// document itself (not from the numbering mode in force at the time).
struct NumeroExcluido {
    QString serie;         ///< the header's `SERIE`
    int tipoNota = 0;
    QString serieFilial;   ///< the branch's `SerieNf`
    bool nfeAutorizada = false; ///< access key and protocol both filled
    bool maoDeObra207 = false;  ///< installation 207's labour companion
};

/// The branch counter the document's number came from, empty when none
/// may be lowered: series "900" → `UltimoNumeroNfScan` (never for an
/// authorised NF-e); a coupon ("CUP" or type 4) → `UltimCupom`; the
/// branch's series → `UltimaNota` (neither for an authorised NF-e nor a
/// 207 labour companion).
QString contadorDaExclusao(const NumeroExcluido& n);

/// The delivered quantity an item gives back to its order item, in the
/// order's units: the stock quantity over the product's conversion (a
/// conversion of 0 counts as 1).
Moeda quantidadeDevolvidaPedido(Moeda quantidade, Moeda conversao);

/// The accounting lot lines' `DOCUMENTO` of an invoice: number, type and
/// entry date as "YYYYMMDD", joined by "*".
QString documentoLoteContabil(int numNota, int tipoNota, const QDate& entrada);

/// Consignment installations delete the item's consignment row with a
/// document of nature 5949 or 6949.
bool excluiConsignacao(int fatModNf, int natOper);

/// Runs the deletion of the list's current document on the screen's logic.
/// True when the document was deleted.
bool excluiNotaCorrente(MovFaturaLogica& l);

/// The cancel of an inclusion: the order items' delivered quantities,
/// the processing links, the items, observation lines, number and header,
/// in one transaction after the locks. False when it stopped (a lock
/// given up, a failed write): the document stays as it was.
bool cancelaInclusaoCorrente(MovFaturaLogica& l);

/// Cancels the coupon open on the fiscal printer (filled at start-up with
/// the printer layer's call for the model in use; empty: nothing).
std::function<void()>& cancelaCupomNota();

/// The save's step that deletes a clone's original after the commit
/// (`ExcluiNotaOrigemClonada`, a deletion of its own).
EtapaGravacao etapaExclusaoOrigemClonada();

inline constexpr char16_t MotivoExclusaoCurto[] =
    u"ATENÇÃO : Nota fiscal não excluida, você precisa informar o motivo da exclusão... tente novamente!";

} // namespace krav
