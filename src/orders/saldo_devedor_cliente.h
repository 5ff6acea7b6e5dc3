#pragma once
// "Consulta Saldo Devedor do Cliente": the client's receivables with the
// days each one is (or was) late, and the client's pending expenses. The
// days are stored in every receivable (`Dias`) under its record lock, all
// of them in one transaction.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace krav {

class Banco;

/// The days late of one receivable: today less the due date while it has a
/// balance; else its last payment less the due date; nothing when a settled
/// receivable has no settlement to date it.
std::optional<double> DiasAtrasoDuplicata(double saldo, const QDate& vencimento, const QDate& ultimoPagamento,
                                          const QDate& hoje);

struct DuplicataDevedora {
    QString duplicata;
    QDate entrada, emissao, vencimento;
    double valor = 0, saldo = 0, dias = 0;
};

struct DespesaPendente {
    QString duplicata;
    QDate pagamento;
    double valor = 0;
    QString historico;
};

struct SaldoDevedorCliente {
    std::vector<DuplicataDevedora> duplicatas;
    std::vector<DespesaPendente> despesas;
    double totalDespesas = 0;
    int recusadas = 0; ///< receivables whose lock the user gave up (their days kept)
};

/// Reads the client's receivables (key order), writes each one's `Dias`
/// under its lock in one transaction, from the receivable as read again
/// once locked (a receivable the user gives up on, or a settled one without
/// settlements, keeps its former days), and reads the pending expenses.
SaldoDevedorCliente AtualizaSaldoDevedorCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                                const QDate& hoje);

/// The window over what `AtualizaSaldoDevedorCliente` returned.
void MostraSaldoDevedorCliente(QWidget* pai, const SaldoDevedorCliente& s, const QString& nomeCliente);

} // namespace krav
