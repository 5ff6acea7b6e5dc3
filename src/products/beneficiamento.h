#pragma once
// Processing links ("beneficiamento": goods sent to a third party to be
// worked on and returned) in `BENEF`: one origin row per item sent out,
// holding what is still to come back, and one link row per returning item
// naming the origin it settles.

namespace krav {

class DataSet;
class Table;
class Transacao;

/// For every item of `itens` (positioned on the items of the document
/// being saved, walked from the first) writes its origin row: created when
/// missing, else rewritten under its lock, with `Saldo` and `Saldo2` the
/// item's full quantities. The rows are written in one transaction that
/// asks nothing while it runs (GravaCadeia: a refused lock or a failed post
/// undoes them all and is reported after). Leaves the link table on its
/// index "Origem".
void RegistraOrigemBeneficiamento(Table& TBenef, DataSet& itens);

/// The same rows as one step of the caller's open transaction `tr` (the
/// document's save): a refused lock or a failed post throws and the
/// caller's transaction decides what is kept.
void RegistraOrigemBeneficiamento(Transacao& tr, Table& TBenef, DataSet& itens);

/// Links the returning item `item` (just saved) to the origin `origem`
/// chose (a row of pending origins, with the origin fields of `BENEF`).
/// A link of the same returning item exists already: "Ja existe uma baixa
/// lançada nesta data" and nothing is written. The origin's `Saldo` is left
/// to the screens that settle returns. The link table's index is restored.
void BaixaBeneficiamento(Table& TBenef, DataSet& item, DataSet& origem);

/// The same link as one step of the caller's open transaction `tr`: the
/// repeated-link message is held until the transaction ends; a failed post
/// throws. True when the link was written.
bool BaixaBeneficiamento(Transacao& tr, Table& TBenef, DataSet& item, DataSet& origem);

} // namespace krav
