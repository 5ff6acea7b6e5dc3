#pragma once
// The receivables of the invoices an exchange file sends, read once per
// run: the current branch's receivables entered in the run's period, one
// ranged read on their entry-date index, kept by client, entry date and
// note. A note's receivables come in number order, as a read of that note
// alone would give them, so the cost follows the period's receivables and
// never a client's whole history.

#include <QDate>
#include <QString>
#include <map>
#include <tuple>
#include <vector>

namespace krav {

class Banco;

struct DuplicataExportada {
    QString numero;
    double valor = 0;
    QString tipoVencimento;
    QDate vencimento, entrada;
};

class DuplicatasDoPeriodo {
public:
    /// Every receivable of `filial` entered from `inicio` to `fim`; of one
    /// client when `cliente` is not 0.
    DuplicatasDoPeriodo(Banco& b, int filial, const QDate& inicio, const QDate& fim, int cliente = 0);
    /// The receivables of a note (none: empty).
    const std::vector<DuplicataExportada>& daNota(int cliente, const QDate& entrada, int nota) const;

private:
    std::map<std::tuple<int, qint64, int>, std::vector<DuplicataExportada>> porNota_;
};

} // namespace krav
