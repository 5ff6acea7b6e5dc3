#pragma once
// Deleting one settlement row, whole or not at all: under the receivable's
// lock, in one transaction, the settlement's accounting lines go (when the
// receivables configuration writes a lot, full or counterpart only), the
// audit row is written, the row is deleted and the balance rebuilt. The
// discount and interest rows written beside it, the cheque forecast and
// the debtor-registry entries stay.

#include "receivables/saldo_duplicata.h"

#include <optional>

namespace krav {

class Banco;
class Transacao;

struct ExclusaoBaixa {
    ChaveDuplicata duplicata;
    int numSeq = 0;
    /// The settlement's accounting lines are deleted with it.
    bool excluiLote = false;
    QString janela;  ///< audit row's window
    QString texto;   ///< audit row's text
};

/// Inside the caller's chain (receivable's lock held by the caller).
SaldoDuplicata ExcluiBaixa(Transacao& tr, const ExclusaoBaixa& e, const QDate& hoje = QDate::currentDate());

/// On its own: the receivable's lock (the held-row question; giving up
/// deletes nothing), then one transaction; a failure is shown after its
/// rollback. The balance rebuilt, or nothing when not deleted.
std::optional<SaldoDuplicata> ExcluiBaixa(Banco& b, const ExclusaoBaixa& e, const QDate& hoje = QDate::currentDate());

/// Whether the receivables configuration `Contabil` writes settlement
/// lines: "S" (both lines) or "A" (the counterpart line only).
bool contabilComLote(const QString& contabil);

} // namespace krav
