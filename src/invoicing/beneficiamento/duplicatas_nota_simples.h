#pragma once
// Receivables of the simplified processing-service invoice: up to six
// payment days typed on the screen split the amount due evenly, and an
// ICMS-transfer percentage adds an instalment of its own ("TI"). Every
// check (settled receivables, the typed days and percentage) comes before
// anything is deleted; the old receivables with their key copies, the
// header's `Transf_icms` and `Prazo` and the new instalments are written in
// one transaction.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// One instalment to write: its number suffix ("-1".."-6" or "TI"), days
/// after the issue date and value.
struct ParcelaNotaSimples {
    QString sufixo;
    int dias = 0;
    Moeda valor;
    bool transferencia = false;
};

/// The split of `valor` by the six day values and the transfer percentage:
/// the instalments with a value (the "TI" one last) and the header's
/// `Prazo`.
struct PlanoDuplicatasSimples {
    std::vector<ParcelaNotaSimples> parcelas;
    QString prazo;
};
PlanoDuplicatasSimples planoDuplicatasSimples(const std::array<int, 6>& dias, Moeda percentualTransferencia,
                                              Moeda valor, const QDate& entrada);

/// The receivable's number: the document number in seven digits, then the
/// suffix.
QString numeroDuplicataSimples(int numNota, const QString& sufixo);

/// What the screen holds: the six day fields, the transfer field, the
/// labour total of the last totals pass and the discount.
struct EntradaDuplicatasSimples {
    std::array<QString, 6> dias;
    QString transferencia;
    Moeda totalMaoDeObra;
    Moeda desconto;
    bool descontoNaMaoDeObra = false;
};

enum class ResultadoDuplicatasSimples {
    Geradas,   ///< rebuilt (none when the amount due is 0)
    SemPrazo,  ///< the first day field is empty: the receivables stay as they are
    Baixada,   ///< a settled receivable: nothing changes and "OK" stays disabled
    Recusada,  ///< a typed value or the days refused, or a write failed: nothing changed
};

/// `GeraDuplicatasNotaSimples` on a stored document (header posted).
ResultadoDuplicatasSimples GeraDuplicatasNotaSimples(Banco& b, const ChaveDocumento& k,
                                                     const EntradaDuplicatasSimples& e);

/// The amount the receivables must add up to: the labour, with the labour
/// discount deducted when it falls there, plus the goods when the nature
/// makes receivables.
Moeda valorDevidoNotaSimples(const EntradaDuplicatasSimples& e, Moeda vlrNota, bool naturezaGera);

/// The grid's sum check: true when the document's receivables add up to
/// the amount due; otherwise "Somatório das das duplicatas difere da nota".
bool conferaSomaDuplicatasSimples(Banco& b, const ChaveDocumento& k, const EntradaDuplicatasSimples& e);

} // namespace krav
