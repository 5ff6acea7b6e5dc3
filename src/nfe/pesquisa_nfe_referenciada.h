#pragma once
// The referenced NF-e search: the branch's documents that carry an access
// key, filtered by client, CFOP and entry period, every typed value bound.
// TfoPesquisaNFeReferenciada shows it; the invoice screen's "?" beside the
// referenced key (`RefNfe`) opens it.

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;

/// The filters as typed.
struct FiltroNfeReferenciada {
    QString cliente, cfop;
    QString dataInicial, dataFinal; ///< "dd/mm/yyyy"; the period applies only when both are filled
};

/// The result query: text, its named values, or what was refused.
struct ConsultaNfeReferenciada {
    QString sql;
    std::vector<std::pair<QString, QVariant>> parametros;
    QString erro;
};
ConsultaNfeReferenciada montaConsultaNfeReferenciada(Banco& b, int filial, const FiltroNfeReferenciada& f);

/// The grid's columns: field and label.
const std::vector<std::pair<const char*, const char*>>& colunasNfeReferenciada();

/// The "?" of the referenced key: the search opened on the document's
/// client; a key chosen goes into the header extension's `RefNfe` (left in
/// edit for the document's save).
void PesquisaNfeReferenciadaClick(MovFaturaLogica& l);

} // namespace krav
