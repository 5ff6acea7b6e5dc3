#pragma once
// Transfers between deposits. A transfer is one fiscal document whose stock
// history has parameter 19 (the goods enter the document's deposit) or 69
// (they leave it). Saving it writes its counterpart: a document of type 0
// with the same number, client and date and the history the first one
// names in `Hist_Trans`, whose items are the document's items on the other
// side with the opposite parameter. The document's items are valued at the
// month's average cost without themselves, and the balances of both
// deposits are rebuilt.
//
// The deposit on the other side is asked first (EscolheDepositoTransferencia,
// TfoEscolheDeposito.h), before the save begins. The counterpart is then
// written as one chain in one transaction that asks nothing: a record held
// by another station, a failed post or a failed balance aborts it and
// leaves the document and its counterpart as they were; what the routines
// told meanwhile is shown after the commit or the rollback.
//
// Installation 51 keeps the counterpart in the store's own data directory
// (diretorios_lojas.h): it is copied there, then removed from the company,
// and the company's balances are rebuilt without it.

#include "products/TfoEscolheDeposito.h"

#include <functional>

namespace krav {

class Table;

/// Whether the installation asks the deposit (51 and 207 keep the items'
/// own deposits and ask nothing).
bool transferenciaPedeDeposito(int fatModNf);
/// Whether the counterpart's items keep the document items' deposits.
bool transferenciaMantemDeposito(int fatModNf);

/// Whether a document of this type has a counterpart of its own: one of
/// type 0 is a counterpart itself, whose key the counterpart would take,
/// so saving it writes none (its own items are never turned round).
bool transferenciaTemContrapartida(int tipoNota);
/// What is told when a document of type 0 is saved with a transfer history.
QString avisoTransferenciaTipoZero();

/// Points of the chain where tests/auxiliar dies or pauses ("valoriza",
/// after each item's valuation); nothing by default.
std::function<void(const char*)>& marcoTransferencia();

/// Writes the counterpart of the document on which `TNotas` stands in
/// edit. `escolha` is what the deposit choice returned (a default one for
/// the installations that ask nothing). `TNotai` is the caller's item
/// cursor (left as it was); the history, balance and product tables are
/// the caller's cursors, positioned as the routines leave them. The header
/// is posted and left in edit again on the same document, for the caller
/// to post last. A history missing from the history table is told
/// ("Historico nao cadastrado:") and nothing is written; true then too,
/// and for a document of type 0 (avisoTransferenciaTipoZero()).
/// False when the chain failed and was rolled back: the caller's save must
/// stop.
bool GeraMovimentoTransferencia(const EscolhaDeposito& escolha, Table& TNotas, Table& TNotai, Table& THistEst,
                                Table& TSldpr, Table& TEstProma, int parametro);

} // namespace krav
