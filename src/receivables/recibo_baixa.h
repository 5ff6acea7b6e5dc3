#pragma once
// The numbered receipt of one settlement ("R E C I B O   D E   P A G A M E N T O"),
// an 80-column text page: its number, the client, the amount in words,
// the receivable, the origins of its value and the signature block. A
// settlement keeps the number of its first receipt; reprints show it
// again. The branch's counter is raised, under its lock, only for a first
// receipt, and the number goes onto the settlement at once.

#include "core/moeda.h"
#include "print/recibo_pagamento.h"
#include "receivables/saldo_duplicata.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

struct ReciboBaixa {
    qint64 numero = 0;
    Moeda valor;            ///< the settlement's `VALOR`
    QString nomeCliente, cgcCliente;
    QString duplicata;
    QDate emissao, vencimento, pagamento;
    /// Each origin of the receivable's value: service (or "HONORARIOS") and value.
    std::vector<std::pair<QString, Moeda>> origens;
    QString cidadeFilial, nomeFilial, cgcFilial;
    QString operador;       ///< the user's name
};

/// Writes the page (rows from 1) on a cleared page.
void EscreveReciboBaixa(MotorImpressao& m, const ReciboBaixa& r);

/// The receipt's data of settlement `seq` of a receivable, the number left
/// at the settlement's own (0 before its first receipt).
std::optional<ReciboBaixa> LeReciboBaixa(Banco& b, const ChaveDuplicata& c, int seq, const QString& usuario);

/// The settlement's receipt number: its own, or the branch counter raised
/// under its lock and written onto the settlement in the same transaction.
qint64 NumeroReciboBaixa(Banco& b, const ChaveDuplicata& c, int seq);

/// "Recibo": page settings, the set-up dialog and "Confirma Emissao"; on
/// yes (`aoConfirmar` runs) the number, the page and the output. False when
/// not confirmed or when something failed (said to the user).
bool ImprimeReciboBaixa(MotorImpressao& m, Banco& b, const ChaveDuplicata& c, int seq, const QString& usuario,
                        const std::function<void()>& aoConfirmar = {});

/// The generic payment receipt of a settlement: for receivables ("0") the
/// client pays and the branch declares, for payables the other way round;
/// the value as currency with two decimals.
DadosRecibo reciboGenericoDaBaixa(const QString& sistema, const QString& nomeClifor, const QString& nomeFilial,
                                  const QDate& pagamento, const QString& duplicata, const QDate& vencimento, Moeda valor);

} // namespace krav
