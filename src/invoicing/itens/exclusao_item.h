#pragma once
// Deleting one item of the document on screen ("Excluir" of the item
// list). Everything the item moved elsewhere is put back: the delivered
// quantity of its order item, the processing balance it took (a return)
// or the origin it opened (a remittance), a consignment row, the service
// order it closed; its dependent rows go with it and the month's stock
// balance is rebuilt. Every question and record lock comes first (a
// refused lock stops the deletion), then one transaction, then the
// messages.

#include <QDate>
#include <QString>

namespace krav {

class MovFaturaLogica;

/// The system of an order for a CFOP: "0" (sales) above 5000, "1"
/// (purchases) otherwise.
QString sistemaPedidoDoCfop(int cfop);

/// The record-lock name of a processing origin row (`BENEF` has no key of
/// its own): branch, origin client, number, type, date and item.
QString chaveTravaOrigemBeneficiamento(int filial, int cliente, int numNota, int tipoNota, const QDate& entrada,
                                       int numItem);

/// The document save's named stop (`servicosGravacaoNota().marco`), when
/// one is set: the item writes of the screen stop at theirs too.
void marcoGravacaoItem(const char* nome);

/// Deletes the item list's current item of the screen's document. True
/// when the item was deleted.
bool ExcluiItemCorrente(MovFaturaLogica& l);

} // namespace krav
