#pragma once
// How late a client is in paying, for the credit checks before a sale.

#include <QDate>
#include <QString>
#include <optional>

namespace krav {

/// Overdue days of one receivable: today minus its due date while it is
/// still open (its value less the settlements under histories of type "1")
/// and not due before the client's `DtIniLimAt`; never negative.
int DiasAtrasoDuplicata(double valor, double baixado, const QDate& vencimento, const QDate& inicioLimite,
                        const QDate& hoje);

/// Overdue days of the client's receivables (`Sistema` "0") in the working
/// branch: the largest (mode "D"), the average rounded half to even ("M",
/// every receivable counted, 0 without any) or the sum (any other mode).
/// A settlement whose history is not registered is shown ("Historico de
/// baixa nao cadastrado: = " and the code) and not subtracted. A read error
/// is shown and answers nothing, so the check built on it fails.
std::optional<int> DiasAtrasoCliente(int cliente, const QString& modo, const QDate& hoje = QDate::currentDate());

} // namespace krav
