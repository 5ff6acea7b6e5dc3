#pragma once
// The start and the cancel of a processing-service invoice on the entry
// screen. A new document takes the next number of the branch's
// `UltimaNota` (the counter the single-series invoices share) and posts
// its header in the same transaction, so a number is never taken without
// its header nor a header written without its number. "Cancelar" of a new
// document gives the number back only while no other station numbered
// since, and deletes the document with its lines and receivables, all in
// one transaction.

#include "invoicing/gravacao/gravacao_nota.h"

#include <QDate>
#include <optional>

namespace krav {

class Banco;

/// Takes the number and posts the type 1 header (`SISTEMA` "F", `SERIE`
/// "M1", the branch's `FatHistEst`, both dates `hoje`). nullopt after the
/// data layer's message when the branch row is held by another station
/// (nothing written, no number taken).
std::optional<ChaveDocumento> IniciaNotaSimples(Banco& b, int filial, const QDate& hoje);

/// Cancel of a new document: the counter is lowered when it still equals
/// the number, and the receivables (with their key copies), lines and
/// header are deleted. False after its message when the transaction
/// failed: then nothing changed.
bool CancelaNotaSimples(Banco& b, const ChaveDocumento& k);

} // namespace krav
